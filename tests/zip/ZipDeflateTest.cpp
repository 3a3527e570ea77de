// The compressor through its seam: round trips through our inflate at every level, the block
// forms it picks, the length limits of its trees, encryption, and cancelling.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "DeflateHarness.h"
#include "TestSupport.h"
#include "ZipCrypt.h"
#include "ZipObj.h"
#include "ZipTrees.h"

namespace {

std::string RandomBytes(size_t N, unsigned Seed) {
  std::mt19937 Rng(Seed);
  std::string S(N, '\0');
  for (char& C : S) C = char(Rng());
  return S;
}

std::string Text(size_t N) {
  const char* Words[] = {"deflate ", "window ", "hash ", "chain ", "match ", "lazy ", "the ", "of ", "\r\n"};
  std::mt19937 Rng(7);
  std::string S;
  while (S.size() < N) S += Words[Rng() % 9];
  S.resize(N);
  return S;
}

// Bytes 0..23 in Fibonacci proportion.
std::string Skewed(size_t N) {
  std::vector<double> Fib{1, 1};
  while (Fib.size() < 24) Fib.push_back(Fib[Fib.size() - 1] + Fib[Fib.size() - 2]);
  std::mt19937 Rng(3);
  std::discrete_distribution<int> Pick(Fib.begin(), Fib.end());
  std::string S(N, '\0');
  for (char& C : S) C = char(Pick(Rng));
  return S;
}

// What the entry holds, decoded: stored data as it is, deflated data through inflate.
std::string Unpacked(const TDeflated& D) {
  if (D.Method == 0) {
    if (D.Password.empty()) return D.Data;
    TZipKeys Keys;
    Keys.Init(D.Password);
    std::string Plain = D.Data;
    Keys.DecryptBuffer(Plain.data(), uint32_t(Plain.size()));
    return Plain.substr(EncryptionHeaderBytes);
  }
  return Decode(EntryOf(D)).Output;
}

uint32_t CrcOf(const std::string& S) { return ~Crc32Update(0xFFFFFFFF, S.data(), S.size()); }

struct TRoundTripCase {
  const char* Name;
  std::string Data;
};

TEST(Deflate, RoundTripsEveryLevelThroughInflate) {
  const std::string Random40k = RandomBytes(40000, 5);
  // Repeats at the farthest distance a match may reach, and one byte beyond it.
  const std::string AtReach = RandomBytes(MaxDistance, 6), BeyondReach = RandomBytes(MaxDistance + 1, 8);
  const TRoundTripCase Cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"text", Text(100000)},
      {"binary", std::string(4096, '\0') + Text(3000) + RandomBytes(3000, 1) + std::string(4096, '\xFF')},
      {"incompressible", RandomBytes(150000, 2)},
      {"all the same", std::string(300000, 'a')},
      {"skewed frequencies", Skewed(70000)},
      {"just before the slide", Text(65274)},
      {"window and one", Text(65537)},
      {"matches to stored bytes", Random40k + Random40k + Text(1000) + Random40k},
      {"repeats at the window's reach", AtReach + AtReach + AtReach},
      {"repeats beyond the window's reach", BeyondReach + BeyondReach},
  };
  TDeflateRig Rig;  // one writer for everything, as a packing run keeps it
  for (const TRoundTripCase& C : Cases)
    for (int Level = 0; Level <= 9; ++Level) {
      SCOPED_TRACE(std::string(C.Name) + " at level " + std::to_string(Level));
      const TDeflated D = Rig.RunBytes(C.Data, Level);
      EXPECT_EQ(D.Result, int32_t(D.Data.size()));
      EXPECT_EQ(D.Crc, CrcOf(C.Data));
      EXPECT_TRUE(Unpacked(D) == C.Data);
    }
}

TEST(Deflate, SmallFilesAreStoredWhole) {
  TDeflateRig Rig;
  for (const std::string& Data : {std::string(), std::string("x"), std::string("xyz")}) {
    const TDeflated D = Rig.RunBytes(Data, 6);
    EXPECT_EQ(D.Method, 0);
    EXPECT_EQ(D.Data, Data);
    EXPECT_EQ(D.Result, int32_t(Data.size()));
  }
}

