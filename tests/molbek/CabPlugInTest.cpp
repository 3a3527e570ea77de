// The CAB plug-in's operation as the host calls it: progress, cancelling, folder structure,
// sets of cabinets and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "CabTestCabinets.h"
#include "Classes.h"
#include "DecoderHarness.h"
#include "FileTools.h"
#include "LongPaths.h"
#include "PdlLibrary.h"
#include "PlugInRun.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
int Pack(const std::string& Cabinet, const std::vector<std::string>& Files) {
  return RunPlugIn("CAB", opPack, "", Cabinet, Files);
}
int Unpack(const std::string& Cabinet, const std::string& Folder) {
  return RunPlugIn("CAB", opUnpack, Cabinet, Folder);
}

std::string Texts(const TReport& R) { return R.FileName + "|" + R.FromName + "|" + R.ToName; }
}  // namespace

TEST(CabPlugIn, EmptyListsAndOtherFlagsDoNothing) {
  TScratchDir Scratch;
  std::string Cabinet = Scratch / "none.cab";
  EXPECT_EQ(Pack(Cabinet, {}), prOk);
  EXPECT_TRUE(Reports.empty());
  EXPECT_FALSE(FileExists(Cabinet));
  EXPECT_EQ(RunPlugIn("CAB", 0, Cabinet, Cabinet, {Scratch.WriteFile("x", "x")}), prOk);
  EXPECT_TRUE(Reports.empty());
  EXPECT_FALSE(FileExists(Cabinet));
}

TEST(CabPlugIn, PackKeepsTheFoldersBelowTheFirstItem) {
  TScratchDir Scratch;
  std::string A = Scratch.WriteFile("sel\\a\\x.txt", "a-x");
  Scratch.WriteFile("sel\\a\\deep\\x.txt", "a-deep-x");
  Scratch.WriteFile("sel\\b\\x.txt", "b-x");
  std::string Other = Scratch.WriteFile("elsewhere\\x.txt", "other-x");
  std::string Cabinet = Scratch / "out\\tree.cab";
  ASSERT_EQ(Pack(Cabinet, {Scratch / "sel\\a", Scratch / "sel\\b"}), prOk);
  ASSERT_EQ(Unpack(Cabinet, Scratch / "t"), prOk);
  EXPECT_EQ(NamesBelow(Scratch / "t"),
            (std::vector<std::string>{"a\\", "a\\deep\\", "a\\deep\\x.txt", "a\\x.txt", "b\\", "b\\x.txt"}));
  EXPECT_EQ(ReadWholeFile(Scratch / "t\\a\\deep\\x.txt"), "a-deep-x");
  // A file outside the first item's folder goes in under its bare name: the later one wins.
  ASSERT_EQ(Pack(Scratch / "flat.cab", {A, Other}), prOk);
  ASSERT_EQ(Unpack(Scratch / "flat.cab", Scratch / "f"), prOk);
  EXPECT_EQ(NamesBelow(Scratch / "f"), std::vector<std::string>{"x.txt"});
  EXPECT_EQ(ReadWholeFile(Scratch / "f\\x.txt"), "other-x");
}

