// The cabinet writer over the system library: sets, folders, templates, events and failures.
#include <gtest/gtest.h>

#include "CabHeader.h"
#include "CabTestCabinets.h"
#include "CabWriter.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
// Call this once the writer has closed the cabinet: the share mode denies writing, so the open
// conflicts with a handle still held for writing.
TCabHeader HeaderOf(const std::string& Path) {
  TFileStream Stream(Path, fmOpenRead | fmShareDenyWrite);
  TCabHeader Header;
  ReadCabinetHeader(Stream, Path, Header);
  return Header;
}

// Files f1.txt .. fN.txt of distinct content in Dir.
std::vector<std::string> SomeFiles(const TScratchDir& Dir, int Count) {
  std::vector<std::string> Paths;
  // f1.txt holds 100 times 'b', f2.txt 200 times 'c', and so on. The LZX test searches for that
  // run of 'c', so a change here has to be carried over there.
  for (int I = 1; I <= Count; ++I)
    Paths.push_back(Dir.WriteFile("in\\f" + IntToStr(I) + ".txt", std::string(100 * I, char('a' + I))));
  return Paths;
}

// Files are stored under their bare names, without the "in" directory. If adding throws, Close is
// not reached and the exception goes to the caller with the writer still as AddFile left it.
void WriteCabinet(TCabWriter& Writer, const std::string& Cabinet, const std::vector<std::string>& Files) {
  Writer.Open(Cabinet);
  for (const std::string& F : Files) Writer.AddFile(F, ExtractFileName(F), false);
  Writer.Close(true);
}

}  // namespace

TEST(CabWriter, WithoutThresholdsEveryFileGoesIntoOneCabinet) {
  TScratchDir Dir;
  TCabWriter Writer;
  Writer.SetCompressionType(cctMsZip);
  WriteCabinet(Writer, Dir / "out\\one.cab", SomeFiles(Dir, 5));
  TCabHeader Header = HeaderOf(Dir / "out\\one.cab");
  EXPECT_EQ(Header.FileCount, 5);
  EXPECT_EQ(Header.FolderCount, 1);
  EXPECT_EQ(Header.NextCabinet, "");
  ASSERT_EQ(Header.Folders.size(), 1u);
  EXPECT_EQ(Header.Folders[0].Compression, tcompTYPE_MSZIP);
  EXPECT_FALSE(FileExists(Dir / "out\\one1.cab"));
}

TEST(CabWriter, FileCountThresholdStartsTheNextCabinetOnItsOwnDisk) {
  TScratchDir Dir;
  TCabWriter Writer;
  Writer.CabinetFileCountThreshold = 3;
  std::vector<int> Disks;
  // The handler is called for the first cabinet too, not just for those that follow, hence the
  // expected disks 1 and 2 for two cabinets.
  Writer.OnGetNextCabinet = [&](TCabWriter*, TCCAB& CCab, uint32_t, bool&) { Disks.push_back(CCab.iDisk); };
  WriteCabinet(Writer, Dir / "setup.cab", SomeFiles(Dir, 4));
  TCabHeader First = HeaderOf(Dir / "setup.cab");
  EXPECT_EQ(First.FileCount, 3);
  // Cabinet numbers count from 0 and disk numbers from 1, so the second cabinet has number 1 but
  // lies on "Disk2".
  EXPECT_EQ(First.NextCabinet, Writer.GetCabinetName(1));
  EXPECT_EQ(First.NextDisk, "Disk2");
  TCabHeader Second = HeaderOf(Dir / First.NextCabinet);
  EXPECT_EQ(Second.FileCount, 1);
  EXPECT_EQ(Second.CabinetNo, 1);
  EXPECT_EQ(Second.PrevCabinet, "setup.cab");
  EXPECT_EQ(Second.PrevDisk, "Disk1");
  EXPECT_EQ(Disks, (std::vector<int>{1, 2}));
}

