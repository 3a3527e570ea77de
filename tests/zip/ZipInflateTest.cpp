// Inflate against zlib's streams (made at build time) and against streams built bit by bit
// here, each with one fault; and the table builder's answers on its own.
#include <gtest/gtest.h>

#include <cstring>

#include "DecoderHarness.h"
#include "TestSupport.h"
#include "ZipInflate.h"
#include "ZipObj.h"

namespace {

// Canonical codes of a list of lengths, as RFC 1951 assigns them.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint16_t>& Lengths) {
  std::vector<uint32_t> Codes(Lengths.size());
  uint32_t Code = 0;
  for (int Length = 1; Length <= 16; ++Length, Code <<= 1)
    for (size_t S = 0; S < Lengths.size(); ++S)
      if (Lengths[S] == Length) Codes[S] = Code++;
  return Codes;
}

// Fixed code of a literal/length symbol.
void PutFixed(TBitWriter& W, int Symbol) {
  if (Symbol < 144) W.PutCode(0x30 + Symbol, 8);
  else if (Symbol < 256) W.PutCode(0x190 + Symbol - 144, 9);
  else if (Symbol < 280) W.PutCode(Symbol - 256, 7);
  else W.PutCode(0xC0 + Symbol - 280, 8);
}

// A dynamic block header whose code-length code gives 4 bits to each of the lengths 0 to 15
// unless CodeLength says otherwise; Lengths are written one symbol each unless Coded holds
// the code-length symbols (with their extra bits) to send instead.
struct TDynamicBlock {
  std::vector<uint16_t> Literal;
  std::vector<uint16_t> Distance;
  std::vector<uint16_t> CodeLength = std::vector<uint16_t>(16, 4);
  std::vector<std::pair<int, int>> Coded;  // symbol, extra value
  std::vector<uint32_t> LiteralCodes() const { return CanonicalCodes(Literal); }
  std::vector<uint32_t> DistanceCodes() const { return CanonicalCodes(Distance); }
};

const uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void PutDynamicHeader(TBitWriter& W, const TDynamicBlock& B, bool Last = true) {
  W.Put(Last, 1).Put(2, 2);
  W.Put(uint32_t(B.Literal.size() - 257), 5).Put(uint32_t(B.Distance.size() - 1), 5).Put(19 - 4, 4);
  std::vector<uint16_t> ClLengths(B.CodeLength);
  ClLengths.resize(19, 0);
  for (int I = 0; I < 19; ++I) W.Put(ClLengths[CodeLengthOrder[I]], 3);
  const std::vector<uint32_t> ClCodes = CanonicalCodes(ClLengths);
  const int ExtraBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
  std::vector<std::pair<int, int>> Coded = B.Coded;
  if (Coded.empty()) {
    for (uint16_t L : B.Literal) Coded.push_back({L, 0});
    for (uint16_t L : B.Distance) Coded.push_back({L, 0});
  }
  for (auto [Symbol, Extra] : Coded) W.PutCode(ClCodes[Symbol], ClLengths[Symbol]).Put(Extra, ExtraBits[Symbol]);
}

// A complete literal/length code: the literals take half the patterns, the end of block a
// quarter, the length codes 257 to 264 the last quarter.
std::vector<uint16_t> SimpleLiteralLengths() {
  std::vector<uint16_t> L(265, 0);
  for (int S = 0; S < 256; ++S) L[S] = 9;  // 256 * 2^-9 = 1/2
  L[256] = 2;                              // 1/4
  for (int S = 257; S < 265; ++S) L[S] = 5;  // 8 * 2^-5 = 1/4
  return L;
}

struct TInflated {
  uint16_t Result = 0xFFFF;
  TDecodeRun Run;
};

// Size: the entry's uncompressed size, which inflate never writes beyond.
TInflated InflateData(const std::string& Data, int32_t Size = 1000, size_t ArchiveBytes = std::string::npos) {
  TInflated R;
  TEntryData Entry(Data, Size);
  Entry.ArchiveBytes = ArchiveBytes;
  R.Run = RunDecoder([&](TExtractState& State) { R.Result = Inflate(State); }, Entry);
  return R;
}

