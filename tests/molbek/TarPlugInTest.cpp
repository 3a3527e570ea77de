// The TAR plug-in's operation as the host calls it: progress sequences, cancelling, folders and
// hostile archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "HostWindow.h"
#include "Classes.h"
#include "FileUtils.h"
#include "LongPaths.h"
#include "PdlLibrary.h"
#include "TarTestArchives.h"
#include "MolbekLibrary.h"
#include "PlugInRun.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
int RunTar(uint32_t Flags, const std::string& Source, const std::string& Target,
           const std::vector<std::string>& Files = {}, TProgressProc Progress = RecordProgress) {
  return RunPlugIn("TAR", Flags, Source, Target, Files, Progress);
}

// A pack has no source archive, so Source is empty and the archive goes in as the target; an
// unpack passes the archive as the source and the folder as the target.
int Pack(const std::string& Archive, const std::vector<std::string>& Files) {
  return RunTar(opPack, "", Archive, Files);
}
int Unpack(const std::string& Archive, const std::string& Folder) { return RunTar(opUnpack, Archive, Folder); }

// The name a packed file is stored under: its full path, drive included, with forward slashes, so
// "C:\in\1" becomes "C:/in/1".
std::string EntryNameOf(const std::string& Path) {
  std::string Name = Path;
  std::replace(Name.begin(), Name.end(), '\\', '/');
  return Name;
}

// The path below a target folder that a packed full path unpacks to: the drive is dropped.
std::string UnpackedPathOf(const std::string& Target, const std::string& Path) {
  // Three characters are cut, the drive letter, the colon and the backslash: "C:\in\a.txt" under
  // "C:\out" gives "C:\out\in\a.txt". A path in another form, such as a share, would lose part of
  // its first name.
  return Target + "\\" + Path.substr(3);
}

}  // namespace

TEST(TarPlugIn, PackReportsBeforeEachFileAndClosesWithEmptyTexts) {
  TScratchDir Scratch;
  std::vector<std::string> Files;
  for (const char* Name : {"a.txt", "b.txt", "c.txt", "d.txt"}) Files.push_back(Scratch.WriteFile(Name, Name));
  std::string Archive = Scratch / "four.tar";
  ASSERT_EQ(Pack(Archive, Files), prOk);
  // The opening report gives 0. File number i of the four, from 0, is then reported at i * 100 / 4
  // before it is packed, so 0 comes twice, and 100 is left for the closing report. File i is
  // therefore at Reports[i + 1].
  EXPECT_EQ(Positions(), (std::vector<int>{0, 0, 25, 50, 75, 100}));
  for (const TReport& R : Reports) EXPECT_EQ(R.Caption, "TAR Packing...");
  EXPECT_EQ(Reports[0].FileName, Files[0]);
  EXPECT_EQ(Reports[0].FromName, Scratch.Path());
  EXPECT_EQ(Reports[0].ToName, Scratch.Path()) << "the folder of the archive";
  EXPECT_EQ(Reports[2].FileName, Files[1]);
  EXPECT_EQ(Reports[2].FromName, Scratch.Path());
  EXPECT_EQ(Reports[2].ToName, Archive);
  // The three texts are joined, so the result is empty exactly when each of them is.
  EXPECT_EQ(Reports[5].FileName + Reports[5].FromName + Reports[5].ToName, "");

  std::string Out = Scratch / "out";
  ASSERT_EQ(Unpack(Archive, Out), prOk);
  // Unpacking reports after an entry instead of before it. The last entry thus reaches 100 by
  // itself, and there is no closing report: four entries make five reports where packing makes
  // six.
  EXPECT_EQ(Positions(), (std::vector<int>{0, 25, 50, 75, 100}));
  for (const TReport& R : Reports) EXPECT_EQ(R.Caption, "TAR Unpacking...");
  EXPECT_EQ(Reports[0].FileName + "|" + Reports[0].FromName + "|" + Reports[0].ToName,
            Archive + "|" + Archive + "|" + Out);
  EXPECT_EQ(Reports[1].FileName, UnpackedPathOf(Out, Files[0]));
  EXPECT_EQ(Reports[1].FromName + "|" + Reports[1].ToName, Out + "|" + Archive) << "target before archive";
  for (const std::string& File : Files) EXPECT_EQ(ReadWholeFile(UnpackedPathOf(Out, File)), ReadWholeFile(File));
}

TEST(TarPlugIn, EmptyListsAndOtherFlagsDoNothing) {
  TScratchDir Scratch;
  std::string Archive = Scratch / "none.tar";
  EXPECT_EQ(Pack(Archive, {}), prOk);
  EXPECT_TRUE(Reports.empty());
  EXPECT_FALSE(FileExists(Archive)) << "no archive for an empty list";
  for (uint32_t Flags : {0u, 0x200u, 0x40u}) {
    // The list holds a real file here, unlike in the call above, so it is the flags alone that
    // keep the archive from being made.
    EXPECT_EQ(RunTar(Flags, Archive, Archive, {Scratch.WriteFile("x", "x")}), prOk) << Flags;
    EXPECT_TRUE(Reports.empty()) << Flags;
    EXPECT_FALSE(FileExists(Archive)) << Flags;
  }
  // The file x exists from the loop above. Unpacking would need a source, which is empty here, so
  // a new archive shows that the pack bit wins.
  EXPECT_EQ(RunTar(opPack | opUnpack, "", Archive, {Scratch / "x"}), prOk) << "both bits pack";
  EXPECT_TRUE(FileExists(Archive));

  // 1024 zero bytes are the two 512-byte records that end an archive, with nothing before them.
  // With no entry to count, the opening 0 is the sole report and 100 is not reached.
  std::string EndOnly = Scratch.WriteFile("empty.tar", std::string(1024, '\0'));
  EXPECT_EQ(Unpack(EndOnly, Scratch / "out"), prOk);
  EXPECT_EQ(Positions(), (std::vector<int>{0})) << "an archive without entries";
}

