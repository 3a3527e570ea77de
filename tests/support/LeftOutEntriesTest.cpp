// The end-of-run message for entries an unpack could not write.
#include <gtest/gtest.h>

#include "LeftOutEntries.h"

TEST(LeftOutEntries, CountsEveryEntryAndNamesTheFirstFew) {
  TLeftOutEntries One;
  One.Add("CON", "a device name");
  EXPECT_EQ(One.Message("a.tar"), "1 entry of \"a.tar\" was left out:\n\"CON\" (a device name)");

  TLeftOutEntries Many;
  // Seven entries are added but only the first five are named, so the last line of the message
  // counts the other 7 - 5 = 2.
  for (int I = 0; I < 7; ++I) Many.Add("e" + std::to_string(I), "r");
  EXPECT_EQ(Many.Count(), 7);
  EXPECT_EQ(Many.Message("b.tar"),
            "7 entries of \"b.tar\" were left out:\n\"e0\" (r)\n\"e1\" (r)\n\"e2\" (r)\n\"e3\" (r)\n\"e4\" (r)\n"
            "and 2 more");
}

TEST(LeftOutEntries, ShowsTheStartOfAVeryLongName) {
  TLeftOutEntries Long;
  // The name is cut after 200 characters and marked with dots inside the quotes; the reason is
  // still shown in full.
  Long.Add(std::string(200, 'n') + std::string(30000, 'x'), "too long");
  EXPECT_EQ(Long.Message("c.zip"), "1 entry of \"c.zip\" was left out:\n\"" + std::string(200, 'n') + "...\" (too long)");
}
