#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZipReader.h"
#include "ZipTestArchives.h"

namespace {

TEntrySpec Entry(const std::string& Name, const std::string& Data, uint32_t DosDateTime = 0x5A3B6C21) {
  TEntrySpec Spec;
  Spec.Name = Name;
  Spec.Data = Data;
  Spec.DosDateTime = DosDateTime;
  return Spec;
}

std::vector<std::string> FullNames(const TZipReader& Reader) {
  std::vector<std::string> Names;
  for (int I = 0; I < Reader.GetEntryCount(); ++I) Names.push_back(Reader.SortedEntries->Entry(I)->FullName());
  return Names;
}

// Opens Bytes as an archive file of the scratch folder.
void OpenBytes(TZipReader& Reader, const TScratchDir& Dir, const std::string& Bytes, const std::string& Name = "a.zip") {
  Reader.SetZipName(Dir.WriteFile(Name, Bytes));
  Reader.OpenArchive();
}

// A reader whose drive type and volume label are the test's.
class TVolumeReader : public TZipReader {
 public:
  UINT Type = DRIVE_REMOVABLE;
  std::string Label;
  using TZipReader::SetMultiMode;

 protected:
  UINT DriveType(const std::string&) const override { return Type; }
  std::string VolumeLabel(const std::string&) const override { return Label; }
};

}  // namespace

TEST(ZipReader, PropertiesFollowTheirSetters) {
  TZipReader Reader;
  Reader.SetThisVersion(5);
  EXPECT_EQ(Reader.ThisVersion(), 210);
  struct TDirCase { const char* In; const char* Root; const char* Dest; };
  const TDirCase Cases[] = {
      {"", "", ""}, {"C:\\x", "C:\\x\\", "C:\\x"}, {"C:\\x\\", "C:\\x\\", "C:\\x"}, {"C:\\", "C:\\", "C:"}};
  for (const auto& C : Cases) {
    Reader.SetRootDir(C.In);
    Reader.SetDestDir(C.In);
    EXPECT_EQ(Reader.RootDir(), C.Root) << C.In;
    EXPECT_EQ(Reader.DestDir(), C.Dest) << C.In;
  }
  EXPECT_EQ(Reader.SortMode, ByNone);
  EXPECT_EQ(Reader.OverwriteMode, Prompt);
  EXPECT_TRUE(Reader.DoProcessMessages);
  EXPECT_TRUE(Reader.GetCheckDiskLabels());
  EXPECT_EQ(Reader.GetEntryCount(), 0);
}

TEST(ZipReader, ServesNamesDatesAndCommentsOnDemand) {
  TScratchDir Dir;
  TEntrySpec Folder = Entry("dir/sub/", "");
  TEntrySpec File = Entry("dir/b.txt", "hello", 0);  // date 0: not a valid DOS date
  File.Comment = "about b";
  File.CentralExtra = std::string("\x55\x54\x01\x00\x00", 5);
  TZipReader Reader;
  OpenBytes(Reader, Dir, RawArchive({Folder, File}, "the archive"));
  ASSERT_EQ(Reader.GetEntryCount(), 2);
  EXPECT_EQ(Reader.SortedEntries->Entry(0)->Directory(), "dir\\sub\\");
  EXPECT_EQ(Reader.GetEntryName(0), "");
  EXPECT_EQ(Reader.GetEntryName(1), "b.txt");
  const TDateTime Before = Now();
  EXPECT_GE(Reader.GetEntryDateTime(1), Before - 1.0 / 86400);  // the current time
  EXPECT_FALSE(Reader.SortedEntries->Entry(1)->FileComment);     // not loaded yet

  Reader.CloseArchive();
  EXPECT_EQ(Reader.GetEntryComment(1), "about b");
  EXPECT_EQ(Reader.GetEntryComment(0), "");
  EXPECT_EQ(Reader.GetArchiveComment(), "the archive");
  EXPECT_FALSE(Reader.ArchiveStream);  // closed again
  EXPECT_FALSE(Reader.EndCentral.Modified);
  Reader.SetEntryComment(1, "about b");
  Reader.SetEntryComment(0, "");
  Reader.SetArchiveComment("the archive");
  EXPECT_FALSE(Reader.EndCentral.Modified);
  Reader.SetEntryComment(0, "new");
  EXPECT_TRUE(Reader.EndCentral.Modified);

  EXPECT_EQ(FailureMessage<EListError>([&] { Reader.GetEntryName(2); }), "Index 2 is out of range");
  EXPECT_EQ(FailureMessage<EListError>([&] { Reader.GetEntryComment(-1); }), "Index -1 is out of range");
}