TEST(TarPlugIn, WithoutProgressRunsToTheEnd) {
  TScratchDir Scratch;
  std::string File = Scratch.WriteFile("in\\a.txt", "quiet");
  // The null has to be passed outright, since leaving the argument out would select
  // RecordProgress.
  EXPECT_EQ(RunTar(opPack, "", Scratch / "q.tar", {File}, nullptr), prOk);
  EXPECT_EQ(RunTar(opUnpack, Scratch / "q.tar", Scratch / "out", {}, nullptr), prOk);
  EXPECT_EQ(ReadWholeFile(UnpackedPathOf(Scratch / "out", File)), "quiet");
}

TEST(TarPlugIn, CancelStopsAfterTheFileInHand) {
  TScratchDir Scratch;
  std::vector<std::string> Files;
  for (const char* Name : {"1", "2", "3", "4"}) Files.push_back(Scratch.WriteFile(Name, Name));
  std::string Archive = Scratch / "cut.tar";
  CancelAtReport = 1;  // during the opening call
  EXPECT_EQ(Pack(Archive, Files), prCancelled);
  // The cancel comes with the opening 0, yet the first file still gets its own 0 and is packed;
  // the second file gets no report, and the closing 100 comes even so.
  EXPECT_EQ(Positions(), (std::vector<int>{0, 0, 100}));
  std::string Bytes = ReadWholeFile(Archive);
  // One byte of content takes a whole record, so the size is a header, one data record and two end
  // records: 4 * 512 = 2048 bytes.
  ASSERT_EQ(Bytes.size(), 4u * 512) << "the first file and the two end records";
  EXPECT_EQ(Bytes.substr(0, EntryNameOf(Files[0]).size()), EntryNameOf(Files[0]));

  // RunPlugIn clears Reports but not this, and the next pack must run to its end so that the
  // archive holds four entries for the unpack.
  CancelAtReport = 0;
  ASSERT_EQ(Pack(Archive, Files), prOk);
  // Report 1 is the opening one, 2 follows the first entry and 3 the second. The second file must
  // therefore be there and the third must not.
  CancelAtReport = 3;  // after the second entry
  std::string Out = Scratch / "out";
  EXPECT_EQ(Unpack(Archive, Out), prCancelled);
  // The value is global and outlives the test, so it is set back before the checks; left at 3, it
  // would cancel runs in later tests.
  CancelAtReport = 0;
  EXPECT_EQ(Positions(), (std::vector<int>{0, 25, 50}));
  EXPECT_EQ(ReadWholeFile(UnpackedPathOf(Out, Files[1])), "2");
  EXPECT_FALSE(FileExists(UnpackedPathOf(Out, Files[2])));
}

TEST(TarPlugIn, CancelledPackLeavesAnExistingFileOfTheNameAlone) {
  TScratchDir Scratch;
  std::vector<std::string> Files;
  for (const char* Name : {"1", "2", "3", "4"}) Files.push_back(Scratch.WriteFile(Name, Name));
  std::string Archive = Scratch.WriteFile("old.tar", "the user's own file");
  // The third report of a pack comes before the second file, so the run is cut when part of the
  // new archive has been written.
  CancelAtReport = 3;
  EXPECT_EQ(Pack(Archive, Files), prCancelled);
  CancelAtReport = 0;
  EXPECT_TRUE(ReadWholeFile(Archive) == "the user's own file") << "the old file was replaced";
  EXPECT_EQ(NamesBelow(Scratch.Path()), (std::vector<std::string>{"1", "2", "3", "4", "old.tar"}))
      << "no temporary file is left";
}

TEST(TarPlugIn, PacksEveryFileBelowSelectedFoldersByFullPath) {
  TScratchDir Scratch;
  std::string Top = Scratch.WriteFile("top.txt", "top");
  Scratch.WriteFile("tree\\a.txt", "a");
  // 70000 bytes fill 136 records of 512 and 368 bytes of another, so the content spans many
  // records and ends in padding.
  Scratch.WriteFile("tree\\sub\\deep\\b.bin", std::string(70000, 'b'));
  Scratch.WriteFile("tree\\empty.txt", "");
  CreateDirectoryA((Scratch / "tree\\nothing").c_str(), nullptr);
  // The part below the scratch folder alone has 5 + 60 + 1 + 64 = 130 characters, so the name
  // passes 100 wherever that folder lies.
  std::string Long = Scratch.WriteFile("tree\\" + std::string(60, 'l') + "\\" + std::string(60, 'm') + ".txt", "long");
  std::string Archive = Scratch / "tree.tar";
  ASSERT_EQ(Pack(Archive, {Scratch / "tree", Top}), prOk);
  std::string Out = Scratch / "out";
  ASSERT_EQ(Unpack(Archive, Out), prOk);
  // The opening report and one for each of a.txt, b.bin, empty.txt, the long name and top.txt make
  // six. The empty folder "nothing" adds none.
  EXPECT_EQ(Reports.size(), 6u) << "five files, no entries for folders";
  std::string Unpacked = UnpackedPathOf(Out, Scratch.Path());
  EXPECT_EQ(ReadWholeFile(Unpacked + "\\tree\\sub\\deep\\b.bin"), std::string(70000, 'b'));
  EXPECT_EQ(ReadWholeFile(Unpacked + "\\tree\\empty.txt"), "");
  EXPECT_EQ(ReadWholeFile(UnpackedPathOf(Out, Long)), "long") << "a name of more than 100 characters";
  EXPECT_EQ(ReadWholeFile(Unpacked + "\\top.txt"), "top");
}

