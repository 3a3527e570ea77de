// Path helpers, file tests, folder creation and folder expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FileTools.h"
#include "LongPaths.h"
#include "TestSupport.h"

namespace {
// The copy keeps the list's order, so a comparison of the result checks order as well as content.
std::vector<std::string> Entries(const TStringList& List) {
  std::vector<std::string> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List[I]);
  return Result;
}

TStringList ListOf(const std::vector<std::string>& Paths) {
  TStringList List;
  for (const std::string& Path : Paths) List.Add(Path);
  return List;
}

// The names of a folder in the order the file system lists them.
std::vector<std::string> ListedNames(const std::string& Folder) {
  std::vector<std::string> Names;
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((Folder + "\\*").c_str(), &Data);
  // A folder that cannot be searched gives an empty vector, not a failure, so a caller sees no
  // names at all.
  if (Find == INVALID_HANDLE_VALUE) return Names;
  do {
    std::string Name = Data.cFileName;
    // The search also returns the folder itself and its parent under these two names; neither is
    // an entry of the folder.
    if (Name != "." && Name != "..") Names.push_back(Name);
  } while (FindNextFileA(Find, &Data));
  FindClose(Find);
  return Names;
}

struct TPathCase {
  const char* In;
  const char* Out;
};
// A single letter is taken for a drive, so "c" gains a colon as well as the backslash. The digit
// "1" and the byte \xE9 gain only the backslash. An empty path stays empty, and a path that
// already ends in a backslash is left as it is.
const TPathCase AddBackslashCases[] = {
    {"", ""},       {"c", "c:\\"}, {"Z", "Z:\\"}, {"C:\\dir\\", "C:\\dir\\"}, {"C:\\dir", "C:\\dir\\"},
    {"ab", "ab\\"}, {"1", "1\\"},  {"\\", "\\"},  {"\xE9", "\xE9\\"},
};
// Just one backslash goes, so "C:\dir" followed by two keeps one of them. Roots get no special
// treatment here: "C:\" becomes "C:" and a lone backslash becomes the empty string.
const TPathCase RemoveBackslashCases[] = {
    {"C:\\", "C:"}, {"C:\\dir\\\\", "C:\\dir\\"}, {"C:\\dir", "C:\\dir"}, {"\\", ""}, {"", ""},
};
// Here the backslash stays where the path is the root of a drive or a share, and goes everywhere
// else: "C:\" is kept whole while "C:\dir\" is cut.
const TPathCase RemoveBackslashNotRootCases[] = {
    {"C:\\", "C:\\"}, {"x:\\", "x:\\"}, {"C:\\dir\\", "C:\\dir"},
    {"dir\\", "dir"}, {"", ""},         {"\\\\srv\\share\\", "\\\\srv\\share\\"},
};

struct TTestCase {
  const char* In;
  bool Expected;
};
// What follows the colon matters: "C:x" and "C:" with two backslashes still count as roots,
// "C:\dir" does not. A share counts with or without its trailing backslash, but a lone backslash
// is no root.
const TTestCase IsRootPathCases[] = {
    {"C:", true},
    {"C:\\", true},
    {"x:", true},
    {"C:x", true},
    {"C:\\\\", true},
    {"\\\\server\\share", true},
    {"\\\\server\\share\\", true},
    {"C:\\dir", false},
    {"dir", false},
    {"\\", false},
    {"", false},
};
// Two leading backslashes are not enough; at least one more character must follow, and a third
// backslash will do.
const TTestCase IsUNCPathCases[] = {
    {"\\\\", false}, {"\\\\\\", true}, {"\\\\s", true}, {"\\s", false}, {"C:\\", false}, {"", false},
};
}  // namespace

TEST(PathHelpers, AddAndRemoveBackslash) {
  for (const TPathCase& C : AddBackslashCases) EXPECT_EQ(AddBackslash(C.In), C.Out) << C.In;
  for (const TPathCase& C : RemoveBackslashCases) EXPECT_EQ(RemoveBackslash(C.In), C.Out) << C.In;
  for (const TPathCase& C : RemoveBackslashNotRootCases) EXPECT_EQ(RemoveBackslashNotRoot(C.In), C.Out) << C.In;
}

TEST(PathHelpers, RootsAndUNCPaths) {
  for (const TTestCase& C : IsRootPathCases) EXPECT_EQ(IsRootPath(C.In), C.Expected) << C.In;
  for (const TTestCase& C : IsUNCPathCases) EXPECT_EQ(IsUNCPath(C.In), C.Expected) << C.In;
}