// Walks a stream that must be stored blocks only; answers their count, 0 when it is not.
int StoredBlocks(const std::string& S) {
  size_t Pos = 0;
  for (int Blocks = 1;; ++Blocks) {
    if (Pos + 5 > S.size()) return 0;
    const uint8_t Header = uint8_t(S[Pos]);
    // 3 header bits then padding; the padding is zero.
    if ((Header & 0xFE) != 0) return 0;
    const uint16_t Len = uint16_t(uint8_t(S[Pos + 1]) | uint8_t(S[Pos + 2]) << 8);
    const uint16_t NLen = uint16_t(uint8_t(S[Pos + 3]) | uint8_t(S[Pos + 4]) << 8);
    if (uint16_t(~Len) != NLen) return 0;
    Pos += 5 + Len;
    if (Header & 1) return Pos == S.size() ? Blocks : 0;
  }
}

TEST(Deflate, IncompressibleDataGoesOutInStoredBlocks) {
  TDeflateRig Rig;
  const std::string Data = RandomBytes(200000, 9);
  for (int Level : {1, 6, 9}) {
    const TDeflated D = Rig.RunBytes(Data, Level);
    EXPECT_EQ(D.Method, 8);
    EXPECT_GE(StoredBlocks(D.Data), 4) << "level " << Level;
  }
}

// The block type of a stream's first block (0 stored, 1 fixed, 2 dynamic).
int FirstBlockType(const TDeflated& D) { return (uint8_t(D.Data[0]) >> 1) & 3; }

TEST(Deflate, PicksFixedCodesForShortTextAndDynamicForLonger) {
  TDeflateRig Rig;
  const TDeflated Short = Rig.RunBytes("abcabcabcabcabcabc hello hello hello", 6);
  ASSERT_EQ(Short.Method, 8);
  EXPECT_EQ(FirstBlockType(Short), 1);
  const TDeflated Long = Rig.RunBytes(Text(20000), 6);
  EXPECT_EQ(FirstBlockType(Long), 2);
}

TEST(Deflate, BytesOfEveryValueInSkewedProportionAreCodedNotStored) {
  // Every byte value occurs, most of them rarely: no form but the dynamic codes is small.
  std::mt19937 Rng(13);
  std::vector<double> Weights;
  for (int V = 0; V < 256; ++V) Weights.push_back(1.0 / (V + 1));
  std::discrete_distribution<int> Pick(Weights.begin(), Weights.end());
  std::string Data(40000, '\0');
  for (char& C : Data) C = char(Pick(Rng));
  TDeflateRig Rig;
  for (int Level : {1, 6}) {
    const TDeflated D = Rig.RunBytes(Data, Level);
    ASSERT_EQ(D.Method, 8);
    EXPECT_EQ(FirstBlockType(D), 2) << "level " << Level;
    EXPECT_LT(D.Data.size(), Data.size() * 9 / 10) << "level " << Level;
  }
}

// Leaves of a tree: the longest code, and whether the lengths make a complete prefix code.
void ExpectLimitedAndComplete(const TTreeNode* Tree, int Symbols, int Limit) {
  uint32_t Kraft = 0;
  int Longest = 0;
  for (int N = 0; N < Symbols; ++N)
    if (Tree[N].Len != 0) {
      Longest = std::max<int>(Longest, Tree[N].Len);
      Kraft += 1u << (MaxCodeBits - Tree[N].Len);
    }
  EXPECT_LE(Longest, Limit);
  EXPECT_EQ(Longest, Limit) << "the frequencies should have needed the limit";
  EXPECT_EQ(Kraft, 1u << MaxCodeBits);
}

enum TTreeKind { LiteralTreeKind, DistanceTreeKind, BitLengthTreeKind };

}  // namespace

