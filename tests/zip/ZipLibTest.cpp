// The engine's free helpers: percentages, substrings, names, folders, copies and short names.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZipLib.h"

// Calls the helpers one at a time and compares their results with literal tables or with real
// files in a scratch folder. The file tests build their input first, call the helper, then look at
// the disk or at the text of the raised EInOutError. No test leans on another. The one test that
// changes the process's current folder puts it back, and drive Q: must be absent for the
// missing-drive cases.
TEST(ZipLib, PercentagesRoundHalvesToEvenAndStopAtAHundred) {
  struct {
    // With a whole of 200 each part is half a percent: 1 is 0.5 and gives 0, 3 is 1.5 and gives 2,
    // 5 is 2.5 and gives 2. A whole of zero or less gives 0 instead of dividing, and negative
    // results are not clamped.
    int Whole, Part, Percent;
  } const Cases[] = {{0, 5, 0}, {-3, 1, 0}, {200, 1, 0}, {200, 3, 2}, {200, 5, 2}, {10, 20, 100}, {10, -1, -10}, {3, 1, 33}};
  for (const auto& Case : Cases) EXPECT_EQ(PercentOf(Case.Whole, Case.Part), Case.Percent) << Case.Whole << " " << Case.Part;
  EXPECT_EQ(TotalPercent(0, 0), 0);
  EXPECT_EQ(TotalPercent(1000, 1005), 100);
  // Cut to 32 bits both numbers would be 0, and the answer 0 instead of 50.
  EXPECT_EQ(TotalPercent(int64_t(1) << 40, int64_t(1) << 39), 50) << "64-bit totals";
}

TEST(ZipLib, SubstringsSlashesAndWildcards) {
  EXPECT_EQ(RightChars("abc", 5), "abc");
  EXPECT_EQ(RightChars("abc", 2), "bc");
  EXPECT_EQ(RightChars("abc", 0), "");
  EXPECT_EQ(LeftChars("abc", 2), "ab");
  EXPECT_EQ(LeftChars("abc", -1), "");
  EXPECT_EQ(LeftChars("abc", 9), "abc");
  char Text[] = "a\\b/c\\";
  EXPECT_STREQ(SlashesToUnix(Text), "a/b/c/");
  EXPECT_STREQ(SlashesToDos(Text), "a\\b\\c\\");
  EXPECT_EQ(SlashesToUnix(nullptr), nullptr);
  EXPECT_TRUE(HasWildcards("a[1].txt"));
  EXPECT_TRUE(HasWildcards("a?"));
  EXPECT_FALSE(HasWildcards("a{1}.txt"));
  EXPECT_TRUE(SameBytes("ab", "xy", 0));
  EXPECT_FALSE(SameBytes("ab", "ax", 2));
  EXPECT_EQ(PCharToStr(nullptr), "");
  // The length 5 keeps the zero byte inside the std::string; read as a C string, the copy ends
  // there.
  EXPECT_STREQ(StrToNewPChar(std::string("ab\0cd", 5)).get(), "ab");
  std::string Empty;
  EXPECT_STREQ(StrPtr(Empty), "");
}