// zlib's streams, written by make-deflate-cases.py beside the test program.
struct TDeflateCase {
  std::string Name;
  const std::string* Plain;
  std::string Stream;
};

class TDeflateCorpus {
 public:
  TDeflateCorpus() {
    const std::string File = ReadWholeFile(BuiltFile("deflate-cases.bin"));
    size_t Pos = 0;
    auto Take = [&](size_t N) {
      std::string S = File.substr(Pos, N);
      Pos += N;
      return S;
    };
    auto Number = [&](int Bytes) {
      uint32_t V = 0;
      std::memcpy(&V, Take(Bytes).data(), Bytes);
      return V;
    };
    FPlains.resize(File.empty() ? 0 : Number(2));
    for (std::string& Plain : FPlains) Plain = Take(Number(4));
    while (Pos < File.size()) {
      TDeflateCase C;
      C.Name = Take(Number(2));
      C.Plain = &FPlains.at(Number(2));
      C.Stream = Take(Number(4));
      Cases.push_back(std::move(C));
    }
  }
  std::vector<TDeflateCase> Cases;
  const TDeflateCase& Find(const std::string& Name) const {
    for (const TDeflateCase& C : Cases)
      if (C.Name == Name) return C;
    throw std::runtime_error("no deflate case " + Name);
  }

 private:
  std::vector<std::string> FPlains;
};

const TDeflateCorpus& Corpus() {
  static const TDeflateCorpus C;
  return C;
}

}  // namespace

TEST(Inflate, DecodesZlibStreamsOfEveryLevelAndStrategy) {
  ASSERT_GT(Corpus().Cases.size(), 100u);
  for (const TDeflateCase& C : Corpus().Cases) {
    const TInflated R = InflateData(C.Stream, int32_t(C.Plain->size()));
    EXPECT_EQ(R.Result, 0) << C.Name;
    EXPECT_TRUE(R.Run.Output == *C.Plain) << C.Name << ": " << R.Run.Output.size() << " of " << C.Plain->size();
    // Written in buffer-sized pieces; only the last is shorter.
    for (size_t I = 0; I + 1 < R.Run.Writes.size(); ++I) ASSERT_EQ(R.Run.Writes[I], ExtractBufferBytes) << C.Name;
    EXPECT_EQ(R.Run.Writes.empty(), C.Plain->empty()) << C.Name;
  }
}

// Fed in two pieces, the second from the next volume of the archive, at every split point.
TEST(Inflate, StreamsSplitAcrossVolumesAtEveryPoint) {
  TScratchDir Dir;
  int Splits = 0;
  for (const char* Name : {"one-byte/level6", "run-of-a/level9", "all-bytes/fixed", "text-5k/huffman"}) {
    const TDeflateCase& C = Corpus().Find(Name);
    for (size_t Split = 1; Split < C.Stream.size(); ++Split, ++Splits) {
      TEntryData Entry(C.Stream, int32_t(C.Plain->size()));
      Entry.ArchiveBytes = Split;
      Entry.NextVolume = Dir.WriteFile("next.zip", C.Stream.substr(Split));
      uint16_t Result = 0xFFFF;
      const TDecodeRun Run = RunDecoder([&](TExtractState& State) { Result = Inflate(State); }, Entry);
      ASSERT_EQ(Result, 0) << Name << " split at " << Split;
      ASSERT_TRUE(Run.Output == *C.Plain) << Name << " split at " << Split;
    }
  }
  EXPECT_GT(Splits, 1000);
}

TEST(Inflate, EndOfBlockAloneAndEmptyStoredBlockGiveNothing) {
  TBitWriter Fixed;
  PutFixed(Fixed.Put(1, 1).Put(1, 2), 256);
  TBitWriter Stored;
  Stored.Put(1, 1).Put(0, 2).AlignToByte().Put(0, 16).Put(0xFFFF, 16);
  for (const std::string& Data : {Fixed.Text(), Stored.Text()}) {
    const TInflated R = InflateData(Data);
    EXPECT_EQ(R.Result, 0);
    EXPECT_EQ(R.Run.Output, "");
    EXPECT_TRUE(R.Run.Writes.empty());
  }
}