// Names beyond plain ASCII go in in UTF-8, marked so, whether the ANSI code page holds them or
// not, and unpack under the names they had.
TEST(CabPlugIn, PacksNamesBeyondPlainAsciiInUtf8) {
  TScratchDir Scratch;
  Scratch.WriteFile("sel\\caf\xe9.txt", "ansi");
  Scratch.WriteFile("sel\\plain.txt", "plain");
  const std::wstring Wide = AnsiToWide(Scratch / "sel\\") + L"\x65e5";
  ASSERT_EQ(CreateFolderTree(Wide), 0);
  TFileStream(Wide + L"\\\x0434.txt", fmCreate).WriteBuffer("wide", 4);
  ASSERT_EQ(Pack(Scratch / "names.cab", {Scratch / "sel"}), prOk);
  const std::string Bytes = ReadWholeFile(Scratch / "names.cab");
  // Each name with the attributes' low byte two bytes before it.
  const struct {
    std::string Name;
    bool Utf8;
  } Expected[] = {{"sel\\caf\xc3\xa9.txt", true}, {"sel\\\xe6\x97\xa5\\\xd0\xb4.txt", true}, {"sel\\plain.txt", false}};
  for (const auto& [Name, Utf8] : Expected) {
    const size_t At = Bytes.find(Name + '\0');
    ASSERT_NE(At, std::string::npos) << Name;
    EXPECT_EQ((static_cast<unsigned char>(Bytes[At - 2]) & 0x80) != 0, Utf8) << Name;
  }
  ASSERT_EQ(Unpack(Scratch / "names.cab", Scratch / "out"), prOk);
  EXPECT_EQ(ReadWholeFile(Scratch / "out\\sel\\caf\xe9.txt"), "ansi");
  EXPECT_EQ(TFileStream(AnsiToWide(Scratch / "out\\sel\\") + L"\x65e5\\\x0434.txt", fmOpenRead).Size(), 4);
}

// A file in a folder deeper than MAX_PATH goes in and comes out whole, under its short name in
// the cabinet.
TEST(CabPlugIn, PacksFilesFromAFolderBeyondMaxPath) {
  TScratchDir Scratch;
  std::wstring Deep = AnsiToWide(Scratch.Path());
  while (Deep.size() <= MAX_PATH) Deep += L"\\folder";
  Deep += L"\\sel";
  ASSERT_EQ(CreateFolderTree(Deep), 0);
  TFileStream(Deep + L"\\a.txt", fmCreate).WriteBuffer("deep", 4);
  ASSERT_EQ(Pack(Scratch / "deep.cab", {WideToAnsi(Deep)}), prOk);
  ASSERT_EQ(Unpack(Scratch / "deep.cab", Scratch / "out"), prOk);
  EXPECT_EQ(ReadWholeFile(Scratch / "out\\sel\\a.txt"), "deep");
}

// A second pack over a cabinet that lies in the selected folder does not take the old one in.
TEST(CabPlugIn, ACabinetInsideTheSelectedFolderIsNotPackedIntoItself) {
  TScratchDir Scratch;
  Scratch.WriteFile("sel\\a.txt", "a");
  Scratch.WriteFile("sel\\sub\\b.txt", "b");
  const std::string Cabinet = Scratch / "sel\\out.cab";
  for (int Run = 0; Run < 2; ++Run) ASSERT_EQ(Pack(Cabinet, {Scratch / "sel"}), prOk) << Run;
  ASSERT_EQ(Unpack(Cabinet, Scratch / "t"), prOk);
  EXPECT_EQ(NamesBelow(Scratch / "t"),
            (std::vector<std::string>{"sel\\", "sel\\a.txt", "sel\\sub\\", "sel\\sub\\b.txt"}));
}

