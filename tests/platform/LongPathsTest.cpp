// The platform's code-page conversions, its one test of whether a file or a folder is there, for
// plain and long paths, through the wide calls and the ANSI ones that pass theirs on, and the
// rename of an open file.
#include <gtest/gtest.h>

#include <optional>

#include "Classes.h"
#include "Handles.h"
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
  // Code pages that make up to two bytes of a character, and one that makes more.
  EXPECT_EQ(WideToCodePage(932, L"a\u4E2D"), "a\x92\x86");
  EXPECT_EQ(WideToCodePage(CP_UTF7, L"\u00A3"), "+AKM-");
}

// Plain ASCII is converted without the system: it must come out as the system gives it.
TEST(CodePages, PlainAsciiComesOutAsTheSystemConvertsIt) {
  std::string Every;
  for (int C = 0; C < 0x80; ++C) Every += static_cast<char>(C);
  const std::string Cases[] = {"d01/f00150.dat", "C:\\Data\\A.TXT", std::string("nul\0inside", 10), Every};
  for (const std::string& Ansi : Cases) {
    const std::wstring Wide(Ansi.begin(), Ansi.end());
    std::wstring System(Ansi.size(), L'\0');
    System.resize(size_t(MultiByteToWideChar(CP_ACP, 0, Ansi.data(), int(Ansi.size()), System.data(), int(System.size()))));
    EXPECT_EQ(System, Wide) << Ansi;
    EXPECT_EQ(AnsiToWide(Ansi), Wide) << Ansi;
    EXPECT_EQ(Utf8ToWide(Ansi), Wide) << Ansi;
    EXPECT_EQ(WideToAnsi(Wide), Ansi) << Ansi;
    EXPECT_EQ(WideToUtf8(Wide), Ansi) << Ansi;
    EXPECT_EQ(WideToAnsiExact(Wide), Ansi) << Ansi;
  }
}

// Paths are compared as Windows compares names: in the system's upper case.
TEST(PathKeys, AreThePathsInTheSystemsUpperCase) {
  std::wstring Every;
  for (wchar_t C = 1; C < 0x80; ++C) Every += C;
  const std::wstring Cases[] = {L"c:\\out\\d01\\f00150.dat", L"Gr\u00FC\u00DFe.txt", L"a\u00E9b\\\u0434\u0430", Every};
  for (const std::wstring& Path : Cases) {
    std::wstring System = Path;
    CharUpperBuffW(System.data(), DWORD(System.size()));
    EXPECT_EQ(PathKey(Path), System) << WideToUtf8(Path);
  }
  EXPECT_EQ(PathKey(L"c:\\out\\d01\\f00150.dat"), L"C:\\OUT\\D01\\F00150.DAT");
  EXPECT_EQ(PathKey(L"gr\u00FC\u00DFe"), L"GR\u00DC\u00DFE");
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

TEST(RenameOpenFile, RenamesThroughTheHandleAndReplacesAnExistingFile) {
  TScratchDir Scratch;
  const std::wstring Folder = AnsiToWide(Scratch.Path());
  const std::wstring LongFolder = Folder + L"\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e');
  ASSERT_EQ(CreateFolderTree(LongFolder), 0);
  Scratch.WriteFile("old.txt", "old");
  ASSERT_EQ(CreateFolderTree(Folder + L"\\folder"), 0);
  struct TRenameCase {
    const char* What;
    std::wstring Source, Target;
    DWORD Error;  // 0: renamed
  };
  const TRenameCase Cases[] = {
      {"a free name", Folder + L"\\a.tmp", Folder + L"\\a.txt", 0},
      {"an existing file", Folder + L"\\b.tmp", Folder + L"\\old.txt", 0},
      {"a name beyond the ANSI code page", Folder + L"\\c.tmp", Folder + L"\\\u4E2D.txt", 0},
      {"past MAX_PATH", LongFolder + L"\\d.tmp", LongFolder + L"\\long.txt", 0},
      {"a path with a slash and ..", Folder + L"\\g.tmp", Folder + L"/folder\\..\\g.txt", 0},
      {"a missing folder", Folder + L"\\e.tmp", Folder + L"\\missing\\e.txt", ERROR_PATH_NOT_FOUND},
      {"a folder", Folder + L"\\f.tmp", Folder + L"\\folder", ERROR_ACCESS_DENIED},
  };
  for (const TRenameCase& C : Cases) {
    SCOPED_TRACE(C.What);
    {
      TFileHandle File(OpenFileLong(C.Source, fmCreateNew));
      ASSERT_TRUE(File);
      DWORD Written;
      WriteFile(File.Get(), "new", 3, &Written, nullptr);
      const bool Renamed = RenameOpenFile(File.Get(), C.Target);
      EXPECT_EQ(Renamed, C.Error == 0);
      if (!Renamed) EXPECT_EQ(GetLastError(), C.Error);
    }
    const std::wstring Holder = C.Error == 0 ? FullPathW(C.Target) : C.Source;
    EXPECT_EQ(ReadWholeFile(Holder), "new");
    EXPECT_EQ(FileExistsW(C.Source), C.Error != 0);
  }
}
