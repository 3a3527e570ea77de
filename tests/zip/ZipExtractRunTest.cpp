#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "LongPaths.h"
#include "SharedFixtures.h"
#include "ZipCrypt.h"
#include "ZipReader.h"
#include "ZipTestArchives.h"

namespace {

constexpr uint32_t EntryTime = 0x5A3B6C21;  // 2025-01-27 13:33:02

// What a run reported, event by event.
struct TRunLog {
  std::vector<std::string> Events;
  int NumFiles = -1;
};

// A reader on an archive of the scratch folder, extracting into its folder "out" and logging
// every event.
class TRun {
 public:
  TRun(const std::string& Bytes) {
    Reader.SetZipName(Dir.WriteFile("a.zip", Bytes));
    Reader.SetDestDir(Out());
    Reader.DoAll = true;
    Reader.RecreateDirs = true;
    Reader.OnStartUnZipInfo = [this](TObject*, int NumFiles, int64_t, bool&) { Log.NumFiles = NumFiles; };
    Reader.OnStartUnZip = [this](TObject*, int I, const std::string&, bool&) { Note("start", I); };
    Reader.OnEndUnZip = [this](TObject*, int I, const std::string&) { Note("end", I); };
    Reader.OnSkippingFile = [this](TObject*, TSkipReason Reason, int I) { Note("skip" + IntToStr(Reason), I); };
    Reader.OnBadCRC = [this](TObject*, int32_t, int32_t, int I) { Note("badcrc", I); };
  }
  std::string Out() const { return Dir / "out"; }
  std::string Read(const std::string& Name) const { return ReadWholeFile(Dir / "out\\" + Name); }
  bool Exists(const std::string& Name) const { return FileExists(Dir / "out\\" + Name); }
  void Note(const std::string& What, int Index) { Log.Events.push_back(What + " " + Reader.GetEntryName(Index)); }
  std::string Events() const {
    std::string All;
    for (const auto& E : Log.Events) All += (All.empty() ? "" : ", ") + E;
    return All;
  }

  TScratchDir Dir;
  TZipReader Reader;
  TRunLog Log;
};

// The names in Folder, sorted, without "." and "..".
std::string NamesIn(const std::string& Folder) {
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((Folder + "\\*").c_str(), &Data);
  std::vector<std::string> Names;
  do
    if (strcmp(Data.cFileName, ".") != 0 && strcmp(Data.cFileName, "..") != 0) Names.push_back(Data.cFileName);
  while (FindNextFileA(Find, &Data));
  FindClose(Find);
  std::sort(Names.begin(), Names.end());
  std::string All;
  for (const auto& N : Names) All += (All.empty() ? "" : " ") + N;
  return All;
}

}  // namespace

TEST(ZipExtractRun, SelectsByDoAllMasksAndFolderEntries) {
  struct TCase {
    bool DoAll, RecreateDirs;
    std::vector<std::string> Masks;
    int NumFiles;
    const char* Written;  // files below out, in archive order
  };
  const TCase Cases[] = {
      {true, true, {}, 4, "docs\\a.txt b.TXT c.dat"},
      // The folder entry is not selected, and its file lands in out itself.
      {true, false, {}, 3, "a.txt b.TXT c.dat"},
      // A mask without a backslash is matched against the name alone, ignoring case.
      {false, true, {"*.txt"}, 2, "docs\\a.txt b.TXT"},
      {false, true, {"DOCS\\*.txt"}, 1, "docs\\a.txt"},
      {false, true, {"nothing", "c.*"}, 1, "c.dat"},
      {false, true, {}, 0, ""},
  };
  for (const auto& C : Cases) {
    TRun Run(RawArchive({Stored("docs/", ""), Stored("docs/a.txt", "A"), Stored("b.TXT", "B"), Stored("c.dat", "C")}));
    Run.Reader.DoAll = C.DoAll;
    Run.Reader.RecreateDirs = C.RecreateDirs;
    for (const auto& M : C.Masks) Run.Reader.FilesList().Add(M);
    EXPECT_EQ(Run.Reader.UnZip(), C.NumFiles) << C.Written;
    EXPECT_EQ(Run.Log.NumFiles, C.NumFiles) << C.Written;
    std::string Written;
    for (const char* Name : {"docs\\a.txt", "a.txt", "b.TXT", "c.dat"})
      if (Run.Exists(Name)) Written += (Written.empty() ? "" : " ") + std::string(Name);
    EXPECT_EQ(Written, C.Written);
  }
}