TEST(CabWriter, FolderFileCountThresholdStartsNewFolders) {
  TScratchDir Dir;
  TCabWriter Writer;
  Writer.FolderFileCountThreshold = 2;
  Writer.SetCompressionType(cctMsZip);
  WriteCabinet(Writer, Dir / "f.cab", SomeFiles(Dir, 5));
  // Five files at two a folder fill folders of 2, 2 and 1.
  EXPECT_EQ(HeaderOf(Dir / "f.cab").FolderCount, 3);
}

TEST(CabWriter, TemplatesNameTheFollowingCabinets) {
  struct TCase {
    const char* First;
    const char* NameTemplate;
    const char* LabelTemplate;
    const char* Name2;
    const char* Label3;
  };
  // An empty name template puts the number before the last extension, or at the end when there is
  // none: a.b.cab becomes a.b2.cab. In a given template each asterisk is replaced, so part*of*.cab
  // gives part2of2.cab for 2.
  const TCase Cases[] = {{"c:\\x\\setup.cab", "", "", "setup2.cab", "Disk3"},
                         {"c:\\x\\archive", "", "", "archive2", "Disk3"},
                         {"c:\\x\\a.b.cab", "", "", "a.b2.cab", "Disk3"},
                         {"c:\\x\\a.cab", "part*of*.cab", "Label *", "part2of2.cab", "Label 3"}};
  for (const TCase& C : Cases) {
    TCabWriter Writer;
    Writer.CabinetNameTemplate = C.NameTemplate;
    Writer.DiskLabelTemplate = C.LabelTemplate;
    Writer.CabinetPathTemplate = "d:\\disk*";
    // The veto comes while Open runs, so the test needs no c:\x directory and leaves nothing on
    // the disk.
    Writer.OnGetNextCabinet = [](TCabWriter*, TCCAB&, uint32_t, bool& anAbort) { anAbort = true; };
    Writer.Open(C.First);  // vetoed: only FileName is kept
    EXPECT_FALSE(Writer.IsOpen());
    EXPECT_EQ(Writer.GetCabinetName(2), C.Name2);
    EXPECT_EQ(Writer.GetDiskLabel(3), C.Label3);
    // The path template has no trailing backslash; the result gains one.
    EXPECT_EQ(Writer.GetCabinetPath(4), "d:\\disk4\\");
  }
}

TEST(CabWriter, OpenReplacesAnExistingFile) {
  TScratchDir Dir;
  std::string Cabinet = Dir.WriteFile("old.cab", std::string(100000, 'x'));
  TCabWriter Writer;
  WriteCabinet(Writer, Cabinet, SomeFiles(Dir, 1));
  EXPECT_EQ(HeaderOf(Cabinet).FileCount, 1);
  // The old file had 100000 bytes. A small size shows that its content was discarded, not just
  // overwritten at the front.
  EXPECT_LT(ReadWholeFile(Cabinet).size(), 1000u);
}

TEST(CabWriter, SkippedFileIsNeitherAddedNorCounted) {
  TScratchDir Dir;
  TCabWriter Writer;
  // Three files are offered and one is skipped, so the two left just reach the threshold. Were
  // f2.txt counted, f3.txt would go to a second cabinet and NextCabinet would not be empty.
  Writer.CabinetFileCountThreshold = 2;
  Writer.OnBeforeFileAdd = [](TCabWriter*, const std::string& Name, bool& aSkip) {
    aSkip = ExtractFileName(Name) == "f2.txt";
  };
  WriteCabinet(Writer, Dir / "s.cab", SomeFiles(Dir, 3));
  TCabHeader Header = HeaderOf(Dir / "s.cab");
  EXPECT_EQ(Header.FileCount, 2);
  EXPECT_EQ(Header.NextCabinet, "");
}

TEST(CabWriter, CloseOnAClosedWriterDoesNothing) {
  TCabWriter Writer;
  Writer.Close(true);
  Writer.Close(false);
  EXPECT_FALSE(Writer.IsOpen());
}