TEST(CabPlugIn, ProgressMovesWithTheDataAndClosesAt100) {
  TScratchDir Scratch;
  std::vector<std::string> Files;
  for (const char* Name : {"1.bin", "2.bin", "3.bin", "4.bin"})
    Files.push_back(Scratch.WriteFile(Name, std::string(1000, Name[0])));
  std::string Cabinet = Scratch / "four.cab";
  ASSERT_EQ(Pack(Cabinet, Files), prOk);
  ASSERT_GE(Reports.size(), 3u);
  EXPECT_EQ(Reports.front().Position, 0);
  EXPECT_EQ(Texts(Reports.front()), Files[0] + "|" + Scratch.Path() + "|" + Scratch.Path());
  EXPECT_EQ(Reports.back().Position, 100);
  EXPECT_EQ(Texts(Reports.back()), "||");
  for (size_t I = 1; I + 1 < Reports.size(); ++I) {
    EXPECT_LE(Reports[I].Position, 99);
    EXPECT_EQ(Reports[I].Caption, "CAB Packing...");
    EXPECT_EQ(Reports[I].FromName + "|" + Reports[I].ToName, Scratch.Path() + "|" + Cabinet);
  }

  std::string Out = Scratch / "out";
  ASSERT_EQ(Unpack(Cabinet, Out), prOk);
  // Each file is named as it begins, and the share moves with its data.
  EXPECT_EQ(Positions(), (std::vector<int>{0, 0, 25, 25, 50, 50, 75, 75, 99, 100}));
  for (const TReport& R : Reports) EXPECT_EQ(R.Caption, "CAB Unpacking...");
  EXPECT_EQ(Texts(Reports[0]), Cabinet + "|" + Cabinet + "|" + Out);
  EXPECT_EQ(Texts(Reports[1]), "1.bin|" + Cabinet + "|" + Out);
  EXPECT_EQ(Texts(Reports[3]), "2.bin|" + Cabinet + "|" + Out);
  EXPECT_EQ(Texts(Reports.back()), Cabinet + "|" + Cabinet + "|" + Out);
  for (const std::string& File : Files)
    EXPECT_EQ(ReadWholeFile(Out + "\\" + ExtractFileName(File)), ReadWholeFile(File));
}

TEST(CabPlugIn, ZeroSizeTotalsReportZeroUntilTheEnd) {
  TScratchDir Scratch;
  std::string Cabinet = Scratch / "empty.cab";
  ASSERT_EQ(Pack(Cabinet, {Scratch.WriteFile("e1", ""), Scratch.WriteFile("e2", "")}), prOk);
  for (size_t I = 0; I + 1 < Reports.size(); ++I) EXPECT_EQ(Reports[I].Position, 0);
  ASSERT_EQ(Unpack(Cabinet, Scratch / "out"), prOk);
  EXPECT_EQ(Positions(), (std::vector<int>{0, 0, 0, 100}));
  EXPECT_EQ(NamesBelow(Scratch / "out"), (std::vector<std::string>{"e1", "e2"}));
}

TEST(CabPlugIn, CancelInBothDirectionsKeepsWhatWasDone) {
  TScratchDir Scratch;
  std::vector<std::string> Files;
  for (int I = 1; I <= 4; ++I) Files.push_back(Scratch.WriteFile(IntToStr(I) + ".bin", Incompressible(300000, I)));
  std::string Cabinet = Scratch / "c.cab";
  ASSERT_EQ(Pack(Cabinet, Files), prOk);

  // Cancelled when a file begins, at its first block and deep inside it, also in the last file:
  // the files before it stay, no part of it is left, and the answer is the cancel, not a failure.
  ASSERT_EQ(Unpack(Cabinet, Scratch / "all"), prOk);
  const std::vector<TReport> Whole = Reports;
  auto BeginsAt = [&](const std::string& Name) {
    auto Begins = std::find_if(Whole.begin(), Whole.end(), [&](const TReport& R) { return R.FileName == Name; });
    return size_t(Begins - Whole.begin()) + 1;
  };
  for (size_t Cut : {2, 4}) {
    const size_t Begins = BeginsAt(IntToStr(int(Cut)) + ".bin");
    ASSERT_LT(Begins + 4, Whole.size());
    std::vector<std::string> Kept;
    for (size_t I = 1; I < Cut; ++I) Kept.push_back(IntToStr(int(I)) + ".bin");
    for (size_t At : {Begins, Begins + 1, Begins + 4}) {
      CancelAtReport = At;
      std::string Out = Scratch / ("out" + IntToStr(int(At)));
      EXPECT_EQ(Unpack(Cabinet, Out), prCancelled) << At;
      EXPECT_EQ(NamesBelow(Out), Kept) << At;
      EXPECT_TRUE(ReadWholeFile(Out + "\\1.bin") == ReadWholeFile(Files[0]));
      EXPECT_EQ(Reports.back().Position, 100);
    }
  }

  // Stopped inside a file, the library would keep part of it under its full name: no cabinet
  // is left rather than one holding a cut file.
  for (size_t At : {2u, 5u}) {
    CancelAtReport = At;
    EXPECT_EQ(Pack(Scratch / "cancelled.cab", Files), prCancelled) << At;
    EXPECT_EQ(Reports.back().Position, 100);
    EXPECT_FALSE(FileExists(Scratch / "cancelled.cab")) << At;
  }
  CancelAtReport = 0;
}

