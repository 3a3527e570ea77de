// Writing a file beside its target and renaming it into place.
#include <gtest/gtest.h>

#include <fstream>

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
