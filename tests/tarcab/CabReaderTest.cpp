// The cabinet reader over the system library: listing, extraction with its events, target
// rules, sets of cabinets, damage and aborts.
#include <gtest/gtest.h>

#include "CabReader.h"
#include "CabTestCabinets.h"
#include "CabWriter.h"
#include "Classes.h"
#include "LongPaths.h"
#include "SharedFixtures.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
struct TInput {
  std::string Name;
  std::string Data;
};

const std::vector<TInput> RoundTripInputs = {{"empty.txt", ""},
                                             {"one.bin", "x"},
                                             {"sub\\deeper\\big.txt", std::string(65537, 'b')},
                                             {"noise.bin", Incompressible(100000)}};

// Writes Inputs below Dir\in and packs them under their names; answers the first cabinet.
std::string PackInputs(const TScratchDir& Dir, const std::vector<TInput>& Inputs, TCabWriter& Writer,
                       const std::string& CabName = "out.cab") {
  std::string Cabinet = Dir / CabName;
  Writer.Open(Cabinet);
  for (const TInput& In : Inputs) Writer.AddFile(Dir.WriteFile("in\\" + In.Name, In.Data), In.Name, false);
  Writer.Close(true);
  return Cabinet;
}

void ExpectExtracted(const TScratchDir& Dir, const std::vector<TInput>& Inputs) {
  for (const TInput& In : Inputs) {
    ASSERT_TRUE(FileExists(Dir / ("out\\" + In.Name))) << In.Name;
    EXPECT_EQ(ReadWholeFile(Dir / ("out\\" + In.Name)), In.Data) << In.Name;
  }
}

std::string ExtractFailure(TCabReader& Reader, const std::string& Cabinet, const std::string& Target,
                           bool OnlyThis = false) {
  return FailureMessage<Exception>([&] { Reader.Extract(Cabinet, Target, OnlyThis); });
}

std::string ReadWideFile(const std::wstring& Path) {
  TFileStream Stream(Path, fmOpenRead | fmShareDenyWrite);
  std::string Data(size_t(Stream.Size()), '\0');
  Stream.ReadBuffer(Data.data(), Data.size());
  return Data;
}
}  // namespace

TEST(CabReader, RoundTripsFilesWithTheirFoldersTimesAndAttributes) {
  for (TCabCompressionType Type : {cctNone, cctMsZip, cctLzx}) {
    SCOPED_TRACE(Type);
    TScratchDir Dir;
    TCabWriter Writer;
    Writer.SetCompressionType(Type);
    std::string Cabinet = PackInputs(Dir, RoundTripInputs, Writer);
    SetFileAttributesA((Dir / "in\\one.bin").c_str(), FILE_ATTRIBUTE_HIDDEN);
    TCabReader Reader;
    Reader.Extract(Cabinet, Dir / "out", false);
    ExpectExtracted(Dir, RoundTripInputs);
    WIN32_FILE_ATTRIBUTE_DATA In, Out;
    ASSERT_TRUE(GetFileAttributesExA((Dir / "in\\noise.bin").c_str(), GetFileExInfoStandard, &In));
    ASSERT_TRUE(GetFileAttributesExA((Dir / "out\\noise.bin").c_str(), GetFileExInfoStandard, &Out));
    // DOS times keep even seconds.
    EXPECT_LE(CompareFileTime(&Out.ftLastWriteTime, &In.ftLastWriteTime), 0);
    EXPECT_EQ(CompareFileTime(&Out.ftCreationTime, &Out.ftLastWriteTime), 0);
    EXPECT_EQ(Out.dwFileAttributes & 0x27, In.dwFileAttributes & 0x27);
  }
}