// The Unicode comment field holds the comment's characters when it was made from this comment.
TEST(ZipReader, AUnicodeCommentFieldGivesTheCommentItWasMadeFrom) {
  const std::string Stored = "caf\x82 \xE0";  // OEM: e acute, alpha
  const std::string Utf8 = "caf\xC3\xA9 \xCE\xB1";
  const auto Field = [&](uint32_t Crc) {
    return LE16(0x6375) + LE16(static_cast<uint16_t>(5 + Utf8.size())) + '\x01' + LE32(Crc) + Utf8;
  };
  struct TCase {
    const char* Case;
    std::string Extra;
    std::string Comment;
  };
  const TCase Cases[] = {
      {"made from it", Field(CrcOfText(Stored)), "caf\xE9 ?"},
      {"made from another comment", Field(CrcOfText(Stored) ^ 1), Stored},
  };
  for (const auto& C : Cases) {
    TScratchDir Dir;
    TEntrySpec File = Entry("a.txt", "a");
    File.Comment = Stored;
    File.CentralExtra = C.Extra;
    TZipReader Reader;
    OpenBytes(Reader, Dir, RawArchive({File}));
    EXPECT_EQ(Reader.GetEntryComment(0), C.Comment) << C.Case;
  }
}

TEST(ZipReader, NameChangesForgetTheArchiveButOtherCaseDoesNot) {
  TScratchDir Dir;
  TZipReader Reader;
  Reader.KeepZipOpen = true;
  OpenBytes(Reader, Dir, RawArchive({Entry("x", "1")}));
  const TSortedZip* Loaded = Reader.Entries.get();
  Reader.CloseArchive();
  Reader.OpenArchive();  // unchanged file: the directory stays
  EXPECT_EQ(Reader.Entries.get(), Loaded);
  EXPECT_TRUE(Reader.ArchiveStream);
  Reader.SetZipName(AnsiUpperCase(Reader.ZipName()));
  EXPECT_EQ(Reader.Entries.get(), Loaded);
  Reader.SetZipName(Dir / "other.zip");
  EXPECT_FALSE(Reader.Entries);
  EXPECT_FALSE(Reader.ArchiveStream);  // closed even with KeepZipOpen
  Reader.SetZipName(Dir / "a.zip");
  Reader.OpenArchive();
  Reader.ClearArchive();
  EXPECT_EQ(Reader.ZipName(), "");
  EXPECT_FALSE(Reader.ArchiveStream);
}