TEST(PathHelpers, HasSubStrIsCaseSensitiveAndFalseForEmptyParts) {
  struct TSubCase {
    const char* S;
    const char* Sub;
    bool Expected;
  };
  // An empty part is found in nothing, not even in an empty string. That differs from
  // std::string::find, which finds an empty string at position 0.
  const TSubCase Cases[] = {
      {"abc", "", false},  {"", "a", false},    {"", "", false},
      {"abc", "bc", true}, {"abc", "B", false}, {"abc", "abcd", false},
  };
  for (const TSubCase& C : Cases) EXPECT_EQ(HasSubStr(C.S, C.Sub), C.Expected) << C.S << " / " << C.Sub;
}

TEST(FileTests, TellFilesFromFolders) {
  TScratchDir Scratch;
  std::string File = Scratch.WriteFile("f.txt", "12345");
  struct TKindCase {
    std::string Path;
    bool File, Directory;
  };
  // Names under .invalid are reserved and never resolve, so the last case stands for a server that
  // cannot be reached. Both tests must then answer false, just as for a missing path.
  const TKindCase Cases[] = {
      {File, true, false},
      {Scratch.Path(), false, true},
      {Scratch / "missing", false, false},
      {Scratch / "*.txt", false, false},  // a pattern names no file
      {"\\\\pdl-unreachable.invalid\\share\\dir", false, false},
  };
  for (const TKindCase& C : Cases) {
    EXPECT_EQ(FileExists(C.Path), C.File) << C.Path;
    EXPECT_EQ(IsDirectory(C.Path), C.Directory) << C.Path;
  }
}