TEST(ZipExtractRun, KeepsEveryTargetInsideTheDestination) {
  struct TCase {
    const char* Name;
    const char* Written;  // below out, or "" when the entry is refused
  };
  const TCase Cases[] = {
      {"../../x/f", "x\\f"},          {"C:/data/f", "data\\f"}, {"/abs", "abs"},
      {"//srv/share/f", "srv\\share\\f"}, {"a/./b/../f", "a\\b\\f"}, {"d/..", ""},
      {"con", ""},                    {"d/aux.txt", ""},        {"x.", ""},
      {"x ", ""},                     {"dots/.../f", ""},
      // A colon that follows no drive is part of a name, as in TAR and CAB; a drive alone is none.
      {"a:b", "a_b"},                 {"c:x", "c_x"},           {"a:b/f", "a_b\\f"},
      {"C:x/f", "C_x\\f"},            {"h:/i:j", "i_j"},        {"g:", ""},
  };
  for (const auto& C : Cases) {
    TRun Run(RawArchive({Stored(C.Name, "bad"), Stored("ok.txt", "ok")}));
    Run.Reader.OverwriteMode = Never;
    EXPECT_EQ(Run.Reader.UnZip(), *C.Written ? 2 : 1) << C.Name;
    EXPECT_EQ(Run.Read("ok.txt"), "ok") << C.Name;
    if (*C.Written) {
      EXPECT_EQ(Run.Read(C.Written), "bad") << C.Name;
    } else {
      EXPECT_EQ(Run.Events(), "skip2 " + Run.Reader.GetEntryName(0) + ", start ok.txt, end ok.txt") << C.Name;
    }
    EXPECT_EQ(NamesIn(Run.Dir.Path()), "a.zip out") << C.Name;
  }
}

TEST(ZipExtractRun, NamesANameLongerThanWindowsTakes) {
  const std::string Long(256, 'L');
  for (const std::string& Name : {Long, "d/" + Long + "/f", Long + "/"}) {
    TRun Run(RawArchive({Stored(Name, "bad"), Stored("ok.txt", "ok")}));
    Run.Reader.UnZip();
    EXPECT_EQ(Run.Events(), "skip" + IntToStr(srNameTooLong) + " " + Run.Reader.GetEntryName(0) + ", start ok.txt, end ok.txt");
  }
  TRun Run(RawArchive({Stored(std::string(255, 'M'), "255")}));
  EXPECT_EQ(Run.Reader.UnZip(), 1);
  EXPECT_EQ(Run.Read(std::string(255, 'M')), "255");
}

TEST(ZipExtractRun, HostileNamesOfPeersStayInside) {
  // The hostile entry comes second; ok.txt extracts in every case.
  const char* const Cases[] = {"name-absolute",         "name-colon-stream",   "name-device-aux-ext",
                               "name-device-con",       "name-dotdot-backslash", "name-dotdot-slash",
                               "name-drive-letter",     "name-embedded-nul",   "name-inner-dotdot",
                               "name-trailing-dot",     "name-trailing-space", "name-unc"};
  for (const char* Name : Cases) {
    TRun Run(ReadWholeFile(SharedFixturePath(std::string("zip-hostile/") + Name + ".zip")));
    Run.Reader.UnZip();
    EXPECT_EQ(Run.Read("ok.txt").size(), 24u) << Name;
    EXPECT_EQ(Run.Events().find("badcrc"), std::string::npos) << Name << ": " << Run.Events();
    EXPECT_EQ(NamesIn(Run.Dir.Path()), "a.zip out") << Name;
  }
}