TEST(CabWriter, UnreadableSourceFailsNamingTheFile) {
  TScratchDir Dir;
  TCabWriter Writer;
  Writer.Open(Dir / "u.cab");
  std::string Missing = Dir / "missing.txt";
  std::string Message = FailureMessage<Exception>([&] { Writer.AddFile(Missing, "missing.txt", false); });
  EXPECT_NE(Message.find("The file " + Missing + " cannot be added"), std::string::npos) << Message;
  // A source that cannot be read is reported by an exception; the aborted state is kept for
  // handlers that ask to stop.
  EXPECT_FALSE(Writer.Aborted());
}

TEST(CabWriter, ProgressComesOnTheSecondFileReportThenEveryNinth) {
  TScratchDir Dir;
  // Data that does not shrink, 20 times 32768 bytes long, makes the library report 20 blocks, one
  // status call each.
  std::string Big = Dir.WriteFile("big.bin", Incompressible(20 * 32768));
  TCabWriter Writer;
  Writer.SetCompressionType(cctMsZip);
  int Reports = 0;
  std::vector<int> ProgressAt;
  uint64_t Uncompressed = 0;
  Writer.OnFileStatus = [&](TCabWriter*, uint32_t, uint32_t Bytes, bool&) {
    ++Reports;
    Uncompressed += Bytes;
  };
  // Notes how many status reports had arrived at each progress call. The first comes at 2 and the
  // others nine apart, at 11 and 20.
  Writer.OnProgress = [&](TCabWriter*, bool&) { ProgressAt.push_back(Reports); };
  WriteCabinet(Writer, Dir / "p.cab", {Big});
  EXPECT_EQ(Uncompressed, 20u * 32768);
  ASSERT_EQ(Reports, 20);
  EXPECT_EQ(ProgressAt, (std::vector<int>{2, 11, 20}));
}

TEST(CabWriter, AbortInAHandlerStopsWithoutAFailure) {
  TScratchDir Dir;
  std::string Big = Dir.WriteFile("big.bin", Incompressible(4 * 32768));
  TCabWriter Writer;
  int Reports = 0;
  // The first report sets the flag to false and the second to true. A count still at 2 afterwards
  // shows that no report followed the abort, though the file has four blocks of data.
  Writer.OnFileStatus = [&](TCabWriter*, uint32_t, uint32_t, bool& anAbort) { anAbort = ++Reports == 2; };
  Writer.Open(Dir / "a.cab");
  Writer.AddFile(Big, "big.bin", false);
  EXPECT_TRUE(Writer.Aborted());
  EXPECT_EQ(Reports, 2);
  Writer.Close(false);
  // Windows refuses to delete a file that is open without delete sharing, so a successful delete
  // shows that the abort released the source handle.
  EXPECT_TRUE(DeleteFileA(Big.c_str())) << "the source stays open";
}

TEST(CabWriter, HandlerExceptionLeavesTheLibraryAndReachesTheCaller) {
  TScratchDir Dir;
  TCabWriter Writer;
  std::string Big = Dir.WriteFile("big.bin", Incompressible(4 * 32768));
  Writer.OnFileStatus = [&](TCabWriter*, uint32_t, uint32_t, bool&) { throw EAbort("from the handler"); };
  Writer.Open(Dir / "e.cab");
  // The handler runs inside the library's callback, yet AddFile must throw the same exception type
  // with its message unchanged.
  EXPECT_EQ(FailureMessage<EAbort>([&] { Writer.AddFile(Big, "big.bin", false); }), "from the handler");
  Writer.Close(false);
  EXPECT_TRUE(DeleteFileA(Big.c_str())) << "the source stays open";
}

