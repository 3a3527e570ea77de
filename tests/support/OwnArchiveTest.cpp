// The archive that a pack writes is found among its items in every spelling of its path.
#include <gtest/gtest.h>

#include <optional>

#include "OwnArchive.h"
#include "ScopeExit.h"
#include "TestSupport.h"

// Checks TOwnArchive, which tells whether a path names the archive being written. It compares
// paths as Windows does: case, slash direction and dot steps make no difference, while a longer,
// shorter or foreign path does not match. The archive's full path is fixed when the object is
// built, and LeaveOut applies the same test to a whole list.
TEST(OwnArchive, KnowsTheArchiveInEverySpellingOfItsPath) {
  TScratchDir Dir;
  const std::string Archive = Dir / "sel\\out.tar";
  struct TNameCase {
    std::string Path;
    bool Named;
  };
  const TNameCase Cases[] = {
      {Archive, true},
      {Dir / "SEL\\OUT.TAR", true},
      {Dir / "sel\\.\\out.tar", true},
      {Dir / "sel\\sub\\..\\out.tar", true},
      {Dir / "sel/out.tar", true},
      {Dir / "sel\\out.tar.bak", false},
      {Dir / "sel\\out.ta", false},
      {Dir / "other\\out.tar", false},
      {Dir / "sel", false},
      {"out.tar", false},  // the current folder is not the archive's
  };
  TOwnArchive Own(Archive);
  for (const TNameCase& C : Cases) EXPECT_EQ(Own.IsNamedBy(C.Path), C.Named) << C.Path;
}

TEST(OwnArchive, ARelativeArchiveIsTakenInTheCurrentFolder) {
  TScratchDir Dir;
  std::optional<TOwnArchive> Own;
  {
    // Saved is captured before the folder changes and set back when the block ends, also after an
    // exception. The check below thus runs in another folder, so it passes only if the constructor
    // had already resolved "out.zip".
    TScopeExit RestoreFolder([Saved = GetCurrentDir()] { SetCurrentDirectoryA(Saved.c_str()); });
    SetCurrentDirectoryA(Dir.Path().c_str());
    Own.emplace("out.zip");
  }
  EXPECT_TRUE(Own->IsNamedBy(Dir / "OUT.ZIP"));
}

TEST(OwnArchive, LeavesOutEveryItemThatNamesItAndKeepsTheOrder) {
  TScratchDir Dir;
  TStringList Files;
  // Three of the six spellings name the archive, so three items remain. None of these files is
  // created here.
  for (const std::string& Name : {"a.txt", "out.zip", "b.txt", "OUT.ZIP", "sub\\..\\out.zip", "c.txt"})
    Files.Add(Dir / Name);
  TOwnArchive(Dir / "out.zip").LeaveOut(Files);
  ASSERT_EQ(Files.Count(), 3);
  EXPECT_EQ(Files[0], Dir / "a.txt");
  EXPECT_EQ(Files[1], Dir / "b.txt");
  EXPECT_EQ(Files[2], Dir / "c.txt");
}