// The compressor's parts on buffers of their own, reached as its units reach them.
class TDeflateProbe {
 public:
  explicit TDeflateProbe(TZipWriter& Zip) : FBuffers(std::make_unique<TDeflateBuffers>()), FState(Zip, *FBuffers) {
    FState.InitTreeDescriptors();
    FState.InitTrees();
  }
  TTreeNode* Tree(TTreeKind Kind) { return Desc(Kind).DynamicTree; }
  int MaxCode(TTreeKind Kind) { return Desc(Kind).MaxCode; }
  void BuildTree(TTreeKind Kind) { FState.BuildTree(Desc(Kind)); }
  // Dist 0: Value is a literal byte; else a match of length Value at distance Dist.
  struct TEntry {
    uint16_t Dist, Value;
  };
  // Entries tallied as the matcher tallies them and sent as the file's one block, not stored;
  // answers the stream.
  std::string SendBlock(TRigWriter& Zip, const std::vector<TEntry>& Entries) {
    const TScratchDir Dir;
    const std::string Output = Dir / "block.bin";
    TZipHeaderInfo Entry;
    Entry.InternalAttributes = 2;
    Zip.CurrentEntry = &Entry;
    Zip.PackLevel = 1;  // no early end of the block
    Zip.OutStream = std::make_unique<TLFNFileStream>(Output, fmCreate);
    FState.InitBitOutput();
    for (const TEntry& E : Entries) FState.TallyMatch(E.Dist, uint8_t(E.Dist == 0 ? E.Value : E.Value - MinMatch));
    FState.FlushBlock(nullptr, 0, true);
    Zip.OutStream->Close();
    Zip.OutStream.reset();
    Zip.CurrentEntry = nullptr;
    return ReadWholeFile(Output);
  }
  // A refill of a window that does not slide, with ScanPos and Lookahead as given.
  void FillWindow(uint16_t ScanPos, uint16_t Lookahead) {
    FState.WindowSize = DeflateWindowBytes;
    FState.Sliding = 0;
    FState.ScanPos = ScanPos;
    FState.Lookahead = Lookahead;
    FState.FillWindow();
  }

 private:
  TTreeDesc& Desc(TTreeKind Kind) {
    return Kind == LiteralTreeKind ? FState.LiteralDesc : Kind == DistanceTreeKind ? FState.DistanceDesc : FState.BitLengthDesc;
  }
  std::unique_ptr<TDeflateBuffers> FBuffers;
  TDeflateState FState;
};