TEST(Inflate, LongestMatchAtDistanceOneRepeatsTheLastByte) {
  TBitWriter W;
  W.Put(1, 1).Put(1, 2);
  PutFixed(W, 'z');
  PutFixed(W, 285);     // length 258
  W.PutCode(0, 5);      // distance 1
  PutFixed(W, 256);
  const TInflated R = InflateData(W.Text());
  EXPECT_EQ(R.Result, 0);
  EXPECT_EQ(R.Run.Output, std::string(259, 'z'));
}

// A match: length and distance codes by RFC 1951's grouping, where the codes past the first few
// share their count of extra bits in fours (lengths) or twos (distances). PutSymbol writes a
// literal/length symbol's code, PutDistance a distance code's.
template <typename TPutSymbol, typename TPutDistance>
void PutMatch(TBitWriter& W, int Length, int Distance, TPutSymbol PutSymbol, TPutDistance PutDistance) {
  const auto Coded = [](int Value, int Base, int PlainCodes, int GroupSize, auto&& Put) {
    for (int Code = 0;; ++Code) {
      const int ExtraBits = Code < PlainCodes ? 0 : (Code - PlainCodes) / GroupSize + 1;
      if (Value < Base + (1 << ExtraBits)) return Put(Code, ExtraBits, Value - Base);
      Base += 1 << ExtraBits;
    }
  };
  if (Length == 258) PutSymbol(285);
  else Coded(Length, 3, 8, 4, [&](int Code, int Bits, int Extra) { PutSymbol(257 + Code); W.Put(Extra, Bits); });
  Coded(Distance, 1, 4, 2, [&](int Code, int Bits, int Extra) { PutDistance(Code); W.Put(Extra, Bits); });
}

void PutFixedMatch(TBitWriter& W, int Length, int Distance) {
  PutMatch(W, Length, Distance, [&](int Symbol) { PutFixed(W, Symbol); }, [&](int Code) { W.PutCode(Code, 5); });
}

// A match that reaches before the entry's first byte is damage: neither the earlier entry's
// bytes that the window holds nor zeros may come out. A stream of a few bytes meets the careful
// loop, a longer one the fast loop.
TEST(Inflate, ReferenceBeforeTheFirstByteIsDamagedData) {
  struct TCase {
    int Before, Distance, After;  // literals before and after the match
  };
  const TCase Cases[] = {{1, 5, 0}, {1, 2, 0}, {300, 301, 40}, {300, 1000, 40}};
  for (const TCase& C : Cases) {
    TBitWriter W;
    W.Put(1, 1).Put(1, 2);
    for (int I = 0; I < C.Before; ++I) PutFixed(W, 'q');
    PutFixedMatch(W, 3, C.Distance);
    for (int I = 0; I < C.After; ++I) PutFixed(W, 'r');
    PutFixed(W, 256);
    const TInflated R = InflateData(W.Text());
    EXPECT_EQ(R.Result, 1) << C.Before << " " << C.Distance;
    EXPECT_EQ(R.Run.Output.find('\0'), std::string::npos) << C.Before << " " << C.Distance;
  }
}

// The plain text that a stream under test stands for, as literals and a copy byte by byte of
// each match make it; zeros stand before it, as before an entry's first byte.
class TExpectedPlain {
 public:
  // A pseudo-random byte, appended.
  int Literal() {
    FSeed = FSeed * 1103515245 + 12345;
    FBytes.push_back(char(FSeed >> 24));
    return int(FSeed >> 24);
  }
  void Match(int Length, int Distance) {
    for (int I = 0; I < Length; ++I) FBytes.push_back(FBytes[FBytes.size() - Distance]);
  }
  size_t Size() const { return FBytes.size() - Before; }
  std::string Text() const { return FBytes.substr(Before); }