// The archive is written aside and takes its name when complete: a failure leaves an existing
// file of that name as it was, and no other file behind.
TEST(TarPlugIn, FailuresReachTheHostAndLeaveAnExistingArchiveAlone) {
  TScratchDir Scratch;
  std::string Present = Scratch.WriteFile("present.txt", std::string(2000, 'p'));
  std::string Archive = Scratch.WriteFile("broken.tar", "the archive before");
  // The present file comes first in the list, so the run fails with an entry already packed, not
  // before it has begun.
  std::string Message = FailureMessage<EPlugInFailure>([&] { Pack(Archive, {Present, Scratch / "missing.txt"}); });
  EXPECT_NE(Message.find("missing.txt"), std::string::npos) << Message;
  EXPECT_EQ(ReadWholeFile(Archive), "the archive before");
  EXPECT_EQ(NamesBelow(Scratch.Path()), (std::vector<std::string>{"broken.tar", "present.txt"}));

  // A time past what the header's field holds: the year 2300.
  std::string Late = Scratch.WriteFile("late.txt", "too late for the time field");
  {
    // The inner block closes the stream before Pack opens the same file.
    TFileStream File(Late, fmOpenReadWrite);
    const FILETIME Year2300 = {0xc67e0000u, 0x030faac1u};
    ASSERT_TRUE(SetFileTime(File.Handle(), nullptr, nullptr, &Year2300));
  }
  // Eleven octal digits reach 8589934591 seconds after 1970, which falls in 2242. The pack is
  // expected to fail and name the file instead of storing a wrong time.
  Message = FailureMessage<EPlugInFailure>([&] { Pack(Scratch / "late.tar", {Late}); });
  EXPECT_NE(Message.find("late.txt"), std::string::npos) << Message;
  EXPECT_FALSE(FileExists(Scratch / "late.tar"));

  Message = FailureMessage<EPlugInFailure>([&] { Unpack(Scratch / "absent.tar", Scratch / "out"); });
  EXPECT_NE(Message.find("absent.tar"), std::string::npos) << Message;
}

// Packing a folder into an archive inside it: the archive, new or already there, is left out.
TEST(TarPlugIn, PacksAFolderIntoAnArchiveInsideIt) {
  TScratchDir Scratch;
  Scratch.WriteFile("tree\\a.txt", "a");
  std::string Archive = Scratch / "tree\\self.tar";
  // In the first run the archive does not exist yet; in the second it lies in the folder from the
  // first. Each run unpacks into a folder of its own, so a leftover from one cannot hide a mistake
  // in the other.
  for (int Run = 0; Run < 2; ++Run) {
    ASSERT_EQ(Pack(Archive, {Scratch / "tree"}), prOk) << Run;
    // The opening report, a.txt and the closing report: a self.tar taken into the list would make
    // four.
    EXPECT_EQ(Reports.size(), 3u) << Run << ": one file";
    std::string Out = Scratch / ("out" + std::to_string(Run));
    ASSERT_EQ(Unpack(Archive, Out), prOk);
    EXPECT_EQ(NamesBelow(UnpackedPathOf(Out, Scratch / "tree")), std::vector<std::string>{"a.txt"}) << Run;
  }
}

// Files below a path over MAX_PATH are packed under their whole paths and unpack to them.
TEST(TarPlugIn, PacksPathsOverMaxPathWhole) {
  TScratchDir Scratch;
  std::wstring Deep = AnsiToWide(Scratch / "deep");
  // The twelve levels add 230 characters, backslashes included: ten of 19 and two of 20. They come
  // on top of the scratch path, "\deep" and "\deep.txt".
  for (int I = 0; I < 12; ++I) Deep += L"\\folder-of-twenty-" + std::to_wstring(I);
  // CreateFolderTree answers 0 on success, otherwise the file below could not be created and the
  // test would fail for the wrong reason.
  ASSERT_EQ(CreateFolderTree(Deep), 0);
  // The stream is a temporary, gone at the end of the statement, so the file is no longer held
  // open when Pack reads it.
  TFileStream(Deep + L"\\deep.txt", fmCreate).WriteBuffer("d", 1);
  ASSERT_EQ(Pack(Scratch / "deep.tar", {Scratch / "deep"}), prOk);
  ASSERT_EQ(Unpack(Scratch / "deep.tar", Scratch / "out"), prOk);
  // The file is opened through a wide path, and its size of 1 shows that the byte arrived as well
  // as the name.
  EXPECT_EQ(TFileStream(AnsiToWide(Scratch / "out\\") + Deep.substr(3) + L"\\deep.txt", fmOpenRead).Size(), 1);
}