// Views of every mode are filled in archive order; the ties follow from the comparison.
TEST(ZipReader, SortedViewsOrderTies) {
  TScratchDir Dir;
  TZipReader Reader;
  OpenBytes(Reader, Dir,
            RawArchive({Entry("b", "1", 0x5A3B6C21), Entry("A", "22", 0x5A3B6C21), Entry("b", "333", 0),
                        Entry("c", "4444", 0x5B3B6C21)}));
  struct TViewCase { TZipSortMode Mode; std::vector<int32_t> Offsets; };
  // Offsets identify entries: 0 b, 32 A, 65 b (invalid date), 99 c.
  const TViewCase Cases[] = {{ByNone, {0, 32, 65, 99}},
                             {ByName, {32, 65, 0, 99}},  // equal names: the later one first
                             {ByDate, {99, 0, 32, 65}},  // newest first, equal dates in archive order
                             {ByUnCompressedSize, {99, 65, 32, 0}}};
  for (const auto& C : Cases) {
    Reader.ApplySortMode(C.Mode);
    EXPECT_EQ(Reader.SortMode, C.Mode);
    std::vector<int32_t> Offsets;
    for (int I = 0; I < Reader.GetEntryCount(); ++I) Offsets.push_back(Reader.SortedEntries->Entry(I)->RelativeOffset);
    EXPECT_EQ(Offsets, C.Offsets) << int(C.Mode);
  }
  EXPECT_EQ(Reader.GetEntryName(0), "c");  // indexes address the view
}

// How the directory is found: from the end record, or by the walk over the local headers.
TEST(ZipReader, DirectoryReadAndRecovery) {
  const TEntrySpec First = Entry("first.txt", "one"), Second = Entry("dir/second.txt", "second");
  const std::string Plain = RawArchive({First, Second});
  const std::string Locals = RawLocal(First) + First.Data + RawLocal(Second) + Second.Data;
  TEntrySpec Descriptor = Entry("streamed", "");
  Descriptor.Flags = DescriptorFlag;
  // A self-extractor stub whose archive has offsets counted from the start of the file.
  std::string Stub(300, 'M');
  std::string Central = RawCentral(First, 300) + RawCentral(Second, 300 + static_cast<uint32_t>(RawLocal(First).size() + 3));
  const std::string Sfx = Stub + Locals + Central + RawEnd(2, static_cast<uint32_t>(Central.size()), 300 + static_cast<uint32_t>(Locals.size()));
  struct TDirCase {
    const char* Case;
    std::string Bytes;
    TIncompleteZipMode Mode;
    bool Rebuilt;
    std::vector<std::string> Names;
  };
  const TDirCase Cases[] = {
      {"plain", Plain, izAssumeMulti, false, {"first.txt", "dir\\second.txt"}},
      {"stub in front, offsets corrected", Sfx, izAssumeMulti, false, {"first.txt", "dir\\second.txt"}},
      // Offsets not corrected for bytes in front: the directory stands where the end record's
      // position and its size say, and every offset moves by the difference.
      {"bytes in front, offsets not corrected", "JUNKJUNK" + Plain, izAssumeMulti, false, {"first.txt", "dir\\second.txt"}},
      // The second entry's uncorrected offset is where the first one's header now stands.
      {"bytes in front as long as the first entry", std::string(RawLocal(First).size() + 3, 'J') + Plain,
       izAssumeMulti, false, {"first.txt", "dir\\second.txt"}},
      {"junk in front holding a local header", "xx" + RawLocal(Entry("fake", "f")) + "f" + Plain, izAssumeMulti, false,
       {"first.txt", "dir\\second.txt"}},
      {"two archives joined end to end", RawArchive({Entry("other", "o")}) + Plain, izAssumeMulti, false,
       {"first.txt", "dir\\second.txt"}},
      {"an end record alone", RawEnd(0, 0, 0), izAssumeMulti, false, {}},
      {"an end record alone behind a comment's worth of bytes", std::string(70000, 'x') + RawEnd(0, 0, 0),
       izAssumeMulti, false, {}},
      {"an end record with the longest comment", Plain.substr(0, Plain.size() - 22) +
       RawEnd(2, static_cast<uint32_t>(Plain.size() - 22 - Locals.size()), static_cast<uint32_t>(Locals.size()),
              std::string(0xFFFF, 'c')), izAssumeMulti, false, {"first.txt", "dir\\second.txt"}},
      {"central directory cut", Locals, izAssumeBad, true, {"first.txt", "dir\\second.txt"}},
      {"scan starts at the first signature", "xxPPK\x03" + Locals.substr(0, 2) + Locals, izAssumeBad, true,
       {"first.txt", "dir\\second.txt"}},
      {"descriptor with size 0 ends the walk", RawLocal(Descriptor) + "payload" + std::string(16, 'd') + Locals,
       izAssumeBad, true, {"streamed"}},
      {"no local header at all", std::string(3000, 'x'), izAssumeBad, true, {}},
      {"end record counts more than there are",
       Locals + RawCentral(First, 0) + RawEnd(5, 46 + 9, static_cast<uint32_t>(Locals.size())), izAssumeMulti, false,
       {"first.txt"}},
      {"central offset beyond the file", Locals + RawEnd(2, 0, 0x7FFF0000), izAssumeMulti, true,
       {"first.txt", "dir\\second.txt"}},
  };
  for (const auto& C : Cases) {
    TScratchDir Dir;
    TZipReader Reader;
    Reader.IncompleteZipMode = C.Mode;
    OpenBytes(Reader, Dir, C.Bytes);
    EXPECT_EQ(Reader.Rebuilt, C.Rebuilt) << C.Case;
    EXPECT_EQ(FullNames(Reader), C.Names) << C.Case;
    EXPECT_EQ(Reader.GetMultiMode(), mmNone) << C.Case;
    // Every offset, corrected or found, is where the entry's local header stands.
    for (int I = 0; I < Reader.GetEntryCount(); ++I)
      EXPECT_EQ(C.Bytes.substr(Reader.Entries->Entry(I)->RelativeOffset, 4), "PK\x03\x04") << C.Case << " " << I;
  }
}