TEST(ZipExtractRun, ADriveRootDestinationMeansTheRoot) {
  TRun Run(RawArchive({Stored("x.txt", "x")}));
  Run.Reader.SetDestDir("C:\\");
  std::string Target;
  Run.Reader.OnStartUnZip = [&](TObject*, int, const std::string& FName, bool& Skip) {
    Target = FName;
    Skip = true;  // nothing is written at the root
  };
  TCurrentDirScope Current;
  SetCurrentDir(Run.Dir.Path());  // the drive's current folder is elsewhere
  Run.Reader.UnZip();
  EXPECT_EQ(Target, "C:\\x.txt");
}

TEST(ZipExtractRun, RefusesAnEmptyDestination) {
  TRun Run(RawArchive({Stored("a", "1")}));
  Run.Reader.SetDestDir("");
  EXPECT_EQ(FailureMessage<EFatalUnzipError>([&] { Run.Reader.UnZip(); }), "No destination folder is set to extract to");
}

TEST(ZipExtractRun, AsksForPasswordsUntilOneFitsOrNoNewOneComes) {
  struct TCase {
    const char* Name;
    uint16_t Flags;
    std::string Preset;
    std::vector<std::string> Answers;  // what the handler hands back, one per call
    const char* Events;
  };
  const TCase Cases[] = {
      {"right password set", EncryptedFlag, "pw", {}, "start e, end e, start f, end f"},
      {"wrong, then the same again", EncryptedFlag, "no", {"no", "no"},
       "bad e, skip0 e, bad f, skip0 f"},
      {"wrong, then right", EncryptedFlag, "no", {"pw"}, "bad e, start e, end e, start f, end f"},
      {"check byte of the time with flag bit 3", EncryptedFlag | DescriptorFlag, "pw", {}, "start e, end e, start f, end f"},
  };
  for (const auto& C : Cases) {
    TRun Run(RawArchive({EncryptedEntry("e", "secret one", "pw", C.Flags), EncryptedEntry("f", "secret two", "pw", C.Flags)}));
    Run.Reader.Password = C.Preset;
    size_t Asked = 0;
    Run.Reader.OnBadPassword = [&](TObject*, int I, std::string& NewPassword) {
      Run.Note("bad", I);
      if (Asked < C.Answers.size()) NewPassword = C.Answers[Asked++];
    };
    Run.Reader.UnZip();
    EXPECT_EQ(Run.Events(), C.Events) << C.Name;
    EXPECT_EQ(Run.Exists("e"), std::string(C.Events).find("end e") != std::string::npos) << C.Name;
    if (Run.Exists("f")) EXPECT_EQ(Run.Read("f"), "secret two") << C.Name;
  }
}

TEST(ZipExtractRun, AcceptsAnEmptyPasswordThatFits) {
  TRun Run(RawArchive({EncryptedEntry("e", "plain", "")}));
  EXPECT_EQ(Run.Reader.UnZip(), 1);
  EXPECT_EQ(Run.Read("e"), "plain");
}

TEST(ZipExtractRun, RetriesAnEncryptedEntryWhoseCrcFails) {
  TEntrySpec Entry = EncryptedEntry("e", "the plain text", "right");
  // A second password whose check byte also fits, so that only the CRC tells it is wrong.
  std::string Wrong;
  for (int I = 0; Wrong.empty(); ++I) {
    TZipKeys Keys;
    Keys.Init("p" + IntToStr(I));
    std::string Header = Entry.Data.substr(0, EncryptionHeaderBytes);
    Keys.DecryptBuffer(Header.data(), EncryptionHeaderBytes);
    if (uint8_t(Header.back()) == ExpectedCheckByte(Entry.Flags, Entry.DosDateTime, Entry.Crc)) Wrong = "p" + IntToStr(I);
  }
  TRun Run(RawArchive({Entry}));
  Run.Reader.Password = Wrong;
  bool SawBadFile = false;
  Run.Reader.OnBadPassword = [&](TObject*, int I, std::string& NewPassword) {
    Run.Note("bad", I);
    NewPassword = "right";
  };
  Run.Reader.OnStartUnZip = [&](TObject*, int I, const std::string&, bool&) {
    SawBadFile = SawBadFile || Run.Exists("e");
    Run.Note("start", I);
  };
  EXPECT_EQ(Run.Reader.UnZip(), 1);
  EXPECT_EQ(Run.Events(), "start e, bad e, start e, end e");
  EXPECT_FALSE(SawBadFile);  // the first, bad file was deleted before the retry
  EXPECT_EQ(Run.Read("e"), "the plain text");
  EXPECT_EQ(Run.Reader.Password, "right");
}