// Files below a selected folder whose names the ANSI code page lacks are packed and unpack under
// those names.
TEST(TarPlugIn, PacksNamesBeyondTheAnsiCodePage) {
  TScratchDir Scratch;
  // The folder's name is a CJK character and the file's a Cyrillic letter, so both a folder and a
  // file below the selected one are tried. The selected folder itself has an ANSI name, since the
  // file list is passed as narrow text.
  const std::wstring Folder = AnsiToWide(Scratch / "in\\") + L"\x65e5";
  ASSERT_EQ(CreateFolderTree(Folder), 0);
  TFileStream(Folder + L"\\\x0434.txt", fmCreate).WriteBuffer("d", 1);
  ASSERT_EQ(Pack(Scratch / "wide.tar", {Scratch / "in"}), prOk);
  ASSERT_EQ(Unpack(Scratch / "wide.tar", Scratch / "out"), prOk);
  EXPECT_EQ(TFileStream(AnsiToWide(Scratch / "out\\") + Folder.substr(3) + L"\\\x0434.txt", fmOpenRead).Size(), 1);
}

// One archive and what must come of it. Entries is the number that counts for progress: a GNU long
// name or a pax header belongs to the entry after it and is not counted. LeftOut at 0 means that
// the run must end without a failure.
struct THostileCase {
  const char* Fault;
  size_t Entries;
  std::string Archive;
  std::vector<std::string> Unpacked;  // below the target folder
  int LeftOut = 0;                    // named in the failure at the end of the run
  std::string Named = {};             // a left-out entry that the failure names with its reason
};

std::string OkEntry() { return RawEntry({.Name = "ok.txt"}, "ok"); }
// A header with no content after it. It serves for hard links ('1') and symbolic links ('2') and,
// with an empty target, for folders ('5').
std::string LinkEntry(const std::string& Name, char Type, const std::string& Target) {
  return RawHeader({.Name = Name, .TypeFlag = Type, .LinkName = Target});
}