TEST(CabPlugIn, ASetOfThreeCabinetsUnpacksFromAnyPart) {
  TScratchDir Scratch;
  Scratch.WriteFile("s1.cab", BuildStoredCabinet({{"one.txt", "1"}}, {"", "s2.cab", 9, 0}));
  Scratch.WriteFile("s2.cab", BuildStoredCabinet({{"two.txt", "2"}}, {"s1.cab", "s3.cab", 9, 1}));
  Scratch.WriteFile("s3.cab", BuildStoredCabinet({{"three.txt", "3"}}, {"s2.cab", "", 9, 2}));
  for (const char* Start : {"s1.cab", "s3.cab"}) {
    ASSERT_EQ(Unpack(Scratch / Start, Scratch / "out"), prOk) << Start;
    EXPECT_EQ(NamesBelow(Scratch / "out"), (std::vector<std::string>{"one.txt", "three.txt", "two.txt"})) << Start;
    // The share is of the whole set's data.
    EXPECT_EQ(Positions(), (std::vector<int>{0, 0, 33, 33, 67, 67, 99, 100})) << Start;
    RemoveTree(Scratch / "out");
  }
}

TEST(CabPlugIn, FailuresReachTheHostWithAClearMessage) {
  TScratchDir Scratch;
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
  };
  std::string Good = BuildStoredCabinet({{"first.txt", std::string(32768, '1')}, {"second.txt", std::string(40000, '2')}});
  const TCase Cases[] = {{"NotACabinet", std::string(200, 'x'), "is not a cabinet"},
                         {"ShortHeader", Good.substr(0, 20), "is not a cabinet"},
                         {"TruncatedData", Good.substr(0, Good.size() - 20000), "is damaged"},
                         {"NoFileTable", Good.substr(0, 44), "is not a cabinet or is damaged"}};
  for (const TCase& C : Cases) {
    std::string Cabinet = Scratch.WriteFile(std::string(C.Name) + ".cab", C.Bytes);
    std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Cabinet, Scratch / C.Name); });
    EXPECT_NE(Message.find(C.Message), std::string::npos) << C.Name << ": " << Message;
    EXPECT_NE(Message.find(Cabinet), std::string::npos) << C.Name << ": " << Message;
  }
  EXPECT_EQ(NamesBelow(Scratch / "TruncatedData"), std::vector<std::string>{"first.txt"});
  std::string Missing = Scratch / "missing.txt";
  std::string Message = FailureMessage<EPlugInFailure>([&] {
    Pack(Scratch / "m.cab", {Scratch.WriteFile("here", "h"), Missing});
  });
  EXPECT_NE(Message.find(Missing), std::string::npos) << Message;
}

namespace {
// A deflate block of the fixed codes, written a symbol at a time.
class TFixedBlock {
 public:
  explicit TFixedBlock(bool Last) { FBits.Put(Last, 1).Put(1, 2); }
  TFixedBlock& Literals(const std::string& Text) {
    for (unsigned char C : Text) C < 144 ? FBits.PutCode(0x30 + C, 8) : FBits.PutCode(0x190 + C - 144, 9);
    return *this;
  }
  // Length 3 to 10, or 258; Distance 1 to 8.
  TFixedBlock& Match(int Length, int Distance) {
    if (Length == 258) FBits.PutCode(0xC5, 8);
    else FBits.PutCode(Length - 2, 7);
    if (Distance <= 4) FBits.PutCode(Distance - 1, 5);
    else FBits.PutCode(Distance <= 6 ? 4 : 5, 5).Put((Distance - 5) % 2, 1);
    return *this;
  }
  std::string End() {
    FBits.PutCode(0, 7);
    return FBits.AlignToByte().Text();
  }