namespace {

TEST(Deflate, TreesKeepTheirLengthLimitsForSkewedFrequencies) {
  TDeflateRig Rig;
  TDeflateProbe Probe(Rig.Writer);
  // Frequencies 1, 1, 2, 4, ...: an unlimited tree would be a chain as deep as it has symbols.
  TTreeNode* Literals = Probe.Tree(LiteralTreeKind);
  Literals[EndOfBlock].Freq = 0;
  for (int N = 0; N < 16; ++N) Literals[N].Freq = uint16_t(N == 0 ? 1 : 1 << (N - 1));
  Literals[16].Freq = 0x7FFF;  // depth 16 in all, within the 16-bit frequencies
  Probe.BuildTree(LiteralTreeKind);
  ExpectLimitedAndComplete(Literals, LiteralSymbols, MaxCodeBits);

  TTreeNode* BitLengths = Probe.Tree(BitLengthTreeKind);
  for (int N = 0; N < 10; ++N) BitLengths[N].Freq = uint16_t(N == 0 ? 1 : 1 << (N - 1));
  Probe.BuildTree(BitLengthTreeKind);
  ExpectLimitedAndComplete(BitLengths, CodeLengthSymbols, MaxCodeLengthBits);
}

TEST(Deflate, TreeWithoutSymbolsStillGetsTwoCodes) {
  TDeflateRig Rig;
  TDeflateProbe Probe(Rig.Writer);
  Probe.BuildTree(DistanceTreeKind);
  EXPECT_EQ(Probe.MaxCode(DistanceTreeKind), 1);
  EXPECT_EQ(Probe.Tree(DistanceTreeKind)[0].Len, 1);
  EXPECT_EQ(Probe.Tree(DistanceTreeKind)[1].Len, 1);
}

// What a list of literals and matches stands for.
std::string Expanded(const std::vector<TDeflateProbe::TEntry>& Entries) {
  std::string Out;
  for (const TDeflateProbe::TEntry& E : Entries)
    if (E.Dist == 0) Out += char(E.Value);
    else
      for (int I = 0; I < E.Value; ++I) Out += Out[Out.size() - E.Dist];
  return Out;
}

// Random bytes, then matches of random length at random distances within what came before
// (every distance code, the first and last distance of each), among a quarter of literals.
std::vector<TDeflateProbe::TEntry> RandomEntries(int Count) {
  std::mt19937 Rng(11);
  std::vector<TDeflateProbe::TEntry> Entries;
  size_t Bytes = 0;
  const auto Add = [&](uint16_t Dist, uint16_t Value) {
    Entries.push_back({Dist, Value});
    Bytes += Dist == 0 ? 1 : Value;
  };
  for (int I = 0; I < 300; ++I) Add(0, uint16_t(Rng() & 0xFF));
  while (int(Entries.size()) < Count) {
    const uint16_t Length = uint16_t(MinMatch + Rng() % (MaxMatch - MinMatch + 1));
    const int Code = int(Rng() % DistanceSymbols);
    const int First = StaticTrees().DistanceBaseTable[Code] + 1, Last = First + (1 << ExtraDistanceBits[Code]) - 1;
    const int Reach = int(std::min<size_t>(Bytes, MaxDistance));
    const int Pick = int(Rng() % 4);
    if (Pick == 0 || First > Reach) Add(0, uint16_t(Rng() & 0xFF));
    else Add(uint16_t(Pick == 1 ? First : Pick == 2 ? std::min(Last, Reach) : First + Rng() % (std::min(Last, Reach) - First + 1)), Length);
  }
  return Entries;
}

// Distance codes 0-13 in proportion 1, 2, 4, ... and three matches of the farthest code, each
// after Before literals (which moves the bit position they start at): its Huffman code is too
// long to go out with its 13 extra bits in one piece.
std::vector<TDeflateProbe::TEntry> FarMatchesWithLongCode(int Before) {
  std::vector<TDeflateProbe::TEntry> Entries;
  for (int I = 0; I < 300; ++I) Entries.push_back({0, uint16_t(I * 7 & 0xFF)});
  for (int I = 0; I < 130; ++I) Entries.push_back({300, MaxMatch});  // 33,000 bytes to reach back
  for (int Code = 0; Code < 14; ++Code)
    for (int N = 0; N < 1 << Code; ++N) Entries.push_back({uint16_t(StaticTrees().DistanceBaseTable[Code] + 1), 4});
  for (int Far = 0; Far < 3; ++Far) {
    for (int N = 0; N < Before; ++N) Entries.push_back({0, 'q'});
    Entries.push_back({MaxDistance, 5});
  }
  return Entries;
}

TEST(Deflate, SendsEachLiteralAndMatchAsItWasTallied) {
  struct TCase {
    std::string Name;
    std::vector<TDeflateProbe::TEntry> Entries;
    bool FarCodeInTwoPieces;  // the farthest code and its extra bits are more than 24 bits
  };
  std::vector<TCase> Cases = {
      {"a few, in fixed codes", {{0, 'a'}, {0, 'b'}, {2, 3}, {1, MaxMatch}, {0, 0xFF}, {5, MaxMatch - 1}}, false},
      {"every length and distance code, many buffers long", RandomEntries(30000), false},
  };
  for (int Before = 0; Before < 8; ++Before)
    Cases.push_back({"far matches with a long code, " + std::to_string(Before) + " literals before each",
                     FarMatchesWithLongCode(Before), true});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDeflateRig Rig;
    TDeflateProbe Probe(Rig.Writer);
    const std::string Expected = Expanded(C.Entries);
    const std::string Stream = Probe.SendBlock(Rig.Writer, C.Entries);
    EXPECT_TRUE(Decode(TEntryData(Stream, int32_t(Expected.size()))).Output == Expected);
    if (C.FarCodeInTwoPieces) {
      EXPECT_GT(Probe.Tree(DistanceTreeKind)[DistanceSymbols - 1].Len + ExtraDistanceBits[DistanceSymbols - 1], 24)
          << "the case should need the far code sent in two pieces";
    }
  }
}