// Each archive holds a harmless ok.txt and hostile entries; nothing may land outside "out", and
// what is not written is named when the run ends.
const THostileCase HostileCases[] = {
    {"dot-dot slash", 2, OkEntry() + RawEntry({.Name = "../x1"}, "evil") + RawEnd(), {"ok.txt"}, 1,
     "\"../x1\" (its path leads out of the target folder)"},
    {"dot-dot backslash", 2, OkEntry() + RawEntry({.Name = "..\\x2"}, "evil") + RawEnd(), {"ok.txt"}, 1, "\"..\\x2\""},
    {"drive then dot-dot", 2, OkEntry() + RawEntry({.Name = "c:/../x3"}, "evil") + RawEnd(), {"ok.txt"}, 1,
     "\"c:/../x3\""},
    {"inner dot-dot", 2, OkEntry() + RawEntry({.Name = "a/../../x4"}, "evil") + RawEnd(), {"ok.txt"}, 1,
     "\"a/../../x4\""},
    {"dot-dot folder", 2, OkEntry() + LinkEntry("../", '5', "") + RawEnd(), {"ok.txt"}, 1, "\"../\""},
    {"absolute", 2, OkEntry() + RawEntry({.Name = "/abs5"}, "in") + RawEnd(), {"abs5", "ok.txt"}},
    {"UNC", 2, OkEntry() + RawEntry({.Name = "\\\\srv\\share\\x6"}, "in") + RawEnd(),
     {"ok.txt", "srv\\", "srv\\share\\", "srv\\share\\x6"}},
    {"device", 3, OkEntry() + RawEntry({.Name = "CON"}, "dev") + RawEntry({.Name = "dir/aux.txt"}, "dev") + RawEnd(),
     {"ok.txt"}, 2},
    {"colon after no drive", 3,
     OkEntry() + RawEntry({.Name = "a:b"}, "stream") + RawEntry({.Name = "12:30/c.log"}, "c") + RawEnd(),
     {"12_30\\", "12_30\\c.log", "a_b", "ok.txt"}},
    {"characters no Windows name holds", 2, OkEntry() + RawEntry({.Name = "q?*<>|\"\t.txt"}, "q") + RawEnd(),
     {"ok.txt", "q_______.txt"}},
    {"trailing dot and blank", 3, OkEntry() + RawEntry({.Name = "x9."}, "d") + RawEntry({.Name = "x9 "}, "b") + RawEnd(),
     {"ok.txt"}, 2},
    {"symlink, then a file through it", 3,
     OkEntry() + LinkEntry("lnk", '2', "../..") + RawEntry({.Name = "lnk/x10"}, "through") + RawEnd(),
     {"lnk\\", "lnk\\x10", "ok.txt"}, 1},
    {"devices and FIFOs", 4, OkEntry() + RawEntry({.Name = "chr", .TypeFlag = '3'}, "") +
                              RawEntry({.Name = "blk", .TypeFlag = '4'}, "") +
                              RawEntry({.Name = "fifo", .TypeFlag = '6'}, "") + RawEnd(),
     {"ok.txt"}, 3},
    // A label is the archive's own metadata, whatever its text.
    {"volume labels", 3, RawHeader({.Name = "Backup 2014", .TypeFlag = 'V'}) + OkEntry() +
                          RawHeader({.Name = "../label", .TypeFlag = 'V'}) + RawEnd(),
     {"ok.txt"}},
    {"folder entries", 5, OkEntry() + LinkEntry("./", '5', "") + LinkEntry("dir/", '5', "") +
                           LinkEntry("dir2", '5', "") + RawEntry({.Name = "dir3/"}, "") + RawEnd(),
     {"dir2\\", "dir3\\", "dir\\", "ok.txt"}},
    {"hard links", 7, OkEntry() + LinkEntry("copy.txt", '1', "ok.txt") + LinkEntry("sub/copy2.txt", '1', "./ok.txt") +
                       LinkEntry("early.txt", '1', "later.txt") + RawEntry({.Name = "later.txt"}, "l") +
                       LinkEntry("out.txt", '1', "../ok.txt") + LinkEntry("self.txt", '1', "self.txt") + RawEnd(),
     {"copy.txt", "early.txt", "later.txt", "ok.txt", "sub\\", "sub\\copy2.txt"}, 1},
    {"symbolic links", 4, OkEntry() + LinkEntry("sub/up.txt", '2', "../ok.txt") + LinkEntry("same.txt", '2', "ok.txt") +
                           LinkEntry("dangling", '2', "nowhere") + RawEnd(),
     {"ok.txt", "same.txt", "sub\\", "sub\\up.txt"}, 1},
    // Written under the file's name, the tail of a file would pass for the whole of it.
    {"the rest of a file from an earlier volume", 2,
     RawEntry({.Name = "big.bin", .TypeFlag = 'M'}, "the file's tail") + OkEntry() + RawEnd(), {"ok.txt"}, 1,
     "\"big.bin\" (it is the rest of a file begun in an earlier volume, which this archive does not hold)"},
    // Left out by itself: an empty name is no end of the archive, and what follows comes out.
    {"an empty name", 3, OkEntry() + RawEntry({.Name = ""}, "nameless") + RawEntry({.Name = "later.txt"}, "l") + RawEnd(),
     {"later.txt", "ok.txt"}, 1, "\"\" (no Windows name can stand for it)"},
    {"the same path twice", 2, RawEntry({.Name = "ok.txt"}, "first") + OkEntry() + RawEnd(), {"ok.txt"}},
    {"the same path written two ways", 2, RawEntry({.Name = ".//ok.txt"}, "first") + OkEntry() + RawEnd(), {"ok.txt"}},
    // One Windows name for two paths: the later would take the place of the earlier file.
    {"paths Windows cannot tell apart", 4,
     OkEntry() + RawEntry({.Name = "OK.TXT"}, "case") + RawEntry({.Name = "q*"}, "star") +
         RawEntry({.Name = "q?"}, "mark") + RawEnd(),
     {"ok.txt", "q_"}, 2, "\"OK.TXT\" (on Windows its name is that of \"ok.txt\", written before it)"},
    {"GNU long name", 2, OkEntry() + RawEntry({.Name = "././@LongLink", .TypeFlag = 'L'}, "../long11") +
                          RawEntry({.Name = "cut"}, "evil") + RawEnd(),
     {"ok.txt"}, 1, "\"../long11\""},
    {"pax path", 2, OkEntry() + RawEntry({.Name = "PaxHeaders/p", .TypeFlag = 'x'}, "17 path=../pax12\n") +
                     RawEntry({.Name = "harmless"}, "evil") + RawEnd(),
     {"ok.txt"}, 1, "\"../pax12\""},
    {"a pax path 20000 folders deep", 3,
     OkEntry() + PaxHeader(PaxRecord("path", [] {
       // Makes a path of 20000 * 2 + 1 = 40001 characters, longer than a Windows path can be,
       // although each single name in it is one letter.
       std::string Deep;
       for (int I = 0; I < 20000; ++I) Deep += "d/";
       return Deep + "x";
     }())) + RawEntry({.Name = "cut"}, "deep") + RawEntry({.Name = "later.txt"}, "l") + RawEnd(),
     {"later.txt", "ok.txt"}, 1},
    {"a name longer than Windows takes", 2,
     OkEntry() + PaxHeader(PaxRecord("path", "d/" + std::string(256, 'L'))) + RawEntry({.Name = "cut"}, "long") + RawEnd(),
     {"ok.txt"}, 1, "(a name in its path is longer than the 255 characters a Windows name may have)"},
    {"a link where a folder is", 3, OkEntry() + LinkEntry("taken/", '5', "") + LinkEntry("taken", '1', "ok.txt") + RawEnd(),
     {"ok.txt", "taken\\"}, 1},
    {"a file where a folder must go", 3,
     OkEntry() + RawEntry({.Name = "ok.txt/inside"}, "x") + RawEntry({.Name = "later.txt"}, "l") + RawEnd(),
     {"later.txt", "ok.txt"}, 1},
};

TEST(TarPlugIn, HostileEntriesNeverLeaveTheTarget) {
  for (const THostileCase& C : HostileCases) {
    TScratchDir Scratch;
    std::string Archive = Scratch.WriteFile("hostile.tar", C.Archive);
    // The result is checked inside the call because a failure leaves Unpack by an exception,
    // without a result. A run that returns gives the text "(no failure)" compared below.
    std::string Message = FailureMessage<EPlugInFailure>([&] { EXPECT_EQ(Unpack(Archive, Scratch / "out"), prOk); });
    if (C.LeftOut == 0) {
      EXPECT_EQ(Message, "(no failure)") << C.Fault;
    } else {
      std::string Count = C.LeftOut == 1 ? "1 entry of" : std::to_string(C.LeftOut) + " entries of";
      // The text is compared up to the "w" that "was" and "were" share, so one check serves for
      // one entry and for several. With three left out it begins "3 entries of", then the quoted
      // archive.
      EXPECT_EQ(Message.rfind(Count + " \"" + Archive + "\" w", 0), 0u) << C.Fault << ": " << Message;
      EXPECT_NE(Message.find(C.Named), std::string::npos) << C.Fault << ": " << Message;
    }
    // One opening report and one for each entry, whether written or not: the hard link case has
    // seven entries, one of them left out, and must give eight reports.
    EXPECT_EQ(Reports.size(), 1 + C.Entries) << C.Fault << ": refused entries still count for progress";
    // Progress reaches the end even when the last entry of the archive is one that was left out.
    EXPECT_EQ(Reports.back().Position, 100) << C.Fault;
    // The list covers the whole scratch folder, not just "out", so an entry such as "../x1" that
    // landed beside the target would appear as a name too many.
    std::vector<std::string> Expected = {"hostile.tar", "out\\"};
    for (const std::string& Name : C.Unpacked) Expected.push_back("out\\" + Name);
    // Names are sorted as plain text to match the order of NamesBelow; a digit sorts before a
    // backslash, so "dir2\" comes ahead of "dir\".
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(NamesBelow(Scratch.Path()), Expected) << C.Fault;
    // The content matters where an archive holds the name more than once: of two entries for the
    // same path the later one wins, while "OK.TXT", another path with the same Windows name, must
    // not replace the first.
    EXPECT_EQ(ReadWholeFile(Scratch / "out\\ok.txt"), "ok") << C.Fault;
  }
}