TEST(ZipReader, RecoveredEntriesTakeTheCentralRecordsBehindThem) {
  TEntrySpec First = Entry("first.txt", "one"), Second = Entry("second.txt", "two");
  First.ExternalAttributes = 0x21;
  First.Comment = "c1";
  const std::string Locals = RawLocal(First) + First.Data + RawLocal(Second) + Second.Data;
  // The second entry has no central record; the first one's follows the local headers.
  const std::string Bytes = Locals + RawCentral(First, 0);
  TScratchDir Dir;
  TZipReader Reader;
  bool Asked = false;
  Reader.OnInCompleteZip = [&](TObject* Sender, TIncompleteZipMode& Mode) {
    Asked = Sender == &Reader && Mode == izAssumeMulti;
    Mode = izAssumeBad;
  };
  OpenBytes(Reader, Dir, Bytes);
  EXPECT_TRUE(Asked);
  EXPECT_EQ(Reader.IncompleteZipMode, izAssumeBad);
  ASSERT_EQ(Reader.GetEntryCount(), 2);
  const TZipHeaderInfo& Merged = *Reader.Entries->Entry(0);
  const TZipHeaderInfo& LocalOnly = *Reader.Entries->Entry(1);
  EXPECT_EQ(Merged.ExternalAttributes, 0x21u);
  EXPECT_EQ(Merged.VersionMadeBy, 0x031E);
  EXPECT_EQ(Reader.GetEntryComment(0), "c1");
  EXPECT_EQ(LocalOnly.VersionMadeBy, 0);
  EXPECT_EQ(LocalOnly.ExternalAttributes, 0u);
  EXPECT_EQ(LocalOnly.InternalAttributes, 0);
  EXPECT_EQ(LocalOnly.FileCommentLength, 0);
  EXPECT_EQ(LocalOnly.Crc32, CrcOfText("two"));
}

TEST(ZipReader, MissingEndRecordIsReportedAndLeavesNoEntries) {
  TScratchDir Dir;
  TZipReader Reader;
  TMessageBoxAnswer Box("OK");
  OpenBytes(Reader, Dir, RawLocal(Entry("x", "1")) + "1");
  ASSERT_TRUE(Box.Join());
  EXPECT_EQ(Box.Caption, "UnZip error");
  EXPECT_EQ(Box.Text, "Incomplete Zip File");
  EXPECT_EQ(Reader.GetEntryCount(), 0);
  EXPECT_FALSE(Reader.Rebuilt);
}