 private:
  static constexpr size_t Before = 32768;
  std::string FBytes = std::string(Before, '\0');
  uint32_t FSeed = 7;
};

// A dynamic code of every literal, length and distance whose length codes favour long
// matches: literals 9 bits, the end and length 3 5 bits, the other lengths 6; distances 1 and 2
// 4 bits, the others 5.
TDynamicBlock LongMatchesBlock() {
  TDynamicBlock B;
  B.Literal.assign(286, 6);
  std::fill(B.Literal.begin(), B.Literal.begin() + 256, 9);
  B.Literal[256] = B.Literal[257] = 5;
  B.Distance.assign(30, 5);
  B.Distance[0] = B.Distance[1] = 4;
  return B;
}

// A block of LongMatchesBlock's code, written symbol by symbol beside the plain text it
// stands for.
class TLongMatchesStream {
 public:
  TLongMatchesStream() { PutDynamicHeader(W, B); }
  void Literals(int Count) {
    for (int I = 0; I < Count; ++I) Symbol(Expected.Literal());
  }
  void Match(int Length, int Distance) {
    PutMatch(W, Length, Distance, [&](int S) { Symbol(S); }, [&](int Code) { W.PutCode(Dist[Code], B.Distance[Code]); });
    Expected.Match(Length, Distance);
  }
  void End() { Symbol(256); }

  TBitWriter W;
  TExpectedPlain Expected;

 private:
  void Symbol(int S) { W.PutCode(Lit[S], B.Literal[S]); }
  const TDynamicBlock B = LongMatchesBlock();
  const std::vector<uint32_t> Lit = B.LiteralCodes(), Dist = B.DistanceCodes();
};

// Matches of every kind of distance against a copy byte by byte: back to the first byte, close
// (shorter than a machine word), across the wrap into the window's previous pass up to the
// farthest distance, and with the source running over the end of the decoder's 64 KB window;
// in a fixed block, and in a dynamic one whose codes promise long matches (copied in wider
// steps, short ones too).
TEST(Inflate, MatchesOfEveryDistanceRepeatTheBytesACopyByteByByteGives) {
  for (const bool Dynamic : {false, true}) {
    const TDynamicBlock B = LongMatchesBlock();
    const auto Lit = B.LiteralCodes();
    const auto Dist = B.DistanceCodes();
    TExpectedPlain Expected;
    TBitWriter W;
    if (Dynamic) PutDynamicHeader(W, B);
    else W.Put(1, 1).Put(1, 2);
    const auto PutSymbol = [&](int Symbol) {
      if (Dynamic) W.PutCode(Lit[Symbol], B.Literal[Symbol]);
      else PutFixed(W, Symbol);
    };
    const auto PutDistance = [&](int Code) {
      if (Dynamic) W.PutCode(Dist[Code], B.Distance[Code]);
      else W.PutCode(Code, 5);
    };
    const auto Literals = [&](int Count) {
      for (int I = 0; I < Count; ++I) PutSymbol(Expected.Literal());
    };
    const auto Match = [&](int Length, int Distance) {
      PutMatch(W, Length, Distance, PutSymbol, PutDistance);
      Expected.Match(Length, Distance);
      Literals(3);
    };
    Literals(40);
    Match(20, 40);
    Match(258, 60);
    Literals(66000);
    struct TCase { int Length, Distance; };
    const TCase Cases[] = {
        {20, 32768}, {20, 32767}, {20, 32766}, {20, 32765}, {20, 32764}, {20, 32763}, {20, 32762},
        {20, 32761}, {20, 32760}, {20, 32759}, {20, 32568}, {3, 32766}, {8, 32760}, {258, 32765},
        {258, 32000}, {30, 1}, {30, 2}, {30, 3}, {30, 4}, {30, 5}, {30, 6}, {30, 7}, {30, 8},
        {30, 9}, {30, 12}, {30, 16}, {3, 2}, {5, 4}, {7, 6}, {4, 9}, {11, 10}, {258, 9},
        {3, 8}, {13, 15}, {16, 16}, {17, 20}, {33, 40}, {100, 17}, {70, 24}, {258, 31}};
    for (const TCase& C : Cases) Match(C.Length, C.Distance);
    // The source starts 5 bytes before the window's end and runs on at its start.
    Match(20, int(Expected.Size() % 65536) + 5);
    Literals(40);
    PutSymbol(256);
    const std::string Plain = Expected.Text();
    const TInflated R = InflateData(W.Text(), int32_t(Plain.size()));
    const char* Block = Dynamic ? "dynamic block" : "fixed block";
    EXPECT_EQ(R.Result, 0) << Block;
    ASSERT_EQ(R.Run.Output.size(), Plain.size()) << Block;
    for (size_t I = 0; I < Plain.size(); ++I) ASSERT_EQ(R.Run.Output[I], Plain[I]) << Block << " at " << I;
  }
}