TEST(TarPlugIn, HardLinksCopyTheirExtractedTarget) {
  TScratchDir Scratch;
  std::string Archive = Scratch.WriteFile(
      "links.tar", RawEntry({.Name = "dir/t.txt"}, "target") + LinkEntry("dir/h.txt", '1', "dir/t.txt") + RawEnd());
  ASSERT_EQ(Unpack(Archive, Scratch / "out"), prOk);
  EXPECT_EQ(ReadWholeFile(Scratch / "out\\dir\\h.txt"), "target");
}

// Each file takes its entry's time, a hard link's copy the link's own: 1970, after 2038 too.
TEST(TarPlugIn, GivesEachFileTheTimeOfItsEntry) {
  // The same moment twice, as the header stores it and as a number: octal 115260 is 32768 + 4096 +
  // 2560 + 128 + 48 = 39600 seconds, eleven hours into 1970.
  struct TTimeCase {
    const char* Name;
    const char* MTime;  // octal seconds as stored
    int64_t UnixSeconds;
  };
  const TTimeCase Cases[] = {
      {"morning-1970.txt", "00000115260", 39600},  // 1970-01-01 11:00:00
      {"summer.txt", "14645213122", 1721046610},   // 2024-07-15 12:30:10
      {"after-2038.txt", "20434667440", 2222157600},  // 2040-06-01 10:00:00
      {"link.txt", "14000000000", 1610612736},  // the link's default time
  };
  std::string Bytes;
  // The first three cases become files of their own. The fourth is the link added below, whose
  // time comes from LinkEntry's header, so its row has to stay last.
  for (const auto& Case : std::span(Cases).first(3)) Bytes += RawEntry({.Name = Case.Name, .MTime = Case.MTime}, "x");
  TScratchDir Scratch;
  // The link points to summer.txt, whose time is 1721046610, while its own is 1610612736; a copy
  // that took over its target's time would show up in the check.
  std::string Archive = Scratch.WriteFile("times.tar", Bytes + LinkEntry("link.txt", '1', "summer.txt") + RawEnd());
  ASSERT_EQ(Unpack(Archive, Scratch / "out"), prOk);
  for (const auto& [Name, MTime, UnixSeconds] : Cases) {
    TFileStream File(Scratch / ("out\\" + std::string(Name)), fmOpenRead);
    FILETIME Time{};
    ASSERT_TRUE(GetLastWriteTime(File.Handle(), Time)) << Name;
    // A FILETIME counts steps of 100 nanoseconds from 1601, so the seconds between 1601 and 1970
    // are added before scaling: 39600 gives (39600 + 11644473600) * 10000000 = 116445132000000000.
    constexpr int64_t TicksPerSecond = 10000000, SecondsTo1970 = 11644473600LL;
    // The sum is made in 64 bits: 2222157600, the time in 2040, is already past the 2147483647
    // that a signed 32-bit number holds.
    EXPECT_EQ(int64_t(ULARGE_INTEGER{{Time.dwLowDateTime, Time.dwHighDateTime}}.QuadPart),
              (UnixSeconds + SecondsTo1970) * TicksPerSecond)
        << Name;
  }
}

TEST(TarPlugIn, ExtractsTheEntriesBeforeDamageThenFails) {
  struct TDamageCase {
    const char* Fault;
    std::string Bytes;
    const char* Named;  // what the message names besides the damage
  };
  // ok.txt comes first in each case, then the damage. A size of 1 << 20 claims 1048576 bytes where
  // just the 1024 of the end records follow. A cut at 100 falls within the 512-byte header, and
  // one at 513 leaves the header and the single content byte but none of the 511 bytes of padding.
  const TDamageCase Cases[] = {
      {"size past the end", OkEntry() + RawHeader({.Name = "big", .Size = OctalText(1 << 20, 11)}) + RawEnd(),
       "\"big\""},
      {"long name, size past the end",
       OkEntry() + RawEntry({.Name = "././@LongLink", .TypeFlag = 'L'}, "long/cut.txt") +
           RawHeader({.Name = "long/c", .Size = OctalText(1 << 20, 11)}) + RawEnd(),
       "\"long/cut.txt\""},
      {"negative size", OkEntry() + RawHeader({.Name = "neg", .Size = "-0000000001"}) + RawEnd(), "no number"},
      {"size with an 8", OkEntry() + RawHeader({.Name = "eight", .Size = "00000000018"}) + RawEnd(), "no number"},
      {"checksum mismatch", OkEntry() + RawEntry({.Name = "bad", .ChecksumError = -1}, "x") + RawEnd(), "checksum"},
      {"cut inside a header", OkEntry() + RawEntry({.Name = "next"}, "x").substr(0, 100), "cut short"},
      {"cut inside the padding", OkEntry() + RawEntry({.Name = "next"}, "x").substr(0, 513), "\"next\""},
  };
  for (const auto& [Fault, Bytes, Named] : Cases) {
    TScratchDir Scratch;
    std::string Archive = Scratch.WriteFile("damaged.tar", Bytes);
    std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Scratch / "out"); });
    EXPECT_NE(Message.find("damaged"), std::string::npos) << Fault << ": " << Message;
    EXPECT_NE(Message.find(Named), std::string::npos) << Fault << ": " << Message;
    // Damage ends the run, unlike a hostile entry, which is left out by itself while the ones
    // after it are still written.
    EXPECT_NE(Message.find("nothing from there on was extracted"), std::string::npos) << Fault << ": " << Message;
    // Neither the damaged entry nor a partly written file may be left, even where its header was
    // sound and the content broke off, as with the cut at 513.
    EXPECT_EQ(NamesBelow(Scratch.Path()), (std::vector<std::string>{"damaged.tar", "out\\", "out\\ok.txt"})) << Fault;
    EXPECT_EQ(ReadWholeFile(Scratch / "out\\ok.txt"), "ok") << Fault;
  }
}

