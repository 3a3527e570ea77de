// Wildcard codes, and the directory walk with its masks, depth and current folder.
#include <gtest/gtest.h>

#include <set>

#include "LongPaths.h"
#include "TestSupport.h"
#include "ZipDirSearch.h"
#include "ZipLib.h"
#include "ZipMatch.h"

// Checks the matcher alone through a table of patterns, then the directory walk that picks files
// by mask. A walk is a TDirSearch asked for one file at a time with NextFile until it returns an
// empty name. The current folder is state shared by the whole process, so the tests compare it
// before and after calls, including those that raise. Expected names are kept in sets, since the
// order in which a folder lists its files is not part of the contract.
TEST(WildcardMatch, CodesTellWhyANameFails) {
  struct {
    const char* Pattern;
    const char* Text;
    // Some results are easy to get wrong. "[c-a]" is a valid but empty range, while "[ab" is
    // malformed even though "b" is already in it. A dash right after the bracket stands for
    // itself. A star at the pattern's end accepts empty text, but a star with more pattern after
    // it needs text left: "a**" fails on "a" and matches "ab".
    int Code;
  } const Cases[] = {
      {"", "", WildMatched},         {"", "x", WildPatternEnded},   {"*.txt", "Readme.TXT", WildMatched},
      {"a?c", "abcd", WildPatternEnded}, {"a?c", "ab", WildTextEnded}, {"abc", "abd", WildCharDiffers},
      {"[a-c]x", "bx", WildMatched}, {"[c-a]x", "bx", WildNotInSet}, {"[!a-c]x", "bx", WildNotInSet},
      {"[!a-c]x", "dx", WildMatched}, {"[^a-c]x", "dx", WildMatched}, {"[-a]", "-", WildMatched},
      {"[ab]c", "bc", WildMatched},  {"[ab", "b", WildBadPattern},   {"[]", "x", WildBadPattern},
      {"[!]", "x", WildBadPattern},  {"[a", "x", WildBadPattern},    {"[a-", "x", WildBadPattern},
      {"[a-]", "x", WildBadPattern}, {"[", "x", WildBadPattern},     {"x", "", WildTextEnded},
      {"**", "", WildTextEnded},     {"*", "", WildMatched},         {"a*", "a", WildMatched},
      {"a**", "a", WildTextEnded},   {"a**", "ab", WildMatched},     {"*[0-9]", "ab7", WildMatched},
      {"*[0-9]", "ab", WildNotInSet}, {"*.*", "name.", WildMatched}, {"*.", "name.", WildMatched},
      {"*.", "name.txt", WildPatternEnded}, {"a*b*c", "aXbYc", WildMatched}, {"A*", "\xC4x", WildCharDiffers},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(WildcardMatchCode(Case.Pattern, Case.Text), Case.Code) << Case.Pattern << " / " << Case.Text;
    // The yes-or-no form treats a malformed pattern as no match, so a caller who must tell the two
    // apart needs the code.
    EXPECT_EQ(WildcardMatch(Case.Pattern, Case.Text), Case.Code == WildMatched) << Case.Pattern << " / " << Case.Text;
  }
}

namespace {
// Every file a walk gives, relative to Start, and checks that the caller's folder stays current.
std::set<std::string> Walk(const std::string& Start, const std::string& Mask, bool Recurse, const std::string& Root) {
  std::string Before = GetCurDir();
  TDirSearch Search(Start, Mask, Recurse);
  std::set<std::string> Names;
  TSearchRec Rec;
  // Name is assigned inside the condition; the empty string is the end mark, not an error, as
  // failures raise.
  for (std::string Name; !(Name = Search.NextFile(Rec)).empty();) {
    EXPECT_EQ(GetCurDir(), Before) << "after " << Name;
    EXPECT_EQ(ExtractFileName(Name), Rec.Name);
    // Drops Root and one backslash, so Root must come without a trailing one. A doubled backslash
    // in a walked name would leave one in front and fail the comparison.
    Names.insert(Name.substr(Root.size() + 1));
  }
  EXPECT_EQ(Search.NextFile(Rec), "") << "after the end";
  EXPECT_EQ(GetCurDir(), Before);
  return Names;
}
}  // namespace