TEST(CabReader, OutputsGetTheAttributesTheCabinetHolds) {
  const DWORD Cases[] = {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE};
  TScratchDir Dir;
  TCabWriter Writer;
  Writer.Open(Dir / "attr.cab");
  for (DWORD Attributes : Cases) {
    std::string Name = "a" + IntToStr(int(Attributes)) + ".txt";
    std::string Path = Dir.WriteFile("in\\" + Name, Name);
    SetFileAttributesA(Path.c_str(), Attributes);
    Writer.AddFile(Path, Name, false);
  }
  Writer.Close(true);
  TCabReader Reader;
  Reader.Extract(Dir / "attr.cab", Dir / "out", false);
  for (DWORD Attributes : Cases) {
    std::string Name = "a" + IntToStr(int(Attributes)) + ".txt";
    std::string Out = Dir / ("out\\" + Name);
    EXPECT_EQ(ReadWholeFile(Out), Name);
    // Wine reports every regular file as archived: the other bits are compared.
    EXPECT_EQ(GetFileAttributesA(Out.c_str()) & 0x07, Attributes & 0x07) << Name;
    SetFileAttributesA(Out.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA((Dir / ("in\\" + Name)).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(CabReader, EnumerateFilesListsEntriesOrRefusesANonCabinet) {
  TScratchDir Dir;
  TCabReader Reader;
  std::vector<std::string> Seen;
  auto Collect = [&](TCabReader*, const std::string& Name, int64_t Size, uint16_t, uint16_t Date, uint16_t, uint16_t,
                     bool& Stop) {
    Seen.push_back(Name + "=" + IntToStr(Size) + "@" + IntToStr(Date));
    Stop = Name == "stop";
  };
  std::string Cabinet =
      Dir.WriteFile("l.cab", BuildStoredCabinet({{"a", "12"}, {"b\\c", "345"}, {"stop", ""}, {"d", ""}}));
  EXPECT_TRUE(Reader.EnumerateFiles(Cabinet, Collect));
  EXPECT_EQ(Seen, (std::vector<std::string>{"a=2@23073", "b\\c=3@23073", "stop=0@23073"}));
  Seen.clear();
  EXPECT_FALSE(Reader.EnumerateFiles(Dir.WriteFile("no.cab", std::string(100, 'x')), Collect));
  EXPECT_TRUE(Seen.empty());
  EXPECT_NE(FailureMessage<EOSError>([&] { Reader.EnumerateFiles(Dir / "missing.cab", Collect); }), "(no failure)");
}

TEST(CabReader, CopyFileHandlerRedirectsOrSkips) {
  TScratchDir Dir;
  std::string Cabinet =
      Dir.WriteFile("r.cab", BuildStoredCabinet({{"keep.txt", "k"}, {"skip.txt", "s"}, {"move.txt", "m"}}));
  TCabReader Reader;
  std::vector<std::string> Closed;
  Reader.OnCopyFile = [&](TCabReader*, const std::string& Name, int64_t, uint16_t, uint16_t, uint16_t, uint16_t,
                          std::string& Target, bool&) {
    if (Name == "skip.txt") Target = "";
    if (Name == "move.txt") Target = Dir / "elsewhere\\moved.txt";
  };
  Reader.OnCloseFile = [&](TCabReader*, const std::string& Name, uint16_t, uint16_t, uint16_t, uint16_t, bool&,
                           const std::string& Target,
                           bool&) { Closed.push_back(Name + ">" + ExtractFileName(Target)); };
  Reader.Extract(Cabinet, Dir / "out", false);
  EXPECT_EQ(NamesBelow(Dir / "out"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(ReadWholeFile(Dir / "elsewhere\\moved.txt"), "m");
  EXPECT_EQ(Closed, (std::vector<std::string>{"keep.txt>keep.txt", "move.txt>moved.txt"}));
}

TEST(CabReader, NothingIsWrittenOutsideTheTarget) {
  const char* const Hostile[] = {
      "..\\up.txt", "a\\..\\..\\up2.txt", "c:\\abs.txt", "\\\\srv\\share\\unc.txt", "dev\\con.txt",
      "a:b.txt",    "../slash.txt"};
  TScratchDir Dir;
  std::vector<TCabTestFile> Files{{"safe.txt", "ok"}};
  for (const char* Name : Hostile) Files.push_back({Name, "bad"});
  std::string Cabinet = Dir.WriteFile("h.cab", BuildStoredCabinet(Files));
  TCabReader Reader;
  int CopyEvents = 0;
  Reader.OnCopyFile = [&](TCabReader*, const std::string&, int64_t, uint16_t, uint16_t, uint16_t, uint16_t,
                          std::string&, bool&) { ++CopyEvents; };
  std::string Message = ExtractFailure(Reader, Cabinet, Dir / "t\\out");
  // Drive and share prefixes are dropped: those files land below the target; a colon after no
  // drive becomes "_".
  EXPECT_EQ(CopyEvents, 4);
  EXPECT_EQ(NamesBelow(Dir.Path()),
            (std::vector<std::string>{"h.cab", "t\\", "t\\out\\", "t\\out\\a_b.txt", "t\\out\\abs.txt",
                                      "t\\out\\safe.txt", "t\\out\\srv\\", "t\\out\\srv\\share\\",
                                      "t\\out\\srv\\share\\unc.txt"}));
  for (const char* Name : Hostile)
    if (std::string(Name).find("..") != std::string::npos || std::string(Name).find("con") != std::string::npos)
      EXPECT_NE(Message.find(Name), std::string::npos) << Name;
  EXPECT_EQ(Message.rfind("4 entries of \"" + Cabinet + "\" were left out:", 0), 0u) << Message;
}

// Targets past MAX_PATH (a folder past the 248 characters of the plain folder calls) are written
// in the long form; names marked UTF-8 keep the characters that the ANSI code page lacks.
TEST(CabReader, LongTargetsAndWideNamesAreWritten) {
  TScratchDir Dir;
  std::string Deep = std::string(120, 'e') + "\\" + std::string(40, 'f') + ".txt";
  TCabTestFile Omega{"\xce\xa9.txt", "omega"};  // U+03A9
  Omega.Attribs = FILE_ATTRIBUTE_ARCHIVE | 0x80;
  std::string Cabinet = Dir.WriteFile("l.cab", BuildStoredCabinet({{Deep, "deep"}, {Deep + "2", "two"}, Omega}));
  std::string Target = Dir / ("out\\" + std::string(120, 'd'));
  TCabReader Reader;
  Reader.Extract(Cabinet, Target, false);
  std::wstring Out = AnsiToWide(Target + "\\");
  EXPECT_EQ(ReadWideFile(Out + AnsiToWide(Deep)), "deep");
  EXPECT_EQ(ReadWideFile(Out + AnsiToWide(Deep + "2")), "two");
  EXPECT_EQ(ReadWideFile(Out + L"\u03A9.txt"), "omega");
}

// The table the header points at is the cabinet's list (as the listing reads it). This one holds
// a second table after its folders, which the library may write instead: a listed file that
// does not come out is named, so the run fails; what the library wrote stays.
TEST(CabReader, ListedFilesThatDoNotComeOutAreNamed) {
  TScratchDir Dir;
  std::string Cabinet = SharedFixturePath("cab/hidden-files.cab");
  TCabReader Reader;
  std::vector<std::string> Listed;
  Reader.EnumerateFiles(Cabinet, [&](TCabReader*, const std::string& Name, int64_t, uint16_t, uint16_t, uint16_t,
                                     uint16_t, bool&) { Listed.push_back(Name); });
  ASSERT_EQ(Listed, (std::vector<std::string>{"hidden1.txt", "hidden2.txt"}));
  std::string Message = ExtractFailure(Reader, Cabinet, Dir / "out");
  for (const std::string& Name : Listed) {
    bool Written = FileExists(Dir / ("out\\" + Name));
    bool Named = Message.find("\"" + Name + "\" (the cabinet library did not extract it)") != std::string::npos;
    EXPECT_NE(Written, Named) << Name << ": " << Message;
  }
}

TEST(CabReader, ExistingTargetsAreReplacedExactlyUnlessReadOnlyIsKept) {
  for (bool KeepReadOnly : {false, true}) {
    TScratchDir Dir;
    std::string Cabinet = Dir.WriteFile("e.cab", BuildStoredCabinet({{"long.txt", "new"}, {"ro.txt", "new"}}));
    Dir.WriteFile("out\\long.txt", std::string(5000, 'o'));
    std::string ReadOnly = Dir.WriteFile("out\\ro.txt", "old");
    SetFileAttributesA(ReadOnly.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    TCabReader Reader;
    if (KeepReadOnly) Reader.Options = croDontOverwriteReadOnlyFiles;
    Reader.Extract(Cabinet, Dir / "out", false);
    EXPECT_EQ(ReadWholeFile(Dir / "out\\long.txt"), "new");
    EXPECT_EQ(ReadWholeFile(ReadOnly), KeepReadOnly ? "old" : "new");
    SetFileAttributesA(ReadOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A name given twice in a folder the run made: the first output is there when the second comes.
TEST(CabReader, AReadOnlyOutputOfTheSameRunIsKeptWhenAsked) {
  for (bool KeepReadOnly : {false, true}) {
    TScratchDir Dir;
    TCabTestFile First{"sub\\twice.txt", "first"};
    First.Attribs = FILE_ATTRIBUTE_READONLY;
    std::string Cabinet = Dir.WriteFile("t.cab", BuildStoredCabinet({First, {"sub\\twice.txt", "second"}}));
    TCabReader Reader;
    if (KeepReadOnly) Reader.Options = croDontOverwriteReadOnlyFiles;
    Reader.Extract(Cabinet, Dir / "out", false);
    EXPECT_EQ(ReadWholeFile(Dir / "out\\sub\\twice.txt"), KeepReadOnly ? "first" : "second");
    SetFileAttributesA((Dir / "out\\sub\\twice.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Names the cabinet tells apart and Windows does not: the first file stays, the later is named.
TEST(CabReader, ALaterNameWindowsCannotTellApartIsLeftOut) {
  TScratchDir Dir;
  std::string Cabinet = Dir.WriteFile(
      "n.cab", BuildStoredCabinet({{"Case.txt", "first"}, {"CASE.TXT", "second"}, {"q*", "star"}, {"q?", "mark"}}));
  TCabReader Reader;
  std::string Message = ExtractFailure(Reader, Cabinet, Dir / "out");
  EXPECT_EQ(NamesBelow(Dir / "out"), (std::vector<std::string>{"Case.txt", "q_"}));
  EXPECT_EQ(ReadWholeFile(Dir / "out\\Case.txt"), "first");
  EXPECT_EQ(ReadWholeFile(Dir / "out\\q_"), "star");
  EXPECT_NE(Message.find("\"CASE.TXT\" (on Windows its name is that of \"Case.txt\", written before it)"),
            std::string::npos)
      << Message;
  EXPECT_NE(Message.find("\"q?\" (on Windows its name is that of \"q*\""), std::string::npos) << Message;
}

// Cabinets of one set each holding whole files, and a set whose files span the cabinets.
TEST(CabReader, SetsAreWalkedFromTheirFirstCabinet) {
  TScratchDir Dir;
  std::vector<TInput> Inputs = {{"a.txt", "aaa"}, {"b.txt", "bbb"}, {"c.txt", "ccc"}};
  TCabWriter Writer;
  Writer.CabinetFileCountThreshold = 1;
  std::string First = PackInputs(Dir, Inputs, Writer, "set.cab");
  ASSERT_TRUE(FileExists(Dir / "set2.cab"));
  for (const char* Start : {"set.cab", "set1.cab", "set2.cab"}) {
    SCOPED_TRACE(Start);
    TCabReader Reader;
    Reader.Extract(Dir / Start, Dir / "out", false);
    ExpectExtracted(Dir, Inputs);
    RemoveTree(Dir / "out");
  }
  TCabReader Reader;
  Reader.Extract(Dir / "set1.cab", Dir / "out", true);
  EXPECT_EQ(NamesBelow(Dir / "out"), std::vector<std::string>{"b.txt"});
}

TEST(CabReader, FilesSpanningTheCabinetsOfASetComeOutWhole) {
  TScratchDir Dir;
  std::vector<TInput> Inputs = {
      {"n1.bin", Incompressible(70000, 1)}, {"small.txt", "s"}, {"n2.bin", Incompressible(50000, 2)}};
  TCabWriter Writer;
  Writer.SetCompressionType(cctMsZip);
  Writer.CabinetSizeThreshold = 40000;
  std::string First = PackInputs(Dir, Inputs, Writer, "span.cab");
  ASSERT_TRUE(FileExists(Dir / "span2.cab"));
  TCabReader Reader;
  Reader.Extract(First, Dir / "out", false);
  ExpectExtracted(Dir, Inputs);
  // Without its second part the set ends with a failure that names it; what came before stays.
  DeleteFileA((Dir / "span1.cab").c_str());
  RemoveTree(Dir / "out");
  std::string Message = ExtractFailure(Reader, First, Dir / "out");
  EXPECT_NE(Message.find("The cabinet set is incomplete: span1.cab cannot be found"), std::string::npos) << Message;
}

TEST(CabReader, ACabinetNamingItselfOrItsPredecessorEndsTheWalk) {
  TScratchDir Dir;
  Dir.WriteFile("self.cab", BuildStoredCabinet({{"s.txt", "s"}}, {"self.cab", "self.cab"}));
  Dir.WriteFile("x.cab", BuildStoredCabinet({{"x.txt", "x"}}, {"y.cab", "y.cab"}));
  Dir.WriteFile("y.cab", BuildStoredCabinet({{"y.txt", "y"}}, {"x.cab", "x.cab", 0, 1}));
  Dir.WriteFile("far.cab", BuildStoredCabinet({{"f.txt", "f"}}, {"", "..\\self.cab"}));
  for (const char* Start : {"self.cab", "y.cab", "far.cab"}) {
    TCabReader Reader;
    Reader.Extract(Dir / Start, Dir / "out", false);
  }
  EXPECT_EQ(NamesBelow(Dir / "out"), (std::vector<std::string>{"f.txt", "s.txt", "x.txt", "y.txt"}));
}

TEST(CabReader, DamageEndsTheRunWithAMessageAndKeepsWhatCameBefore) {
  TScratchDir Dir;
  std::string Good = BuildStoredCabinet({{"first.txt", std::string(32768, '1')}, {"second.txt", std::string(40000, '2')}});
  std::string Cabinet = Dir.WriteFile("d.cab", Good.substr(0, Good.size() - 20000));
  TCabReader Reader;
  std::string Message = ExtractFailure(Reader, Cabinet, Dir / "out");
  EXPECT_EQ(Message.rfind("The cabinet " + Cabinet + " is damaged", 0), 0u) << Message;
  EXPECT_EQ(NamesBelow(Dir / "out"), std::vector<std::string>{"first.txt"});
  EXPECT_TRUE(ReadWholeFile(Dir / "out\\first.txt") == std::string(32768, '1'));
}

TEST(CabReader, HandlerAbortStopsQuietlyAndAnExceptionComesThrough) {
  TScratchDir Dir;
  std::string Cabinet = Dir.WriteFile("a.cab", BuildStoredCabinet({{"1.txt", "1"}, {"2.txt", "2"}}));
  TCabReader Reader;
  Reader.OnCopyFile = [&](TCabReader*, const std::string& Name, int64_t, uint16_t, uint16_t, uint16_t, uint16_t,
                          std::string&, bool& anAbort) { anAbort = Name == "2.txt"; };
  Reader.Extract(Cabinet, Dir / "out", false);
  EXPECT_TRUE(Reader.Aborted());
  EXPECT_EQ(NamesBelow(Dir / "out"), std::vector<std::string>{"1.txt"});
  Reader.OnCopyFile = [&](TCabReader*, const std::string&, int64_t, uint16_t, uint16_t, uint16_t, uint16_t,
                          std::string&, bool&) { throw EAbort("from the handler"); };
  EXPECT_EQ(FailureMessage<EAbort>([&] { Reader.Extract(Cabinet, Dir / "out", false); }), "from the handler");
}

// A file whose data runs out (a cut cabinet, a set without its next part) is named, and the
// complete copy already in the target stays byte for byte; no part of it is left behind.
TEST(CabReader, AFileThatCannotBeCompletedLeavesTheOlderCopy) {
  struct TCase {
    const char* Name;
    const char* Cut;  // the file whose data runs out
  };
  for (const TCase& C : {TCase{"CutCabinet", "second.txt"}, TCase{"MissingPart", "n1.bin"}}) {
    SCOPED_TRACE(C.Name);
    TScratchDir Dir;
    std::string Cabinet;
    std::vector<std::string> Complete;
    if (std::string(C.Name) == "CutCabinet") {
      std::string Good = BuildStoredCabinet({{"first.txt", std::string(32768, '1')}, {"second.txt", std::string(40000, '2')}});
      Cabinet = Dir.WriteFile("d.cab", Good.substr(0, Good.size() - 20000));
      Complete = {"first.txt"};
    } else {
      TCabWriter Writer;
      Writer.SetCompressionType(cctMsZip);
      Writer.CabinetSizeThreshold = 40000;
      Cabinet = PackInputs(Dir, {{"small.txt", "s"}, {"n1.bin", Incompressible(70000, 1)}}, Writer, "span.cab");
      ASSERT_TRUE(DeleteFileA((Dir / "span1.cab").c_str()));
      Complete = {"small.txt"};
    }
    Dir.WriteFile(std::string("out\\") + C.Cut, "the older copy");
    TCabReader Reader;
    std::string Message = ExtractFailure(Reader, Cabinet, Dir / "out");
    EXPECT_NE(Message.find(std::string("\"") + C.Cut + "\""), std::string::npos) << Message;
    EXPECT_EQ(ReadWholeFile(Dir / "out\\" + C.Cut), "the older copy");
    Complete.push_back(C.Cut);
    std::sort(Complete.begin(), Complete.end());
    EXPECT_EQ(NamesBelow(Dir / "out"), Complete);
    EXPECT_TRUE(DeleteFileA(Cabinet.c_str())) << "the cabinet stays open";
  }
}

// A ".." that steps back inside the name keeps the file below the target; one that leads out is
// named, with the characters the ANSI code page lacks given by their code points.
TEST(CabReader, StepsBackInsideANameStayBelowTheTarget) {
  TScratchDir Dir;
  TCabTestFile Omega{"\xce\xa9mega\\..\\..\\up.txt", "o"};  // U+03A9
  Omega.Attribs = FILE_ATTRIBUTE_ARCHIVE | 0x80;
  std::string Cabinet = Dir.WriteFile(
      "s.cab", BuildStoredCabinet({{"sub\\..\\inside.txt", "i"}, {"a\\b\\..\\c/../d.txt", "d"}, Omega}));
  TCabReader Reader;
  std::string Message = ExtractFailure(Reader, Cabinet, Dir / "t\\out");
  EXPECT_EQ(NamesBelow(Dir / "t"), (std::vector<std::string>{"out\\", "out\\a\\", "out\\a\\d.txt", "out\\inside.txt"}));
  EXPECT_EQ(ReadWholeFile(Dir / "t\\out\\inside.txt"), "i");
  EXPECT_EQ(Message.find("inside.txt"), std::string::npos) << Message;
  EXPECT_NE(Message.find("\"<U+03A9>mega\\..\\..\\up.txt\" (its path leads out of the target folder)"), std::string::npos)
      << Message;
}

// A cabinet whose own records do not hold together never reaches the system library (which
// crashes or hangs on such cabinets): the run ends naming the fault, and the target stays as
// it was.
TEST(CabReader, CabinetsWhoseRecordsDoNotHoldTogetherAreRefused) {
  struct TCase {
    const char* Name;
    size_t At;  // of the field changed; the cabinet holds a.txt and b.txt, stored, in one folder
    uint32_t Value;
    int Bytes;
    const char* Fault;
  };
  const TCase Cases[] = {
      {"NoFolders", 26, 0, 2, "the folder of a.txt is not in the cabinet"},
      {"FolderIndexBeyond", 52, 1, 2, "the folder of a.txt is not in the cabinet"},
      {"ContinuedWithoutAPrevious", 52, 0xFFFD, 2, "the folder of a.txt is not in the cabinet"},
      {"FolderDataOutsideTheFile", 36, 0x7FFFFFFF, 4, "the data of folder 0 lies outside the cabinet"},
      {"CabinetSizeBeforeItsData", 8, 90, 4, "data block 0 of folder 0 lies outside the cabinet"},
      {"CabinetSizeBeforeItsFiles", 8, 40, 4, "its file table lies outside the cabinet"},
      {"FoldersIntoTheFileTable", 16, 40, 4, "its folder entries run into its file table"},
      {"FolderDataInTheHeader", 36, 40, 4, "the data of folder 0 lies outside the cabinet"},
      {"BlockBeyondTheLimits", 94, 0xFFFF, 2, "data block 0 of folder 0 has sizes beyond the format's limits"},
      {"FileBeyondItsFolder", 66, 1000, 4, "b.txt reaches past the data of its folder"},
  };
  std::string Good = BuildStoredCabinet({{"a.txt", "aaa"}, {"b.txt", "bbb"}});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScratchDir Dir;
    std::string Bytes = Good;
    for (int I = 0; I < C.Bytes; ++I) Bytes[C.At + I] = char(C.Value >> (8 * I));
    std::string Cabinet = Dir.WriteFile("m.cab", Bytes);
    Dir.WriteFile("out\\a.txt", "older");
    TCabReader Reader;
    EXPECT_EQ(ExtractFailure(Reader, Cabinet, Dir / "out"), "The cabinet " + Cabinet + " is damaged: " + C.Fault);
    EXPECT_EQ(NamesBelow(Dir / "out"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ReadWholeFile(Dir / "out\\a.txt"), "older");
  }
}

// A next cabinet that names this one but belongs to another set is not continued into.
TEST(CabReader, ANextCabinetOfAnotherSetIsRefused) {
  TScratchDir Dir;
  std::string First = Dir.WriteFile("s1.cab", BuildStoredCabinet({{"one.txt", "1"}}, {"", "s2.cab", 9, 0}));
  std::string Other = Dir.WriteFile("s2.cab", BuildStoredCabinet({{"two.txt", "2"}}, {"s1.cab", "", 8, 1}));
  TCabReader Reader;
  EXPECT_EQ(ExtractFailure(Reader, First, Dir / "out"),
            "The cabinet " + Other + " is damaged: it is not the next cabinet of the set");
  EXPECT_EQ(NamesBelow(Dir / "out"), std::vector<std::string>{"one.txt"});
}

// Each cabinet of a set lists the files that go on from it into the next, and the next lists
// them as coming from it: a set where the two disagree never reaches the library, which hangs
// on one.
TEST(CabReader, ASetWhoseContinuedFilesDisagreeIsRefused) {
  auto Continued = [](std::string Cabinet, uint16_t FolderNo) {
    uint32_t FilesOffset = uint8_t(Cabinet[16]) | uint8_t(Cabinet[17]) << 8;
    Cabinet[FilesOffset + 8] = char(FolderNo);
    Cabinet[FilesOffset + 9] = char(FolderNo >> 8);
    return Cabinet;
  };
  struct TCase {
    const char* Name;
    const char* NextFile;
    uint16_t NextFolderNo;
    const char* Fault;
  };
  const TCase Cases[] = {
      {"GoesOnUnderAnotherName", "b.txt", 0xFFFD, "b.txt does not go on from the cabinet before it"},
      {"DoesNotGoOn", "a.txt", 0, "a.txt does not go on in it from the cabinet before it"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScratchDir Dir;
    std::string First = Dir.WriteFile("s1.cab", Continued(BuildStoredCabinet({{"a.txt", "a"}}, {"", "s2.cab", 9, 0}), 0xFFFE));
    std::string Next = Dir.WriteFile(
        "s2.cab", Continued(BuildStoredCabinet({{C.NextFile, "b"}}, {"s1.cab", "", 9, 1}), C.NextFolderNo));
    TCabReader Reader;
    std::string Message = ExtractFailure(Reader, First, Dir / "out");
    EXPECT_NE(Message.find("The cabinet " + Next + " is damaged: " + C.Fault), std::string::npos) << Message;
  }
}

// Folders are made as the files come, from a target that may not exist yet; a file standing
// where a folder must go costs that folder's files alone.
TEST(CabReader, FoldersAreMadeAndAFileInAFoldersPlaceCostsItsFilesAlone) {
  TScratchDir Dir;
  TCabWriter Writer;
  std::string Cabinet = PackInputs(
      Dir, {{"a\\b\\c\\deep.txt", "d"}, {"a\\b\\next.txt", "n"}, {"taken\\lost.txt", "l"}, {"top.txt", "t"}}, Writer);
  Dir.WriteFile("out\\new\\taken", "a file");
  TCabReader Reader;
  std::string Message = ExtractFailure(Reader, Cabinet, Dir / "out\\new");
  EXPECT_NE(Message.find("lost.txt"), std::string::npos) << Message;
  EXPECT_EQ(ReadWholeFile(Dir / "out\\new\\taken"), "a file");
  EXPECT_EQ(NamesBelow(Dir / "out\\new"),
            (std::vector<std::string>{"a\\", "a\\b\\", "a\\b\\c\\", "a\\b\\c\\deep.txt", "a\\b\\next.txt", "taken",
                                      "top.txt"}));
  TScratchDir Fresh;
  Cabinet = PackInputs(Fresh, {{"x\\y\\z.txt", "z"}}, Writer);
  TCabReader Second;
  Second.Extract(Cabinet, Fresh / "not\\yet\\there", false);
  EXPECT_EQ(ReadWholeFile(Fresh / "not\\yet\\there\\x\\y\\z.txt"), "z");
}
