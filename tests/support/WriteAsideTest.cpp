// Writing a file beside its target and renaming it into place.
#include <gtest/gtest.h>

#include <fstream>

#include "Classes.h"
#include "LongPaths.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WriteAside.h"

// Checks that output is written to a temporary file in the target's folder and takes the target's
// name only when complete. TWriteAside makes that file when built; the caller writes to Path() and
// then calls Replace, and without that call the destructor deletes the file and the target stays
// as it was. Failures are raised as EFCreateError naming the target, not the temporary file.
// CreateFileBeside and TFileBeside do the same work through an open handle and report error codes
// instead.
TEST(WriteAside, ReplaceGivesTheNewFileTheTargetsNameAndLeavesNothingBeside) {
  TScratchDir Dir;
  std::string Target = Dir.WriteFile("a.zip", "old");
  {
    TWriteAside Output(Target, "tst");
    EXPECT_EQ(ExtractFileDir(Output.Path()), Dir.Path());
    // The unnamed stream closes at the end of this statement, so the text is on disk and the file
    // is free before Replace renames it.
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
  // A folder under the target's name lets the constructor succeed and makes the rename fail.
  CreateDirectoryA((Dir / "a.zip").c_str(), nullptr);
  {
    TWriteAside Output(Dir / "a.zip", "tst");
    std::string Message = FailureMessage<EFCreateError>([&] { Output.Replace(); });
    EXPECT_NE(Message.find("Cannot create file \"" + Dir / "a.zip" + "\". "), std::string::npos) << Message;
  }
  // NamesBelow marks a folder with a trailing backslash, so this is the folder made above and no
  // temporary file is left.
  EXPECT_EQ(NamesBelow(Dir.Path()), std::vector<std::string>{"a.zip\\"});
}

// Refused before any writing, or at the rename for another name, with the file left read-only.
TEST(WriteAside, AReadOnlyTargetIsRefusedAndStaysAsItWas) {
  TScratchDir Dir;
  const std::string Target = Dir.WriteFile("a.zip", "old");
  const std::string Volume = Dir.WriteFile("a.z01", "old part");
  for (const std::string& Name : {Target, Volume}) SetFileAttributesA(Name.c_str(), FILE_ATTRIBUTE_READONLY);
  // The read-only check for the object's own target comes in the constructor, so no output is
  // produced in vain.
  std::string Message = FailureMessage<EFCreateError>([&] { TWriteAside Output(Target, "tst"); });
  EXPECT_EQ(Message, "Cannot create file \"" + Target + "\". The file is read-only.");
  {
    TWriteAside Output(Dir / "b.zip", "tst");
    // Replace may be given another name than the one the object was built for. The constructor
    // checked only b.zip, so the attribute of this name has to be tested here.
    Message = FailureMessage<EFCreateError>([&] { Output.Replace(Volume); });
    EXPECT_EQ(Message, "Cannot create file \"" + Volume + "\". The file is read-only.");
  }
  EXPECT_EQ(ReadWholeFile(Target), "old");
  EXPECT_EQ(ReadWholeFile(Volume), "old part");
  EXPECT_TRUE(GetFileAttributesA(Target.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(NamesBelow(Dir.Path()), (std::vector<std::string>{"a.z01", "a.zip"}));
  // Windows does not delete a read-only file, so the attribute is cleared before the scratch
  // folder goes.
  for (const std::string& Name : {Target, Volume}) SetFileAttributesA(Name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WriteAside, ATargetInAFolderThatIsNotThereIsNamed) {
  TScratchDir Dir;
  const std::string Target = Dir / "gone\\a.tar";
  const std::string Message = FailureMessage<EFCreateError>([&] { TWriteAside Output(Target, "tst"); });
  // The file that could not be made is the temporary one, yet the message gives the target's name
  // and the system's reason.
  EXPECT_EQ(Message, "Cannot create file \"" + Target + "\". " + SysErrorMessage(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(NamesBelow(Dir.Path()).empty());
}

TEST(WriteAside, AFailureNamesTheTargetWhereItNamedTheFileBeside) {
  TScratchDir Dir;
  TWriteAside Output(Dir / "a.tar", "tst");
  // Both mentions of the temporary path must change; a text without it passes through as it is.
  EXPECT_EQ(Output.ForUser("Cannot write to \"" + Output.Path() + "\"; " + Output.Path() + " is cut"),
            "Cannot write to \"" + Dir / "a.tar" + "\"; " + Dir / "a.tar" + " is cut");
  EXPECT_EQ(Output.ForUser("Out of memory"), "Out of memory");
}

// Put in place through the handle that wrote it, still open: over an older read-only file, or
// not at all where a folder has the target's name, and then deleted once closed, also when the
// file was given the read-only attribute.
TEST(FileBeside, TakesTheTargetsPlaceThroughItsOpenHandle) {
  TScratchDir Dir;
  const std::wstring Target = AnsiToWide(Dir.WriteFile("t.txt", "old"));
  SetFileAttributesW(Target.c_str(), FILE_ATTRIBUTE_READONLY);
  CreateDirectoryA((Dir / "d").c_str(), nullptr);
  struct TPlaceCase {
    std::wstring Target;
    bool Placed;
  };
  const TPlaceCase Cases[] = {{Target, true}, {AnsiToWide(Dir / "d"), false}};
  for (const TPlaceCase& C : Cases) {
    SCOPED_TRACE(WideToUtf8(C.Target));
    DWORD Error = 0;
    TFileHandle File;
    const std::optional<std::wstring> Made = CreateFileBeside(C.Target, L"~tst", File, Error);
    ASSERT_TRUE(Made) << Error;
    EXPECT_EQ(FileDirW(*Made), FileDirW(C.Target));
    // No 8.3 name, whose create would be compared with the short name of every file beside it.
    wchar_t Short[MAX_PATH];
    // The call answers the long name where a file has no short one. Folders above may still come
    // back shortened, so only the last part is looked for.
    ASSERT_GT(GetShortPathNameW(Made->c_str(), Short, MAX_PATH), 0u);
    const std::wstring Name = Made->substr(Made->rfind(L'\\') + 1);
    EXPECT_EQ(std::wstring(Short).find(Name), std::wstring::npos) << WideToUtf8(Short);
    // From here on Output deletes the file at scope end unless PutInPlace succeeds.
    TFileBeside Output(*Made);
    DWORD Written;
    WriteFile(File.Get(), "new", 3, &Written, nullptr);
    // PutInPlace answers 0 on success and an error code otherwise.
    EXPECT_EQ(Output.PutInPlace(File.Get(), C.Target) == 0, C.Placed);
    // Output is declared after File and so is destroyed before it. Without this explicit close,
    // its destructor would try to delete a file that is still open.
    File.Reset();
    if (!C.Placed) SetFileAttributesW(Made->c_str(), FILE_ATTRIBUTE_READONLY);
  }
  EXPECT_EQ(ReadWholeFile(Target), "new");
  EXPECT_EQ(NamesBelow(Dir.Path()), (std::vector<std::string>{"d\\", "t.txt"}));
}
