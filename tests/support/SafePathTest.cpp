// The containment check of extraction: which entry names land where below the target.
#include <gtest/gtest.h>

#include "LongPaths.h"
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
    // Characters that no Windows name holds, and colons that follow no drive, become "_".
    {"a:b", "a_b"},
    {"c:x", "c_x"},
    {"dir/file:stream", "dir\\file_stream"},
    {"ab:/x", "ab_\\x"},
    {"12:30.log", "12_30.log"},
    {"a:b/c.txt", "a_b\\c.txt"},
    {"q?*\"<>|.txt", "q______.txt"},
    {"tab\there\x01", "tab_here_"},
    {"c:/d:/x", "d_\\x"},
    {"??", "__"},
    // Refused: nothing left.
    {"", nullptr},
    {"./", nullptr},
    {"/", nullptr},
    {"c:", nullptr},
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
    EXPECT_EQ(CheckEntryPath(AnsiToWide(Target), AnsiToWide(C.Entry)).Verdict,
              C.Out ? TEntryVerdict::Accepted : TEntryVerdict::Refused)
        << C.Entry;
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

TEST(CheckEntryPath, TellsAStepUpFromANameThatCannotBeWritten) {
  for (const char* Entry : {"../x", "..\\x", "c:/../x", "a/../../x", "a/../b", "..", "a/..?/../b"})
    EXPECT_EQ(CheckEntryPath(AnsiToWide(Target), AnsiToWide(Entry)).Verdict, TEntryVerdict::ParentStep) << Entry;
  EXPECT_FALSE(CheckEntryPath(Target, "a/../b").has_value());
}

TEST(CheckEntryPath, KeepsWideAndLongNamesAsTheyAre) {
  std::wstring Cyrillic = L"\x0434\x0430/\x65E5\x672C.txt";
  EXPECT_EQ(CheckEntryPath(AnsiToWide(Target), Cyrillic).Path, AnsiToWide(Target) + L"\\\x0434\x0430\\\x65E5\x672C.txt");
  std::wstring Deep;
  for (int I = 0; I < 40; ++I) Deep += L"folder" + std::to_wstring(I) + L"/";
  TEntryPath Long = CheckEntryPath(AnsiToWide(Target), Deep + L"x");
  ASSERT_EQ(Long.Verdict, TEntryVerdict::Accepted);
  EXPECT_GT(Long.Path.size(), size_t(MAX_PATH));
  EXPECT_TRUE(Long.Path.ends_with(L"\\folder39\\x"));
}

// A path longer than the wide calls take is no file's path: below the system its length can
// wrap around and name a file above the target.
TEST(CheckEntryPath, RefusesAPathLongerThanTheWideCallsTake) {
  const std::wstring Folder = AnsiToWide(Target);
  // Names of 200 characters: a longer one is refused for itself.
  const auto Filler = [&](size_t Length) {
    std::wstring Entry(Length - Folder.size() - 1, L'a');
    for (size_t I = 200; I < Entry.size(); I += 201) Entry[I] = L'/';
    return Entry;
  };
  std::wstring Deep;
  while (Deep.size() < MaxWidePathLength) Deep += L"abc/";
  struct TCase {
    std::wstring Entry;
    TEntryVerdict Verdict;
  };
  const TCase Cases[] = {{Filler(MaxWidePathLength), TEntryVerdict::Accepted},
                         {Filler(MaxWidePathLength + 1), TEntryVerdict::Refused},
                         {Deep + L"o", TEntryVerdict::Refused}};
  for (const TCase& C : Cases) EXPECT_EQ(CheckEntryPath(Folder, C.Entry).Verdict, C.Verdict) << C.Entry.size();
}

// Windows names hold at most 255 characters: a longer one is said to be too long, not missing.
TEST(CheckEntryPath, TellsANameLongerThanWindowsTakes) {
  const std::wstring Folder = AnsiToWide(Target);
  const std::wstring Long(256, L'L');
  struct TCase {
    std::wstring Entry;
    TEntryVerdict Verdict;
  };
  const TCase Cases[] = {{std::wstring(255, L'M'), TEntryVerdict::Accepted},
                         {std::wstring(255, L'\x0434'), TEntryVerdict::Accepted},  // characters, not bytes
                         {Long, TEntryVerdict::TooLong},
                         {L"d/" + Long + L"/x", TEntryVerdict::TooLong},
                         {Long + L"/con", TEntryVerdict::Refused},
                         {L"../" + Long, TEntryVerdict::ParentStep}};
  for (const TCase& C : Cases) EXPECT_EQ(CheckEntryPath(Folder, C.Entry).Verdict, C.Verdict) << C.Entry.size();
}
