// The folder walk: its order, which folders it enters, how deep, and the current folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "Classes.h"
#include "FolderWalk.h"
#include "LongPaths.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
// Each entry a walk gives, relative to Root, with its depth as the walk tells it.
struct TStep {
  std::wstring Name;
  int Depth;
  bool operator==(const TStep&) const = default;
};

// The extra 1 skips the backslash after Root. Path must lie below Root: for Root itself the start
// would be past the end and substr would throw.
std::wstring RelativeTo(const std::wstring& Root, const std::wstring& Path) { return Path.substr(Root.size() + 1); }
}  // namespace

TEST(FolderWalk, GivesEachFolderRightAfterItsEntryAndOnlyWhereEntered) {
  TScratchDir Scratch;
  const std::wstring Root = AnsiToWide(Scratch.Path());
  // Left is the folder that the loop below does not enter. The folder .dot shows that only the
  // names "." and ".." are skipped, not every name that begins with a dot.
  for (const std::wstring Folder : {L"\\D\\S", L"\\Left", L"\\.dot"}) ASSERT_EQ(CreateFolderTree(Root + Folder), 0);
  // A long path and a name beyond the ANSI code page come as they are.
  std::wstring Deep = Root + L"\\D";
  for (int I = 0; I < 12; ++I) Deep += L"\\folder-of-twenty-" + std::to_wstring(I);
  ASSERT_EQ(CreateFolderTree(Deep), 0);
  for (const std::wstring File : {L"\\a.txt", L"\\D\\x", L"\\D\\S\\\x0434\x0430.txt", L"\\Left\\z", L"\\.dot\\w"})
    TFileStream(Root + File, fmCreate);
  TFileStream(Deep + L"\\deep.txt", fmCreate);

  TFolderWalk Walk(Root);
  std::vector<TStep> Steps;
  while (Walk.Next()) {
    // Folder() ends in a backslash, so the path is a plain joining of the two parts.
    ASSERT_EQ(Walk.Path(), Walk.Folder() + Walk.Entry().cFileName);
    const std::wstring Name = RelativeTo(Root, Walk.Path());
    Steps.push_back({Name, Walk.Depth()});
    // Next goes into a folder only if Enter was called while that folder was the current entry.
    // Left is therefore reported itself, but its file z must not turn up.
    if (Walk.IsFolder() && Name != L"Left") {
      EXPECT_TRUE(Walk.Enter()) << WideToUtf8(Name);
    }
  }
  EXPECT_FALSE(Walk.Next()) << "after the end";

  // The map makes the comparison independent of the order in which the file system lists names. It
  // would also hide an entry given twice, which is why its size is compared with the number of
  // steps afterwards.
  std::map<std::wstring, int> Found;
  for (const TStep& Step : Steps) Found[Step.Name] = Step.Depth;
  // The depth is the number of folders between the start and the entry: a.txt has 0, D\x has 1,
  // and deep.txt has 13, for D and the twelve folders below it.
  std::map<std::wstring, int> Wanted = {{L"a.txt", 0}, {L"D", 0},     {L"D\\x", 1},    {L"D\\S", 1},
                                        {L"D\\S\\\x0434\x0430.txt", 2}, {L"Left", 0}, {L".dot", 0}, {L".dot\\w", 1},
                                        {RelativeTo(Root, Deep) + L"\\deep.txt", 13}};
  // Adds the twelve nested folders from the innermost up, stopping at D, which is in the map
  // already. The backslashes in the relative path give the depth: D\folder-of-twenty-0 has one, so
  // its depth is 1.
  for (std::wstring Folder = Deep; Folder != Root + L"\\D"; Folder = FileDirW(Folder))
    Wanted[RelativeTo(Root, Folder)] = int(std::count(Folder.begin() + Root.size() + 1, Folder.end(), L'\\'));
  EXPECT_EQ(Found, Wanted);
  EXPECT_EQ(Found.size(), Steps.size()) << "each entry once";
  // Depth first: what lies below an entered folder follows it before anything else.
  for (size_t I = 0; I < Steps.size(); ++I) {
    const std::wstring Below = Steps[I].Name + L"\\";
    // End moves past the unbroken run of entries below this step; any entry with the same prefix
    // after that run means that the walk left the folder and came back. For a file, or a folder
    // not entered, the run is empty.
    size_t End = I + 1;
    while (End < Steps.size() && Steps[End].Name.starts_with(Below)) ++End;
    for (size_t J = End; J < Steps.size(); ++J)
      EXPECT_FALSE(Steps[J].Name.starts_with(Below)) << WideToUtf8(Steps[J].Name) << " after the walk left its folder";
  }
}

TEST(FolderWalk, GoesNoDeeperThanItsMaximum) {
  TScratchDir Scratch;
  Scratch.WriteFile("1\\2\\3\\f", "x");
  // The file f lies three folders below the start, so 3 is the smallest limit that lets the walk
  // reach it, and 2 already raises. An empty limit sets no bound.
  struct {
    std::optional<int> MaxDepth;
    bool Raises;
  } const Cases[] = {{std::nullopt, false}, {3, false}, {2, true}, {0, true}};
  for (const auto& Case : Cases) {
    TFolderWalk Walk(AnsiToWide(Scratch.Path()), TWalkOptions{.MaxDepth = Case.MaxDepth});
    const std::string Message = FailureMessage<EInOutError>([&] {
      // The files are counted and checked inside the lambda, so a walk that raises leaves before
      // the check and is judged by its message alone.
      int Files = 0;
      while (Walk.Next()) {
        if (Walk.IsFolder()) Walk.Enter();
        else ++Files;
      }
      EXPECT_EQ(Files, 1);
    });
    if (Case.Raises)
      EXPECT_NE(Message.find("lies more than " + std::to_string(*Case.MaxDepth) + " folders deep"), std::string::npos)
          << Message;
    else
      EXPECT_EQ(Message, "(no failure)") << Case.MaxDepth.value_or(-1);
  }
}

