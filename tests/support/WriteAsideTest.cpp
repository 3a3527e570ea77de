// Writing a file beside its target and renaming it into place.
#include <gtest/gtest.h>

#include <fstream>

#include "LongPaths.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WriteAside.h"

TEST(WriteAside, ReplaceGivesTheNewFileTheTargetsNameAndLeavesNothingBeside) {
  TScratchDir Dir;
  std::string Target = Dir.WriteFile("a.zip", "old");
  {
    TWriteAside Output(Target, "tst");
    EXPECT_EQ(ExtractFileDir(Output.Path()), Dir.Path());
    std::ofstream(Output.Path(), std::ios::binary) << "new";
    Output.Replace();
  }
  EXPECT_EQ(ReadWholeFile(Target), "new");
  EXPECT_EQ(NamesBelow(Dir.Path()), std::vector<std::string>{"a.zip"});
}

TEST(WriteAside, WithoutReplaceTheTargetStaysAndTheFileBesideGoes) {
  TScratchDir Dir;
  std::string Target = Dir.WriteFile("a.zip", "old");
  {
    TWriteAside Output(Target, "tst");
    std::ofstream(Output.Path(), std::ios::binary) << "half";
  }
  EXPECT_EQ(ReadWholeFile(Target), "old");
  EXPECT_EQ(NamesBelow(Dir.Path()), std::vector<std::string>{"a.zip"});
}

TEST(WriteAside, AFailedRenameNamesTheTargetAndLeavesNothingBeside) {
  TScratchDir Dir;
  CreateDirectoryA((Dir / "a.zip").c_str(), nullptr);
  {
    TWriteAside Output(Dir / "a.zip", "tst");
    std::string Message = FailureMessage<EFCreateError>([&] { Output.Replace(); });
    EXPECT_NE(Message.find("Cannot create file \"" + Dir / "a.zip" + "\". "), std::string::npos) << Message;
  }
  EXPECT_EQ(NamesBelow(Dir.Path()), std::vector<std::string>{"a.zip\\"});
}

// An entry's file beside its target: put in place over an older read-only file (which keeps
// that attribute only on failure), or deleted, read-only or not, when its owner ends first.
TEST(FileBeside, TakesTheTargetsPlaceOrIsDeleted) {
  TScratchDir Dir;
  const std::wstring Target = AnsiToWide(Dir.WriteFile("t.txt", "old"));
  SetFileAttributesW(Target.c_str(), FILE_ATTRIBUTE_READONLY);
  {
    TFileBeside Output(AnsiToWide(Dir.WriteFile("~a.tmp", "new")));
    EXPECT_EQ(Output.PutInPlace(Target), 0u);
  }
  EXPECT_EQ(ReadWholeFile(Dir / "t.txt"), "new");
  {
    TFileBeside Output(AnsiToWide(Dir.WriteFile("~b.tmp", "half")));
    SetFileAttributesW(Output.Path().c_str(), FILE_ATTRIBUTE_READONLY);
  }
  EXPECT_EQ(NamesBelow(Dir.Path()), std::vector<std::string>{"t.txt"});
  CreateDirectoryA((Dir / "d").c_str(), nullptr);
  {
    TFileBeside Output(AnsiToWide(Dir.WriteFile("~c.tmp", "x")));
    EXPECT_NE(Output.PutInPlace(AnsiToWide(Dir / "d")), 0u) << "a folder of the target's name";
  }
  EXPECT_EQ(NamesBelow(Dir.Path()), (std::vector<std::string>{"d\\", "t.txt"}));
}
