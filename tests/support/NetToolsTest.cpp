// UNC share roots and the share check.
#include <gtest/gtest.h>

#include "Forms.h"
#include "nettools.h"

namespace {
// The top-level name .invalid never resolves, so a connection to this server fails on any network.
const char* const UnreachablePath = "\\\\pdl-unreachable.invalid\\docs\\a.txt";

// Adds a share root to KnownShares for one test.
class TKnownShareScope {
 public:
  explicit TKnownShareScope(const std::string& Root) { KnownShares().Add(Root); }
  // Clear empties the whole list, not just the root added here, so two of these scopes must not
  // overlap.
  ~TKnownShareScope() { KnownShares().Clear(); }
};

struct TShareCase {
  const char* Path;
  const char* Root;
  bool IsShare;
};
// For a share the root ends after the share name, without a trailing backslash. A path that names
// no share comes back unchanged, so the root alone does not tell whether there was one.
const TShareCase ShareCases[] = {
    {"\\\\srv\\docs\\a\\b.txt", "\\\\srv\\docs", true},
    {"\\\\srv\\docs\\", "\\\\srv\\docs", true},
    {"\\\\srv\\docs", "\\\\srv\\docs", true},
    {"\\\\srv\\", "\\\\srv\\", false},
    {"\\\\srv", "\\\\srv", false},
    {"C:\\a\\b", "C:\\a\\b", false},
    {"C:\\a", "C:\\a", false},
    {"", "", false},
};
}  // namespace

TEST(NetTools, ShareRootsAndSharePaths) {
  for (const TShareCase& C : ShareCases) {
    EXPECT_EQ(GetShareRoot(C.Path), C.Root) << C.Path;
    EXPECT_EQ(IsSharePath(C.Path), C.IsShare) << C.Path;
  }
}

TEST(NetTools, KnownSharesStartEmpty) {
  // The list is shared by all tests of the process, so this relies on the others emptying it
  // again.
  EXPECT_EQ(KnownShares().Count(), 0);
  EXPECT_FALSE(IsShareKnown("\\\\srv\\docs\\a"));
}

TEST(NetTools, KnownShareIsMatchedByItsRoot) {
  TKnownShareScope Known("\\\\srv\\docs");
  EXPECT_TRUE(IsShareKnown("\\\\srv\\docs\\a\\b.txt"));
  EXPECT_FALSE(IsShareKnown("\\\\srv\\other\\a"));
  // The comparison is case-sensitive.
  EXPECT_FALSE(IsShareKnown("\\\\SRV\\DOCS\\a"));
}

// Each check must leave the cursor as it found it, whichever way it ends.
TEST(NetTools, CheckShareAccessAnswersAndRestoresTheCursor) {
  struct TCheckCase {
    const char* Path;
    bool UseList;
    bool Expected;
  };
  const TCheckCase Cases[] = {
      {"C:\\a", true, false},          // no share: nothing is tried
      {UnreachablePath, true, false},  // the connection fails
      {UnreachablePath, false, false},
  };
  // Gives the checks below a known cursor to compare with.
  Screen.SetCursor(crDefault);
  HCURSOR Before = GetCursor();
  for (const TCheckCase& C : Cases) {
    EXPECT_EQ(CheckShareAccess(C.Path, C.UseList), C.Expected) << C.Path;
    EXPECT_EQ(Screen.Cursor(), crDefault) << C.Path;
    EXPECT_EQ(GetCursor(), Before) << C.Path;
  }
}

TEST(NetTools, CheckShareAccessTrustsAKnownShareOnlyWithTheList) {
  TKnownShareScope Known("\\\\pdl-unreachable.invalid\\docs");
  // Connecting to this path fails, so a true answer can only come from the list. With the list
  // left out, the connection is tried and the answer is false.
  EXPECT_TRUE(CheckShareAccess(UnreachablePath, true));
  EXPECT_FALSE(CheckShareAccess(UnreachablePath, false));
}
