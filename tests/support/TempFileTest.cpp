// Temporary files of an operation's own, and the one way their names are found.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "FileTools.h"
#include "LongPaths.h"
#include "TempFile.h"
#include "TestSupport.h"

// Checks temporary files at two levels. TTempFile owns a fresh empty file and deletes it at scope
// end, raising EFCreateError when it cannot make one. CreateUniqueFile finds the name and reports
// failure through an empty result and a Windows error code; its forms create the file, hand over
// an open handle, or ask a callback to do the creating.
TEST(TempFile, EachGetsAFreshEmptyFileGoneAtScopeEnd) {
  TScratchDir Dir;
  std::string First, Second;
  {
    // Both live at once, so the second must step past the name the first holds.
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
  // The search gives the place of the closing quote, and adding 3 passes the quote, the full stop
  // and the space. A longer message therefore has at least one character of the reason.
  EXPECT_GT(Message.size(), Message.find("\". ") + 3) << "the system's reason follows";
}

TEST(UniqueFile, NamesThePrefixFourHexDigitsAndTmpInTheFolder) {
  TScratchDir Dir;
  const std::wstring Folder = AnsiToWide(Dir.Path());
  // With or without a trailing backslash, the folder must be joined to the name by exactly one.
  for (const std::wstring& Given : {Folder, Folder + L"\\"}) {
    DWORD Error = 0;
    std::optional<std::wstring> Made = CreateUniqueFile(Given, L"~ab", Error);
    ASSERT_TRUE(Made) << Error;
    const std::wstring Name = Made->substr(Folder.size() + 1);
    EXPECT_EQ(Made->substr(0, Folder.size() + 1), Folder + L"\\");
    ASSERT_EQ(Name.size(), 11u) << WideToUtf8(Name);
    EXPECT_EQ(Name.substr(0, 3), L"~ab");
    // Searching from index 3, the first character that is no uppercase hex digit must be the dot
    // at index 7, so indexes 3 to 6 are the four digits.
    EXPECT_EQ(Name.find_first_not_of(L"0123456789ABCDEF", 3), 7u) << WideToUtf8(Name);
    EXPECT_EQ(Name.substr(7), L".tmp");
    EXPECT_TRUE(FileExistsW(*Made));
  }
}

TEST(UniqueFile, ATakenNamePassesOnAndAnyOtherErrorStops) {
  struct TErrorCase {
    const char* What;
    std::vector<DWORD> Answers;  // Create's answers in turn; the last one repeats
    bool Made;
    DWORD Error;
    size_t Tries;
  };
  // Only the two "already there" errors lead to another try. Four hex digits give 0x10000 names,
  // so when each one is taken the search ends after 65536 tries with the last error.
  const TErrorCase Cases[] = {
      {"free at once", {0}, true, 0, 1},
      {"two taken", {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS, 0}, true, 0, 3},
      {"no such folder", {ERROR_PATH_NOT_FOUND}, false, ERROR_PATH_NOT_FOUND, 1},
      {"taken, then access denied", {ERROR_FILE_EXISTS, ERROR_ACCESS_DENIED}, false, ERROR_ACCESS_DENIED, 2},
      {"every name taken", {ERROR_FILE_EXISTS}, false, ERROR_FILE_EXISTS, 0x10000},
  };
  for (const TErrorCase& C : Cases) {
    std::set<std::wstring> Tried;
    size_t Calls = 0;
    DWORD Error = 0;
    std::optional<std::wstring> Made = CreateUniqueFile(
        L"C:\\f", L"p",
        [&](const std::wstring& Path) {
          Tried.insert(Path);
          // Calls counts the tries and also picks the answer. With two answers, the calls use
          // indexes 0, 1, 1 and so on, so the last answer repeats without running past the vector.
          return C.Answers[std::min(Calls++, C.Answers.size() - 1)];
        },
        Error);
    EXPECT_EQ(Made.has_value(), C.Made) << C.What;
    EXPECT_EQ(Error, C.Error) << C.What;
    EXPECT_EQ(Calls, C.Tries) << C.What;
    EXPECT_EQ(Tried.size(), Calls) << C.What << ": every try is another name";
  }
}

TEST(UniqueFile, TheOpenFormHandsTheNewFileOverForWriting) {
  TScratchDir Dir;
  const std::wstring Folder = AnsiToWide(Dir.Path());
  TFileHandle File;
  DWORD Error = 0;
  const std::optional<std::wstring> Made = CreateUniqueFile(Folder, L"~ab", File, Error);
  ASSERT_TRUE(Made) << Error;
  ASSERT_TRUE(File);
  DWORD Written = 0;
  EXPECT_TRUE(WriteFile(File.Get(), "data", 4, &Written, nullptr));
  // The handle is closed before the file is read back by name.
  File.Reset();
  EXPECT_EQ(ReadWholeFile(*Made), "data");

  TFileHandle Missing;
  EXPECT_FALSE(CreateUniqueFile(Folder + L"\\absent", L"~ab", Missing, Error));
  EXPECT_EQ(Error, DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(Missing);
}

TEST(UniqueFile, ReachesAFolderPastMaxPath) {
  TScratchDir Dir;
  // Each folder name stays below the 255-character limit for one name, but the two together take
  // the path past MAX_PATH.
  const std::wstring Deep = AnsiToWide(Dir.Path()) + L"\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e');
  ASSERT_EQ(CreateFolderTree(Deep), 0);
  DWORD Error = 0;
  std::optional<std::wstring> Made = CreateUniqueFile(Deep, L"tst", Error);
  ASSERT_TRUE(Made) << Error;
  EXPECT_TRUE(FileExistsW(*Made));
}

TEST(TempFile, TheNameIsItsOwnShortForm) {
  TScratchDir Dir;
  // Only the first three letters of the prefix are used: "tus", four digits and ".tmp" make 11
  // characters. Seven before the dot and three after it fit the 8.3 pattern, so Windows needs no
  // second, short name.
  TTempFile File(Dir.Path(), "tuskor");
  const std::string Name = ExtractFileName(File.Path());
  EXPECT_EQ(Name.rfind("tus", 0), 0u) << Name;
  EXPECT_EQ(Name.size(), 11u) << Name;
}