// Wine's library writes NONE and MSZIP only: an LZX request comes out stored, one folder a file.
// Either way the header says what the data is, never LZX over stored data.
TEST(CabWriter, LzxRequestIsWrittenAsTheLibraryCan) {
  TScratchDir Dir;
  TCabWriter Writer;
  ASSERT_EQ(Writer.CompressionType(), cctLzx);
  EXPECT_EQ(Writer.CompressionCode(), 5379);
  WriteCabinet(Writer, Dir / "l.cab", SomeFiles(Dir, 3));
  TCabHeader Header = HeaderOf(Dir / "l.cab");
  ASSERT_GE(Header.FolderCount, 1);
  // The low four bits hold the compression type; the higher ones carry its parameters, such as the
  // LZX window size, and would spoil the comparison.
  uint16_t Type = Header.Folders.at(0).Compression & 0x0F;
  EXPECT_TRUE(Type == tcompTYPE_LZX || Type == tcompTYPE_NONE) << Type;
  // Stored data is readable in the file itself.
  if (Type == tcompTYPE_NONE) EXPECT_NE(ReadWholeFile(Dir / "l.cab").find(std::string(200, 'c')), std::string::npos);
}

// Wine's library seeks a never opened data file for a folder without data.
TEST(CabWriter, FoldersWithoutDataAreWritten) {
  // With a threshold of 1 each file gets its own folder, so the empty e1 and e2 make folders
  // without data before and after the one that holds x.
  for (uint32_t FolderFiles : {0u, 1u}) {
    TScratchDir Dir;
    TCabWriter Writer;
    Writer.FolderFileCountThreshold = FolderFiles;
    Writer.SetCompressionType(cctMsZip);
    WriteCabinet(Writer, Dir / "e.cab", {Dir.WriteFile("e1", ""), Dir.WriteFile("x", "x"), Dir.WriteFile("e2", "")});
    EXPECT_EQ(HeaderOf(Dir / "e.cab").FileCount, 3);
  }
}

TEST(CabWriter, TheLimitsOfOneCabinetAreNamed) {
  struct TCase {
    int64_t Files, Bytes;
    size_t NameLength;
    const char* Message;  // nullptr: within the limits
  };
  // The first row sits exactly on all three upper limits. The next three each go one past a single
  // limit, and the last has no file at all.
  const TCase Cases[] = {{65535, 0x7FFFFFFF, 255, nullptr},
                         {65536, 0, 1, "a cabinet holds at most 65,535"},
                         {1, 0x80000000ll, 1, "a cabinet holds at most 2 GiB"},
                         {1, 0, 256, "holds names of up to 255 characters"},
                         {0, 0, 1, "holds no file"}};
  for (const TCase& C : Cases) {
    // The first check that throws ends the lambda, so the row with the long name needs counts that
    // pass in order to reach the name check.
    std::string Message = FailureMessage<Exception>([&] {
      CheckOneCabinetHolds(C.Files, C.Bytes);
      CheckNameInCabinet(std::string(C.NameLength, 'n'));
    });
    // FailureMessage gives "(no failure)" when nothing was thrown, which is what the row within
    // the limits expects.
    if (C.Message)
      EXPECT_NE(Message.find(C.Message), std::string::npos) << Message;
    else
      EXPECT_EQ(Message, "(no failure)");
  }
}

// The library finds the cabinet full: a writer kept to one cabinet fails instead of starting a
// second one beside it.
TEST(CabWriter, OneCabinetOnlyFailsWhenTheCabinetIsFull) {
  TScratchDir Dir;
  // The content must not compress: 70000 repeated bytes would shrink far below the threshold of
  // 40000 and fit, and nothing would fail.
  std::string Big = Dir.WriteFile("in\\big.bin", Incompressible(70000));
  TCabWriter Writer;
  Writer.SetCompressionType(cctMsZip);
  Writer.CabinetSizeThreshold = 40000;
  Writer.OneCabinetOnly = true;
  // The whole write is wrapped, so the test accepts the failure from adding the file as well as
  // from closing the cabinet.
  std::string Message = FailureMessage<Exception>([&] { WriteCabinet(Writer, Dir / "out\\one.cab", {Big}); });
  EXPECT_NE(Message.find("does not fit in the one cabinet"), std::string::npos) << Message;
  EXPECT_FALSE(FileExists(Dir / "out\\one1.cab"));
}