// A sparse entry stores a few bytes and may claim any size: one larger than the target's volume
// holds is named and left out, before a byte of it is written, in each pax form of the map; an
// older file of its name stays, and the entries after it are written.
TEST(TarPlugIn, LeavesOutSparseFilesTheTargetVolumeCannotHold) {
  TScratchDir Scratch;
  ULARGE_INTEGER Free{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(Scratch.Path().c_str(), &Free, nullptr, nullptr));
  // Twice the free space and 1 GiB more keeps the claim too large even if other programs free some
  // room during the test, and also when the volume is nearly full.
  const std::string Claimed = std::to_string(Free.QuadPart * 2 + (1ull << 30));
  const std::string Stored(10, 'A');
  // The forms describe the same file, ten stored bytes at offset 0, and differ in where the map
  // stands. In 0.0 and 0.1 it is in the pax records. In 1.0 it opens the content: "1\n0\n10\n" has
  // 7 bytes, and 505 zeros fill them up to one 512-byte record before the data.
  const std::pair<const char*, std::string> Forms[] = {
      {"pax 0.0", PaxHeader(PaxRecord("GNU.sparse.size", Claimed) + PaxRecord("GNU.sparse.numblocks", "1") +
                            PaxRecord("GNU.sparse.offset", "0") + PaxRecord("GNU.sparse.numbytes", "10")) +
                      RawEntry({.Name = "big.img"}, Stored)},
      {"pax 0.1", PaxHeader(PaxRecord("GNU.sparse.size", Claimed) + PaxRecord("GNU.sparse.name", "big.img") +
                            PaxRecord("GNU.sparse.map", "0,10")) +
                      RawEntry({.Name = "GNUSparseFile.1/big.img"}, Stored)},
      {"pax 1.0", PaxHeader(PaxRecord("GNU.sparse.major", "1") + PaxRecord("GNU.sparse.minor", "0") +
                            PaxRecord("GNU.sparse.name", "big.img") + PaxRecord("GNU.sparse.realsize", Claimed)) +
                      RawEntry({.Name = "GNUSparseFile.1/big.img"}, "1\n0\n10\n" + std::string(505, '\0') + Stored)},
  };
  for (const auto& [Form, Entry] : Forms) {
    // A scratch folder for each form keeps the older big.img and the after.txt of one from
    // standing in for those of the next.
    TScratchDir Case;
    std::string Archive = Case.WriteFile("sparse.tar", Entry + RawEntry({.Name = "after.txt"}, "after") + RawEnd());
    Case.WriteFile("out\\big.img", "older");
    std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Case / "out"); });
    // The claimed size must come back digit for digit. The free space that follows it may have
    // changed since it was measured, so the comparison stops before that number.
    EXPECT_EQ(Message.rfind("1 entry of \"" + Archive + "\" was left out:\n\"big.img\" (its size of " + Claimed +
                                " bytes is more than the ",
                            0),
              0u)
        << Form << ": " << Message;
    EXPECT_NE(Message.find(" bytes free on the target's volume)"), std::string::npos) << Form << ": " << Message;
    EXPECT_EQ(ReadWholeFile(Case / "out\\big.img"), "older") << Form;
    EXPECT_EQ(ReadWholeFile(Case / "out\\after.txt"), "after") << Form;
  }
  // An older file of the entry's name gives no room back: it stays until the new one is
  // complete, so both must fit. This one is larger still, and stays as it was.
  std::string Archive = Scratch.WriteFile("sparse.tar", Forms[1].second + RawEnd());
  std::wstring Older = AnsiToWide(Scratch.WriteFile("out\\big.img", ""));
  // 1 GiB more than the entry claims: if the older file's size were counted as room to be gained,
  // the entry would seem to fit and would not be refused.
  const int64_t OlderSize = std::stoll(Claimed) + (1ll << 30);
  TFileStream(Older, fmOpenReadWrite).SetSize(OlderSize);
  std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Scratch / "out"); });
  EXPECT_NE(Message.find("\"big.img\" (its size of " + Claimed), std::string::npos) << Message;
  // The size is read again after the run, since a target opened for writing would have been cut or
  // changed before the refusal.
  EXPECT_EQ(TFileStream(Older, fmOpenRead).Size(), OlderSize);
  EXPECT_EQ(NamesBelow(Scratch / "out"), std::vector<std::string>{"big.img"});
}

