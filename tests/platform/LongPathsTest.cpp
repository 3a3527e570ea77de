// The platform's code-page conversions and its one test of whether a file or a folder is there,
// for plain and long paths, through the wide calls and the ANSI ones that pass theirs on.
#include <gtest/gtest.h>

#include <optional>

#include "LongPaths.h"
#include "SysUtils.h"
#include "TestSupport.h"

TEST(CodePages, ConvertBetweenWideUtf8AndAnsi) {
  // The test prefix runs with the ANSI code page 1252.
  EXPECT_EQ(AnsiToWide("Gr\xFC\xDF"), L"Gr\u00FC\u00DF");
  EXPECT_EQ(AnsiToWide(""), L"");
  EXPECT_EQ(Utf8ToWide("\xCE\xA9.txt"), L"\u03A9.txt");
  EXPECT_EQ(Utf8ToWide("a\xFF"), L"a\uFFFD") << "an invalid byte";
  EXPECT_EQ(WideToUtf8(L"\u03A9\u4E2D"), "\xCE\xA9\xE4\xB8\xAD");
  EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(CodePages, AnsiFormsOfCharactersTheCodePageLacks) {
  struct TAnsiCase {
    const wchar_t* Wide;
    const char* QuestionMark;
    const char* CodePoint;
    std::optional<std::string> Exact;
  };
  const TAnsiCase Cases[] = {
      {L"Gr\u00FC\u00DF.txt", "Gr\xFC\xDF.txt", "Gr\xFC\xDF.txt", "Gr\xFC\xDF.txt"},
      {L"\u0101bc", "?bc", "<U+0101>bc", std::nullopt},  // a with macron: no look-alike stands for it
      {L"x\u4E2D\U0001F600", "x???", "x<U+4E2D><U+1F600>", std::nullopt},
      {L"", "", "", ""},
  };
  for (const TAnsiCase& C : Cases) {
    SCOPED_TRACE(WideToUtf8(C.Wide));
    EXPECT_EQ(WideToAnsi(C.Wide), C.QuestionMark);
    EXPECT_EQ(WideToAnsi(C.Wide, TAnsiFallback::CodePoint), C.CodePoint);
    EXPECT_EQ(WideToAnsiExact(C.Wide), C.Exact);
  }
}

TEST(FileExistence, TellsFilesFromFoldersAtAnyLength) {
  TScratchDir Scratch;
  const std::string File = Scratch.WriteFile("f.txt", "12345");
  // Past MAX_PATH, where only the long form reaches.
  const std::wstring LongFolder = AnsiToWide(Scratch.Path()) + L"\\" + std::wstring(150, L'd') + L"\\" +
                                  std::wstring(150, L'e');
  ASSERT_EQ(CreateFolderTree(LongFolder), 0);
  const std::wstring LongFile = LongFolder + L"\\long.txt";
  CloseHandle(CreateFileW(LongPathForm(LongFile).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  const std::wstring WideName = AnsiToWide(Scratch.Path()) + L"\\\u4E2D.txt";
  CloseHandle(CreateFileW(WideName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  struct TKindCase {
    std::wstring Path;
    bool File, Folder;
  };
  const TKindCase Cases[] = {
      {AnsiToWide(File), true, false},
      {AnsiToWide(Scratch.Path()), false, true},
      {AnsiToWide(Scratch.Path()) + L"\\", false, true},
      {AnsiToWide(Scratch / "missing"), false, false},
      {AnsiToWide(Scratch / "missing\\f.txt"), false, false},
      {AnsiToWide(Scratch / "*.txt"), false, false},  // a pattern names neither
      {LongFile, true, false},
      {LongFolder, false, true},
      {LongFolder + L"\\missing.txt", false, false},
      {WideName, true, false},
      {L"\\\\pdl-unreachable.invalid\\share\\dir", false, false},
  };
  for (const TKindCase& C : Cases) {
    SCOPED_TRACE(WideToUtf8(C.Path));
    EXPECT_EQ(FileExistsW(C.Path), C.File);
    EXPECT_EQ(FolderExistsW(C.Path), C.Folder);
    if (std::optional<std::string> Ansi = WideToAnsiExact(C.Path)) {
      EXPECT_EQ(FileExists(*Ansi), C.File);
      EXPECT_EQ(DirectoryExists(*Ansi), C.Folder);
    }
  }
}
