// 64-bit sizes, the host's file list and percentages.
#include <gtest/gtest.h>

#include <climits>

#include "SysTools.h"

// Checks three helpers that stand alone: joining two 32-bit halves into a signed 64-bit size,
// splitting a double-NUL-terminated list into a string list, and computing a rounded percentage.
// Each test runs a set of inputs that includes the edge values.
TEST(SysTools, MakeInt64TakesLoUnsigned) {
  EXPECT_EQ(MakeInt64(0xFFFFFFFFu, 0), 0xFFFFFFFFLL);
  EXPECT_EQ(MakeInt64(0, 1), 0x100000000LL);
  EXPECT_EQ(MakeInt64(0x80000000u, 1), 0x180000000LL);
  // The high half carries the sign: 0xFFFFFFFF counts as -1, so the result is -0x100000000 + 1.
  EXPECT_EQ(MakeInt64(1, 0xFFFFFFFFu), -0xFFFFFFFFLL);
}

TEST(SysTools, MultiSzToListAppendsInOrder) {
  struct TListCase {
    const char* P;
    std::vector<std::string> Added;
  };
  // Each text ends with a NUL, and an empty text ends the list.
  static const char Three[] = "C:\\a\0C:\\dir\\b c\0\\\\srv\\x\0";  // the literal adds the final NUL
  const TListCase Cases[] = {
      {Three, {"C:\\a", "C:\\dir\\b c", "\\\\srv\\x"}},
      {"\0", {}},
      {nullptr, {}},
  };
  for (const TListCase& C : Cases) {
    TStringList List;
    // An entry already in the list must survive, so added texts start at index 1.
    List.Add("kept");
    MultiSzToList(C.P, List);
    ASSERT_EQ(List.Count(), 1 + static_cast<int>(C.Added.size()));
    EXPECT_EQ(List[0], "kept");
    for (size_t I = 0; I < C.Added.size(); ++I) EXPECT_EQ(List[static_cast<int>(I) + 1], C.Added[I]);
  }
}

TEST(SysTools, CalcPercentRoundsHalfToEven) {
  struct TPercentCase {
    int Total, Part, Percent;
  };
  // Exact halves show the rule: 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives 38. A
  // total of zero or less gives 0, and results too large for an int stop at INT_MAX or INT_MIN.
  const TPercentCase Cases[] = {
      {0, 5, 0},
      {-1, 5, 0},
      {INT_MIN, 5, 0},  // no positive total
      {200, 200, 100},
      {8, 4, 50},
      {3, 1, 33},
      {3, 2, 67},
      {8, 1, 12},
      {8, 3, 38},
      {8, 5, 62},
      {8, 7, 88},  // exact halves go to the even neighbour
      {8, -1, -12},
      {8, -3, -38},
      {3, -1, -33},
      {3, -2, -67},
      {1, 3, 300},
      {400, 1, 0},
      {400, 2, 0},
      {400, 6, 2},                   // 0.25, 0.5 and 1.5
      {2000000000, 1000000000, 50},  // Part * 100 needs more than 32 bits
      {INT_MAX, INT_MAX, 100},
      {INT_MAX, INT_MIN, -100},
      {1, INT_MAX, INT_MAX},
      {1, INT_MIN, INT_MIN},  // beyond the Integer range
  };
  for (const TPercentCase& C : Cases) EXPECT_EQ(CalcPercent(C.Total, C.Part), C.Percent) << C.Part << " of " << C.Total;
}