TEST(ZipExtractRun, AppliesTheOverwriteRules) {
  struct TCase {
    const char* Name;
    TUZOverwriteMode Mode;
    int Handler;  // -1 none (message box), 0 refuses, 1 agrees, 2 skips in OnStartUnZip
    const char* Content;
    const char* Events;
  };
  const TCase Cases[] = {
      {"always", Always, 1, "new", "start a.txt, end a.txt"},
      {"never", Never, 1, "old", "skip1 a.txt"},
      {"prompt refused", Prompt, 0, "old", "skip1 a.txt"},
      {"prompt agreed", Prompt, 1, "new", "start a.txt, end a.txt"},
      {"skip at the start", Always, 2, "old", "start a.txt"},
  };
  for (const auto& C : Cases) {
    TRun Run(RawArchive({Stored("docs/a.txt", "new")}));
    Run.Dir.WriteFile("out\\docs\\a.txt", "old");
    Run.Reader.OverwriteMode = C.Mode;
    Run.Reader.OnPromptForOverwrite = [&](TObject*, bool& OverWriteIt, int, std::string&) { OverWriteIt = C.Handler == 1; };
    if (C.Handler == 2)
      Run.Reader.OnStartUnZip = [&](TObject*, int I, const std::string&, bool& Skip) {
        Run.Note("start", I);
        Skip = true;
      };
    Run.Reader.UnZip();
    EXPECT_EQ(Run.Read("docs\\a.txt"), C.Content) << C.Name;
    EXPECT_EQ(Run.Events(), C.Events) << C.Name;
  }
}

// The run knows that a folder it made holds only what it wrote: a second entry of the same
// name (in any case) still meets the overwrite rule.
TEST(ZipExtractRun, AppliesTheOverwriteRuleToANameTheRunWroteItself) {
  TRun Run(RawArchive({Stored("new/sub/a.txt", "first"), Stored("new/sub/a.txt", "second")}));
  Run.Reader.OverwriteMode = Never;
  EXPECT_EQ(Run.Reader.UnZip(), 1);
  EXPECT_EQ(Run.Events(), "start a.txt, end a.txt, skip1 a.txt");
  EXPECT_EQ(Run.Read("new\\sub\\a.txt"), "first");
}

// Entries of a folder that was there and of one the run made take turns: each keeps its own
// knowledge, so a file that was there still meets the rule and so does a name written twice.
TEST(ZipExtractRun, FoldersThatWereThereAndFoldersTheRunMadeTakeTurns) {
  TRun Run(RawArchive({Stored("was/a.txt", "a"), Stored("new/b.txt", "b"), Stored("was/c.txt", "new c"),
                       Stored("new/b.txt", "second b"), Stored("was/d.txt", "d")}));
  Run.Dir.WriteFile("out\\was\\c.txt", "old c");
  Run.Reader.OverwriteMode = Never;
  EXPECT_EQ(Run.Reader.UnZip(), 3);
  EXPECT_EQ(Run.Events(), "start a.txt, end a.txt, start b.txt, end b.txt, skip1 c.txt, skip1 b.txt, start d.txt, end d.txt");
  EXPECT_EQ(Run.Read("was\\c.txt") + Run.Read("new\\b.txt"), "old cb");
}