TEST(ZipLib, FileDateIsTheLastWriteAtTwoSecondsElseNow) {
  TScratchDir Dir;
  std::string Name = Dir.WriteFile("a.txt", "x");
  {
    // Share mode 0 keeps others from opening the file while this handle lives, so the block ends
    // before the date is read.
    TFileHandle File(CreateFileA(Name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // The third value, 0, is the day of the week, which SystemTimeToFileTime ignores.
    SYSTEMTIME Local = {2020, 5, 0, 17, 13, 45, 31, 500};  // 13:45:31.5 local time
    FILETIME LocalTime, Utc;
    SystemTimeToFileTime(&Local, &LocalTime);
    LocalFileTimeToFileTime(&LocalTime, &Utc);
    ASSERT_TRUE(SetFileTime(File.Get(), nullptr, nullptr, &Utc));
  }
  // Days since 30 December 1899 plus the fraction of the day: 49530 seconds of 86400. The odd
  // second 31.5 goes down to 30, not up to 32.
  TDateTime Expected = 43968 + (13 * 3600 + 45 * 60 + 30) / 86400.0;  // 2020-05-17 13:45:30
  EXPECT_NEAR(GetFileDateTime(Name), Expected, 0.1 / 86400);

  SYSTEMTIME Now;
  GetLocalTime(&Now);
  FILETIME NowTime;
  SystemTimeToFileTime(&Now, &NowTime);
  TDateTime NowValue;
  FileTimeToDateTime(NowTime, NowValue);
  EXPECT_NEAR(GetFileDateTime(Dir / "missing"), NowValue, 5.0 / 86400);
  EXPECT_NEAR(GetFileDateTime(Dir.Path()), NowValue, 5.0 / 86400) << "a folder has no file date";
}

TEST(ZipLib, FoldersAndTheCurrentFolder) {
  TScratchDir Dir;
  ForceDirs(Dir / "a\\b\\c");
  EXPECT_TRUE(IsDirPresent(Dir / "a\\b\\c"));
  EXPECT_FALSE(IsFilePresent(Dir / "a\\b"));
  EXPECT_EQ(FailureMessage<EInOutError>([] { ForceDirs(""); }), "Unable to create directory");
  std::string File = Dir.WriteFile("a\\f.txt", "x");
  EXPECT_TRUE(IsFilePresent(File));
  EXPECT_FALSE(IsDirPresent(File));
  // The parent is a file, so no folder can be made there; the call must still return without
  // raising, unlike the empty name above.
  ForceDirs(File + "\\below");  // not reported

  // Declared after Dir and so destroyed before it: Windows does not remove a folder that is still
  // a process's current one.
  TCurrentDirScope Restore;
  SetCurDir(Dir / "a\\b");
  EXPECT_EQ(GetCurDir(), Dir / "a\\b");
  // Drives count from 1 for A, so a scratch folder on C: asks for 'C' - 'A' + 1 = 3.
  EXPECT_EQ(GetCurDir(static_cast<uint8_t>(Dir.Path()[0] - 'A' + 1)), Dir / "a\\b") << "the drive's own current folder";
  std::string Message = FailureMessage<EInOutError>([&] { SetCurDir(Dir / "none"); });
  EXPECT_EQ(Message.rfind("Cannot make \"" + Dir / "none" + "\" the current folder. ", 0), 0u) << Message;
  EXPECT_EQ(GetCurDir(), Dir / "a\\b");
}

TEST(ZipLib, CopyFileBlocksCopiesReadOnlySourcesAndReportsFailures) {
  TScratchDir Dir;
  std::string Content(5000, 'x');
  // A period of 251 does not line up with power-of-two block sizes, so a block repeated or put in
  // the wrong place shows up.
  for (size_t I = 0; I < Content.size(); ++I) Content[I] = static_cast<char>(I % 251);
  std::string Source = Dir.WriteFile("src.bin", Content);
  SetFileAttributesA(Source.c_str(), FILE_ATTRIBUTE_READONLY);
  // Longer than the source: without truncation 4000 bytes of 'y' would remain after the copy.
  Dir.WriteFile("dst.bin", std::string(9000, 'y'));
  CopyFileBlocks(Source, Dir / "dst.bin");
  EXPECT_EQ(ReadWholeFile(Dir / "dst.bin"), Content) << "the destination is truncated first";
  CopyFileBlocks(Dir.WriteFile("empty", ""), Dir / "dst.bin");
  EXPECT_EQ(ReadWholeFile(Dir / "dst.bin"), "");
  // Windows refuses to delete a read-only file, which would leave the scratch folder behind.
  SetFileAttributesA(Source.c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_EQ(FailureMessage<EInOutError>([&] { CopyFileBlocks(Dir / "none", Dir / "x"); }).rfind("Cannot open \"", 0), 0u);
  // The source exists here but the folder "no" does not, so the failure comes from the destination
  // and has its own message.
  EXPECT_EQ(FailureMessage<EInOutError>([&] { CopyFileBlocks(Source, Dir / "no\\x"); }).rfind("Cannot create \"", 0), 0u);
}

TEST(ZipLib, ShortNamePathReplacesExistingLongComponents) {
  TScratchDir Dir;
  Dir.WriteFile("Long folder name\\Another long one\\a.txt", "x");
  // Needs a volume that keeps 8.3 names; elsewhere the folders have no short form and the spaces
  // would stay.
  std::string Short = ShortNamePath(Dir / "Long folder name\\Another long one\\a.txt");
  EXPECT_EQ(Short.find(' '), std::string::npos) << Short;
  EXPECT_EQ(Short.substr(Short.size() - 6), "\\a.txt") << "an 8.3 name stays";
  EXPECT_TRUE(IsFilePresent(Short)) << Short;
  EXPECT_EQ(ShortNamePath(Short, npLong), Dir / "Long folder name\\Another long one\\a.txt");
  std::string Folder = ShortNamePath(Dir / "Long folder name\\");
  EXPECT_EQ(Folder.back(), '\\') << "a trailing backslash stays";
  EXPECT_TRUE(IsDirPresent(Folder));

  // Nothing here exists, so the names come back as given, except that a drive without a backslash
  // gets one: "Q:x y" becomes "Q:\x y".
  struct {
    const char* In;
    const char* Out;
  } const Unchanged[] = {{"", ""},
                         {"Q:", "Q:\\"},
                         {"Q:x y\\long name z", "Q:\\x y\\long name z"},
                         {"\\\\nosuchserver\\long share\\x", "\\\\nosuchserver\\long share\\x"},
                         {"no such folder\\x", "no such folder\\x"}};
  for (const auto& Case : Unchanged) EXPECT_EQ(ShortNamePath(Case.In), Case.Out) << Case.In;
  // Longer than the classic 260 character path limit, so a fixed buffer of that size could not
  // hold it.
  std::string Long(300, 'a');
  EXPECT_EQ(ShortNamePath(Long + "\\b"), Long + "\\b") << "long, and not there";
}

TEST(ZipLib, VolumeLabelOfAMissingDriveIsEmpty) {
  EXPECT_EQ(GetVolLabel("Q:\\"), "");
  EXPECT_FALSE(SetVolLabel("Q:\\", "X"));
}