// The fixture's sub\up is a symbolic link to its parent folder and other a link to sub, which
// Wine presents as folders that are reparse points.
TEST(FolderWalk, EntersALinkedFolderButNotALinkBackIntoItsPath) {
  const std::wstring Root = AnsiToWide(ExpandFileName(BuildDir() + "\\..\\tests\\support\\LinkCycle"));
  TFolderWalk Walk(Root);
  std::map<std::wstring, bool> Entered;
  while (Walk.Next())
    if (Walk.IsFolder()) Entered[RelativeTo(Root, Walk.Path())] = Walk.Enter();
  EXPECT_EQ(Entered, (std::map<std::wstring, bool>{{L"other", true}, {L"other\\up", false}, {L"sub", true}, {L"sub\\up", false}}));
}

// A folder may go while the walk is on its way: listing it finds nothing, but it cannot be made
// current.
TEST(FolderWalk, AFolderThatIsGoneListsNothingUnlessItMustBeMadeCurrent) {
  TScratchDir Scratch;
  const std::wstring Root = AnsiToWide(Scratch.Path());
  EXPECT_FALSE(TFolderWalk(Root + L"\\gone").Next());
  const std::string Before = GetCurrentDir();
  for (const bool MakeCurrent : {false, true}) {
    // Written again for each pass, because the walk of the pass before has removed sub.
    Scratch.WriteFile("sub\\f", "x");
    Scratch.WriteFile("g", "x");
    TFolderWalk Walk(Root, TWalkOptions{.MaxDepth = {}, .MakeFoldersCurrent = MakeCurrent});
    std::vector<std::wstring> Files;
    const std::string Message = FailureMessage<EInOutError>([&] {
      while (Walk.Next()) {
        // Holds with MakeFoldersCurrent too: the walk may change the current folder only during a
        // call and must put it back before returning, so the caller's relative paths keep their
        // meaning.
        EXPECT_EQ(GetCurrentDir(), Before) << "between steps";
        if (!Walk.IsFolder()) {
          Files.push_back(RelativeTo(Root, Walk.Path()));
        } else if (Walk.Enter()) {
          // Enter has succeeded, but the folder is listed only by a later Next, so it disappears
          // between the two. Without MakeFoldersCurrent, sub\f is then simply not found and the
          // walk goes on to the rest.
          RemoveTree(WideToAnsi(Walk.Path()));
        }
      }
    });
    EXPECT_EQ(GetCurrentDir(), Before);
    EXPECT_EQ(Message.find("Cannot make") != std::string::npos, MakeCurrent) << Message;
    // With MakeFoldersCurrent the failure ends the walk, and whether g came before it depends on
    // the listing order, so the files are compared only for the other pass.
    if (!MakeCurrent) {
      EXPECT_EQ(Files, std::vector<std::wstring>{L"g"});
    }
  }
  // Constructing the walk on a missing start does not fail; the failure comes from the first Next.
  TFolderWalk Start(Root + L"\\gone", TWalkOptions{.MaxDepth = {}, .MakeFoldersCurrent = true});
  EXPECT_THROW(Start.Next(), EInOutError);
  EXPECT_EQ(GetCurrentDir(), Before);
}

TEST(FolderWalk, MakesCurrentNoFolderWhosePathTheCurrentFolderCannotHold) {
  TScratchDir Scratch;
  const std::wstring Root = AnsiToWide(Scratch.Path());
  // A current folder is held with a trailing backslash and a closing null within MAX_PATH, which
  // is 260. A path of 258 characters just fits, 258 + 1 + 1 = 260; one of 259 does not.
  struct {
    size_t PathLength;  // of the folder below the start, its trailing backslash not counted
    bool Raises;
  } const Cases[] = {{MAX_PATH - 2, false}, {MAX_PATH - 1, true}};
  for (const auto& Case : Cases) {
    // Pads the name so that the whole path has exactly PathLength characters; the 1 taken off is
    // the backslash after Root.
    const std::wstring Folder = Root + L"\\" + std::wstring(Case.PathLength - Root.size() - 1, L'f');
    ASSERT_EQ(CreateFolderTree(Folder), 0);
    TFileStream(Folder + L"\\x", fmCreate);
    // Without MakeFoldersCurrent both lengths must pass, which shows that the limit belongs to the
    // current folder and not to the walk.
    for (const bool MakeCurrent : {false, true}) {
      TFolderWalk Walk(Root, TWalkOptions{.MaxDepth = {}, .MakeFoldersCurrent = MakeCurrent});
      const std::string Message = FailureMessage<EInOutError>([&] {
        while (Walk.Next())
          if (Walk.IsFolder()) Walk.Enter();
      });
      if (MakeCurrent && Case.Raises)
        EXPECT_NE(Message.find("is longer than 258 characters"), std::string::npos) << Message;
      else
        EXPECT_EQ(Message, "(no failure)") << Case.PathLength;
    }
    // Removed so that the next length is walked with only its own folder below the start.
    RemoveTree(WideToAnsi(Folder));
  }
}