// The longest match right after a literal, one byte past the entry's size, after runs of
// literals of either parity: bad data, with nothing written beyond the size.
TEST(Inflate, LongestMatchAfterALiteralStopsAtTheEntrySize) {
  for (const int Literals : {301, 302}) {
    TLongMatchesStream S;
    S.Literals(Literals);
    S.Match(258, 100);
    // Enough input behind the match for the decoder to take it at full speed.
    S.Literals(200);
    S.End();
    const int32_t Size = Literals + 258 - 1;
    const TInflated R = InflateData(S.W.Text(), Size);
    EXPECT_EQ(R.Result, 1) << Literals;
    EXPECT_LE(R.Run.Output.size(), size_t(Size)) << Literals;
    EXPECT_TRUE(R.Run.Output == S.Expected.Text().substr(0, R.Run.Output.size())) << Literals;
  }
}

// Turns of a literal and the longest match, and of two literals, that bring the fast loop to
// the window's last such turn exactly, which then fills the window to its very end; more than
// a window's worth of output follows. The window is written out there and starts again.
TEST(Inflate, TurnThatFillsTheWindowToItsEndWritesItOut) {
  TLongMatchesStream S;
  const auto LiteralAndLongestMatch = [&](int Count) {
    for (int I = 0; I < Count; ++I) {
      S.Literals(1);
      S.Match(258, 1);
    }
  };
  LiteralAndLongestMatch(245);  // 245 * 259 + 143 * 2 = 64000 - 259
  S.Literals(2 * 143);
  LiteralAndLongestMatch(1 + 600);
  S.End();
  const std::string Plain = S.Expected.Text();
  const TInflated R = InflateData(S.W.Text(), int32_t(Plain.size()));
  EXPECT_EQ(R.Result, 0);
  ASSERT_EQ(R.Run.Output.size(), Plain.size());
  EXPECT_TRUE(R.Run.Output == Plain);
}

// The longest distance codes with the most extra bits, 28 bits in all, after literals that
// leave the bit reader at every alignment.
TEST(Inflate, FifteenBitDistanceCodesTakeAllTheirThirteenExtraBits) {
  TDynamicBlock B;
  B.Literal = SimpleLiteralLengths();
  B.Distance.assign(30, 0);
  for (int S = 0; S < 14; ++S) B.Distance[S] = uint16_t(S + 1);  // 1/2 + 1/4 + ... + 2^-14
  B.Distance[28] = B.Distance[29] = 15;                          // the last two 2^-15
  const auto Lit = B.LiteralCodes();
  const auto Dist = B.DistanceCodes();
  TBitWriter W;
  PutDynamicHeader(W, B);
  TExpectedPlain Expected;
  const auto Literals = [&](int Count) {
    for (int I = 0; I < Count; ++I) W.PutCode(Lit[Expected.Literal()], 9);
  };
  Literals(33000);
  for (int K = 0; K < 64; ++K) {
    Literals(K % 8 + 1);
    const int Length = 3 + K % 8, Distance = 24577 + K * 127;  // codes 257..264; code 29
    W.PutCode(Lit[257 + K % 8], 5);
    W.PutCode(Dist[29], 15).Put(uint32_t(Distance - 24577), 13);
    Expected.Match(Length, Distance);
  }
  Literals(40);
  W.PutCode(Lit[256], 2);
  const std::string Plain = Expected.Text();
  const TInflated R = InflateData(W.Text(), int32_t(Plain.size()));
  EXPECT_EQ(R.Result, 0);
  EXPECT_TRUE(R.Run.Output == Plain) << R.Run.Output.size() << " of " << Plain.size();
}