// The buffers serve one file after another (and the pack-ahead workers take files in any
// order), so a file's bytes must not depend on what they held before it: neither the bytes
// past its end, which a search compares, nor the head table's entries.
TEST(Deflate, AFileGivesTheSameBytesWhateverTheRunCompressedBefore) {
  // Its last string has two earlier occurrences, told apart only by the byte past the end: a
  // search that met a byte of an earlier file there would take the farther one.
  const std::string Told = "abcdefghQ" + Text(50) + "abcdefghZ" + Text(40) + "abcdefgh";
  const TRoundTripCase Files[] = {
      {"two occurrences told apart by the byte past the end", Told},
      {"a small text", Text(1500)},
      {"a text under the size that clears its own head-table entries", Text(3000)},
      {"a text that fills most of the window", Text(50000)},
      {"a text from an odd start", Text(100000).substr(777)},
      {"the same strings ending a byte short of the window, whose slide brings its last byte down",
       Text(65535 - Told.size()) + Told},
  };
  const TRoundTripCase Before[] = {
      {"a longer file with the byte that tells them apart", Told + "Q" + Text(300)},
      {"a file that slid the window", Text(200000) + Told + "Q"},
      {"an empty file", ""},
      {"a file of two bytes", "ab"},
      {"a small file, which clears its own head-table entries", Text(3000)},
      {"a file at the size that no longer does", Text(4095) + "x"},
      {"a file too large to clear only its own entries", Text(20000)},
      {"a file that slid the window twice", Text(200000)},
      {"an incompressible file", RandomBytes(70000, 4)},
      {"a run of the byte that tells them apart, up to the window's last byte", std::string(100000, 'Q')},
  };
  for (int Level : {1, 6, 9})
    for (const TRoundTripCase& File : Files) {
      const std::string Alone = TDeflateRig().RunBytes(File.Data, Level).Data;
      for (const TRoundTripCase& C : Before) {
        SCOPED_TRACE(std::string(File.Name) + " after " + C.Name + " at level " + std::to_string(Level));
        TDeflateRig Rig;
        Rig.RunBytes(C.Data, Level);
        EXPECT_TRUE(Rig.RunBytes(File.Data, Level).Data == Alone);
      }
    }
}

// Stretches of random bytes, short runs and copies of earlier pieces, as in a program file.
std::string Patchy(size_t N, unsigned Seed) {
  std::mt19937 Rng(Seed);
  std::string S;
  while (S.size() < N) {
    const unsigned Kind = Rng() % 4;
    if (Kind == 0) S += RandomBytes(50 + Rng() % 500, Rng());
    else if (Kind == 1) S += std::string(1 + Rng() % 100, char(Rng() % 4));
    else if (!S.empty()) {
      const size_t From = Rng() % S.size(), Len = 3 + Rng() % 100;
      for (size_t I = 0; I < Len; ++I) S += S[From + I];
      if (Kind == 3) S += char(Rng());
    }
  }
  return S;
}

// Both loops pass over positions of a stretch without matches unsearched; a later match that
// starts in such a stretch must not follow the chain links that a file before left at them. A
// long run leaves every link pointing one position back.
TEST(Deflate, PositionsPassedOverUnsearchedFollowNoLinksOfTheFileBefore) {
  for (unsigned Seed : {9, 12, 29})
    for (int Level = 1; Level <= 9; ++Level) {
      SCOPED_TRACE("seed " + std::to_string(Seed) + ", level " + std::to_string(Level));
      const std::string File = Patchy(14000, Seed);
      const std::string Alone = TDeflateRig().RunBytes(File, Level).Data;
      TDeflateRig Rig;
      Rig.RunBytes(std::string(106015, 'x'), Level);
      EXPECT_TRUE(Rig.RunBytes(File, Level).Data == Alone);
    }
}

TEST(Deflate, AWindowThatWouldOverrunRaisesInsteadOfReadingOn) {
  TDeflateRig Rig;
  Rig.Writer.CurrentFile = "C:\\in\\a.bin";
  TDeflateProbe Probe(Rig.Writer);
  try {
    Probe.FillWindow(0xFFF0, 0x20);
    FAIL() << "the read would have gone past the window";
  } catch (const EDeflateFault& E) {
    EXPECT_NE(std::string(E.what()).find("C:\\in\\a.bin"), std::string::npos) << E.what();
  }
}

TEST(Deflate, BothWaysOfTheSlideLowerEveryPositionAlike) {
  // Every 16-bit value: those below half a window leave it, the others drop by half a window.
  std::vector<uint16_t> Wide(0x10000), Narrow(0x10000);
  for (uint32_t V = 0; V < 0x10000; ++V) Wide[V] = Narrow[V] = uint16_t(V);
  SlideDownWide(Wide.data(), uint32_t(Wide.size()));
  SlideDownNarrow(Narrow.data(), uint32_t(Narrow.size()));
  for (uint32_t V = 0; V < 0x10000; ++V) {
    const uint16_t Expected = V >= HalfWindowBytes ? uint16_t(V - HalfWindowBytes) : 0;
    ASSERT_EQ(Wide[V], Expected) << V;
    ASSERT_EQ(Narrow[V], Expected) << V;
  }
}