// Two paths that Windows cannot tell apart: the later would take the place of the earlier's
// file, whatever the overwrite rule; one path written twice meets the rule.
TEST(ZipExtractRun, LeavesOutAnEntryWhoseWindowsNameAnotherPathWroteBefore) {
  struct TCase {
    const char* First;
    const char* Later;
    bool SamePath;
    const char* Written;  // below out
  };
  const TCase Cases[] = {{"a.txt", "A.TXT", false, "a.txt"}, {"q*", "q?", false, "q_"},
                         {"d/x", "D/x", false, "d\\x"},      {"d/x:y", "d/x_y", false, "d\\x_y"},
                         {"./d/x", "d/x", true, "d\\x"},     {"C:/d/x", "d/x", true, "d\\x"}};
  for (const TUZOverwriteMode Mode : {Always, Never}) {
    for (const TCase& C : Cases) {
      TRun Run(RawArchive({Stored(C.First, "first"), Stored(C.Later, "later")}));
      Run.Reader.OverwriteMode = Mode;
      Run.Reader.UnZip();
      const std::string Later = Run.Reader.GetEntryName(1);
      const std::string Expected = C.SamePath && Mode == Always ? "start " + Later + ", end " + Later
                                   : C.SamePath                 ? "skip1 " + Later
                                                                : "skip" + IntToStr(srSameWindowsName) + " " + Later;
      EXPECT_EQ(Run.Events(), "start " + Run.Reader.GetEntryName(0) + ", end " + Run.Reader.GetEntryName(0) + ", " + Expected)
          << C.Later << " after " << C.First;
      EXPECT_EQ(Run.Read(C.Written), C.SamePath && Mode == Always ? "later" : "first")
          << C.Later << " after " << C.First;
    }
  }
}

TEST(ZipExtractRun, PromptsWithTheEntryNameAndTakesTheAnswer) {
  for (const char* Answer : {"Yes", "No"}) {
    TRun Run(RawArchive({Stored("docs/a.txt", "new")}));
    Run.Dir.WriteFile("out\\docs\\a.txt", "old");
    TMessageBoxAnswer Box(Answer);
    Run.Reader.UnZip();
    ASSERT_TRUE(Box.Join());
    EXPECT_EQ(Box.Caption, "File Exists Alert");
    EXPECT_EQ(Box.Text, "Replace existing file a.txt?");
    EXPECT_EQ(Run.Read("docs\\a.txt"), Answer[0] == 'Y' ? "new" : "old");
  }
}

TEST(ZipExtractRun, DeletesATargetWhoseCrcFails) {
  TEntrySpec Bad = Stored("bad", "data");
  Bad.Crc = 0x12345678;
  TRun Run(RawArchive({Bad, Stored("ok", "fine")}));
  EXPECT_EQ(Run.Reader.UnZip(), 1);
  EXPECT_EQ(Run.Events(), "start bad, badcrc bad, start ok, end ok");
  EXPECT_FALSE(Run.Exists("bad"));
  EXPECT_EQ(Run.Read("ok"), "fine");
}

// A file of the entry's name from before the run stays byte for byte until the new one is
// complete and checked; an entry that fails costs only itself, and the run leaves no file of its
// own behind.
TEST(ZipExtractRun, KeepsTheOlderFileUntilTheNewOneIsCompleteAndChecked) {
  TEntrySpec Damaged = Stored("a.txt", "data");
  Damaged.Crc = 0x12345678;
  struct TCase {
    const char* Case;
    TEntrySpec Entry;
    bool FolderOfItsName;  // else a file "older"
    const char* Events;
    DWORD WriteError;
  };
  const TCase Cases[] = {
      {"CRC mismatch", Damaged, false, "start a.txt, badcrc a.txt, start ok, end ok", 0},
      {"a folder stands where it goes", Stored("a.txt", "new"), true, "start a.txt, skip9 a.txt, start ok, end ok",
       ERROR_ACCESS_DENIED},
  };
  for (const auto& C : Cases) {
    TRun Run(RawArchive({C.Entry, Stored("ok", "fine")}));
    if (C.FolderOfItsName) {
      Run.Dir.WriteFile("out\\a.txt\\inside", "kept");
    } else {
      Run.Dir.WriteFile("out\\a.txt", "older");
    }
    Run.Reader.OverwriteMode = Always;
    EXPECT_EQ(Run.Reader.UnZip(), 1) << C.Case;
    EXPECT_EQ(Run.Events(), C.Events) << C.Case;
    EXPECT_EQ(Run.Read(C.FolderOfItsName ? "a.txt\\inside" : "a.txt"), C.FolderOfItsName ? "kept" : "older") << C.Case;
    EXPECT_EQ(Run.Read("ok"), "fine") << C.Case;
    EXPECT_EQ(NamesIn(Run.Out()), "a.txt ok") << C.Case;
    if (C.WriteError) EXPECT_EQ(Run.Reader.WriteError, C.WriteError) << C.Case;
  }
}