TEST(Inflate, SingleOneBitDistanceCodeIsComplete) {
  TDynamicBlock B;
  B.Literal = SimpleLiteralLengths();
  B.Distance = {0, 0, 0, 1};  // only distance code 3 (distance 4)
  TBitWriter W;
  PutDynamicHeader(W, B);
  const auto Lit = B.LiteralCodes();
  for (char C : std::string("abcd")) W.PutCode(Lit[uint8_t(C)], 9);
  W.PutCode(Lit[258], 5).PutCode(0, 1);  // length 4 at distance 4
  W.PutCode(Lit[256], 2);
  const TInflated R = InflateData(W.Text());
  EXPECT_EQ(R.Result, 0);
  EXPECT_EQ(R.Run.Output, "abcdabcd");
}

TEST(Inflate, NoDistanceCodesDecodeLiteralsUntilTheFirstMatch) {
  TDynamicBlock B;
  B.Literal = SimpleLiteralLengths();
  B.Distance = {0};
  const auto Lit = B.LiteralCodes();
  TBitWriter Literals;
  PutDynamicHeader(Literals, B);
  Literals.PutCode(Lit['o'], 9).PutCode(Lit['k'], 9).PutCode(Lit[256], 2);
  TInflated R = InflateData(Literals.Text());
  EXPECT_EQ(R.Result, 0);
  EXPECT_EQ(R.Run.Output, "ok");

  TBitWriter Match;
  PutDynamicHeader(Match, B);
  Match.PutCode(Lit['o'], 9).PutCode(Lit[257], 5).PutCode(0, 1).PutCode(Lit[256], 2);
  R = InflateData(Match.Text());
  EXPECT_EQ(R.Result, 1);
  EXPECT_EQ(R.Run.Output, "");  // the window is not written out after a failure
}

// Streams with one fault each: the result, and that nothing of the block is written.
struct TBadStream {
  const char* Name;
  std::function<void(TBitWriter&)> Write;
  uint16_t Result;
};

// The header of a valid dynamic block, changed by Change.
std::function<void(TBitWriter&)> HeaderWith(const std::function<void(TDynamicBlock&)>& Change) {
  return [Change](TBitWriter& W) {
    TDynamicBlock B;
    B.Literal = SimpleLiteralLengths();
    B.Distance = {1, 1};
    Change(B);
    PutDynamicHeader(W, B);
  };
}