TEST(FileTests, GetFileSize64) {
  TScratchDir Scratch;
  // Five GB does not fit in 32 bits: the low half of 5368709120 is 1073741824, so a size read from
  // that half alone would come out as 1 GB.
  const int64_t FiveGB = int64_t(5) << 30;
  std::string Big = Scratch / "big.bin";
  {
    // Setting the end writes nothing: the file stays sparse and quick to make.
    TFileHandle File(CreateFileA(Big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    LARGE_INTEGER End;
    End.QuadPart = FiveGB;
    ASSERT_TRUE(SetFilePointerEx(File.Get(), End, nullptr, FILE_BEGIN) && SetEndOfFile(File.Get()));
  }
  struct TSizeCase {
    std::string Path;
    int64_t Size;
  };
  // A folder, a missing file and an empty path all give 0, so a size of 0 does not prove that a
  // file is there.
  const TSizeCase Cases[] = {
      {Scratch.WriteFile("five.txt", "12345"), 5},
      {Big, FiveGB},
      {Scratch.Path(), 0},
      {Scratch / "missing", 0},
      {Scratch / "fiv?.txt", 5},  // a pattern: the first match
      {"", 0},
  };
  for (const TSizeCase& C : Cases) EXPECT_EQ(GetFileSize64(C.Path), C.Size) << C.Path;
  // A file open without sharing cannot be opened again, yet its size is known.
  TFileHandle Locked(CreateFileA((Scratch / "five.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // The handle has to be valid and stay open across the next check; otherwise that check would
  // only repeat the plain case from the table.
  ASSERT_TRUE(Locked);
  EXPECT_EQ(GetFileSize64(Scratch / "five.txt"), 5);
}

TEST(CreateDirTree, CreatesMissingFoldersAndAnswersWindowsCodes) {
  TScratchDir Scratch;
  std::string File = Scratch.WriteFile("file.txt", "");
  struct TCreateCase {
    std::string Path;
    int Result;
    std::string MustExist;
  };
  // An empty path succeeds and makes nothing, while a drive or share root gives 22. A folder that
  // is already there is reported as ERROR_ALREADY_EXISTS, not as 0, so a caller that only wants
  // the folder to exist must accept both. An empty MustExist means that the disk is not looked at
  // afterwards.
  const TCreateCase Cases[] = {
      {"", 0, ""},
      {"C:\\", 22, ""},
      {"C:", 22, ""},
      {"\\\\srv\\share", 22, ""},
      {Scratch.Path(), ERROR_ALREADY_EXISTS, ""},
      {Scratch / "a\\b\\c", 0, Scratch / "a\\b\\c"},
      {Scratch / "p\\q\\", 0, Scratch / "p\\q"},
      {File + "\\sub", ERROR_PATH_NOT_FOUND, ""},
  };
  for (const TCreateCase& C : Cases) {
    EXPECT_EQ(CreateDirTree(C.Path), C.Result) << C.Path;
    if (!C.MustExist.empty()) {
      EXPECT_TRUE(DirectoryExists(C.MustExist)) << C.MustExist;
    }
  }
}

// A colon after the drive once sent the descent round the same path for ever. Windows refuses
// the name; Wine makes it.
TEST(CreateDirTree, EndsOnAColonAfterTheDrive) {
  TScratchDir Scratch;
  // The first path has its colon in the last part, the second in a parent folder, so the colon is
  // met both at the start of the descent and on the way up to the parents.
  for (const std::string& Path : {Scratch / "a:b", Scratch / "c:d\\e"}) {
    int Result = CreateDirTree(Path);
    EXPECT_TRUE(Result == 0 || Result == ERROR_INVALID_NAME) << Path << ": " << Result;
  }
}

// A file in the way of a path 16000 levels deep: the loop ends at the first level it cannot make,
// with no descent whose depth follows the path's. 20000 levels are longer than any wide path.
TEST(CreateDirTree, EndsOnPathsThousandsOfFoldersDeep) {
  TScratchDir Scratch;
  std::string InTheWay = Scratch.WriteFile("file", "in the way");
  std::string Deep = InTheWay, Deeper = InTheWay;
  // Each level adds two characters. 16000 levels make 32000 and stay under the limit of 32767 for
  // a wide path; 20000 make 40000 and exceed it. That is why the two paths end in different codes
  // although the same file blocks both.
  for (int I = 0; I < 16000; ++I) Deep += "\\d";
  for (int I = 0; I < 20000; ++I) Deeper += "\\d";
  EXPECT_EQ(CreateDirTree(Deep), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(CreateDirTree(Deeper), ERROR_FILENAME_EXCED_RANGE);
}

TEST(CreateDirTree, MakesFoldersPastMaxPath) {
  TScratchDir Scratch;
  std::string Deep = Scratch.Path();
  // Ten names with one digit add 8 characters each and twenty with two digits add 9, together 260.
  // That alone equals MAX_PATH, so the path is too long whatever the scratch folder is called.
  for (int I = 0; I < 30; ++I) Deep += "\\folder" + std::to_string(I);
  ASSERT_GT(Deep.size(), size_t(MAX_PATH));
  EXPECT_EQ(CreateDirTree(Deep), 0);
  EXPECT_TRUE(FolderExistsW(AnsiToWide(Deep)));
}

TEST(ExpandFolders, AppendsFilesDepthFirstAndKeepsFilesInPlace) {
  TScratchDir Scratch;
  std::string File1 = Scratch.WriteFile("file1", "1"), File2 = Scratch.WriteFile("file2", "2");
  std::string X = Scratch.WriteFile("D\\x", "x"), Y = Scratch.WriteFile("D\\S\\y", "y");
  CreateDirectoryA((Scratch / "Empty").c_str(), nullptr);
  std::string Missing = Scratch / "missing";
  // The two folders vanish from their places, and what they hold is added at the end: Empty adds
  // nothing, D adds x and S\y. The path that does not exist is treated like a file and stays where
  // it was.
  TStringList List = ListOf({File1, Scratch / "D", Missing, Scratch / "Empty", File2});
  ExpandFolders(List);
  // The subfolder's files come at the moment it is met.
  std::vector<std::string> Names = ListedNames(Scratch / "D");
  // The order within D depends on the file system, so it is read from the disk instead of assumed.
  // If S is listed before x, the walk reaches y first and the last two expected entries change
  // places.
  bool XFirst = std::find(Names.begin(), Names.end(), "x") < std::find(Names.begin(), Names.end(), "S");
  std::vector<std::string> Expected = {File1, Missing, File2, X, Y};
  if (!XFirst) std::swap(Expected[3], Expected[4]);
  EXPECT_EQ(Entries(List), Expected);
}

TEST(ExpandFolders, TellsTheSizeOfEachFileTheWalkFinds) {
  TScratchDir Scratch;
  const std::string Kept = Scratch.WriteFile("kept", "kept");
  const std::string Empty = Scratch.WriteFile("D\\empty", ""), Three = Scratch.WriteFile("D\\S\\three", "abc");
  TStringList List = ListOf({Kept, Scratch / "D"});
  // An empty file still gets an entry, with size 0. A path without an entry therefore means that
  // the size was not told, not that the file is empty.
  TFileSizes Sizes;
  ExpandFolders(List, -1, nullptr, &Sizes);
  // A file that was in the list already was not found by the walk.
  EXPECT_EQ(Sizes, (TFileSizes{{Empty, 0}, {Three, 3}}));
}

// The fixture's sub\\up is a symbolic link to its parent folder and other a link to sub, which
// Wine presents as folders that are reparse points: the walk follows other, but not the way back.
TEST(ExpandFolders, FollowsLinkedFoldersButNotALinkBackIntoItsPath) {
  std::string Root = ExpandFileName(BuildDir() + "\\..\\tests\\support\\LinkCycle");
  // The links are checked first because a copy of the fixture that turned them into ordinary files
  // or folders would no longer test the cycle.
  for (const char* Link : {"\\sub\\up", "\\other"}) {
    DWORD LinkAttributes = GetFileAttributesA((Root + Link).c_str());
    ASSERT_NE(LinkAttributes, INVALID_FILE_ATTRIBUTES) << Link;
    ASSERT_TRUE(LinkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) << Link;
  }
  TStringList List = ListOf({Root});
  ExpandFolders(List);
  std::vector<std::string> Found = Entries(List);
  std::sort(Found.begin(), Found.end());
  EXPECT_EQ(Found, (std::vector<std::string>{Root + "\\a.txt", Root + "\\other\\b.txt", Root + "\\sub\\b.txt"}));
}

TEST(ExpandFolders, ListsBelowMaxPathAndRefusesNamesWithoutAnAnsiForm) {
  TScratchDir Scratch;
  std::wstring Deep = AnsiToWide(Scratch.Path());
  for (int I = 0; I < 12; ++I) Deep += L"\\folder-of-twenty-" + std::to_wstring(I);
  ASSERT_EQ(CreateFolderTree(Deep), 0);
  // The stream is a temporary, destroyed at the end of the statement, so the file is written and
  // closed before the walk looks for it.
  TFileStream(Deep + L"\\deep.txt", fmCreate).WriteBuffer("d", 1);
  TStringList List = ListOf({Scratch.Path()});
  ExpandFolders(List);
  ASSERT_EQ(Entries(List).size(), 1u);
  EXPECT_EQ(List[0], WideToAnsi(Deep) + "\\deep.txt");
  // The twelve folders and the file name add 239 characters, so the scratch path has to bring at
  // least 22 more. This check shows that the limit was really passed.
  EXPECT_GT(List[0].size(), size_t(MAX_PATH));

  // The name consists of two Cyrillic letters, so the test needs an ANSI code page without them,
  // such as 1252.
  TFileStream(AnsiToWide(Scratch.Path()) + L"\\\x0434\x0430.txt", fmCreate);
  // The list is built anew because the first expansion replaced the folder with the file found in
  // it.
  List = ListOf({Scratch.Path()});
  EXPECT_THROW(ExpandFolders(List), EInOutError);
}

TEST(ExpandFolders, ListsNamesWithoutAnAnsiFormUnderShortNamesWhenAskedTo) {
  TScratchDir Scratch;
  const std::wstring Root = AnsiToWide(Scratch.Path());
  // There are two ways to lack an ANSI form: Inner has a plain name in a folder whose name has
  // none, while Own has such a name itself.
  const std::wstring Folder = Root + L"\\\x65E5\x672C", Inner = Folder + L"\\plain.txt", Own = Root + L"\\\x0434\x0430.txt";
  ASSERT_EQ(CreateFolderTree(Folder), 0);
  TFileStream(Inner, fmCreate).WriteBuffer("i", 1);
  TFileStream(Own, fmCreate).WriteBuffer("o", 1);
  TFileStream(Root + L"\\plain.txt", fmCreate).WriteBuffer("p", 1);
  TStringList List = ListOf({Scratch.Path()});
  TWideNames StandIns;
  ExpandFolders(List, -1, &StandIns);
  ASSERT_EQ(Entries(List).size(), 3u);
  std::vector<std::wstring> Named;
  for (const std::string& Item : Entries(List)) {
    EXPECT_TRUE(WideToAnsiExact(AnsiToWide(Item))) << "listed in the ANSI code page";
    // Each of the three files holds exactly one byte, so a size of 1 shows that the listed name,
    // short or not, can be used to read the file.
    EXPECT_EQ(ReadWholeFile(Item).size(), 1u) << Item << " opens the file";
    const auto Found = StandIns.find(Item);
    Named.push_back(Found == StandIns.end() ? AnsiToWide(Item) : Found->second);
  }
  std::vector<std::wstring> Wanted = {Root + L"\\plain.txt", Inner, Own};
  std::sort(Named.begin(), Named.end());
  std::sort(Wanted.begin(), Wanted.end());
  EXPECT_EQ(Named, Wanted);
  EXPECT_EQ(StandIns.size(), 2u) << "only the names without an ANSI form";
}
