/*
 * Runs the archive writer on real files in scratch folders and checks both what it writes and what
 * it reports. Typically a test builds an archive from raw bytes, sets the name, file list and
 * options, calls Zip and opens the result with a separate reader, so that the file is judged apart
 * from the writer's own state. StoredData joins the volumes of a set and cuts out each entry's
 * bytes, which equal the source text because those runs add files stored. Failure tests compare
 * the archive, the folder's names and the number of temporary files with their state before the
 * run. Those counts rest on the private temporary folder, which has to be in place before the
 * first test starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Handles.h"
#include "TestSupport.h"
#include "ZipTestArchives.h"
#include "ZipTestWriter.h"
#include "ZipWriter.h"

namespace {

// The peer tests run updates in parallel and make the same kind of temporary files: a temporary
// folder of this program's own keeps the counts below to its own runs.
class TPrivateTempFolder : public ::testing::Environment {
 public:
  // Points both variables at the folder because Windows looks at TMP first and then at TEMP. The
  // path ends in a backslash, so that a file pattern can be appended to it directly.
  void SetUp() override {
    FFolder = std::make_unique<TScratchDir>();
    const std::string Path = FFolder->Path() + "\\";
    SetEnvironmentVariableA("TMP", Path.c_str());
    SetEnvironmentVariableA("TEMP", Path.c_str());
  }
  // Destroying the scratch folder waits until every test has ended, since the two variables name
  // it for the whole run.
  void TearDown() override { FFolder.reset(); }

 private:
  std::unique_ptr<TScratchDir> FFolder;
};
// The initialiser registers the environment before main starts, early enough for googletest to
// call SetUp ahead of the first test. Googletest takes ownership of the object, so it must not be
// deleted here.
const auto* const PrivateTempFolder = ::testing::AddGlobalTestEnvironment(new TPrivateTempFolder);

// One property assignment of a sequence, and the four flags after it.
enum TPathSetting { psStorePaths, psRelativePaths, psStoreVolumes };
// The initialisers in the table below follow this field order: the setting, the value given to it,
// then the four flags as StorePaths, RelativePaths, StoreVolumes and Recurse.
struct TStep {
  TPathSetting Setting;
  bool Value;
  bool StorePaths, RelativePaths, StoreVolumes, Recurse;  // expected afterwards
};
// The steps of a case run one after another on the same writer, so each step's expected flags
// include what earlier steps left behind.
struct TInterlockCase {
  const char* Name;
  std::vector<TStep> Steps;
};

// Goes through the setters because the interlocks run there. Recurse has no case here: it is a
// plain field that the tests only watch change.
void Apply(TZipWriter& Writer, const TStep& Step) {
  switch (Step.Setting) {
    case psStorePaths: Writer.SetStorePaths(Step.Value); break;
    case psRelativePaths: Writer.SetRelativePaths(Step.Value); break;
    case psStoreVolumes: Writer.SetStoreVolumes(Step.Value); break;
  }
}

// Fills the three fields the tests vary and leaves the rest of the entry at its defaults; a test
// that needs another, such as the date, sets it on the result.
TEntrySpec Entry(const std::string& Name, const std::string& Data, const std::string& Comment = {}) {
  TEntrySpec Spec;
  Spec.Name = Name;
  Spec.Data = Data;
  Spec.Comment = Comment;
  return Spec;
}

// Text of Bytes bytes that differs along its length.
std::string Filler(size_t Bytes, char First = 'a') {
  // The text repeats every 23 characters, a to w for the default start. As 23 divides neither 500
  // nor 1000, a piece lost or written twice at a volume boundary of such a size shifts the pattern
  // and shows up in a comparison.
  std::string S(Bytes, ' ');
  for (size_t I = 0; I < Bytes; ++I) S[I] = static_cast<char>(First + I % 23);
  return S;
}

// Lists names in the order of SortedEntries, while StoredData follows Entries. Comparing the two
// results position by position holds only while the sort order leaves both the same.
std::vector<std::string> FullNames(TZipReader& Reader) {
  std::vector<std::string> Names;
  for (int I = 0; I < Reader.GetEntryCount(); ++I) Names.push_back(Reader.SortedEntries->Entry(I)->FullName());
  return Names;
}

// Counts the files in the temporary folder that match a wildcard pattern. The pattern is appended
// to the folder as it stands, so the folder has to end in a separator.
int TempFilesLike(const std::string& Pattern) {
  WIN32_FIND_DATAA Found;
  HANDLE Find = FindFirstFileA((GetTempDir() + Pattern).c_str(), &Found);
  if (Find == INVALID_HANDLE_VALUE) return 0;
  int Count = 0;
  // FindFirstFileA has already delivered the first match, so it is counted before the next one is
  // asked for. With no match the handle is invalid and the function has returned 0 above.
  do ++Count;
  while (FindNextFileA(Find, &Found));
  FindClose(Find);
  return Count;
}

// Files the run makes in the temporary folder.
int RunTempFiles() { return TempFilesLike("ZWa*.tmp") + TempFilesLike("ZWy*.tmp"); }

// The data of every entry of a set of volumes, found through the directory the reader read:
// the volumes joined in order, each entry at its volume's start plus its offset.
std::vector<std::string> StoredData(TZipReader& Reader, const std::vector<std::string>& Volumes) {
  // Joining the volumes first lets an entry whose data crosses a boundary be cut out in one piece.
  // The data comes back as stored, without unpacking, so it equals the source text only for
  // entries that are not compressed.
  std::string Joined;
  std::vector<size_t> Starts;
  for (const auto& V : Volumes) {
    // The start is taken before the volume is appended. Volumes of 500, 1000 and 436 bytes give
    // starts of 0, 500 and 1500.
    Starts.push_back(Joined.size());
    Joined += ReadWholeFile(V);
  }
  std::vector<std::string> Data;
  for (int I = 0; I < Reader.GetEntryCount(); ++I) {
    const TZipHeaderInfo& E = *Reader.Entries->Entry(I);
    // Disk numbers in the directory count from 0, so they index Starts directly: disk 2 with
    // offset 40 is byte 1540 when the third volume starts at 1500. A disk number outside the set
    // makes at() throw instead of reading elsewhere.
    const size_t At = Starts.at(E.DiskNumberStart) + E.RelativeOffset;
    // A wrong disk number or offset is reported here, under the entry's name, before the data
    // comparison fails in a way that is harder to read.
    EXPECT_EQ(Joined.substr(At, 4), "PK\x03\x04") << E.FullName();
    Data.push_back(Joined.substr(At + E.LocalSize(), E.CompressedSize));
  }
  return Data;
}

// A reader of a set of volumes, each disk's file named by Volumes.
void ReadSet(TZipReader& Reader, const std::vector<std::string>& Volumes) {
  // Disks are asked for by numbers from 1, while the list counts from 0. The handler holds Volumes
  // by reference, so the reader may ask for a disk only while that list exists.
  Reader.OnGetNextDisk = [&Volumes](TObject*, int Disk, std::string& Name) { Name = Volumes.at(Disk - 1); };
  // The set is opened by its last volume because a ZIP archive's end record, from which the
  // directory is found, stands at the very end.
  Reader.SetZipName(Volumes.back());
  Reader.OpenArchive();
}

}  // namespace

// Other tests build on these values. The split test that sets nothing but the mode, for example,
// relies on the default block size being far larger than its small file.
TEST(ZipWriter, DefaultsOfAFreshWriter) {
  TZipWriter Writer;
  EXPECT_EQ(Writer.PackLevel, 6);
  EXPECT_FALSE(Writer.Recurse);
  EXPECT_FALSE(Writer.Dispose);
  EXPECT_FALSE(Writer.StorePaths());
  EXPECT_FALSE(Writer.RelativePaths());
  EXPECT_FALSE(Writer.StoreVolumes());
  EXPECT_EQ(Writer.ZipAction, zaUpdate);
  EXPECT_FALSE(Writer.Store83Names);
  const TMultiZipInfo& Info = Writer.MultiZipInfo();
  EXPECT_EQ(Info.BlockSize, 1457600);
  EXPECT_EQ(Info.FirstBlockSize, 1457600);
  EXPECT_EQ(Info.MultiMode, mmNone);
  EXPECT_TRUE(Info.CheckDiskLabels);
  EXPECT_TRUE(Info.WriteDiskLabels);
  EXPECT_FALSE(Writer.RunUnderWay());
}

// Checks how the three path settings pull each other and Recurse along. Turning relative paths on
// also turns on stored paths and recursion; turning stored paths off clears relative paths and
// volumes, but recursion stays on because nothing takes it back.
TEST(ZipWriter, PathSettingsFollowTheirInterlocks) {
  //                                        StorePaths RelativePaths StoreVolumes Recurse
  const TInterlockCase Cases[] = {
      {"relative implies stored paths and recursion",
       {{psRelativePaths, true, true, true, false, true}}},
      {"clearing stored paths clears relative and volumes but keeps recursion",
       {{psRelativePaths, true, true, true, false, true},
        {psStoreVolumes, true, true, true, true, true},
        {psStorePaths, false, false, false, false, true}}},
      {"the present value runs no interlock",
       {{psRelativePaths, true, true, true, false, true},
        {psRelativePaths, true, true, true, false, true},
        {psStorePaths, true, true, true, false, true}}},
      {"clearing relative changes nothing else",
       {{psRelativePaths, true, true, true, false, true},
        {psRelativePaths, false, true, false, false, true}}},
      {"volumes imply stored paths",
       {{psStoreVolumes, true, true, false, true, false},
        {psStoreVolumes, false, true, false, false, false}}},
      {"volumes and relative both set",
       {{psStoreVolumes, true, true, false, true, false},
        {psRelativePaths, true, true, true, true, true}}},
      {"stored paths alone",
       {{psStorePaths, true, true, false, false, false},
        {psStorePaths, false, false, false, false, false}}},
  };
  for (const auto& C : Cases) {
    // A new writer for each case keeps flags, above all the lasting Recurse, from leaking into the
    // next sequence.
    TZipWriter Writer;
    int Index = 0;
    for (const TStep& Step : C.Steps) {
      Apply(Writer, Step);
      SCOPED_TRACE(std::string(C.Name) + ", step " + std::to_string(++Index));
      EXPECT_EQ(Writer.StorePaths(), Step.StorePaths);
      EXPECT_EQ(Writer.RelativePaths(), Step.RelativePaths);
      EXPECT_EQ(Writer.StoreVolumes(), Step.StoreVolumes);
      EXPECT_EQ(Writer.Recurse, Step.Recurse);
    }
  }
}

TEST(ZipWriter, MultiZipInfoIsCopiedIntoTheWritersOwnObject) {
  TZipWriter Writer;
  // The address is remembered to show that setting the object copies its values and does not
  // replace it. References handed out earlier therefore stay valid and see the new settings.
  TMultiZipInfo* Own = &Writer.MultiZipInfo();
  TMultiZipInfo Other;
  Other.BlockSize = 1000;
  Other.FirstBlockSize = 700;
  Other.MultiMode = mmBlocks;
  Other.CheckDiskLabels = false;
  Other.WriteDiskLabels = false;
  Writer.SetMultiZipInfo(Other);
  EXPECT_EQ(&Writer.MultiZipInfo(), Own);
  EXPECT_EQ(Own->BlockSize, 1000);
  EXPECT_EQ(Own->FirstBlockSize, 700);
  EXPECT_EQ(Own->MultiMode, mmBlocks);
  EXPECT_FALSE(Own->CheckDiskLabels);
  EXPECT_FALSE(Own->WriteDiskLabels);
  // What the reader's code asks goes through the writer's settings.
  TZipReader& Reader = Writer;
  // These calls go through a reader reference, yet they answer with the values just set in the
  // writer's object. That is how code written for the reader alone comes to use the writer's
  // settings.
  EXPECT_EQ(Reader.GetMultiMode(), mmBlocks);
  EXPECT_FALSE(Reader.GetCheckDiskLabels());
}

TEST(ZipWriter, AssigningAnotherClassRaisesTheAssignmentError) {
  TMultiZipInfo Info;
  TPersistent Other;
  // The message names the source class first and the receiving class second.
  EXPECT_EQ(FailureMessage<EConvertError>([&] { Info.Assign(Other); }), "Cannot assign a TPersistent to a TMultiZipInfo");
}

// The mode and the label check are held twice, in the writer's settings object and in the reader
// part. The reader's setters update both; a direct change to the object reaches only the object
// until Loaded copies it across.
TEST(ZipWriter, VolumeSettingsReachTheReadersCopy) {
  TZipWriter Writer;
  TZipReader& Reader = Writer;
  Reader.SetMultiMode(mmSpan);
  Reader.SetCheckDiskLabels(false);
  EXPECT_EQ(Writer.MultiZipInfo().MultiMode, mmSpan);
  EXPECT_FALSE(Writer.MultiZipInfo().CheckDiskLabels);
  // The qualified name calls the reader's own version of the getter, bypassing the writer's, so it
  // shows the reader's copy and not the settings object.
  EXPECT_EQ(Reader.TZipReader::GetMultiMode(), mmSpan);
  EXPECT_FALSE(Reader.TZipReader::GetCheckDiskLabels());
  // Settings changed in the object alone reach the reader's copy when the writer is loaded.
  Writer.MultiZipInfo().MultiMode = mmBlocks;
  Writer.MultiZipInfo().CheckDiskLabels = true;
  Writer.Loaded();
  EXPECT_EQ(Reader.TZipReader::GetMultiMode(), mmBlocks);
  EXPECT_TRUE(Reader.TZipReader::GetCheckDiskLabels());
  // Forgetting the archive clears the mode in the writer's settings as well.
  Writer.ClearArchive();
  EXPECT_EQ(Writer.MultiZipInfo().MultiMode, mmNone);
}

// The number, padded to three digits, replaces only the last extension: DATA.tar.zip as volume 3
// becomes DATA.tar.003. A dot in a folder name is no extension, so C:\a.b\DATA gets .002 added at
// its end.
TEST(ZipWriter, VolumeNamesNumberTheExtension) {
  struct TNameCase { const char* Name; int Number; const char* Volume; };
  const TNameCase Cases[] = {{"C:\\ARC\\DATA.ZIP", 1, "C:\\ARC\\DATA.001"},
                             {"C:\\ARC\\DATA.ZIP", 12, "C:\\ARC\\DATA.012"},
                             {"C:\\a.b\\DATA", 2, "C:\\a.b\\DATA.002"},
                             {"DATA.tar.zip", 3, "DATA.tar.003"}};
  for (const auto& C : Cases) EXPECT_EQ(VolumeFileName(C.Name, C.Number), C.Volume) << C.Name;
}

// Drives are asked for by number, 1 for A and 3 for C in either letter case, and 0 when the name
// has no drive letter. The 64-bit answer is fitted into 32 bits: 4294967296 free bytes become
// INT32_MAX, and the failure value -1 becomes 0.
TEST(ZipWriter, DiskFreeComesFromTheArchivesDrive) {
  struct TDriveCase { const char* Name; uint8_t Drive; int64_t Free; int32_t Capacity; };
  const TDriveCase Cases[] = {{"A:\\x.zip", 1, 1457664, 1457664},  {"c:\\x.zip", 3, 5, 5},
                              {"x.zip", 0, 100, 100},                {"C:\\x.zip", 3, int64_t(1) << 32, INT32_MAX},
                              {"\\\\srv\\x.zip", 0, -1, 0}};
  for (const auto& C : Cases) {
    TStoringWriter Writer;
    Writer.FakeDrives = true;
    Writer.FreeBytes = C.Free;
    Writer.SetZipName(C.Name);
    EXPECT_EQ(Writer.GetDiskFree(), C.Capacity) << C.Name;
    EXPECT_EQ(Writer.LastDriveAsked, C.Drive) << C.Name;
  }
}

// A label is written only when three things hold together: spanning mode, label writing turned on,
// and drive A or B. CurrentDisk counts from 0 and the label from 1, so disk 11 is labelled 012.
// The root is given with a capital letter even for b:.
TEST(ZipWriter, SpannedDisksOnDriveAOrBAreLabelledWithTheirNumber) {
  struct TLabelCase { const char* Name; TMultiMode Mode; bool Write; int Disk; const char* Root; const char* Label; };
  const TLabelCase Cases[] = {{"A:\\x.zip", mmSpan, true, 11, "A:\\", "PKBACK# 012"},
                              {"b:\\x.zip", mmSpan, true, 0, "B:\\", "PKBACK# 001"},
                              {"C:\\x.zip", mmSpan, true, 0, "", ""},
                              {"A:\\x.zip", mmSpan, false, 0, "", ""},
                              {"A:\\x.zip", mmBlocks, true, 0, "", ""}};
  for (const auto& C : Cases) {
    TStoringWriter Writer;
    Writer.SetZipName(C.Name);
    Writer.SetMultiMode(C.Mode);
    Writer.MultiZipInfo().WriteDiskLabels = C.Write;
    Writer.CurrentDisk = C.Disk;
    Writer.WriteDiskLabel();
    EXPECT_EQ(Writer.LabelledRoot, C.Root) << C.Name;
    EXPECT_EQ(Writer.Label, C.Label) << C.Name;
  }
}

TEST(ZipWriter, EmptyListMakesAnArchiveOfTheEndRecordOnly) {
  TScratchDir Dir;
  TStoringWriter Writer;
  Writer.SetZipName(Dir / "new.zip");
  EXPECT_EQ(Writer.Zip(), 0);
  // Compares the whole file, so that no stray byte can stand before or after the end record.
  EXPECT_EQ(ReadWholeFile(Dir / "new.zip"), RawEnd(0, 0, 0));
  EXPECT_EQ(Writer.DiskCount, 1);
}

TEST(ZipWriter, UpdateKeepsStoredEntriesAndAddsListedFiles) {
  TScratchDir Dir;
  const std::string Archive = Dir.WriteFile("a.zip", RawArchive({Entry("dir/one.txt", "first", "about one"),
                                                                  Entry("two.txt", "second")}, "the archive"));
  const int TempsBefore = RunTempFiles();
  TStoringWriter Writer;
  Writer.SetZipName(Archive);
  Writer.FilesList().Add(Dir.WriteFile("three.txt", "third"));
  // Zip returns the number of files added, not the number of entries: the two kept ones do not
  // count.
  EXPECT_EQ(Writer.Zip(), 1);
  EXPECT_EQ(RunTempFiles(), TempsBefore);
  // The component describes the new archive, and so does the file.
  EXPECT_EQ(FullNames(Writer), (std::vector<std::string>{"dir\\one.txt", "two.txt", "three.txt"}));
  TZipReader Reader;
  Reader.SetZipName(Archive);
  Reader.OpenArchive();
  EXPECT_EQ(FullNames(Reader), FullNames(Writer));
  EXPECT_EQ(StoredData(Reader, {Archive}), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(Reader.GetEntryComment(0), "about one");
  EXPECT_EQ(Reader.GetArchiveComment(), "the archive");
}

// The caller's listing stands for the files of one run: a later run looks them up again and
// names the one gone in between.
TEST(ZipWriter, FilesListedByTheCallerAreTakenForOneRunOnly) {
  TScratchDir Dir;
  const std::string Bracketed = Dir.WriteFile("a[1].txt", "one"), Plain = Dir.WriteFile("b.txt", "two");
  TStoringWriter Writer;
  std::vector<std::string> Missing;
  // One list collects the reports of both runs. That it holds a single name at the end also proves
  // that the first run reported nothing.
  Writer.OnNoSuchFile = [&](TObject*, const std::string& Item) { Missing.push_back(Item); };
  Writer.SetZipName(Dir / "first.zip");
  Writer.FilesList().Add(Bracketed);
  Writer.FilesList().Add(Plain);
  // The sizes are the real ones, 3 bytes for each text, so the first run can work from this
  // listing alone.
  Writer.ListedSizes = {{Bracketed, 3}, {Plain, 3}};
  EXPECT_EQ(Writer.Zip(), 2);
  EXPECT_EQ(FullNames(Writer), (std::vector<std::string>{"a[1].txt", "b.txt"}));
  // With the file gone, a listing still in force from the first run would let the second count it
  // as present. The second run has to look on disk, add one file and report the other.
  ASSERT_TRUE(DeleteFileA(Plain.c_str()));
  Writer.SetZipName(Dir / "second.zip");
  Writer.FilesList().Clear();
  Writer.FilesList().Add(Bracketed);
  Writer.FilesList().Add(Plain);
  EXPECT_EQ(Writer.Zip(), 1);
  EXPECT_EQ(FullNames(Writer), (std::vector<std::string>{"a[1].txt"}));
  EXPECT_EQ(Missing, (std::vector<std::string>{Plain}));
}

TEST(ZipWriter, FailedRunLeavesTheArchiveAsItWas) {
  TScratchDir Dir;
  const std::string Old = RawArchive({Entry("one.txt", "first")});
  const std::string Archive = Dir.WriteFile("a.zip", Old);
  const std::string File = Dir.WriteFile("b.txt", "new");
  const int TempsBefore = RunTempFiles();
  // Arrange runs after the file has been listed, so a case may also replace the list. Raises tells
  // a run stopped by an exception from one that merely ends without adding anything.
  struct TFailCase { const char* Name; std::function<void(TStoringWriter&)> Arrange; bool Raises; };
  const TFailCase Cases[] = {
      {"OnStartZip refuses the file",
       [](TStoringWriter& W) { W.OnStartZip = [](TObject*, const std::string&, TZipHeaderInfo&, bool& Skip) { Skip = true; }; },
       false},
      {"a folder is listed", [&](TStoringWriter& W) { W.FilesList().Clear(); W.FilesList().Add(Dir.Path()); }, false},
      {"OnStartZipInfo stops the run",
       [](TStoringWriter& W) { W.OnStartZipInfo = [](TObject*, int, int64_t, TEndCentral&, bool& Stop) { Stop = true; }; },
       true},
  };
  for (const auto& C : Cases) {
    // Each failure is tried on an existing archive and on a new name. All the update rounds share
    // the one archive, so it has to survive each of them unchanged for the next to start from the
    // same bytes.
    for (const bool Existing : {true, false}) {
      SCOPED_TRACE(std::string(C.Name) + (Existing ? ", update" : ", new archive"));
      const std::string Target = Existing ? Archive : Dir / "fresh.zip";
      TStoringWriter Writer;
      Writer.SetZipName(Target);
      Writer.FilesList().Add(File);
      C.Arrange(Writer);
      if (C.Raises)
        EXPECT_EQ(FailureMessage<EUserCanceled>([&] { Writer.Zip(); }), "User canceled Zip operation.");
      else
        Writer.Zip();
      if (Existing) {
        EXPECT_EQ(ReadWholeFile(Archive), Old);
        // After a failed update the component describes the old archive again, not the half-built
        // one.
        EXPECT_EQ(FullNames(Writer), (std::vector<std::string>{"one.txt"}));
      } else {
        EXPECT_FALSE(FileExists(Target));
      }
      EXPECT_EQ(RunTempFiles(), TempsBefore);
      // The run may change the sort order and hold the archive open while it works. These three
      // checks require that an abandoned run puts that state back and closes the stream.
      EXPECT_EQ(Writer.SortMode, ByNone);
      EXPECT_FALSE(Writer.KeepZipOpen);
      EXPECT_FALSE(Writer.ArchiveStream);
    }
  }
}

// With 30 header bytes and 6-letter names the entries take 736, 936 and 86 bytes, 1758 in all. The
// first volume takes 500 and the second 1000. The remaining 258 go to the third, followed by the
// directory.
TEST(ZipWriter, SplitVolumesFillTheirCapacityAndTheLastTakesTheName) {
  TScratchDir Dir;
  const std::vector<std::string> Data = {Filler(700), Filler(900, 'b'), Filler(50, 'c')};
  TStoringWriter Writer;
  Writer.SetZipName(Dir / "DATA.ZIP");
  for (size_t I = 0; I < Data.size(); ++I) Writer.FilesList().Add(Dir.WriteFile("f" + std::to_string(I) + ".txt", Data[I]));
  TMultiZipInfo Info;
  Info.MultiMode = mmBlocks;
  Info.FirstBlockSize = 500;
  Info.BlockSize = 1000;
  Writer.SetMultiZipInfo(Info);
  EXPECT_EQ(Writer.Zip(), 3);

  std::vector<std::string> Volumes;
  // Stops at the first number that does not exist, so the list is an unbroken series from 001 and
  // a gap would shorten it.
  for (int N = 1; FileExists(VolumeFileName(Dir / "DATA.ZIP", N)); ++N) Volumes.push_back(VolumeFileName(Dir / "DATA.ZIP", N));
  ASSERT_EQ(Volumes.size(), 3u);
  EXPECT_FALSE(FileExists(Dir / "DATA.ZIP"));
  // The writer's name moves from DATA.ZIP to the last volume, the one from which the set can be
  // opened again.
  EXPECT_EQ(Writer.ZipName(), Volumes.back());
  EXPECT_EQ(Writer.DiskCount, 3);
  EXPECT_EQ(ReadWholeFile(Volumes[0]).size(), 500u);  // a file's data fills a volume to the byte
  EXPECT_EQ(ReadWholeFile(Volumes[1]).size(), 1000u);
  EXPECT_LE(ReadWholeFile(Volumes[2]).size(), 1000u);

  TZipReader Reader;
  ReadSet(Reader, Volumes);
  EXPECT_EQ(FullNames(Reader), (std::vector<std::string>{"f0.txt", "f1.txt", "f2.txt"}));
  EXPECT_EQ(StoredData(Reader, Volumes), Data);
}

TEST(ZipWriter, FailedSplitRunLeavesNoVolume) {
  TScratchDir Dir;
  TStoringWriter Writer;
  Writer.SetZipName(Dir / "DATA.ZIP");
  // At 2500 bytes this file needs three volumes of 1000, so a run that packs it before reaching
  // the folder has finished volumes to clear away.
  Writer.FilesList().Add(Dir.WriteFile("in\\f0.txt", Filler(2500)));
  Writer.FilesList().Add(Dir / "in");  // a folder cannot be packed as a file
  TMultiZipInfo Info;
  Info.MultiMode = mmBlocks;
  Info.FirstBlockSize = 1000;
  Info.BlockSize = 1000;
  Writer.SetMultiZipInfo(Info);
  Writer.Zip();
  // A file that cannot be packed ends the run without an exception; the caller learns of it
  // through FailedItem.
  EXPECT_EQ(Writer.FailedItem, Dir / "in");
  EXPECT_EQ(NamesBelow(Dir.Path()), (std::vector<std::string>{"in\\", "in\\f0.txt"}));
}

TEST(ZipWriter, SplitArchiveThatFitsTheFirstVolumeKeepsItsName) {
  TScratchDir Dir;
  TStoringWriter Writer;
  Writer.SetZipName(Dir / "DATA.ZIP");
  Writer.FilesList().Add(Dir.WriteFile("a.txt", "small"));
  // Only the mode is set. The sizes stay at their defaults, which leaves ample room for everything
  // in the first volume, so no number enters the name.
  Writer.SetMultiMode(mmBlocks);
  EXPECT_EQ(Writer.Zip(), 1);
  EXPECT_TRUE(FileExists(Dir / "DATA.ZIP"));
  EXPECT_FALSE(FileExists(Dir / "DATA.001"));
  EXPECT_EQ(Writer.ZipName(), Dir / "DATA.ZIP");
  TZipReader Reader;
  ReadSet(Reader, {Dir / "DATA.ZIP"});
  EXPECT_EQ(StoredData(Reader, {Dir / "DATA.ZIP"}), (std::vector<std::string>{"small"}));
}

TEST(ZipWriter, VolumeFilledExactlyIsClosedSoTheNextHeaderStartsTheNext) {
  TScratchDir Dir;
  const std::string First = Filler(70);
  TStoringWriter Writer;
  Writer.SetZipName(Dir / "DATA.ZIP");
  Writer.FilesList().Add(Dir.WriteFile("a.txt", First));
  Writer.FilesList().Add(Dir.WriteFile("b.txt", "next"));
  TMultiZipInfo Info;
  Info.MultiMode = mmBlocks;
  // Header, the 5 letters of a.txt and 70 data bytes fill the volume exactly, with nothing left
  // for another header.
  Info.FirstBlockSize = LocalHeaderBytes + 5 + 70;
  Info.BlockSize = 400;
  Writer.SetMultiZipInfo(Info);
  Writer.Zip();
  EXPECT_EQ(ReadWholeFile(Dir / "DATA.001").size(), size_t(Info.FirstBlockSize));
  EXPECT_EQ(ReadWholeFile(Dir / "DATA.002").substr(0, 4), "PK\x03\x04");
  TZipReader Reader;
  ReadSet(Reader, {Dir / "DATA.001", Dir / "DATA.002"});
  EXPECT_EQ(Reader.Entries->Entry(1)->DiskNumberStart, 1);
  // The second entry has to be recorded as disk 1, offset 0. Recorded as the end of disk 0, its
  // position would lie past the last byte of DATA.001, and a reader opening that volume would find
  // no header there.
  EXPECT_EQ(Reader.Entries->Entry(1)->RelativeOffset, 0);
}

TEST(ZipWriter, SpannedDisksAreNamedByTheHandler) {
  TScratchDir Dir;
  const std::vector<std::string> Data = {Filler(300), Filler(260, 'k')};
  TStoringWriter Writer;
  Writer.FakeDrives = true;
  // Every disk claims 250 free bytes. The two entries hold 560 bytes of data, so at least three
  // disks are needed and the handler is asked more than once.
  Writer.FreeBytes = 250;
  Writer.SetZipName(Dir / "disk1.zip");
  for (size_t I = 0; I < Data.size(); ++I) Writer.FilesList().Add(Dir.WriteFile("s" + std::to_string(I), Data[I]));
  Writer.SetMultiMode(mmSpan);
  std::vector<int> Asked;
  Writer.OnGetNextDisk = [&](TObject*, int Disk, std::string& Name) {
    Asked.push_back(Disk);
    Name = Dir / ("disk" + std::to_string(Disk) + ".zip");
  };
  EXPECT_EQ(Writer.Zip(), 2);
  ASSERT_FALSE(Asked.empty());
  // The first disk takes its name from SetZipName, so the handler's first question is about disk
  // 2.
  EXPECT_EQ(Asked.front(), 2);
  // Unlike numbered volumes, a spanned set leaves the writer with the name it was given at the
  // start.
  EXPECT_EQ(Writer.ZipName(), Dir / "disk1.zip");
  std::vector<std::string> Volumes;
  // The last disk asked for is also the number of disks in the set, as the numbers start at 1.
  for (int N = 1; N <= Asked.back(); ++N) {
    Volumes.push_back(Dir / ("disk" + std::to_string(N) + ".zip"));
    EXPECT_LE(ReadWholeFile(Volumes.back()).size(), 250u);
  }
  TZipReader Reader;
  ReadSet(Reader, Volumes);
  EXPECT_EQ(StoredData(Reader, Volumes), Data);
}

TEST(ZipWriter, SpanningWithoutANextDiskCancelsAndKeepsTheCompletedDisk) {
  TScratchDir Dir;
  const int TempsBefore = RunTempFiles();
  for (const bool Handler : {true, false}) {
    SCOPED_TRACE(Handler ? "handler gives no name" : "no handler");
    TStoringWriter Writer;
    Writer.FakeDrives = true;
    // A file of 300 bytes cannot fit on a disk of 100, so the run is certain to need a second
    // disk.
    Writer.FreeBytes = 100;
    Writer.SetZipName(Dir / "disk1.zip");
    Writer.FilesList().Add(Dir.WriteFile("big", Filler(300)));
    Writer.SetMultiMode(mmSpan);
    if (Handler) Writer.OnGetNextDisk = [](TObject*, int, std::string& Name) { Name.clear(); };
    EXPECT_EQ(FailureMessage<EUserCanceled>([&] { Writer.Zip(); }), "User canceled Zip operation.");
    // A disk given up for the next one is complete; without a handler it is still being written.
    if (Handler) EXPECT_EQ(ReadWholeFile(Dir / "disk1.zip").size(), 100u);
    else EXPECT_FALSE(FileExists(Dir / "disk1.zip"));
    // The round with a handler leaves a finished disk behind. It must go before the next round,
    // which expects no such file and would otherwise start from an existing archive.
    DeleteFileA((Dir / "disk1.zip").c_str());
    EXPECT_EQ(RunTempFiles(), TempsBefore);
  }
}

TEST(ZipWriter, NewNameWritesPendingCommentChangesFirst) {
  TScratchDir Dir;
  const std::string Archive = Dir.WriteFile("c.zip", RawArchive({Entry("one.txt", "first", "old note"), Entry("two.txt", "second")}));
  TZipWriter Writer;
  Writer.SetZipName(Archive);
  Writer.OpenArchive();
  // Clearing a comment is a change like any other and has to reach the file too; it is checked
  // below together with the new text.
  Writer.SetEntryComment(0, "");
  Writer.SetEntryComment(1, "new note");
  Writer.SetArchiveComment("archive note");
  // The same name in other letters is no change of name and writes nothing.
  const std::string Before = ReadWholeFile(Archive);
  std::string Upper = Archive;
  for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  // Windows ignores letter case in file names, so this is still the same archive. The changes must
  // stay pending, as the Modified flag confirms.
  Writer.SetZipName(Upper);
  EXPECT_EQ(ReadWholeFile(Archive), Before);
  EXPECT_TRUE(Writer.EndCentral.Modified);

  // A real change of name is the last moment at which the old archive can receive its comments, so
  // the writer rewrites it before taking the new name and then clears the flag.
  Writer.SetZipName(Dir / "other.zip");
  EXPECT_EQ(Writer.ZipName(), Dir / "other.zip");
  EXPECT_FALSE(Writer.EndCentral.Modified);
  TZipReader Reader;
  Reader.SetZipName(Archive);
  Reader.OpenArchive();
  ASSERT_EQ(Reader.GetEntryCount(), 2);
  EXPECT_EQ(Reader.GetEntryComment(0), "");
  EXPECT_EQ(Reader.GetEntryComment(1), "new note");
  EXPECT_EQ(Reader.GetArchiveComment(), "archive note");
  EXPECT_EQ(StoredData(Reader, {Archive}), (std::vector<std::string>{"first", "second"}));
}

TEST(ZipWriter, SelfExtractingFileIsTheStubFollowedByTheArchive) {
  TScratchDir Dir;
  const std::string Archive = Dir.WriteFile("ARCHIVE.ZIP", RawArchive({Entry("one.txt", "first")}, "note"));
  const std::string Stub = Dir.WriteFile("stub.bin", "MZ" + Filler(300));
  TZipWriter Writer;
  // Without a name nothing happens, and the stub is not even opened.
  EXPECT_FALSE(Writer.CreateSfxArchive(Dir / "no-stub.bin"));
  Writer.SetZipName(Archive);
  // The name is set now, so a missing stub is an error. It has to be raised before the program
  // file is created, for an incomplete one would otherwise remain.
  EXPECT_THROW(Writer.CreateSfxArchive(Dir / "no-stub.bin"), EFOpenError);
  EXPECT_FALSE(FileExists(Dir / "ARCHIVE.EXE"));

  EXPECT_TRUE(Writer.CreateSfxArchive(Stub));
  EXPECT_FALSE(Writer.RunUnderWay());
  // Making the program leaves the component on the plain archive, which it goes on describing by
  // name and entries.
  EXPECT_EQ(Writer.ZipName(), Archive);
  EXPECT_EQ(FullNames(Writer), (std::vector<std::string>{"one.txt"}));
  const std::string Exe = ReadWholeFile(Dir / "ARCHIVE.EXE");
  // The stub is 302 bytes long, MZ and 300 of filler, and must be copied without change.
  EXPECT_EQ(Exe.substr(0, 302), ReadWholeFile(Stub));
  TZipReader Reader;
  Reader.SetZipName(Dir / "ARCHIVE.EXE");
  Reader.OpenArchive();
  EXPECT_EQ(StoredData(Reader, {Dir / "ARCHIVE.EXE"}), (std::vector<std::string>{"first"}));
  EXPECT_EQ(Reader.GetArchiveComment(), "note");
  // Offsets count from the start of the file, stub included. The first entry therefore moves from
  // 0 to 302, and a reader needs no correction for the program in front.
  EXPECT_EQ(Reader.Entries->Entry(0)->RelativeOffset, 302);
  // The stub is closed once the run ends, and the next run writes the archive, not the program.
  EXPECT_TRUE(DeleteFileA(Stub.c_str()));
  // If the stub or the program's name stayed set after the run, this call would write ARCHIVE.EXE
  // again.
  Writer.Zip();
  EXPECT_EQ(ReadWholeFile(Dir / "ARCHIVE.EXE"), Exe);

  // An archive that is self-extracting already is written over with the new stub.
  TZipWriter Again;
  Again.SetZipName(Dir / "ARCHIVE.EXE");
  Again.CreateSfxArchive(Dir.WriteFile("stub2.bin", "MZ2"));
  TZipReader Second;
  Second.SetZipName(Dir / "ARCHIVE.EXE");
  Second.OpenArchive();
  // The new stub is 3 bytes long and the P of the first local header follows it at once, which
  // shows that the 302 bytes of the old stub are gone and not pushed behind the new one.
  EXPECT_EQ(ReadWholeFile(Dir / "ARCHIVE.EXE").substr(0, 4), "MZ2P");
  EXPECT_EQ(StoredData(Second, {Dir / "ARCHIVE.EXE"}), (std::vector<std::string>{"first"}));
}

TEST(ZipWriter, AnUpdateKeepsTheProgramInFrontOfTheFirstEntry) {
  TScratchDir Dir;
  const std::string Stub = Dir.WriteFile("stub.bin", "MZ" + Filler(300));
  TZipWriter Sfx;
  Sfx.SetZipName(Dir.WriteFile("ARCHIVE.ZIP", RawArchive({Entry("one.txt", "first")})));
  ASSERT_TRUE(Sfx.CreateSfxArchive(Stub));
  TStoringWriter Writer;
  Writer.SetZipName(Dir / "ARCHIVE.EXE");
  Writer.FilesList().Add(Dir.WriteFile("two.txt", "second"));
  // The writer has no stub set here: the 302 bytes come from the existing file and are carried
  // over like the kept entry.
  EXPECT_EQ(Writer.Zip(), 1);
  EXPECT_EQ(ReadWholeFile(Dir / "ARCHIVE.EXE").substr(0, 302), ReadWholeFile(Stub));
  TZipReader Reader;
  Reader.SetZipName(Dir / "ARCHIVE.EXE");
  Reader.OpenArchive();
  EXPECT_FALSE(Reader.Rebuilt);
  EXPECT_EQ(StoredData(Reader, {Dir / "ARCHIVE.EXE"}), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Reader.Entries->Entry(0)->RelativeOffset, 302);
}

TEST(ZipWriter, CommentsOfAnArchiveNotOnDiskYetStartNoRun) {
  TScratchDir Dir;
  TZipWriter Writer;
  Writer.SetArchiveComment("note");
  Writer.SetZipName(Dir / "a.zip");
  // Leaving a name with a changed comment would normally start a rewrite. As a.zip does not exist
  // there is nothing to rewrite, and no empty archive may appear under that name.
  Writer.SetZipName(Dir / "b.zip");
  EXPECT_FALSE(FileExists(Dir / "a.zip"));
  EXPECT_EQ(Writer.ZipName(), Dir / "b.zip");
}

TEST(ZipWriter, FailedRewriteKeepsTheNameAndThePendingChanges) {
  TScratchDir Dir;
  std::string Bytes = RawArchive({Entry("one.txt", "first")});
  Bytes[0] = 'X';  // the directory points at a local header that is not there
  const std::string Archive = Dir.WriteFile("c.zip", Bytes);
  const int TempsBefore = RunTempFiles();
  TZipWriter Writer;
  Writer.SetZipName(Archive);
  // Opening succeeds because it relies on the directory, which is intact. The broken local header
  // is met only when the rewrite copies the entry.
  Writer.OpenArchive();
  Writer.SetArchiveComment("note");
  EXPECT_THROW(Writer.SetZipName(Dir / "other.zip"), EFatalUnzipError);
  // The exception leaves SetZipName before the new name is taken, so the caller still has the old
  // archive with its unwritten comment and can decide what to do.
  EXPECT_EQ(Writer.ZipName(), Archive);
  EXPECT_TRUE(Writer.EndCentral.Modified);
  EXPECT_EQ(ReadWholeFile(Archive), Bytes);
  EXPECT_EQ(RunTempFiles(), TempsBefore);
}

TEST(ZipWriter, FailedSelfExtractingRunLeavesAnOlderFileAsItWas) {
  TScratchDir Dir;
  const std::string Archive = Dir.WriteFile("ARCHIVE.ZIP", RawArchive({Entry("one.txt", "first")}));
  const std::string Older = Dir.WriteFile("ARCHIVE.EXE", "older");
  TStoringWriter Writer;
  Writer.SetZipName(Archive);
  Writer.FilesList().Add(Dir.Path());  // a folder cannot be packed as a file
  // A missing stub raises an exception, but a file that cannot be packed makes the call return
  // false, in keeping with how Zip ends in that case.
  EXPECT_FALSE(Writer.CreateSfxArchive(Dir.WriteFile("stub.bin", "MZ")));
  EXPECT_EQ(ReadWholeFile(Older), "older");
  EXPECT_EQ(ReadWholeFile(Archive), RawArchive({Entry("one.txt", "first")}));
  EXPECT_FALSE(Writer.RunUnderWay());
}

TEST(ZipWriter, SplitUpdateMakesItsVolumesBesideTheArchiveOnlyAtTheEnd) {
  TScratchDir Dir;
  const std::string Old = RawArchive({Entry("one.txt", Filler(600)), Entry("two.txt", Filler(300, 'm'))}, "kept");
  const std::string Archive = Dir.WriteFile("DATA.ZIP", Old);
  const int TempsBefore = RunTempFiles();
  TStoringWriter Writer;
  Writer.SetZipName(Archive);
  Writer.OpenArchive();  // loaded already: the run keeps the volume mode set below
  TMultiZipInfo Info;
  Info.MultiMode = mmBlocks;
  Info.FirstBlockSize = 400;
  Info.BlockSize = 400;
  Writer.SetMultiZipInfo(Info);
  Writer.FilesList().Add(Dir.WriteFile("three.txt", Filler(200, 'x')));
  // The handler serves as a look at the folder in mid-run: no volume may exist yet and the old
  // archive must still be whole, since it is the source of the kept entries.
  Writer.OnStartZip = [&](TObject*, const std::string&, TZipHeaderInfo&, bool&) {
    // While the run works, nothing has reached the archive's folder.
    EXPECT_FALSE(FileExists(Dir / "DATA.001"));
    EXPECT_EQ(ReadWholeFile(Archive), Old);
  };
  EXPECT_EQ(Writer.Zip(), 1);
  EXPECT_EQ(RunTempFiles(), TempsBefore);
  std::vector<std::string> Volumes;
  for (int N = 1; FileExists(VolumeFileName(Archive, N)); ++N) {
    Volumes.push_back(VolumeFileName(Archive, N));
    EXPECT_LE(ReadWholeFile(Volumes.back()).size(), 400u);
  }
  // The data alone comes to 600 + 300 + 200 = 1100 bytes, so 400-byte volumes make at least three.
  ASSERT_GT(Volumes.size(), 2u);
  EXPECT_FALSE(FileExists(Archive)) << "the set takes the archive's place";
  EXPECT_EQ(Writer.ZipName(), Volumes.back());
  TZipReader Reader;
  ReadSet(Reader, Volumes);
  EXPECT_EQ(StoredData(Reader, Volumes), (std::vector<std::string>{Filler(600), Filler(300, 'm'), Filler(200, 'x')}));
  EXPECT_EQ(Reader.GetArchiveComment(), "kept");
}

namespace {
// Paths past MAX_PATH reach the wide calls in their "\\?\" form.
std::wstring LongForm(const std::string& Path) { return L"\\\\?\\" + AnsiToWide(Path); }

// The system's own short form of an existing path, past MAX_PATH too.
std::string SystemShortPath(const std::string& Path) {
  wchar_t Buffer[2048];
  const DWORD Length = GetShortPathNameW(LongForm(Path).c_str(), Buffer, 2048);
  // The call returns 0 when it fails and the needed size when the buffer is too small. Both cases
  // give an empty string here, which lacks the prefix tested next, so the path comes back as it
  // was.
  const std::wstring Short(Buffer, Length == 0 || Length >= 2048 ? 0 : Length);
  // The first four characters are the long-path prefix; without them the result has the same form
  // as the path passed in.
  return Short.starts_with(L"\\\\?\\") ? WideToAnsi(Short.substr(4)) : Path;
}

std::string WriteDeep(const std::string& Path, const std::string& Data) {
  // Creates the folders from the top down. The search starts at position 3, after the drive and
  // its backslash, so C:\a\b\f.txt makes C:\a and then C:\a\b. Folders that exist already make the
  // call fail, which does no harm.
  for (size_t Slash = Path.find('\\', 3); Slash != std::string::npos; Slash = Path.find('\\', Slash + 1))
    CreateDirectoryW(LongForm(Path.substr(0, Slash)).c_str(), nullptr);
  // The stream is a temporary, so the file is closed at the end of this statement and the path
  // returned names a finished file.
  TFileStream(LongForm(Path), fmCreate).WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  return Path;
}
}  // namespace

TEST(ZipWriter, ShortNamesAreStoredWholeInTheirShortFormsByThePathSettings) {
  TScratchDir Dir;
  const std::string Root = Dir / "Long Root Folder\\";
  std::string Deep = Root + "Long Sub Folder";
  // Each of the eight levels adds 39 characters, 312 together, which takes the path beyond the 260
  // of MAX_PATH wherever the scratch folder lies.
  for (int I = 0; I < 8; ++I) Deep += "\\Long Folder Name " + std::to_string(I) + std::string(20, 'x');
  // A file past MAX_PATH gets its short form all the same.
  const std::vector<std::string> Files = {Dir.WriteFile("Long Root Folder\\Long Sub Folder\\Long File Name.text", "data"),
                                          WriteDeep(Deep + "\\Deep File Name.text", "deep")};
  ASSERT_GT(Files[1].size(), size_t(MAX_PATH));
  std::vector<std::string> Shorts;
  for (const std::string& File : Files) Shorts.push_back(SystemShortPath(File));
  const std::string ShortRoot = SystemShortPath(Root);
  for (const std::string& Short : Shorts)
    ASSERT_EQ(Short.find(' '), std::string::npos) << "the system gives these names no short forms: " << Short;
  // The relative case cuts ShortRoot's length off the front of each short path. Without the
  // closing backslash in that length, the expected names would begin with one.
  ASSERT_EQ(ShortRoot.back(), '\\');
  enum TPaths { Names, Paths, Relative };
  struct {
    TPaths Setting;
    std::function<std::string(const std::string&)> Stored;  // of the short path
  } const Cases[] = {
      {Names, [](const std::string& S) { return ExtractFileName(S); }},
      {Paths, [](const std::string& S) { return S.substr(3); }},  // without the drive
      {Relative, [&](const std::string& S) { return S.substr(ShortRoot.size()); }},
  };
  for (const auto& Case : Cases) {
    std::vector<std::string> Stored;
    for (const std::string& Short : Shorts) Stored.push_back(Case.Stored(Short));
    const std::string Archive = Dir / "short.zip";
    // Each setting starts without an archive; otherwise the run would be an update of entries
    // named by the previous setting.
    DeleteFileA(Archive.c_str());
    TZipWriter Writer;
    Writer.SetZipName(Archive);
    // The root is given in its long form while the names are stored short, so the writer has to
    // match the two forms to cut the root off in the relative case.
    Writer.SetRootDir(Root);
    Writer.Store83Names = true;
    if (Case.Setting == Paths) Writer.SetStorePaths(true);
    if (Case.Setting == Relative) Writer.SetRelativePaths(true);
    std::vector<std::string> Started;
    Writer.OnStartZip = [&](TObject*, const std::string& FName, TZipHeaderInfo&, bool&) { Started.push_back(FName); };
    for (const std::string& File : Files) Writer.FilesList().Add(File);
    EXPECT_EQ(Writer.Zip(), 2) << Stored[0];
    EXPECT_EQ(FullNames(Writer), Stored);
    EXPECT_EQ(Started, Shorts) << "the run names each file by its short path";
    // An update finds the entries by the same short names and keeps them.
    for (const std::string& File : Files) Writer.FilesList().Add(File);
    // Zero files added, with the names unchanged, means that the existing entries were recognised.
    // Looking them up by long names would add each file a second time.
    EXPECT_EQ(Writer.Zip(), 0) << Stored[0];
    EXPECT_EQ(FullNames(Writer), Stored);
  }
}

TEST(ZipWriter, AnUpdateReplacesEachEntryAtItsPlaceByTheListedFileOfItsName) {
  TScratchDir Dir;
  const std::string Archive =
      Dir.WriteFile("a.zip", RawArchive({Entry("a.txt", "old a"), Entry("b.txt", "old b"), Entry("c.txt", "old c")}));
  TStoringWriter Writer;
  Writer.SetZipName(Archive);
  Writer.ZipAction = zaReplace;
  // Listed in another order than stored, one name in other letters, new files between them.
  for (const char* Name : {"n1.txt", "c.txt", "n2.txt", "A.TXT"})
    Writer.FilesList().Add(Dir.WriteFile(std::string("new\\") + Name, std::string(Name) + " new"));
  // Counts replacements and new files alike: c.txt and A.TXT replace entries, n1.txt and n2.txt
  // are new.
  EXPECT_EQ(Writer.Zip(), 4);
  // Replaced entries keep their position, so the listing order matters only for the new files at
  // the end. Matching ignores letter case, and the entry takes the spelling of the listed file,
  // A.TXT.
  EXPECT_EQ(FullNames(Writer), (std::vector<std::string>{"A.TXT", "b.txt", "c.txt", "n1.txt", "n2.txt"}));
  TZipReader Reader;
  Reader.SetZipName(Archive);
  Reader.OpenArchive();
  EXPECT_EQ(StoredData(Reader, {Archive}),
            (std::vector<std::string>{"A.TXT new", "old b", "c.txt new", "n1.txt new", "n2.txt new"}));
  // The files that replaced entries leave the list; the new ones stay, in their order.
  ASSERT_EQ(Writer.FilesList().Count(), 2);
  EXPECT_EQ(ExtractFileName(Writer.FilesList()[0]), "n1.txt");
  EXPECT_EQ(ExtractFileName(Writer.FilesList()[1]), "n2.txt");
}

TEST(ZipWriter, AnUpdateIsWrittenBesideTheArchiveAndPutInPlaceOnlyWhole) {
  TScratchDir Dir;
  const std::string Old = RawArchive({Entry("one.txt", "first")});
  const std::string File = Dir.WriteFile("in\\two.txt", "second");
  const int TempsBefore = RunTempFiles();
  struct TCase {
    const char* Name;
    bool Held;          // another program reads the archive: the run fails at its very end
    bool NoTempFolder;  // the system's temporary folder does not exist
  };
  for (const TCase& C : {TCase{"archive held open", true, false}, TCase{"no temporary folder", false, true}}) {
    SCOPED_TRACE(C.Name);
    const std::string Archive = Dir.WriteFile("out\\a.zip", Old);
    // The handle shares the file for reading only. The run can therefore read the old archive, but
    // replacing or deleting it fails for as long as the handle is open.
    TFileHandle Reader(C.Held ? CreateFileA(Archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                              : INVALID_HANDLE_VALUE);
    char Temp[MAX_PATH] = "";
    // The variable belongs to the whole process and the later tests depend on it, so its value is
    // kept and put back after the run.
    GetEnvironmentVariableA("TMP", Temp, MAX_PATH);
    if (C.NoTempFolder) SetEnvironmentVariableA("TMP", (Dir / "missing\\").c_str());
    TStoringWriter Writer;
    Writer.SetZipName(Archive);
    Writer.FilesList().Add(File);
    bool Beside = false;  // the new archive grows in the archive's folder while the run works
    Writer.OnStartZip = [&](TObject*, const std::string&, TZipHeaderInfo&, bool&) {
      // Two names in the folder are the old archive and the new one being written next to it.
      Beside = NamesBelow(Dir / "out").size() == 2;
    };
    if (C.Held) {
      // The error has to name the archive itself, the file the user knows, and not just the
      // temporary one beside it.
      EXPECT_NE(FailureMessage<EFCreateError>([&] { Writer.Zip(); }).find(Archive), std::string::npos);
      EXPECT_EQ(ReadWholeFile(Archive), Old);
      EXPECT_EQ(FullNames(Writer), std::vector<std::string>{"one.txt"});
    } else {
      EXPECT_EQ(Writer.Zip(), 1);
      EXPECT_EQ(FullNames(Writer), (std::vector<std::string>{"one.txt", "two.txt"}));
    }
    // Must come before the count of temporary files below, which otherwise would look in the
    // missing folder.
    SetEnvironmentVariableA("TMP", Temp);
    EXPECT_TRUE(Beside);
    EXPECT_EQ(NamesBelow(Dir / "out"), std::vector<std::string>{"a.zip"});
    EXPECT_EQ(RunTempFiles(), TempsBefore);
    // The handle has to be released first, for the archive cannot be deleted while it is held.
    Reader.Reset();
    DeleteFileA(Archive.c_str());
  }
}

// Bytes in front whose offsets were not corrected: the reader finds the directory by its
// size, so the update keeps every entry.
TEST(ZipWriter, AnArchiveWithBytesInFrontIsUpdatedWithEveryEntry) {
  TScratchDir Dir;
  const std::string Archive =
      Dir.WriteFile("a.zip", "junk" + RawArchive({Entry("one.txt", "first"), Entry("two.txt", "second")}));
  TStoringWriter Writer;
  Writer.SetZipName(Archive);
  Writer.FilesList().Add(Dir.WriteFile("in\\three.txt", "third"));
  EXPECT_EQ(Writer.Zip(), 1);
  TZipReader Reader;
  Reader.SetZipName(Archive);
  Reader.OpenArchive();
  // Every recorded offset is 4 too low because of the text in front. The directory ends where the
  // end record begins, so going back by its recorded size finds the true start, and the entries do
  // not have to be rebuilt.
  EXPECT_FALSE(Reader.Rebuilt);
  EXPECT_EQ(FullNames(Reader), (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));
}

TEST(ZipWriter, AnArchiveWhoseDirectoryIsDamagedIsNotUpdated) {
  TScratchDir Dir;
  const std::string Sound = RawArchive({Entry("one.txt", "first"), Entry("two.txt", "second")});
  std::string BadSignature = Sound;
  // Changes the third byte of the first central signature, leaving the end record and the local
  // headers in order.
  BadSignature[BadSignature.find("PK\x01\x02") + 2] = 'X';
  // Bytes in front that the offsets do not count, with a directory size that does not say where
  // the directory is either.
  std::string Unfound = "junk" + Sound;
  // A ZIP end record without a comment is 22 bytes long and holds the size of the directory at
  // offset 12. Raising it by one makes a search back from the end record start one byte too early.
  const size_t SizeField = Unfound.size() - 22 + 12;
  Unfound[SizeField] = static_cast<char>(Unfound[SizeField] + 1);
  // Two central records of one local header: the second is no entry of its own.
  const TEntrySpec One = Entry("one.txt", "first"), Again = Entry("again.txt", "first");
  // Both records give offset 0, the one local header there is, while the end record counts two
  // entries. The number of records thus agrees and only the repeated offset gives the damage away.
  const std::string Central = RawCentral(One, 0) + RawCentral(Again, 0);
  const std::string Repeated = RawLocal(One) + One.Data + Central +
                               RawEnd(2, uint32_t(Central.size()), uint32_t(RawLocal(One).size() + One.Data.size()));
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  // Bytes in front that the offsets do not count, a central record that is not one, and one
  // that repeats another's offset.
  for (const TCase& C : {TCase{"bytes in front", Unfound}, TCase{"damaged central record", BadSignature},
                         TCase{"a second record of one local header", Repeated}}) {
    SCOPED_TRACE(C.Name);
    const std::string Archive = Dir.WriteFile("a.zip", C.Bytes);
    const int TempsBefore = RunTempFiles();
    TStoringWriter Writer;
    Writer.SetZipName(Archive);
    Writer.FilesList().Add(Dir.WriteFile("in\\three.txt", "third"));
    EXPECT_EQ(FailureMessage<EInOutError>([&] { Writer.Zip(); }),
              "The directory of " + Archive +
                  " is missing or damaged, so it cannot be updated without losing entries; it is left as it was");
    EXPECT_EQ(ReadWholeFile(Archive), C.Bytes);
    // Neither a partly written archive nor any other new file may remain beside the one that was
    // refused.
    EXPECT_EQ(NamesBelow(Dir.Path()), (std::vector<std::string>{"a.zip", "in\\", "in\\three.txt"}));
    EXPECT_EQ(RunTempFiles(), TempsBefore);
  }
}

TEST(ZipWriter, AnEntryWhoseDataRunsPastTheEndIsNamedAndTheArchiveKept) {
  TScratchDir Dir;
  // The second local and the second central record belong to two.txt. The searches below find them
  // by starting just after the first of each kind.
  std::string Bytes = RawArchive({Entry("one.txt", "first"), Entry("two.txt", "second")});
  // Both records of two.txt claim 1000 bytes of data.
  const size_t Local = Bytes.find("PK\x03\x04", 1), Central = Bytes.find("PK\x01\x02", Bytes.find("PK\x01\x02") + 1);
  // The compressed size stands at offset 18 of a local header and at offset 20 of a central
  // record. Both are changed alike, so the records agree and the only thing wrong is that 1000
  // bytes are not there.
  Bytes.replace(Local + 18, 4, LE32(1000));
  Bytes.replace(Central + 20, 4, LE32(1000));
  const std::string Archive = Dir.WriteFile("a.zip", Bytes);
  TStoringWriter Writer;
  Writer.SetZipName(Archive);
  Writer.FilesList().Add(Dir.WriteFile("in\\three.txt", "third"));
  EXPECT_EQ(FailureMessage<EFatalUnzipError>([&] { Writer.Zip(); }),
            "The data of two.txt runs past the end of " + Archive + ", which is damaged; it is left as it was");
  EXPECT_EQ(ReadWholeFile(Archive), Bytes);
  EXPECT_EQ(NamesBelow(Dir.Path()), (std::vector<std::string>{"a.zip", "in\\", "in\\three.txt"}));
}

TEST(ZipWriter, AFileThatGrowsWhileItIsPackedGetsTheSizeAndCrcOfWhatWasRead) {
  TScratchDir Dir;
  // The file is long enough for the compressor to report progress while part of it is still
  // unread, which is when the handler below can make it grow.
  const std::string Start = Filler(200000), Grown = Filler(5000, 'q');
  for (const bool Encrypted : {false, true}) {
    SCOPED_TRACE(Encrypted ? "with a password" : "plain");
    // Written anew in each round, as the round before has added 5000 bytes to it.
    const std::string Source = Dir.WriteFile("in\\grows.txt", Start);
    const std::string Archive = Dir / "out.zip";
    TZipWriter Writer;
    Writer.SetZipName(Archive);
    Writer.PackLevel = 1;
    if (Encrypted) Writer.Password = "secret";
    Writer.FilesList().Add(Source);
    bool Appended = false;
    // While the compressor reads it, another program adds to the file.
    Writer.OnFilePercentDone = [&](TObject*, int) {
      // Progress is reported repeatedly, but the text must be added just once for the sizes below
      // to hold.
      if (std::exchange(Appended, true)) return;
      // The packer has the file open at this moment, so this handle must allow others to read. It
      // opens for appending only if the packer in turn shares the file for writing.
      TFileHandle File(CreateFileA(Source.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
      DWORD Written = 0;
      WriteFile(File.Get(), Grown.data(), static_cast<DWORD>(Grown.size()), &Written, nullptr);
    };
    if (Encrypted) {
      // The encryption header holds the CRC of the first reading, which the data no longer has.
      EXPECT_EQ(FailureMessage<EInOutError>([&] { Writer.Zip(); }),
                Source + " changed while it was packed: its two readings differ, and the encryption header would not "
                         "match its data");
      EXPECT_EQ(NamesBelow(Dir.Path()), (std::vector<std::string>{"in\\", "in\\grows.txt"}));
      // This round leaves no archive to read, so the checks of size and CRC apply to the plain
      // round alone.
      continue;
    }
    EXPECT_EQ(Writer.Zip(), 1);
    {
      TZipReader Reader;
      Reader.SetZipName(Archive);
      Reader.OpenArchive();
      const TZipHeaderInfo& Entry = *Reader.Entries->Entry(0);
      // 205000 bytes, the 200000 at the start and the 5000 added, and not the size the file had
      // when the run began.
      EXPECT_EQ(Entry.UncompressedSize, int32_t(Start.size() + Grown.size()));
      EXPECT_EQ(Entry.Crc32, CrcOfText(Start + Grown));
    }
    // The reader lives in a block of its own so that the archive is closed before this line
    // deletes it.
    ASSERT_TRUE(DeleteFileA(Archive.c_str()));
  }
}

// Kept entries count by their stored bytes alone, whether or not their files are listed too (an
// entry newer than its file is kept).
TEST(ZipWriter, CopyingKeptEntriesReportsProgressAndTakesACancel) {
  TScratchDir Dir;
  std::vector<TEntrySpec> Specs = {Entry("one.bin", Filler(300000)), Entry("two.bin", Filler(300000, 'k'))};
  // A date far ahead makes both entries newer than the files written below, so the default action
  // keeps them even when the files are listed.
  for (TEntrySpec& Spec : Specs) Spec.DosDateTime = 0xF0210000;  // 2100-01-01
  const std::string Old = RawArchive({Specs[0], Specs[1]});
  const std::string Archive = Dir.WriteFile("a.zip", Old);
  const std::vector<std::string> Files = {Dir.WriteFile("in\\one.bin", Specs[0].Data),
                                          Dir.WriteFile("in\\two.bin", Specs[1].Data)};
  const int TempsBefore = RunTempFiles();
  for (const bool Listed : {false, true})
    for (const bool Cancel : {false, true}) {
      SCOPED_TRACE(std::string(Listed ? "files listed, " : "") + (Cancel ? "cancelled" : "to the end"));
      TStoringWriter Writer;
      Writer.SetZipName(Archive);
      if (Listed)
        for (const std::string& File : Files) Writer.FilesList().Add(File);
      std::vector<int> Percents;
      Writer.OnTotalPercentDone = [&](TObject* Sender, int Percent) {
        Percents.push_back(Percent);
        // The request is made from inside the handler, halfway through the copying; the run itself
        // then stops with its own exception.
        if (Cancel && Percent >= 50) static_cast<TZipReader*>(Sender)->RequestCancel();
      };
      if (Cancel)
        EXPECT_EQ(FailureMessage<EUserCanceled>([&] { Writer.Zip(); }), "User Aborted Operation");
      else
        EXPECT_EQ(Writer.Zip(), 0);
      // Entries of 300000 bytes must be reported in several steps. One report per entry would
      // leave a user unable to cancel within a large one.
      ASSERT_GT(Percents.size(), 4u);
      if (Cancel) EXPECT_LT(Percents.back(), 100);
      else EXPECT_EQ(Percents.back(), 100);
      // Counting the listed files' sizes as work as well, or starting over for each entry, would
      // make the percentage fall back or end short of 100.
      EXPECT_TRUE(std::is_sorted(Percents.begin(), Percents.end()));
      // Holds for the completed runs as well as the cancelled ones: with every entry kept, the
      // rewritten archive equals the old one byte for byte.
      EXPECT_EQ(ReadWholeFile(Archive), Old);
      EXPECT_EQ(NamesBelow(Dir.Path()), (std::vector<std::string>{"a.zip", "in\\", "in\\one.bin", "in\\two.bin"}));
      EXPECT_EQ(RunTempFiles(), TempsBefore);
    }
}