TEST(ZipReader, HostileDirectoriesKeepWhatIsSound) {
  TEntrySpec A = Entry("a", "1");
  const std::string Local = RawLocal(A) + A.Data;
  const std::string Twice = RawCentral(A, 0) + RawCentral(Entry("b", "1"), 0);
  TScratchDir Dir;
  TZipReader Reader;
  const std::string Same = Local + Twice + RawEnd(2, static_cast<uint32_t>(Twice.size()), static_cast<uint32_t>(Local.size()));
  // A second record of one local header is left out and named.
  OpenBytes(Reader, Dir, Same, "same.zip");
  EXPECT_EQ(FullNames(Reader), std::vector<std::string>{"a"});
  EXPECT_EQ(Reader.RepeatedRecords, std::vector<std::string>{"b"});

  // A negative size would walk backwards: the walk ends before it, with the entries before.
  const TEntrySpec Before = Entry("before", "0");
  std::string Bytes = RawLocal(Before) + "0" + RawLocal(Entry("neg", "1")) + "1";
  Bytes.replace(RawLocal(Before).size() + 1 + 18, 4, LE32(0xFFFFFFF0));  // compressed size -16
  Reader.IncompleteZipMode = izAssumeBad;
  OpenBytes(Reader, Dir, Bytes, "neg.zip");
  EXPECT_TRUE(Reader.Rebuilt);
  EXPECT_EQ(FullNames(Reader), std::vector<std::string>{"before"});
  // A size past the end ends the walk behind its header, short of the stream's limit.
  Bytes.replace(RawLocal(Before).size() + 1 + 18, 4, LE32(0x7FFFFFF0));
  OpenBytes(Reader, Dir, Bytes, "far.zip");
  EXPECT_EQ(FullNames(Reader), (std::vector<std::string>{"before", "neg"}));
}

TEST(ZipReader, DecryptHeaderNeedsTwelveBytes) {
  TZipReader Reader;
  TMemoryStream Short;
  Short.WriteBuffer("12345678901", 11);
  Short.SetPosition(0);
  EXPECT_EQ(FailureMessage<EFatalUnzipError>([&] { Reader.DecryptHeader("pw", Short); }), "Premature end of file reached");

  // A header made for an entry decrypts to its check byte, and the entry's size drops by 12.
  TZipKeys Keys;
  uint8_t Header[EncryptionHeaderBytes];
  MakeEncryptionHeader(Keys, "pw", 0xAB123456, Header);
  TMemoryStream Full;
  Full.WriteBuffer(Header, EncryptionHeaderBytes);
  Full.SetPosition(0);
  Reader.WorkEntry.CompressedSize = 20;
  EXPECT_EQ(Reader.DecryptHeader("pw", Full), 0xAB);
  EXPECT_EQ(Reader.WorkEntry.CompressedSize, 8);
}

