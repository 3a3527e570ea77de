// The containment check of extraction: which entry names land where below the target.
#include <gtest/gtest.h>

#include "SafePath.h"

namespace {
const std::string Target = "C:\\unpack\\here";

struct TEntryPathCase {
  const char* Entry;
  const char* Out;  // below Target; nullptr when the entry is refused
};
const TEntryPathCase EntryPathCases[] = {
    // Ordinary names and the prefixes that are dropped.
    {"a.txt", "a.txt"},
    {"dir/sub/a.txt", "dir\\sub\\a.txt"},
    {"dir\\sub\\a.txt", "dir\\sub\\a.txt"},
    {"./dir/x", "dir\\x"},
    {"dir/./x", "dir\\x"},
    {"dir//x", "dir\\x"},
    {"dir/", "dir"},
    {"/abs", "abs"},
    {"///abs/x", "abs\\x"},
    {"c:/data/a.txt", "data\\a.txt"},
    {"C:\\x", "x"},
    {"//srv/pub/a.txt", "srv\\pub\\a.txt"},
    {"\\\\srv\\share\\x", "srv\\share\\x"},
    {"\\\\?\\C:\\x", "x"},
    {"\\\\?\\UNC\\srv\\share\\x", "srv\\share\\x"},
    {"//./c:/x", "x"},
    {"con-tent.txt", "con-tent.txt"},
    {"COM0", "COM0"},
    {"LPT10", "LPT10"},
    {".hidden", ".hidden"},
    {"a..b", "a..b"},
    // Refused: escapes.
    {"../x", nullptr},
    {"..\\x", nullptr},
    {"c:/../x", nullptr},
    {"a/../../x", nullptr},
    {"a/../b", nullptr},
    {"..", nullptr},
    // Refused: nothing left.
    {"", nullptr},
    {"./", nullptr},
    {"/", nullptr},
    {"c:", nullptr},
    // Refused: colons that are no drive.
    {"a:b", nullptr},
    {"c:x", nullptr},
    {"dir/file:stream", nullptr},
    {"ab:/x", nullptr},
    // Refused: names that Windows would alter or that are devices.
    {"x.", nullptr},
    {"x ", nullptr},
    {"dir./x", nullptr},
    {"...", nullptr},
    {". .", nullptr},
    {"CON", nullptr},
    {"con", nullptr},
    {"nul.txt", nullptr},
    {"aux.tar.gz", nullptr},
    {"dir/PRN", nullptr},
    {"com1", nullptr},
    {"LPT9.log", nullptr},
    {"con .txt", nullptr},
};
}  // namespace

TEST(CheckEntryPath, KeepsEveryEntryBelowTheTarget) {
  for (const TEntryPathCase& C : EntryPathCases) {
    std::optional<std::string> Out = CheckEntryPath(Target, C.Entry);
    if (C.Out)
      EXPECT_EQ(Out.value_or("(refused)"), Target + "\\" + C.Out) << C.Entry;
    else
      EXPECT_FALSE(Out.has_value()) << C.Entry << " gave " << *Out;
  }
}

TEST(CheckEntryPath, AcceptsTargetsWithOrWithoutBackslashAndRoots) {
  EXPECT_EQ(CheckEntryPath("C:\\unpack\\here\\", "a/b").value_or(""), "C:\\unpack\\here\\a\\b");
  EXPECT_EQ(CheckEntryPath("C:\\", "a/b").value_or(""), "C:\\a\\b");
  EXPECT_EQ(CheckEntryPath("c:\\UNPACK\\.\\here", "x").value_or(""), "c:\\UNPACK\\here\\x");
}