const TBadStream BadStreams[] = {
    {"FixedLiteral286", [](TBitWriter& W) { PutFixed(W.Put(1, 1).Put(1, 2), 286); }, 1},
    {"FixedLiteral287", [](TBitWriter& W) { PutFixed(W.Put(1, 1).Put(1, 2), 287); }, 1},
    {"FixedDistance30",
     [](TBitWriter& W) {
       PutFixed(W.Put(1, 1).Put(1, 2), 'a');
       PutFixed(W, 257);
       W.PutCode(30, 5);
     },
     1},
    {"FixedDistance31",
     [](TBitWriter& W) {
       PutFixed(W.Put(1, 1).Put(1, 2), 'a');
       PutFixed(W, 257);
       W.PutCode(31, 5);
     },
     1},
    {"BlockType3", [](TBitWriter& W) { W.Put(1, 1).Put(3, 2).Put(0, 16); }, 2},
    {"StoredLengthNotMatchingItsComplement",
     [](TBitWriter& W) { W.Put(1, 1).Put(0, 2).AlignToByte().Put(3, 16).Put(0xFFFD, 16).Bytes("abc"); }, 1},
    {"TooManyLiteralCodes", [](TBitWriter& W) { W.Put(1, 1).Put(2, 2).Put(30, 5).Put(0, 5).Put(15, 4); }, 1},
    {"TooManyDistanceCodes", [](TBitWriter& W) { W.Put(1, 1).Put(2, 2).Put(0, 5).Put(30, 5).Put(15, 4); }, 1},
    {"OversubscribedCodeLengthCode", HeaderWith([](TDynamicBlock& B) { B.CodeLength.assign(17, 4); }), 2},
    {"IncompleteCodeLengthCode", HeaderWith([](TDynamicBlock& B) { B.CodeLength.assign(16, 5); }), 1},
    {"RepeatPastTheLastLength", HeaderWith([](TDynamicBlock& B) {
       B.Literal.assign(257, 0);
       B.Distance = {1};
       B.CodeLength = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2};  // 1, 17, 18
       B.Coded = {{18, 127}, {18, 100}, {17, 7}};  // 138 + 111 + 10 zeros: 259 of 258
     }),
     1},
    {"OversubscribedLiteralCode", HeaderWith([](TDynamicBlock& B) { B.Literal[257] = 4; }), 2},
    {"IncompleteLiteralCode", HeaderWith([](TDynamicBlock& B) { B.Literal[264] = 0; }), 1},
    {"DistanceLengthsLeavingPatterns", HeaderWith([](TDynamicBlock& B) { B.Distance = {2, 2, 2}; }), 1},
    {"InvalidCodeAfterLiterals",
     [](TBitWriter& W) {
       PutFixed(W.Put(0, 1).Put(1, 2), 'a');
       PutFixed(W, 256);
       PutFixed(W.Put(1, 1).Put(1, 2), 'b');
       PutFixed(W, 287);
     },
     1},
};

TEST(Inflate, StopsOnEachKindOfBadData) {
  // The header that the dynamic cases change is valid as it stands.
  TBitWriter Valid;
  HeaderWith([](TDynamicBlock&) {})(Valid);
  Valid.PutCode(CanonicalCodes(SimpleLiteralLengths())[256], 2);
  EXPECT_EQ(InflateData(Valid.Text()).Result, 0);

  for (const TBadStream& Case : BadStreams) {
    TBitWriter W;
    Case.Write(W);
    const TInflated R = InflateData(W.Text() + std::string(8, '\0'));
    EXPECT_EQ(R.Result, Case.Result) << Case.Name;
    EXPECT_EQ(R.Run.Output, "") << Case.Name;
  }
}

TEST(Inflate, NeverWritesBeyondTheUncompressedSize) {
  const TDeflateCase& C = Corpus().Find("mixed-300k/level6");
  for (int32_t Size : {0, 1, 40000, 299999}) {
    const TInflated R = InflateData(C.Stream, Size);
    EXPECT_EQ(R.Result, 1) << Size;
    EXPECT_LE(R.Run.Output.size(), size_t(Size));
    EXPECT_EQ(R.Run.Output, C.Plain->substr(0, R.Run.Output.size()));
  }
}

TEST(Inflate, ArchiveEndingInsideTheEntryIsPrematureEnd) {
  const TDeflateCase& C = Corpus().Find("text-5k/level6");
  EXPECT_EQ(FailureMessage<EFatalUnzipError>([&] { InflateData(C.Stream, 5000, C.Stream.size() / 2); }),
            "Premature end of file reached");
}

