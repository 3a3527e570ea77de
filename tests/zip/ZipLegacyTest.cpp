// Unshrink, unreduce and explode: every member of the shared fixtures of independent encoders,
// streams built bit by bit here for the cases that matter, and damaged copies of the fixtures.
#include <gtest/gtest.h>

#include <utility>

#include "DecoderHarness.h"
#include "TestSupport.h"

TEST(LegacyFixtures, EveryMemberDecodesByteForByte) {
  const std::vector<TLegacyFixture> Rows = ReadLegacyManifest();
  if (Rows.empty()) GTEST_SKIP() << "no shared fixtures at " << LegacyFixturePath("");
  int Decoded = 0;
  for (const TLegacyFixture& Row : Rows) {
    const std::map<std::string, TMember> Members = ReadMembers(ReadFileBytes(LegacyFixturePath(Row.File)));
    ASSERT_TRUE(Members.count(Row.Member)) << Row.File << " " << Row.Member;
    const TMember& M = Members.at(Row.Member);
    if (M.Method == 0) continue;
    const TDecodeRun Run = Decode(EntryOf(M, Row.Password));
    EXPECT_EQ(Run.Output.size(), size_t(Row.Size)) << Row.File << " " << Row.Member;
    EXPECT_EQ(Run.Crc, Row.Crc) << Row.File << " " << Row.Member;
    EXPECT_TRUE(Run.Output == ReadFileBytes(LegacyFixturePath(Row.Expected))) << Row.File << " " << Row.Member;
    ++Decoded;
  }
  EXPECT_GT(Decoded, 80);
}

// Damaged copies of the large members: cut short or with one byte changed at a table of
// offsets. Each ends, writes no more than the entry's size, and fails its CRC check.
TEST(LegacyFixtures, DamagedStreamsFailTheirCrcCheck) {
  const char* Archives[] = {"hwzip-shrink.zip",          "zipada-shrink.zip",         "hwzip-reduce1.zip",
                            "hwzip-reduce4.zip",         "zipada-reduce2.zip",        "hwzip-implode-4k-2trees.zip",
                            "hwzip-implode-4k-3trees.zip", "hwzip-implode-8k-2trees.zip", "hwzip-implode-8k-3trees.zip"};
  struct TDamage {
    int Permille;
    bool Cut;  // else one byte's bits are flipped
  };
  const TDamage Damages[] = {{0, true}, {1, true}, {500, true}, {990, true},
                             {0, false}, {2, false}, {300, false}, {700, false}};
  if (ReadLegacyManifest().empty()) GTEST_SKIP() << "no shared fixtures at " << LegacyFixturePath("");
  for (const char* Archive : Archives) {
    const TMember M = ReadMembers(ReadFileBytes(LegacyFixturePath(Archive))).at("large.txt");
    for (const TDamage& D : Damages) {
      TEntryData Entry = EntryOf(M, "");
      const size_t At = Entry.Data.size() * D.Permille / 1000;
      if (D.Cut) Entry.Data.resize(At);
      else Entry.Data[At] = char(~Entry.Data[At]);
      const TDecodeRun Run = Decode(Entry);
      EXPECT_LE(Run.Output.size(), size_t(M.UncompressedSize)) << Archive << " at " << D.Permille;
      EXPECT_NE(Run.Crc, M.Crc) << Archive << (D.Cut ? " cut" : " flipped") << " at " << D.Permille;
    }
  }
}

namespace {

// Shrunk data: codes of the current size, least significant bit first; a string of code
// sizes changes it.
std::string ShrunkCodes(const std::vector<int>& Codes) {
  TBitWriter W;
  int Bits = 9;
  for (size_t I = 0; I < Codes.size(); ++I) {
    W.Put(Codes[I], Bits);
    if (Codes[I] == 256 && I + 1 < Codes.size() && Codes[I + 1] == 1) {
      W.Put(1, Bits);
      ++Bits, ++I;
    }
  }
  return W.Text();
}

std::string Unshrunk(const std::vector<int>& Codes, int32_t Size = 1000) {
  TEntryData Entry(ShrunkCodes(Codes), Size);
  Entry.Method = 1;
  return Decode(Entry).Output;
}

}  // namespace