// No box: a run from a shell would wait on it, and the run's end names what it left out.
TEST(ZipExtractRun, PassesAnUnknownMethodByWithoutABoxOrAPassword) {
  // A box that comes is answered, so that the test ends and says so.
  TMessageBoxAnswer Box("OK");
  // 7 is reserved, 99 marks AES, whose entries carry the encryption bit too.
  for (const uint16_t Method : {7, 12, 99}) {
    TEntrySpec Unknown = Stored("u", "data");
    Unknown.Method = Method;
    Unknown.Flags = Method == 99 ? 1 : 0;
    TRun Run(RawArchive({Unknown, Stored("ok", "fine")}));
    bool Asked = false;
    Run.Reader.OnBadPassword = [&](TObject*, int, std::string&) { Asked = true; };
    EXPECT_EQ(Run.Reader.UnZip(), 1) << Method;
    EXPECT_FALSE(Asked) << Method;
    EXPECT_EQ(Run.Events(), "skip" + IntToStr(srUnknownMethod) + " u, start ok, end ok") << Method;
    EXPECT_FALSE(Run.Exists("u"));
  }
  EXPECT_FALSE(Box.Join()) << Box.Caption << ": " << Box.Text;
}

TEST(ZipExtractRun, GivesTheStoredDateThenOnlyTheDosAttributes) {
  TEntrySpec ReadOnly = Stored("ro", "1");
  ReadOnly.ExternalAttributes = 0x81240001;  // Unix r--r--r-- and the read-only bit
  TEntrySpec UnixOnly = Stored("unix", "2");
  UnixOnly.ExternalAttributes = 0x41ED0010;  // a Unix folder mode and the folder bit
  TRun Run(RawArchive({ReadOnly, UnixOnly}));
  EXPECT_EQ(Run.Reader.UnZip(), 2);
  EXPECT_EQ(GetFileAttributesA((Run.Out() + "\\ro").c_str()) & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA((Run.Out() + "\\unix").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  for (const char* Name : {"ro", "unix"}) {
    HANDLE File = CreateFileA((Run.Out() + "\\" + Name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME Utc, Local;
    GetFileTime(File, nullptr, nullptr, &Utc);
    CloseHandle(File);
    FileTimeToLocalFileTime(&Utc, &Local);
    WORD Date, Time;
    FileTimeToDosDateTime(&Local, &Date, &Time);
    EXPECT_EQ(uint32_t(Date) << 16 | Time, EntryTime) << Name;
  }
  SetFileAttributesA((Run.Out() + "\\ro").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ZipExtractRun, StopsWhereAskedAndCountsWhatWasLeft) {
  {
    TRun Run(RawArchive({Stored("a", "1"), Stored("b", "2")}));
    Run.Reader.OnStartUnZipInfo = [](TObject*, int, int64_t, bool& StopNow) { StopNow = true; };
    EXPECT_EQ(Run.Reader.UnZip(), 2);
    EXPECT_FALSE(Run.Exists("a"));
  }
  {
    TRun Run(RawArchive({Stored("a", "1"), Stored("b", "2"), Stored("c", "3")}));
    Run.Reader.OnEndUnZip = [&](TObject*, int, const std::string&) { Run.Reader.RequestCancel(); };
    EXPECT_EQ(Run.Reader.UnZip(), 3);
    EXPECT_TRUE(Run.Exists("a"));
    EXPECT_FALSE(Run.Exists("b"));
  }
}

TEST(ZipExtractRun, PutsTheCurrentFolderAndSortModeBack) {
  TRun Run(RawArchive({Stored("b", "2"), Stored("a", "1")}));
  const std::string Before = GetCurrentDir();
  Run.Reader.SortMode = ByName;
  std::vector<std::string> Order;
  Run.Reader.OnStartUnZip = [&](TObject*, int I, const std::string&, bool&) { Order.push_back(Run.Reader.GetEntryName(I)); };
  Run.Reader.OpenArchive();
  Run.Reader.ApplySortMode(ByName);
  EXPECT_EQ(Run.Reader.UnZip(), 2);
  EXPECT_EQ(Order, (std::vector<std::string>{"a", "b"}));  // one volume: the view's order
  EXPECT_EQ(GetCurrentDir(), Before);
  EXPECT_EQ(Run.Reader.SortMode, ByName);
}

namespace {

// A whole archive of Locals (local headers with data, as the caller lays them out) and the
// central records of Listed at the offsets given.
std::string ArchiveOf(const std::string& Locals, const std::vector<std::pair<TEntrySpec, uint32_t>>& Listed) {
  std::string Central;
  for (const auto& [Spec, Offset] : Listed) Central += RawCentral(Spec, Offset);
  return Locals + Central +
         RawEnd(static_cast<uint16_t>(Listed.size()), static_cast<uint32_t>(Central.size()),
                static_cast<uint32_t>(Locals.size()));
}

// The CRC fields of the first entry's two records set to 0, which a spec cannot ask for.
std::string WithFirstCrcZero(std::string Bytes) {
  Bytes.replace(Bytes.find("PK\x03\x04") + 14, 4, LE32(0));
  Bytes.replace(Bytes.find("PK\x01\x02") + 16, 4, LE32(0));
  return Bytes;
}

}  // namespace

// An entry is written only when it honestly holds what its header declares; the others of the
// run still come out.
TEST(ZipExtractRun, PassesDamagedEntriesByAndExtractsTheRest) {
  const TEntrySpec Ok = Stored("ok", "fine");
  // Declares 1000 bytes behind a CRC of 0, which an empty output also has.
  TEntrySpec Short = Stored("short", "");
  Short.UncompressedSize = 1000;
  TEntrySpec Undecodable = Stored("undecodable", "\x07");  // a final block of the reserved type 3
  Undecodable.Method = 8;
  Undecodable.UncompressedSize = 0;
  // Its data quotes the next entry's local header and runs on into that entry's data.
  const TEntrySpec Inner = Stored("inner", "kernel");
  const TEntrySpec Outer = Stored("outer", RawLocal(Inner) + Inner.Data);
  const std::string OuterLocal = RawLocal(Outer);
  const TEntrySpec Lost = Stored("lost", "gone");
  const std::string OkLocal = RawLocal(Ok) + Ok.Data;
  // Past the longest path the wide calls take, where a length can wrap around below them.
  std::string TooLongName;
  while (TooLongName.size() < 33000) TooLongName += "abc/";
  TooLongName += "o";
  TEntrySpec Tiny = EncryptedEntry("tiny", "x", "pw");
  Tiny.Data.resize(5);  // shorter than the encryption header
  struct TCase {
    const char* Case;
    std::string Bytes;
    const char* Events;
    int Extracted;
  };
  const TCase Cases[] = {
      {"size not as declared", RawArchive({Short, Ok}), "start short, badcrc short, start ok, end ok", 1},
      {"stream that does not decode", WithFirstCrcZero(RawArchive({Undecodable, Ok})),
       "start undecodable, badcrc undecodable, start ok, end ok", 1},
      {"data overlapping the next entry",
       ArchiveOf(OuterLocal + Outer.Data, {{Outer, 0}, {Inner, uint32_t(OuterLocal.size())}}),
       "skip6 outer, start inner, end inner", 1},
      {"no local header where the directory says",
       ArchiveOf(OkLocal + "JUNKJUNK" + RawLocal(Ok) + Ok.Data, {{Ok, 0}, {Lost, uint32_t(OkLocal.size())},
                                                              {Stored("ok2", "fine"), uint32_t(OkLocal.size() + 8)}}),
       "start ok, end ok, skip5 lost, start ok2, end ok2", 2},
      {"data beyond the archive's end", ArchiveOf(RawLocal(Lost) + "go", {{Lost, 0}}), "skip5 lost", 0},
      {"an offset beyond the archive's end", ArchiveOf(OkLocal, {{Ok, 0}, {Lost, 0x90000000}}),
       "skip5 lost, start ok, end ok", 1},
      {"an empty name", RawArchive({Stored("", "nameless"), Ok}), "skip7 , start ok, end ok", 1},
      {"a name longer than any path", RawArchive({Stored(TooLongName, ""), Ok}), "skip2 o, start ok, end ok", 1},
      {"encrypted data shorter than its header", RawArchive({Tiny, Ok}), "skip8 tiny, start ok, end ok", 1},
  };
  for (const auto& C : Cases) {
    TRun Run(C.Bytes);
    EXPECT_EQ(Run.Reader.UnZip(), C.Extracted) << C.Case;
    EXPECT_EQ(Run.Events(), C.Events) << C.Case;
    EXPECT_FALSE(Run.Exists("short") || Run.Exists("undecodable") || Run.Exists("outer") || Run.Exists("lost") ||
                 Run.Exists("tiny"))
        << C.Case;
    EXPECT_EQ(NamesIn(Run.Dir.Path()), "a.zip out")
        << C.Case;
  }
}

// A destination too deep to be the current folder: every entry is written by its full path.
TEST(ZipExtractRun, ExtractsIntoADestinationBeyondMaxPath) {
  TRun Run(RawArchive({Stored("a.txt", "a"), Stored("sub/b.txt", "b")}));
  std::string Deep = Run.Out();
  while (Deep.size() <= MAX_PATH) Deep += "\\destination";
  Run.Reader.SetDestDir(Deep);
  const std::string Before = GetCurrentDir();
  EXPECT_EQ(Run.Reader.UnZip(), 2);
  EXPECT_EQ(GetCurrentDir(), Before);
  EXPECT_EQ(ReadWholeFile(AnsiToWide(Deep) + L"\\a.txt") + ReadWholeFile(AnsiToWide(Deep) + L"\\sub\\b.txt"), "ab");
}

// Folders are made level by level below the deepest one the run knows; one that was there
// before the run is not the run's, so a file in it is still looked for.
TEST(ZipExtractRun, MakesDeepTreesAndKnowsWhichFoldersWereThere) {
  std::string Deep;
  for (int I = 0; I < 300; ++I) Deep += "d/";
  TRun Run(RawArchive({Stored("e/", ""), Stored("e/e/", ""), Stored("e/e/f.txt", "new"), Stored(Deep + "x.txt", "deep"),
                       Stored(Deep + "y.txt", "deeper")}));
  Run.Dir.WriteFile("out\\e\\e\\f.txt", "old");
  Run.Reader.OverwriteMode = Never;
  EXPECT_EQ(Run.Reader.UnZip(), 4);
  EXPECT_EQ(Run.Read("e\\e\\f.txt"), "old");
  std::wstring Bottom = AnsiToWide(Run.Out());
  for (int I = 0; I < 300; ++I) Bottom += L"\\d";
  EXPECT_EQ(ReadWholeFile(Bottom + L"\\x.txt") + ReadWholeFile(Bottom + L"\\y.txt"), "deepdeeper");
  EXPECT_NE(Run.Events().find("skip1 f.txt"), std::string::npos) << Run.Events();
}