 private:
  TBitWriter FBits;
};

std::string Repeated(int Matches) {
  TFixedBlock Block(true);
  Block.Literals("z");
  for (int I = 0; I < Matches; ++I) Block.Match(258, 1);
  return Block.End();
}
}  // namespace

// MSZIP data is decoded once before the cabinet library sees it: a block whose stream does not
// give exactly its bytes is refused, the library's decoder writing past its buffer on one that
// gives more; an older file of the name stays. A match into the block before is the format's own
// and passes.
TEST(CabPlugIn, RefusesMsZipBlocksThatDoNotGiveTheirBytes) {
  TScratchDir Scratch;
  std::string Cabinet = Scratch.WriteFile(
      "history.cab", BuildMsZipCabinet("f.txt", {{TFixedBlock(true).Literals("abcdefgh").End(), 8},
                                                 {TFixedBlock(true).Match(8, 8).End(), 8}}));
  ASSERT_EQ(Unpack(Cabinet, Scratch / "history"), prOk);
  // The second half is the library's: Wine's gives zeros for a match into the block before.
  EXPECT_EQ(ReadWholeFile(Scratch / "history\\f.txt").substr(0, 8), "abcdefgh");
  EXPECT_EQ(ReadWholeFile(Scratch / "history\\f.txt").size(), 16u);

  struct TCase {
    const char* Fault;
    std::vector<TCabTestBlock> Blocks;
  };
  const std::string Text = TFixedBlock(true).Literals("twenty bytes of text").End();
  const TCase Cases[] = {
      {"more than the block's bytes", {{Repeated(155), 32768}}},
      {"fewer than the block's bytes", {{TFixedBlock(true).Literals("abc").End(), 5}}},
      {"a stream cut in its middle", {{Text.substr(0, Text.size() / 2), 20}}},
      {"no last block", {{TFixedBlock(false).Literals("a").End(), 1}}},
      {"a match before the folder's first byte", {{TFixedBlock(true).Literals("a").Match(3, 4).End(), 4}}},
      {"a match before the folder's first byte, in its second block",
       {{TFixedBlock(true).Literals("ab").End(), 2}, {TFixedBlock(true).Match(3, 3).End(), 3}}},
  };
  for (const TCase& C : Cases) {
    TScratchDir Case;
    std::string Damaged = Case.WriteFile("damaged.cab", BuildMsZipCabinet("f.txt", C.Blocks));
    Case.WriteFile("out\\f.txt", "older");
    std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Damaged, Case / "out"); });
    EXPECT_NE(Message.find("does not decode"), std::string::npos) << C.Fault << ": " << Message;
    EXPECT_NE(Message.find(Damaged), std::string::npos) << C.Fault << ": " << Message;
    EXPECT_EQ(NamesBelow(Case / "out"), std::vector<std::string>{"f.txt"}) << C.Fault;
    EXPECT_EQ(ReadWholeFile(Case / "out\\f.txt"), "older") << C.Fault;
  }
}