// Damaged copies of zlib's streams: cut short (the compressed size ends there) or with one
// bit flipped. Each ends; a cut one never passes for the whole stream.
TEST(Inflate, DamagedStreamsEndWithoutTheirPlainText) {
  const size_t CutPermille[] = {0, 1, 100, 500, 900, 999};
  const size_t FlipPermille[] = {0, 3, 10, 250, 500, 750, 995};
  int Damaged = 0;
  for (const TDeflateCase& C : Corpus().Cases) {
    if (C.Stream.size() < 64 || C.Plain->empty()) continue;
    for (size_t Cut : CutPermille) {
      const TInflated R = InflateData(C.Stream.substr(0, C.Stream.size() * Cut / 1000), int32_t(C.Plain->size()));
      // The last byte may hold only bits that zero filler happens to repeat.
      if (Cut < 999) {
        EXPECT_FALSE(R.Result == 0 && R.Run.Output == *C.Plain) << C.Name << " cut at " << Cut;
      }
      EXPECT_LE(R.Run.Output.size(), C.Plain->size()) << C.Name << " cut at " << Cut;
      ++Damaged;
    }
    for (size_t Flip : FlipPermille) {
      // A flipped bit may leave a valid stream (a literal changed); the CRC check decides then.
      std::string Stream = C.Stream;
      Stream[Stream.size() * Flip / 1000] ^= 0x10;
      const TInflated R = InflateData(Stream, int32_t(C.Plain->size()));
      EXPECT_LE(R.Run.Output.size(), C.Plain->size()) << C.Name << " flipped at " << Flip;
      ++Damaged;
    }
  }
  EXPECT_GT(Damaged, 500);
}

TEST(HuffmanTable, AnswersCompleteIncompleteAndOversubscribed) {
  struct TCase {
    std::vector<uint16_t> Lengths;
    uint16_t Result;
  };
  const TCase Cases[] = {
      {{0, 0, 0}, htComplete},       {{1}, htComplete},         {{1, 1}, htComplete},
      {{2}, htIncomplete},           {{2, 2, 2}, htIncomplete}, {{1, 1, 1}, htBadLengths},
      {{1, 2, 3, 3}, htComplete},    {{1, 2, 2, 3}, htBadLengths},
      {std::vector<uint16_t>(256, 8), htComplete}, {std::vector<uint16_t>(257, 8), htBadLengths},
  };
  for (const TCase& C : Cases) {
    THuffmanTable Table;
    int Bits = 7;
    EXPECT_EQ(BuildHuffmanTable(C.Lengths.data(), int(C.Lengths.size()), 256, nullptr, nullptr, Table, Bits),
              C.Result)
        << C.Lengths.size() << " lengths from " << C.Lengths[0];
    EXPECT_EQ(Table.empty(), C.Result == htBadLengths);
  }
}

// Long codes go through sub-tables; every symbol must come back from its code, with the
// first-level bits raised to the shortest code and lowered to the longest.
TEST(HuffmanTable, DecodesCodesLongerThanTheFirstLevel) {
  std::vector<uint16_t> Lengths;
  for (int L = 1; L <= 15; ++L) Lengths.push_back(uint16_t(L));
  Lengths.push_back(16);
  Lengths.push_back(16);
  THuffmanTable Table;
  int Bits = 20;
  ASSERT_EQ(BuildHuffmanTable(Lengths.data(), int(Lengths.size()), 256, nullptr, nullptr, Table, Bits), htComplete);
  EXPECT_EQ(Bits, 16);
  for (int Lookup : {1, 3, 7, 9}) {
    Bits = Lookup;
    ASSERT_EQ(BuildHuffmanTable(Lengths.data(), int(Lengths.size()), 256, nullptr, nullptr, Table, Bits), htComplete);
    EXPECT_EQ(Bits, Lookup);
    const auto Codes = CanonicalCodes(Lengths);
    TBitWriter W;
    for (size_t S = 0; S < Lengths.size(); ++S) W.PutCode(Codes[S], Lengths[S]);
    TDecodeRun Run = RunDecoder(
        [&](TExtractState& State) {
          TDecodeBits In{State};
          for (size_t S = 0; S < Lengths.size(); ++S) {
            const THuffmanEntry* E = In.Decode(Table.data(), Bits);
            ASSERT_NE(E, nullptr) << "symbol " << S << " lookup " << Lookup;
            EXPECT_EQ(E->Value, S) << "lookup " << Lookup;
          }
        },
        TEntryData{W.Text() + std::string(4, '\0')});
  }
}