TEST(DirSearch, MasksRecursionAndDotFolders) {
  TScratchDir Dir;
  for (const char* Name : {"a.txt", "README", "b.TXT", "sub\\c.txt", "sub\\deeper\\d", ".hidden\\e.txt", "sub\\.x\\f"})
    Dir.WriteFile(Name, "x");
  CreateDirectoryA((Dir / "empty").c_str(), nullptr);
  using TNames = std::set<std::string>;
  // README has no dot, yet "*.*" finds it, and below "*." finds it alone.
  EXPECT_EQ(Walk(Dir.Path(), "*.*", false, Dir.Path()), (TNames{"a.txt", "README", "b.TXT"}));
  EXPECT_EQ(Walk(Dir.Path(), "*", false, Dir.Path()), (TNames{"a.txt", "README", "b.TXT"}));
  EXPECT_EQ(Walk(Dir.Path(), "*.", false, Dir.Path()), (TNames{"README"}));
  // The mask picks files only: "sub" does not match "*.txt" and is entered all the same. Folders
  // whose names start with a dot are not entered, so ".hidden\e.txt" is missing.
  EXPECT_EQ(Walk(Dir.Path() + "\\", "*.txt", true, Dir.Path()), (TNames{"a.txt", "b.TXT", "sub\\c.txt"}));
  EXPECT_EQ(Walk(Dir.Path(), "*", true, Dir.Path()),
            (TNames{"a.txt", "README", "b.TXT", "sub\\c.txt", "sub\\deeper\\d"}));
  EXPECT_EQ(Walk(Dir / "empty", "*", true, Dir.Path()), TNames{});
}

TEST(DirSearch, ARelativeStartFolderIsWalkedFromTheCallersFolder) {
  TScratchDir Dir;
  Dir.WriteFile("top\\a", "x");
  Dir.WriteFile("top\\sub\\b", "x");
  Dir.WriteFile("top\\z", "x");
  TCurrentDirScope Restore;
  SetCurDir(Dir.Path());
  TDirSearch Search("top", "*", true);
  std::set<std::string> Names;
  TSearchRec Rec;
  for (std::string Name; !(Name = Search.NextFile(Rec)).empty();) Names.insert(Name);
  EXPECT_EQ(Names, (std::set<std::string>{"top\\a", "top\\z", Dir / "top\\sub\\b"}))
      << "the start folder's files as written, the ones below in full";
}

TEST(DirSearch, FailuresRaiseAndPutTheCurrentFolderBack) {
  TScratchDir Dir;
  std::string Before = GetCurDir();
  TSearchRec Rec;
  // Constructing the search on a missing folder does not raise; the first NextFile does.
  TDirSearch Missing(Dir / "none", "*", true);
  EXPECT_THROW(Missing.NextFile(Rec), EInOutError);
  EXPECT_EQ(GetCurDir(), Before);

  std::string Deep = "d";
  // Deep ends up with MaxLevels - 1 folders, since the start folder takes a level itself.
  for (int I = 1; I < TDirSearch::MaxLevels - 1; ++I) Deep += "\\d";
  Dir.WriteFile(Deep + "\\f", "x");
  EXPECT_EQ(Walk(Dir.Path(), "*", true, Dir.Path()), std::set<std::string>{Deep + "\\f"}) << "20 levels below";
  Dir.WriteFile(Deep + "\\d\\g", "x");
  // The mask "g" passes over the file at the permitted depth, so the very first call has to go
  // down to the folder that is one too deep.
  TDirSearch TooDeep(Dir.Path(), "g", true);
  std::string Message = FailureMessage<EInOutError>([&] { TooDeep.NextFile(Rec); });
  EXPECT_NE(Message.find("lies more than 20 folders deep"), std::string::npos) << Message;
  // The error arose far below the start, and the caller's folder must be current again even so.
  EXPECT_EQ(GetCurDir(), Before);
}

// The code page has a look-alike for the omega, and a name of its own for the look-alike's file.
TEST(DirSearch, ANameBeyondTheCodePageNeverComesAsAnotherFilesName) {
  TScratchDir Dir;
  Dir.WriteFile("Omega.txt", "x");
  // Created by its wide name, as the code page cannot hold the omega. The escape ends at "m",
  // which is no hex digit. The stream is a temporary and is gone at the end of the statement,
  // before the search starts.
  TFileStream(AnsiToWide(Dir.Path()) + L"\\\x03A9mega.txt", fmCreate);
  TDirSearch Search(Dir.Path(), "*.txt", false);
  // A multiset, because a plain set would merge two files that both came as "Omega.txt".
  std::multiset<std::string> Names;
  TSearchRec Rec;
  for (std::string Name; !(Name = Search.NextFile(Rec)).empty();) Names.insert(ExtractFileName(Name));
  // A question mark cannot occur in a Windows file name, so "?mega.txt" can never be taken for
  // another existing file.
  EXPECT_EQ(Names, (std::multiset<std::string>{"?mega.txt", "Omega.txt"}));
}
