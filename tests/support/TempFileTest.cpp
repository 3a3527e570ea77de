// Temporary files of an operation's own.
#include <gtest/gtest.h>

#include "FileTools.h"
#include "TempFile.h"
#include "TestSupport.h"

TEST(TempFile, EachGetsAFreshEmptyFileGoneAtScopeEnd) {
  TScratchDir Dir;
  std::string First, Second;
  {
    TTempFile A(Dir.Path(), "tst"), B(Dir.Path(), "tst");
    First = A.Path();
    Second = B.Path();
    EXPECT_NE(First, Second);
    EXPECT_TRUE(FileExists(First));
    EXPECT_EQ(GetFileSize64(Second), 0);
  }
  EXPECT_FALSE(FileExists(First));
  EXPECT_FALSE(FileExists(Second));
}

TEST(TempFile, MissingFolderRaisesWithTheReason) {
  TScratchDir Dir;
  std::string Message = FailureMessage<EFCreateError>([&] { TTempFile File(Dir / "absent", "tst"); });
  EXPECT_NE(Message.find("Cannot create a temporary file in \"" + Dir / "absent" + "\". "), std::string::npos) << Message;
  EXPECT_GT(Message.size(), Message.find("\". ") + 3) << "the system's reason follows";
}