// Each file is written beside its target and renamed into place: an entry whose place the file
// system refuses (a folder of its name) is named with the system's reason, an older file of
// another entry's name is replaced, and nothing is left beside them.
TEST(TarPlugIn, WritesEachFileBesideItsTargetAndLeavesNothingBehind) {
  TScratchDir Scratch;
  std::string Archive = Scratch.WriteFile(
      "beside.tar", RawEntry({.Name = "taken"}, "file") + RawEntry({.Name = "older.txt"}, "new") + RawEnd());
  // A folder with a file in it stands where the entry "taken" has to go, so the finished file
  // cannot be renamed onto it.
  Scratch.WriteFile("out\\taken\\inside.txt", "inside");
  Scratch.WriteFile("out\\older.txt", "old");
  std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Scratch / "out"); });
  // The check stops at the opening bracket, because the reason after it is the system's own text
  // and can differ with its language.
  EXPECT_NE(Message.find("1 entry of \"" + Archive + "\" was left out:\n\"taken\" ("), std::string::npos) << Message;
  EXPECT_EQ(ReadWholeFile(Scratch / "out\\older.txt"), "new");
  // A file written for "taken" and not removed after the failed rename would be listed here as
  // well.
  EXPECT_EQ(NamesBelow(Scratch / "out"), (std::vector<std::string>{"older.txt", "taken\\", "taken\\inside.txt"}));
}

// A path that could not be written takes no Windows name from the entries after it: "TAKEN" is
// refused for the folder in its place, as "taken" was, not for a file written before it.
TEST(TarPlugIn, AnEntryLeftOutLeavesItsWindowsNameFree) {
  TScratchDir Scratch;
  std::string Archive = Scratch.WriteFile(
      "free.tar", RawEntry({.Name = "taken"}, "file") + RawEntry({.Name = "TAKEN"}, "case") + RawEnd());
  Scratch.WriteFile("out\\taken\\inside.txt", "inside");
  std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Scratch / "out"); });
  // Both entries must be counted as left out, each for the folder in its place.
  EXPECT_EQ(Message.rfind("2 entries of \"" + Archive + "\" w", 0), 0u) << Message;
  EXPECT_NE(Message.find("\"TAKEN\" ("), std::string::npos) << Message;
  // These words belong to the message for two paths with one Windows name, as for "OK.TXT" among
  // the hostile cases. They would be untrue here, since no file "taken" was written.
  EXPECT_EQ(Message.find("written before it"), std::string::npos) << Message;
  EXPECT_EQ(NamesBelow(Scratch / "out"), (std::vector<std::string>{"taken\\", "taken\\inside.txt"}));
}

// Names in the ANSI code page's reach or not, and paths over MAX_PATH, land under their real
// names through the wide calls.
TEST(TarPlugIn, WritesNamesBeyondTheAnsiCodePageAndMaxPath) {
  TScratchDir Scratch;
  std::string Deep;
  for (int I = 0; I < 12; ++I) Deep += "folder-of-twenty-" + std::to_string(I) + "/";
  // The bytes c3 a9 are an e with an acute accent in UTF-8. A lone e9 followed by a hyphen is not
  // valid UTF-8 and must be read in the ANSI code page, where the expected name has the same
  // letter. The Cyrillic and CJK name comes in a pax record and the deep path in a GNU long name,
  // so those ways are tried too.
  std::string Archive = Scratch.WriteFile(
      "names.tar", RawEntry({.Name = "caf\xc3\xa9.txt"}, "utf8") + RawEntry({.Name = "caf\xe9-ansi.txt"}, "ansi") +
                       PaxHeader(PaxRecord("path", "\xd0\xb4\xd0\xb0/\xe6\x97\xa5\xe6\x9c\xac.txt")) +
                       RawEntry({.Name = "cut"}, "cjk") +
                       RawEntry({.Name = "././@LongLink", .TypeFlag = 'L'}, Deep + "end.txt") +
                       RawEntry({.Name = "cut2"}, "deep") + RawEnd());
  ASSERT_EQ(Unpack(Archive, Scratch / "out"), prOk);
  std::wstring Out = AnsiToWide(Scratch / "out\\");
  const std::pair<std::wstring, std::string> Expected[] = {
      {L"caf\x00e9.txt", "utf8"},
      {L"caf\x00e9-ansi.txt", "ansi"},
      {L"\x0434\x0430\\\x65e5\x672c.txt", "cjk"},
  };
  for (const auto& [Name, Content] : Expected) {
    // The files are opened by wide names, so a name that was replaced or garbled on the way cannot
    // be found and the test fails.
    TFileStream File(Out + Name, fmOpenRead);
    std::string Bytes(static_cast<size_t>(File.Size()), '\0');
    File.ReadBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    EXPECT_EQ(Bytes, Content) << WideToUtf8(Name);
  }
  // Deep is plain ASCII, so its conversion does not depend on the code page; the archive's forward
  // slashes are then turned into backslashes.
  std::wstring DeepPath = Out + AnsiToWide(Deep) + L"end.txt";
  std::replace(DeepPath.begin(), DeepPath.end(), L'/', L'\\');
  // Checks the test's own premise: with a shorter path the check below would pass without showing
  // anything about MAX_PATH.
  ASSERT_GT(DeepPath.size(), size_t(MAX_PATH));
  // Four bytes are the content "deep".
  EXPECT_EQ(TFileStream(DeepPath, fmOpenRead).Size(), 4);
}