TEST(Unshrink, CodeSizeRaiseAndPartialClear) {
  struct TCase {
    const char* Name;
    std::vector<int> Codes;
    std::string Out;
  };
  const TCase Cases[] = {
      {"NextFreeCodeIsPreviousStringPlusItsFirstByte", {'a', 257, 258}, "aaaaaa"},
      {"RaisedCodeSizeReadsTheNextCodesWider", {'a', 256, 1, 'b', 257}, "abab"},
      // 257 = "ab" and 258 = "bc" are leaves: freed, and 257 is the next code made ("cd").
      {"PartialClearFreesLeavesForReuse", {'a', 'b', 'c', 256, 2, 'd', 257}, "abcdcd"},
      // 257 = "aa" is the prefix of 258 = "aaa", which is the prefix of 259 = "aaab": only 259
      // is a leaf, freed and made again as "bc".
      {"PartialClearKeepsPrefixes", {'a', 257, 258, 'b', 256, 2, 'c', 258, 259}, "aaaaaabcaaabc"},
      {"ControlCodeWithOtherValueDoesNothing", {'a', 256, 7, 'b'}, "ab"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Unshrunk(C.Codes), C.Out) << C.Name;
}

TEST(Unshrink, CorruptCodesStopInsideTheTables) {
  // A fifth raise would take codes beyond 13 bits.
  EXPECT_EQ(Unshrunk({'a', 256, 1, 256, 1, 256, 1, 256, 1, 'b', 256, 1, 'c'}), "ab");
  // After the clear, the previous code 257 is free itself: the chain of a free code never ends.
  EXPECT_EQ(Unshrunk({'a', 'b', 257, 256, 2, 300, 'x'}), "abab");
  // Never more than the entry's size.
  EXPECT_EQ(Unshrunk({'a', 257, 258}, 4), "aaaa");
}

namespace {

// Reduced data with the given follower sets (all others empty): the 256 sets from 255 down to
// 0, each a 6-bit size and its bytes; then the bytes as 8-bit values, or as a 0 bit and a
// follower index where Follows says so.
struct TReduced {
  std::map<uint8_t, std::string> Sets;
  TBitWriter W;

  explicit TReduced(std::map<uint8_t, std::string> FollowerSets) : Sets(std::move(FollowerSets)) {
    for (int C = 255; C >= 0; --C) {
      const std::string& Set = Sets[uint8_t(C)];
      W.Put(uint32_t(Set.size()), 6).Bytes(Set);
    }
  }
  // A byte after Last, written as its follower index when it is one.
  TReduced& Byte(uint8_t Last, uint8_t B) {
    const std::string& Set = Sets[Last];
    const size_t Index = Set.find(char(B));
    if (Set.empty()) W.Put(B, 8);
    else if (Index == std::string::npos) W.Put(1, 1).Put(B, 8);
    else W.Put(0, 1).Put(uint32_t(Index), FollowerBitsOf(Set.size()));
    return *this;
  }
  TReduced& Bytes(const std::string& S, uint8_t Last = 0) {
    for (unsigned char C : S) Byte(std::exchange(Last, C), C);
    return *this;
  }
  static int FollowerBitsOf(size_t N) {
    int B = 1;
    while ((size_t(1) << B) < N) ++B;
    return B;
  }
  std::string Unreduced(uint16_t Method, int32_t Size) const {
    TEntryData Entry(W.Text(), Size);
    Entry.Method = Method;
    return Decode(Entry).Output;
  }
};

}  // namespace

TEST(Unreduce, EscapesFactorsAndFollowers) {
  struct TCase {
    const char* Name;
    uint16_t Method;
    std::string Bytes;  // as the expansion reads them, all plain 8-bit values
    std::string Out;
  };
  const TCase Cases[] = {
      {"DleThenZeroIsTheByte144", 5, std::string("a\x90\x00z", 4), "a\x90z"},
      // V = 1: length 1 + 3; distance (0 * 256) + 2 + 1, overlapping its own output.
      {"Factor4MatchCopiesByteByByte", 5, "abc\x90\x01\x02", "abcabca"},
      {"Factor1MatchCopiesByteByByte", 2, "abc\x90\x01\x02", "abcabca"},
      // Length 15 (the factor 4 mask) takes the next byte too: 15 + 5 + 3 at distance 1.
      {"Factor4LongLengthTakesAnotherByte", 5, std::string("ab\x90\x0F\x05\x00", 6), "ab" + std::string(23, 'b')},
      // The distance's high bits stand above the length bits of V: one for factor 1, four for
      // factor 4; here they give distance 257, before the entry's first byte.
      {"Factor1DistanceHighBitReachesBeforeTheStart", 2, std::string("ab\x90\x80\x00", 5), std::string("ab\0\0\0", 5)},
      {"Factor4DistanceHighBitsReachBeforeTheStart", 5, std::string("ab\x90\x10\x00", 5), std::string("ab\0\0\0", 5)},
  };
  for (const TCase& C : Cases) {
    TReduced R({});
    for (unsigned char B : C.Bytes) R.W.Put(B, 8);
    EXPECT_EQ(R.Unreduced(C.Method, int32_t(C.Out.size())), C.Out) << C.Name;
  }
}

TEST(Unreduce, FollowerSetsGiveTheNextByteAndSizeBoundsTheOutput) {
  TReduced R({{'a', "bc"}, {'b', "a"}, {'c', "abcdefghi"}});
  R.Bytes("abacidax");
  EXPECT_EQ(R.Unreduced(3, 8), "abacidax");
  // A match longer than what the entry has left stops at its size.
  TReduced Long({});
  for (unsigned char B : std::string("abc\x90\x05\x02")) Long.W.Put(B, 8);
  EXPECT_EQ(Long.Unreduced(5, 5), "abcab");
}

namespace {

// Imploded data with 64-symbol trees of 6-bit codes (so symbol k's code is k, stored
// inverted): literals are plain bytes unless LiteralTree, whose 256 codes are all 8 bits.
struct TImploded {
  uint16_t Flags;
  TBitWriter W;

  explicit TImploded(uint16_t Flags) : Flags(Flags) {
    if (Flags & 4) W.Bytes(std::string("\x0F", 1) + std::string(16, '\xF7'));  // 256 lengths of 8
    for (int Tree = 0; Tree < 2; ++Tree) W.Bytes(std::string("\x03\xF5\xF5\xF5\xF5", 5));  // 64 lengths of 6
  }
  TImploded& Literal(uint8_t B) {
    W.Put(1, 1);
    if (Flags & 4) W.PutCode(B ^ 0xFF, 8);
    else W.Put(B, 8);
    return *this;
  }
  // Length is a symbol; symbol 63 takes 8 more bits (Extra).
  TImploded& Match(uint32_t Distance, int LengthSymbol, int Extra = 0) {
    const int LowBits = Flags & 2 ? 7 : 6;
    W.Put(0, 1).Put((Distance - 1) & ((1 << LowBits) - 1), LowBits);
    W.PutCode(((Distance - 1) >> LowBits) ^ 63, 6).PutCode(LengthSymbol ^ 63, 6);
    if (LengthSymbol == 63) W.Put(Extra, 8);
    return *this;
  }
  std::string Exploded(int32_t Size) const {
    TEntryData Entry(W.Text(), Size);
    Entry.Method = 6;
    Entry.Flags = Flags;
    return Decode(Entry).Output;
  }
};

}  // namespace

TEST(Explode, FourVariantsOfTreesAndDictionary) {
  for (uint16_t Flags : {0, 2, 4, 6}) {
    const int Shortest = Flags & 4 ? 3 : 2;
    TImploded I(Flags);
    I.Literal('x').Literal('y').Match(2, 0).Match(300, 1);
    const std::string Out = "xy" + std::string("xy").substr(0, Shortest) + (Shortest == 2 ? "" : "x") +
                            std::string(Shortest + 1, '\0');
    EXPECT_EQ(I.Exploded(int32_t(Out.size())), Out) << "flags " << Flags;
  }
}

TEST(Explode, LongestMatchAndBadTrees) {
  for (uint16_t Flags : {0, 4}) {
    TImploded I(Flags);
    I.Literal('z').Match(1, 63, 255);
    const size_t Longest = Flags & 4 ? 321 : 320;
    EXPECT_EQ(I.Exploded(int32_t(Longest + 1)), std::string(Longest + 1, 'z')) << "flags " << Flags;
  }
  // Five runs of 16 lengths for a tree of 64: refused at once, nothing written.
  TEntryData TooMany(std::string("\x04\xF0\xF0\xF0\xF0\xF0", 6) + std::string(100, 'x'), 50);
  TooMany.Method = 6;
  EXPECT_EQ(Decode(TooMany).Output, "");
  // 63 lengths for a tree of 64.
  TEntryData TooFew(std::string("\x03\xF5\xF5\xF5\xE5", 5) + std::string(100, 'x'), 50);
  TooFew.Method = 6;
  EXPECT_EQ(Decode(TooFew).Output, "");
}