// A block split between cabinets of a set is checked with its parts joined; a last block that
// gives bytes of its own is a whole one, and is checked alone.
TEST(CabPlugIn, RefusesAnMsZipBlockSplitBetweenCabinetsThatDoesNotGiveItsBytes) {
  struct TCase {
    const char* Fault;
    std::string Stream;
    size_t Parts;                // cabinets, each holding a part of the block
    uint16_t FirstBytes, Bytes;  // of the block in the first cabinet and in the last
    const char* Refused;         // nullptr: unpacked
    bool LastHasNoBlock = false;
  };
  const std::string Text = TFixedBlock(true).Literals("split between two cabinets").End();
  const TCase Cases[] = {
      {"a whole stream", Text, 2, 0, 26, nullptr},
      {"a whole stream in three cabinets", Text, 3, 0, 26, nullptr},
      {"a stream that gives more", Repeated(155), 2, 0, 32768,
       "c1.cab is damaged: its first data block, with the part in the cabinet before, does not decode to its 32768 bytes"},
      {"a stream in three cabinets that gives more", Repeated(155), 3, 0, 32768,
       "c2.cab is damaged: its first data block, with the part in the cabinet before, does not decode to its 32768 bytes"},
      {"its first part taken for a whole block", Repeated(155), 2, 44, 32768,
       "c0.cab is damaged: data block 0 of folder 0 does not decode to its 44 bytes"},
      {"no block of it in the second cabinet", Repeated(155), 2, 0, 32768,
       "c1.cab is damaged: the data block begun in the cabinet before does not go on in it", true},
  };
  for (const TCase& C : Cases) {
    TScratchDir Scratch;
    const size_t Piece = C.Stream.size() / C.Parts;
    for (size_t K = 0; K < C.Parts; ++K) {
      const bool First = K == 0, Last = K + 1 == C.Parts;
      const std::string Part = C.Stream.substr(K * Piece, Last ? std::string::npos : Piece);
      const TCabTestSet Set = {First ? "" : "c" + std::to_string(K - 1) + ".cab",
                               Last ? "" : "c" + std::to_string(K + 1) + ".cab", 5, uint16_t(K)};
      const uint16_t FolderNo = First ? 0xFFFE : Last ? 0xFFFD : 0xFFFF;
      std::string Cabinet = BuildMsZipCabinet("f.txt", {{Part, Last ? C.Bytes : First ? C.FirstBytes : uint16_t(0)}},
                                              {Set, FolderNo, C.Bytes, !First});
      // Without a block of its own the cabinet still holds the rest of the stream where one would be.
      // The header, a name and a disk for each neighbour ("cN.cab", "disk"), coffCabStart.
      const size_t BlockCountAt = 36 + 12 * (size_t(!First) + size_t(!Last)) + 4;
      if (Last && C.LastHasNoBlock) Cabinet[BlockCountAt] = '\0';
      Scratch.WriteFile("c" + std::to_string(K) + ".cab", Cabinet);
    }
    std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Scratch / "c0.cab", Scratch / "out"); });
    if (C.Refused) {
      EXPECT_NE(Message.find(C.Refused), std::string::npos) << C.Fault << ": " << Message;
      EXPECT_EQ(NamesBelow(Scratch / "out"), std::vector<std::string>{}) << C.Fault;
    } else {
      EXPECT_EQ(Message, "(no failure)") << C.Fault;
      EXPECT_EQ(ReadWholeFile(Scratch / "out\\f.txt"), "split between two cabinets") << C.Fault;
    }
  }
}