// A split set: volumes 1 and 2 hold the data and the start of the central directory, the last
// file the rest of it and the end record.
TEST(ZipReader, SplitVolumesAreReadThroughTheNextDiskHandler) {
  TScratchDir Dir;
  TEntrySpec A = Entry("a.txt", "alpha"), B = Entry("b.txt", "beta");
  B.DiskNumberStart = 1;
  B.Comment = "on the last disk";
  const std::string Vol1 = RawLocal(A) + A.Data;
  const std::string CentralA = RawCentral(A, 0), CentralB = RawCentral(B, 0);
  const std::string Vol2 = RawLocal(B) + B.Data + CentralA + CentralB.substr(0, 20);
  const std::string Last = CentralB.substr(20) + RawEnd(2, static_cast<uint32_t>(CentralA.size() + CentralB.size()),
                                                          static_cast<uint32_t>(Vol2.size() - 20 - CentralA.size()),
                                                          "set comment", 2, 1);
  const std::map<int, std::string> Files = {
      {1, Dir.WriteFile("set.z01", Vol1)}, {2, Dir.WriteFile("set.z02", Vol2)}, {3, Dir.WriteFile("set.zip", Last)}};
  TZipReader Reader;
  std::vector<int> Asked;
  Reader.OnGetNextDisk = [&](TObject*, int Disk, std::string& Name) {
    Asked.push_back(Disk);
    Name = Files.at(Disk);
  };
  Reader.SetZipName(Files.at(3));
  Reader.OpenArchive();
  EXPECT_EQ(Asked, (std::vector<int>{2, 3}));  // the central directory's start, then its rest
  EXPECT_EQ(Reader.GetMultiMode(), mmBlocks);
  EXPECT_EQ(FullNames(Reader), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(Reader.DiskCount, 3);
  EXPECT_EQ(Reader.CurrentDisk, 2);
  EXPECT_EQ(Reader.ZipName(), Files.at(3));
  // Comments of a multi-volume archive are read with the directory.
  EXPECT_EQ(*Reader.Entries->Entry(1)->FileComment, "on the last disk");
  EXPECT_EQ(*Reader.EndCentral.ZipComment, "set comment");

  // The last file alone holds the whole directory: no switch.
  const std::string Whole = CentralA + CentralB + RawEnd(2, 0, 0, "", 2, 2);
  TZipReader Alone;
  Alone.SetZipName(Dir.WriteFile("alone.zip", Whole));
  Alone.OpenArchive();
  EXPECT_EQ(Alone.GetMultiMode(), mmBlocks);
  EXPECT_EQ(Alone.GetEntryCount(), 2);
}

TEST(ZipReader, SwitchDiskAsksUntilItHasAFile) {
  TScratchDir Dir;
  const std::string Existing = Dir.WriteFile("v1.zip", "x");
  TZipReader Reader;
  EXPECT_EQ(FailureMessage<EUserCanceled>([&] { Reader.SwitchDisk(1); }), "User canceled loading new disk.");
  std::vector<std::string> Answers = {Dir / "missing.zip", Existing};
  Reader.OnGetNextDisk = [&](TObject*, int, std::string& Name) {
    Name = Answers.front();
    Answers.erase(Answers.begin());
  };
  Reader.SwitchDisk(1);
  EXPECT_EQ(Reader.ZipName(), Existing);
  EXPECT_EQ(Reader.CurrentDisk, 0);
  EXPECT_TRUE(Reader.ArchiveStream);
  Reader.OnGetNextDisk = [](TObject*, int, std::string& Name) { Name.clear(); };
  EXPECT_EQ(FailureMessage<EUserCanceled>([&] { Reader.SwitchDisk(2); }), "User canceled loading new disk.");
  EXPECT_FALSE(Reader.ArchiveStream);
}

TEST(ZipReader, VolumeModeAndDiskLabels) {
  TScratchDir Dir;
  const std::string Last = RawCentral(Entry("a", "1"), 0) + RawEnd(1, 46 + 1, 0, "", 2, 2);
  const std::string Path = Dir.WriteFile("last.zip", Last);
  struct TModeCase { const char* Case; std::string Name; UINT Type; TMultiMode Mode; };
  const TModeCase Cases[] = {{"removable drive", Path, DRIVE_REMOVABLE, mmSpan},
                             {"fixed drive", Path, DRIVE_FIXED, mmBlocks},
                             {"no drive letter", "\\\\?\\" + Path, DRIVE_REMOVABLE, mmBlocks}};
  for (const auto& C : Cases) {
    TVolumeReader Reader;
    Reader.Type = C.Type;
    Reader.SetZipName(C.Name);
    Reader.OpenArchive();
    EXPECT_EQ(Reader.GetMultiMode(), C.Mode) << C.Case;
  }

  TVolumeReader Reader;
  Reader.SetZipName(Path);
  Reader.SetMultiMode(mmSpan);
  struct TLabelCase { const char* Label; int Disk; bool Passes; };
  const TLabelCase Labels[] = {{"PKBACK# 003", 3, true}, {"PKBACK# 003", 2, false}, {"PKBACK# 0031", 3, true},
                               {"PKBACK# 012", 12, true}, {"", 1, false}};
  for (const auto& L : Labels) {
    Reader.Label = L.Label;
    EXPECT_EQ(Reader.CheckDiskLabel(L.Disk), L.Passes) << L.Label << " " << L.Disk;
  }
  Reader.SetMultiMode(mmBlocks);
  EXPECT_TRUE(Reader.CheckDiskLabel(2));

  // SwitchDisk asks again while the label is wrong.
  Reader.SetMultiMode(mmSpan);
  int Asked = 0;
  Reader.OnGetNextDisk = [&](TObject*, int, std::string& Name) {
    Reader.Label = ++Asked < 3 ? "PKBACK# 001" : "PKBACK# 002";
    Name = Path;
  };
  Reader.SwitchDisk(2);
  EXPECT_EQ(Asked, 3);
}

TEST(ZipReader, ArchivesOfTwoGigabytesAreRefused) {
  TScratchDir Dir;
  const std::string Path = Dir / "huge.zip";
  {
    TFileStream File(Path, fmCreate);
    File.SetSize(int64_t(1) << 31);  // sparse where the file system allows it
    File.Seek(0, soEnd);
    const std::string End = RawEnd(0, 0, 0);
    File.WriteBuffer(End.data(), static_cast<int32_t>(End.size()));
  }
  TZipReader Reader;
  Reader.SetZipName(Path);
  EXPECT_NE(FailureMessage<Exception>([&] { Reader.OpenArchive(); }).find("files of 2 GB or more are not supported"),
            std::string::npos);
  Reader.ClearArchive();
  DeleteFileA(Path.c_str());
}

// A cancel request is taken up when the scan turns the message loop, every 10240 bytes.
TEST(ZipReader, CancelStopsTheRecoveryScan) {
  TScratchDir Dir;
  TZipReader Reader;
  Reader.IncompleteZipMode = izAssumeBad;
  Reader.RequestCancel();
  EXPECT_EQ(FailureMessage<EUserCanceled>([&] { OpenBytes(Reader, Dir, std::string(20000, 'x')); }),
            "User Aborted Operation");
  EXPECT_FALSE(Reader.CancelRequested);
  EXPECT_EQ(Reader.GetEntryCount(), 0);
  Reader.RequestCancel();
  Reader.DoProcessMessages = false;  // then nothing looks at the flag
  Reader.SetZipName(Dir / "other.zip");
  OpenBytes(Reader, Dir, std::string(20000, 'x'), "other.zip");
  EXPECT_TRUE(Reader.Rebuilt);
}

TEST(ZipReader, CancelledSelectionDialogsChangeNothing) {
  TZipReader Reader;
  Reader.SetDestDir("C:\\kept");
  struct TDialogCase { const char* Title; std::function<void()> Ask; const char* Message; };
  const TDialogCase Cases[] = {
      {"Open a Zip File", [&] { Reader.SetZipName("C:\\some\\where?"); }, "User canceled setting zip file name."},
      {nullptr, [&] { Reader.SetDestDir("?"); }, "User canceled Set Desination Directory"},
  };
  for (const auto& C : Cases) {
    const std::string Title = C.Title ? C.Title : "";
    TWindowDriver Driver([&](HWND W) { return WindowClass(W) == "#32770" && (Title.empty() || WindowText(W) == Title); },
                         [](HWND W) { PostMessageA(W, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(FailureMessage<EUserCanceled>(C.Ask), C.Message);
    EXPECT_TRUE(Driver.Join()) << C.Message;
  }
  EXPECT_EQ(Reader.ZipName(), "");
  EXPECT_EQ(Reader.DestDir(), "C:\\kept");
}