// Ascii: distinct bytes of 7..127; binary: distinct bytes of 128..255; no string repeats.
std::string Classified(int Ascii, int Binary) {
  std::string S;
  for (int I = 0; I < Ascii; ++I) S += char(7 + I * 37 % 121);
  for (int I = 0; I < Binary; ++I) S += char(128 + I);
  return S;
}

TEST(Deflate, ClassifiesTextAndBinaryByTheFirstBlock) {
  struct TCase {
    int Ascii, Binary;
    uint16_t Attributes;
  };
  // Binary bytes up to a quarter of the others still make text.
  const TCase Cases[] = {{100, 25, 1}, {100, 26, 0}, {100, 0, 1}};
  TDeflateRig Rig;
  for (const TCase& C : Cases)
    EXPECT_EQ(Rig.RunBytes(Classified(C.Ascii, C.Binary), 6).InternalAttributes, C.Attributes)
        << C.Ascii << " ascii, " << C.Binary << " binary";
}

TEST(Deflate, SetsTheSpeedFlagsByLevel) {
  const uint16_t Expected[10] = {4, 4, 4, 0, 0, 0, 0, 0, 2, 2};
  TDeflateRig Rig;
  for (int Level = 0; Level <= 9; ++Level) EXPECT_EQ(Rig.RunBytes("some", Level).Flags, Expected[Level]) << Level;
}

TEST(Deflate, EncryptedOutputIsThePlainStreamEncrypted) {
  TDeflateRig Rig;
  const std::string Random = RandomBytes(70000, 4);
  for (const std::string& Data : {Text(50000), Random + Random, std::string("x")}) {
    const TDeflated Plain = Rig.RunBytes(Data, 6);
    const TDeflated Secret = Rig.RunBytes(Data, 6, "s3cret");
    ASSERT_EQ(Secret.Data.size(), Plain.Data.size() + EncryptionHeaderBytes);
    EXPECT_EQ(Secret.Result, Plain.Result);
    TZipKeys Keys;
    Keys.Init("s3cret");
    std::string Decrypted = Secret.Data;
    Keys.DecryptBuffer(Decrypted.data(), uint32_t(Decrypted.size()));
    EXPECT_TRUE(Decrypted.substr(EncryptionHeaderBytes) == Plain.Data);
    EXPECT_TRUE(Unpacked(Secret) == Data);
  }
}

TEST(Deflate, ReportsProgressOncePerRead) {
  TDeflateRig Rig;
  std::vector<int> Percents;
  Rig.Writer.OnFilePercentDone = [&](TObject*, int Percent) { Percents.push_back(Percent); };
  const TDeflated Whole = Rig.RunBytes(Text(100000), 6);
  // The first read takes 32768 bytes, each refill what the window has free.
  ASSERT_GE(Percents.size(), 3u);
  EXPECT_EQ(Percents.front(), 33);
  EXPECT_EQ(Percents.back(), 100);
  EXPECT_EQ(Whole.UncompressedSize, 100000);
  Percents.clear();
  Rig.RunBytes("", 6);
  EXPECT_TRUE(Percents.empty());
}

TEST(Deflate, CancelEndsTheLazyLoopWithMinusOne) {
  TDeflateRig Rig;
  Rig.Writer.OnTotalPercentDone = [&](TObject*, int) { Rig.Writer.RequestCancel(); };
  Rig.Writer.TotalBytes = 100000;
  EXPECT_EQ(Rig.RunBytes(Text(100000), 6).Result, -1);
  EXPECT_TRUE(Rig.Writer.CancelRequested);
}

TEST(Deflate, CancelRaisesAtTheNextWriteInTheGreedyLoop) {
  TDeflateRig Rig;
  Rig.Writer.DoProcessMessages = true;
  Rig.Writer.OnTotalPercentDone = [&](TObject*, int) { Rig.Writer.RequestCancel(); };
  Rig.Writer.TotalBytes = 100000;
  EXPECT_THROW(Rig.RunBytes(Text(100000), 1), EUserCanceled);
  EXPECT_FALSE(Rig.Writer.CancelRequested);
}

}  // namespace