// The cabinet is written beside its target: whatever ends the run, an older cabinet of that
// name stays byte for byte, no file is left beside it, and no source file stays open.
TEST(CabPlugIn, AFailedOrCancelledPackLeavesTheOldCabinetAndNoOpenFile) {
  struct TCase {
    const char* Name;
    size_t CancelAt;           // 0: not cancelled
    bool LongName;             // a selected file whose name in the cabinet is too long
    bool Missing;              // a selected file that does not exist
    const char* Message;       // of the failure; nullptr: cancelled
  };
  const TCase Cases[] = {{"CancelledInTheFirstFile", 2, false, false, nullptr},
                         {"CancelledLater", 5, false, false, nullptr},
                         {"NameTooLong", 0, true, false, "is too long for a cabinet"},
                         {"MissingFile", 0, false, true, "cannot be added"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScratchDir Scratch;
    std::vector<std::string> Files;
    for (int I = 1; I <= 4; ++I)
      Files.push_back(Scratch.WriteFile("sel\\" + IntToStr(I) + ".bin", Incompressible(100000, I)));
    if (C.LongName)
      Files.push_back(Scratch.WriteFile("sel\\" + std::string(150, 'd') + "\\" + std::string(120, 'n') + ".txt", "n"));
    if (C.Missing) Files.push_back(Scratch / "sel\\missing.bin");
    std::string Cabinet = Scratch.WriteFile("out\\old.cab", "the old cabinet");
    CancelAtReport = C.CancelAt;
    if (C.Message) {
      std::string Message = FailureMessage<EPlugInFailure>([&] { Pack(Cabinet, Files); });
      EXPECT_NE(Message.find(C.Message), std::string::npos) << Message;
    } else {
      EXPECT_EQ(Pack(Cabinet, Files), prCancelled);
    }
    CancelAtReport = 0;
    EXPECT_TRUE(ReadWholeFile(Cabinet) == "the old cabinet");
    EXPECT_EQ(NamesBelow(Scratch / "out"), std::vector<std::string>{"old.cab"});
    for (int I = 0; I < 4; ++I) EXPECT_TRUE(DeleteFileA(Files[I].c_str())) << Files[I] << " is still open";
  }
}

// What one cabinet cannot hold is refused before anything is written, naming the limit: more
// files than its 16-bit count (the same file selected again and again) and more than 2 GiB (a
// sparse file); and a selection of folders without a file, whose cabinet no other reader takes.
TEST(CabPlugIn, ASelectionBeyondOneCabinetIsRefusedBeforeWriting) {
  TScratchDir Scratch;
  std::string Small = Scratch.WriteFile("small.txt", "s");
  std::string Huge = Scratch / "huge.bin";
  HANDLE File = CreateFileA(Huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(File, INVALID_HANDLE_VALUE);
  LARGE_INTEGER Size;
  Size.QuadPart = 0x80000000ll;
  ASSERT_TRUE(SetFilePointerEx(File, Size, nullptr, FILE_BEGIN) && SetEndOfFile(File));
  CloseHandle(File);
  struct TCase {
    const char* Name;
    std::vector<std::string> Files;
    const char* Message;
  };
  const TCase Cases[] = {{"TooManyFiles", std::vector<std::string>(65536, Small), "at most 65,535"},
                         {"TooMuchData", {Small, Huge}, "at most 2 GiB"},
                         {"NoFile", {Scratch / "empty"}, "holds no file"}};
  ASSERT_TRUE(CreateDirectoryA((Scratch / "empty").c_str(), nullptr));
  for (const TCase& C : Cases) {
    std::string Cabinet = Scratch / (std::string(C.Name) + "\\out.cab");
    std::string Message = FailureMessage<EPlugInFailure>([&] { Pack(Cabinet, C.Files); });
    EXPECT_NE(Message.find(C.Message), std::string::npos) << C.Name << ": " << Message;
    EXPECT_EQ(NamesBelow(Scratch / C.Name), std::vector<std::string>{}) << C.Name;
  }
}

// One large file reports its share as its data comes, not only at its start and end.
TEST(CabPlugIn, UnpackProgressMovesWithinALargeFile) {
  TScratchDir Scratch;
  std::string Cabinet = Scratch / "large.cab";
  ASSERT_EQ(Pack(Cabinet, {Scratch.WriteFile("large.bin", Incompressible(400000))}), prOk);
  ASSERT_EQ(Unpack(Cabinet, Scratch / "out"), prOk);
  std::vector<int> Seen = Positions();
  EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
  std::set<int> Within(Seen.begin(), Seen.end());
  Within.erase(0);
  Within.erase(99);
  Within.erase(100);
  EXPECT_GE(Within.size(), 5u) << "positions between the start and the end";
}
