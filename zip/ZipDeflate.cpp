// The upper half of the deflate compressor: the sliding window, hash chains and longest match,
// and the greedy and lazy loops by level.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "Forms.h"
#include "Processor.h"
#include "ZipLib.h"
#include "ZipDeflate.h"
#include "ZipTrees.h"

namespace {

struct TDeflateConfig {
  uint16_t GoodLength, MaxLazy, NiceLength, MaxChain;
};

// By level: quarter the chain after a match this long / no lazy search (greedy loop: no
// insertion) past this length / stop at a match this long / candidates per search. The lazy
// levels follow the chain of a rare string of the match so far, which reaches as far in fewer
// candidates: their counts are those that give the sizes of the plain chain walk.
constexpr TDeflateConfig DeflateConfig[10] = {
    {0, 0, 0, 0},      {4, 4, 8, 4},       {4, 5, 16, 8},      {4, 6, 32, 32},     {4, 4, 16, 6},
    {8, 16, 32, 10},   {8, 16, 128, 32},   {8, 32, 128, 64},  {8, 128, 258, 192}, {8, 258, 258, 256}};
constexpr int LastGreedyLevel = 3;
constexpr uint16_t FastFlag = 4, MaximumFlag = 2;
// A read result that means the end of the source.
constexpr uint16_t ReadFailed = 0xFFFF;

// Equal bytes at A and B from offset Len on (the first Len are known equal), up to MaxMatch in
// all; compared a machine word at a time (32 bits on this target: wider words take two
// registers and a library call to find the first unequal byte).
inline unsigned MatchLength(const uint8_t* A, const uint8_t* B, unsigned Len) {
  while (Len < MaxMatch) {
    uint32_t X, Y;
    std::memcpy(&X, A + Len, 4);
    std::memcpy(&Y, B + Len, 4);
    if (X != Y) return std::min<unsigned>(MaxMatch, Len + (__builtin_ctz(X ^ Y) >> 3));
    Len += 4;
  }
  return MaxMatch;
}

inline uint16_t Load16(const uint8_t* P) {
  uint16_t V;
  std::memcpy(&V, P, 2);
  return V;
}

inline uint32_t Load32(const uint8_t* P) {
  uint32_t V;
  std::memcpy(&V, P, 4);
  return V;
}

// The chains hold strings of 4 bytes. A 3-byte match pays only near (TooFar): both loops take
// one from the near table when the chains have no longer match, which keeps binary files as
// small as with chains of 3 bytes.
constexpr unsigned ChainBytes = 4, NearBytes = 3;
// After 2^SkipShift searches in a row without a match the loops pass over positions unsearched,
// one more per 2^SkipShift further misses, up to MaxSkip at a time: incompressible data costs
// little more than its literals' tally and its strings' entry into the chains (without that a
// later copy of it, as of a compressed file packed twice, could go unfound).
constexpr unsigned SkipShift = 5, MaxSkip = 8;

// The hash of the string of Bytes bytes at P: one load and a multiplication, whose top bits mix
// every bit of them.
template <unsigned Bytes>
inline uint32_t StringHash(const uint8_t* P) {
  return ((Bytes == 4 ? Load32(P) : Load32(P) << 8) * 0x9E3779B1u) >> (32 - 15);
}

// Both loops also keep the latest position of each 3-byte string's hash, for the short matches
// near enough to pay (a longer match is on the chains of 4-byte strings).
inline uint32_t NearHash(const uint8_t* P) { return ((Load32(P) << 8) * 0x9E3779B1u) >> (32 - 13); }

// A 3-byte match for the string at Pos no more than TooFar back, the latest one of its hash;
// 0 when there is none. Start: its position.
inline unsigned NearMatch(const uint8_t* Window, const uint16_t* Near, unsigned Pos, unsigned& Start) {
  const unsigned Latest = Near[NearHash(Window + Pos)];
  if (Latest == 0 || Pos - Latest > TooFar || ((Load32(Window + Latest) ^ Load32(Window + Pos)) & 0xFFFFFF) != 0) return 0;
  Start = Latest;
  return NearBytes;
}

// Makes the string at P the latest of its 3-byte hash.
inline void EnterNear(uint16_t* Near, const uint8_t* Window, unsigned P) { Near[NearHash(Window + P)] = uint16_t(P); }

// Enters the string at P into the chains; answers the chain's head before it.
inline unsigned InsertString(uint16_t* Head, uint16_t* Prev, const uint8_t* Window, unsigned P) {
  const uint32_t H = StringHash<ChainBytes>(Window + P);
  const unsigned Latest = Head[H];
  Prev[P & HashMask] = uint16_t(Latest);
  Head[H] = uint16_t(P);
  return Latest;
}

// Files up to this many bytes clear what they used of the head table: hashing their strings
// again costs less than clearing the whole table.
constexpr unsigned SmallFileBytes = 4096;
static_assert(SmallFileBytes < MaxDistance);

// Clears the head table's entries of the strings at positions below End.
template <unsigned Bytes>
void ClearHeads(uint16_t* Head, const uint8_t* Window, unsigned End) {
  for (unsigned Pos = 0; Pos < End; ++Pos) Head[StringHash<Bytes>(Window + Pos)] = 0;
}

// The greedy levels' search along one chain; the chain's strings share a hash, not always
// their bytes.
struct TFastSearch {
  const uint8_t* Window;
  const uint16_t* Prev;
  unsigned MaxChain, NiceLength;
  // The longest match for the string at Pos among the chain from Candidate on, 0 when none has
  // ChainBytes; Start its position.
  unsigned Longest(unsigned Pos, unsigned Candidate, unsigned& Start) const {
    const uint8_t* const Scan = Window + Pos;
    const unsigned Limit = Pos > MaxDistance ? Pos - MaxDistance : 0;
    const uint32_t First = Load32(Scan);
    unsigned Best = ChainBytes - 1, Chain = MaxChain;
    do {
      const uint8_t* const Match = Window + Candidate;
      // Most candidates fail one of these two tests: at the length to beat, and at the start.
      if (Load32(Match + Best - (ChainBytes - 1)) == Load32(Scan + Best - (ChainBytes - 1)) && Load32(Match) == First) {
        const unsigned Len = MatchLength(Scan, Match, ChainBytes);
        if (Len > Best) {
          Start = Candidate;
          Best = Len;
          if (Len >= NiceLength) break;
        }
      }
      Candidate = Prev[Candidate & HashMask];
    } while (Candidate > Limit && --Chain != 0);
    return Best >= ChainBytes ? Best : 0;
  }
};

// The lazy levels' search. Every position up to the scan's is in the chains. After a match the
// search follows the chain of the rarest string that a longer match must hold too (one of the
// match's, or the one that takes in the byte past it): it reaches as far in fewer candidates.
struct TLazySearch {
  const uint8_t* Window;
  const uint16_t* Head;
  const uint16_t* Prev;
  unsigned MaxChain, GoodLength, NiceLength;

  // The longest match for the string at Pos, from the chain at Candidate (its head), when it is
  // longer than Best (the match one position back); Best otherwise. Start: its position.
  unsigned Longest(unsigned Pos, int Candidate, unsigned Best, unsigned& Start) const {
    const uint8_t* const Scan = Window + Pos;
    const int Limit = Pos > MaxDistance ? int(Pos - MaxDistance) : 0;
    unsigned Chain = Best >= GoodLength ? MaxChain >> 2 : MaxChain;
    // The chain followed is that of the string Offset bytes into the scan.
    int Offset = 0;
    if (Best >= ChainBytes) {
      // A longer match holds each string of the scan's first Best + 1 bytes: the chain whose
      // latest string lies farthest back is followed; none within reach, none to find.
      for (int K = 1; K <= int(Best - ChainBytes) + 1; ++K) {
        const int Latest = Head[StringHash<ChainBytes>(Scan + K)] - K;
        if (Latest < Candidate) Candidate = Latest, Offset = K;
      }
      if (Candidate <= Limit) return Best;
    }
    const uint32_t First = Load32(Scan);
    do {
      const uint8_t* const Match = Window + Candidate;
      // Most candidates fail one of these two tests: at the length to beat, and at the start.
      const unsigned Tail = std::max(Best, ChainBytes - 1) - (ChainBytes - 1);
      if (Load32(Match + Tail) == Load32(Scan + Tail) && Load32(Match) == First) {
        const unsigned Len = MatchLength(Scan, Match, ChainBytes);
        if (Len > Best) {
          Start = unsigned(Candidate);
          Best = Len;
          if (Len >= NiceLength) break;
          Candidate = RarestChain(Pos, Candidate, Best, Offset);
          continue;
        }
      }
      Candidate = Prev[(Candidate + Offset) & HashMask] - Offset;
    } while (Candidate > Limit && --Chain != 0);
    return Best;
  }

  // The first candidate of the chain to follow after Candidate, found Best long; Offset: the
  // chain's string's place in the scan. Requires: every candidate nearer than Candidate that
  // could be longer has been tried. An empty chain (0) ends the search, rightly, as no earlier
  // string can be longer.
  int RarestChain(unsigned Pos, int Candidate, unsigned Best, int& Offset) const {
    const int Last = std::min<int>(int(Best - ChainBytes), int(Pos) - Candidate);
    Offset = 0;
    int Next = Prev[Candidate & HashMask];
    for (int K = 1; K <= Last; ++K) {
      const int N = Prev[(Candidate + K) & HashMask] - K;
      if (N < Next) Next = N, Offset = K;
    }
    const int Past = int(Best - ChainBytes) + 1;
    const int Latest = Head[StringHash<ChainBytes>(Window + Pos + Past)] - Past;
    if (Latest < Next && Latest < Candidate) Next = Latest, Offset = Past;
    return Next;
  }
};

const bool HasSse2 = ProcessorHasSse2();

}  // namespace

__attribute__((target("sse2"))) void SlideDownWide(uint16_t* Table, uint32_t Entries) {
  const __m128i Half = _mm_set1_epi16(short(HalfWindowBytes));
  for (uint32_t I = 0; I < Entries; I += 8) {
    __m128i* const At = reinterpret_cast<__m128i*>(Table + I);
    _mm_storeu_si128(At, _mm_subs_epu16(_mm_loadu_si128(At), Half));
  }
}

void SlideDownNarrow(uint16_t* Table, uint32_t Entries) {
  // A lane with its top bit set loses it, any other becomes 0.
  for (uint32_t I = 0; I < Entries; I += 2) {
    uint32_t W;
    std::memcpy(&W, Table + I, 4);
    const uint32_t Kept = ((W & 0x80008000u) >> 15) * 0x7FFFu;
    W &= Kept;
    std::memcpy(Table + I, &W, 4);
  }
}

void SlideDown(uint16_t* Table, uint32_t Entries) {
  if (HasSse2) SlideDownWide(Table, Entries);
  else SlideDownNarrow(Table, Entries);
}

void TDeflateState::InitTreeDescriptors() {
  LiteralDesc = {LiteralTree, Static.LiteralTree, ExtraLengthBits, EndOfBlock + 1, LiteralSymbols, MaxCodeBits, 0};
  DistanceDesc = {DistanceTree, Static.DistanceTree, ExtraDistanceBits, 0, DistanceSymbols, MaxCodeBits, 0};
  BitLengthDesc = {BitLengthTree, nullptr, CodeLengthExtraBits, 0, CodeLengthSymbols, MaxCodeLengthBits, 0};
}

void TDeflateState::InitMatcher() {
  Sliding = 0;
  if (WindowSize == 0) {
    Sliding = 1;
    WindowSize = DeflateWindowBytes;
  }
  if (!Buf.HeadsClear) std::fill(std::begin(Buf.HeadTable), std::end(Buf.HeadTable), 0);
  Buf.HeadsClear = false;
  // A level outside 0-9 is taken as the nearest one.
  const int Level = std::clamp(Zip.PackLevel, 0, 9);
  const TDeflateConfig& Config = DeflateConfig[Level];
  GoodLength = Config.GoodLength;
  MaxLazy = Config.MaxLazy;
  NiceLength = Config.NiceLength;
  MaxChain = Config.MaxChain;
  if (Level <= 2) Zip.CurrentEntry->Flags |= FastFlag;
  if (Level >= 8) Zip.CurrentEntry->Flags |= MaximumFlag;
  ScanPos = 0;
  BlockStart = 0;

  Lookahead = Zip.ReadInput(Buf.Window, FirstReadBytes);
  if (Lookahead == 0 || Lookahead == ReadFailed) {
    EndOfInput = true;
    Lookahead = 0;
    return;
  }
  EndOfInput = false;
  if (Lookahead < MinLookahead) FillWindow();
}

void TDeflateState::FillWindow() {
  do {
    uint16_t More = uint16_t(WindowSize - Lookahead - ScanPos);
    if (More == ReadFailed) {
      // Only when ScanPos + Lookahead is 1: a read of 65535 would read as the end.
      More = ReadFailed - 1;
    } else if (ScanPos >= SlidePoint && Sliding) {
      std::memcpy(Buf.Window, Buf.Window + HalfWindowBytes, HalfWindowBytes);
      MatchStart = uint16_t(MatchStart - HalfWindowBytes);
      ScanPos = uint16_t(ScanPos - HalfWindowBytes);
      BlockStart -= int32_t(HalfWindowBytes);
      SlideDown(Buf.HeadTable, HashBuckets);
      SlideDown(Buf.PrevTable, HalfWindowBytes);
      SlideDown(Buf.NearTable, NearBuckets);
      More = uint16_t(More + HalfWindowBytes);
    }
    if (EndOfInput) return;
    if (uint32_t(ScanPos) + Lookahead > 0xFFFF)
      throw EDeflateFault("The compressor's window overran while packing " + Zip.CurrentFile);
    const uint16_t N = Zip.ReadInput(Buf.Window + ScanPos + Lookahead, More);
    if (N == 0 || N == ReadFailed) EndOfInput = true;
    else Lookahead = uint16_t(Lookahead + N);
  } while (Lookahead < MinLookahead && !EndOfInput);
}

inline void TDeflateState::CheckMatch(uint16_t Start, uint16_t Match, uint16_t Length) const {
  // A word at a time, the last word ending at the match's end: a call per match would cost more
  // than the comparison.
  const uint8_t* const A = Buf.Window + Start;
  const uint8_t* const B = Buf.Window + Match;
  bool Same = Length >= 4 || SameBytes(A, B, Length);
  for (unsigned I = 0; Same && I + 4 < Length; I += 4) Same = Load32(A + I) == Load32(B + I);
  if (Same && Length >= 4) Same = Load32(A + Length - 4) == Load32(B + Length - 4);
  if (!Same) throw EInvalidMatch(Format("Start: %d, Match: %d, Length: %d", int(Start), int(Match), int(Length)));
}

int64_t TDeflateState::FlushCurrentBlock(bool Eof) {
  // The buckets of a small file's strings are cleared at its end, while its bytes are still in
  // the window (the next file would otherwise clear the whole table). Below MaxDistance the
  // window has never slid.
  if (Eof && ScanPos < SmallFileBytes) {
    ClearHeads<ChainBytes>(Buf.HeadTable, Buf.Window, ScanPos);
    Buf.HeadsClear = true;
  }
  return FlushBlock(BlockStart >= 0 ? Buf.Window + BlockStart : nullptr, uint32_t(ScanPos - BlockStart), Eof);
}

inline void TDeflateState::TallyAt(uint16_t Pos, uint16_t Dist, uint8_t LitOrLen, uint16_t End) {
  ScanPos = Pos;  // the early end of a block reads it
  BlockHasMatch |= Dist != 0;
  if (!TallyMatch(Dist, LitOrLen)) return;
  ScanPos = End;
  FlushCurrentBlock(false);
  BlockStart = End;
  BlockHasMatch = false;
}

void TDeflateState::EndLiteralBlockBeforeSlide(uint16_t Pos) {
  if (Pos < SlidePoint || BlockStart < 0 || BlockStart >= int32_t(HalfWindowBytes) || BlockHasMatch) return;
  ScanPos = Pos;
  FlushCurrentBlock(false);
  BlockStart = Pos;
}

void TDeflateState::PassOver(unsigned Pos, unsigned Run) {
  const uint8_t* const Window = Buf.Window;
  for (unsigned P = Pos + 1; P < Pos + Run; ++P) InsertString(Buf.HeadTable, Buf.PrevTable, Window, P);
  for (unsigned P = Pos; P != Pos + Run; ++P) TallyAt(uint16_t(P), 0, Window[P], uint16_t(P + 1));
}

// The positions the loops take as literals after Misses searches in a row without a match, the
// last search's one first; at most Ahead.
unsigned LiteralRun(unsigned Misses, unsigned Ahead) { return std::min(1 + (Misses >> SkipShift), std::min(MaxSkip, Ahead)); }

int64_t TDeflateState::DeflateFast() {
  uint8_t* const Window = Buf.Window;
  uint16_t* const Head = Buf.HeadTable;
  uint16_t* const Prev = Buf.PrevTable;
  uint16_t* const Near = Buf.NearTable;
  std::fill(std::begin(Buf.NearTable), std::end(Buf.NearTable), 0);
  // A chain of 0 (level 0) walks until a match or the window's end.
  const TFastSearch Search{Window, Prev, MaxChain == 0 ? 0xFFFFu : MaxChain, unsigned(NiceLength)};
  const unsigned InsertLimit = MaxLazy;
  // In locals: each tally stores bytes, which the compiler must take to change any member.
  unsigned Pos = ScanPos, Ahead = Lookahead, Misses = 0;
  BlockHasMatch = false;
  while (Ahead > 0) {
    const unsigned Candidate = InsertString(Head, Prev, Window, Pos);
    unsigned Len = 0, Start = 0;
    if (Candidate != 0 && Pos - Candidate <= MaxDistance) Len = std::min(Search.Longest(Pos, Candidate, Start), Ahead);
    if (Len < MinMatch) Len = std::min(NearMatch(Window, Near, Pos, Start), Ahead);
    EnterNear(Near, Window, Pos);
    if (Len >= MinMatch) {
      CheckMatch(uint16_t(Pos), uint16_t(Start), uint16_t(Len));
      TallyAt(uint16_t(Pos), uint16_t(Pos - Start), uint8_t(Len - MinMatch), uint16_t(Pos + Len));
      if (Len <= InsertLimit)
        for (unsigned P = Pos + 1; P != Pos + Len; ++P) {
          InsertString(Head, Prev, Window, P);
          EnterNear(Near, Window, P);
        }
      Pos += Len;
      Ahead -= Len;
      Misses = 0;
    } else {
      // Past a long stretch without matches, positions are passed over unsearched as literals.
      const unsigned Run = LiteralRun(++Misses, Ahead);
      PassOver(Pos, Run);
      Pos += Run;
      Ahead -= Run;
    }
    if (Ahead < MinLookahead) {
      EndLiteralBlockBeforeSlide(uint16_t(Pos));
      ScanPos = uint16_t(Pos);
      Lookahead = uint16_t(Ahead);
      FillWindow();
      Pos = ScanPos;
      Ahead = Lookahead;
    }
  }
  ScanPos = uint16_t(Pos);
  Lookahead = uint16_t(Ahead);
  return FlushCurrentBlock(true);
}

int64_t TDeflateState::DeflateLazy() {
  uint8_t* const Window = Buf.Window;
  uint16_t* const Head = Buf.HeadTable;
  uint16_t* const Prev = Buf.PrevTable;
  uint16_t* const Near = Buf.NearTable;
  std::fill(std::begin(Buf.NearTable), std::end(Buf.NearTable), 0);
  const TLazySearch Search{Window, Head, Prev, MaxChain, GoodLength, unsigned(NiceLength)};
  const unsigned SearchBelow = MaxLazy;
  // The chains' insertion comes before a search, the near table's after it.
  auto InsertChain = [&](unsigned P) { return InsertString(Head, Prev, Window, P); };
  // In locals, as in the greedy loop; the slide lowers MatchStart with the window.
  unsigned Pos = ScanPos, Ahead = Lookahead, MatchLen = MinMatch - 1, Start = MatchStart, Misses = 0;
  bool MatchAvailable = false;  // the byte at Pos - 1 is not decided yet
  // Past a long stretch without matches, the byte searched in vain goes out as a literal at
  // once, as in the greedy loop, and the positions after it unsearched.
  auto PassOverRun = [&] {
    const unsigned Run = LiteralRun(Misses, Ahead);
    PassOver(Pos, Run);
    Pos += Run;
    Ahead -= Run;
    MatchAvailable = false;
  };
  BlockHasMatch = false;
  while (Ahead > 0) {
    if (Zip.CancelRequested) return -1;
    const unsigned ChainHead = InsertChain(Pos);
    const unsigned PrevLen = MatchLen, PrevMatch = Start;
    MatchLen = MinMatch - 1;
    if (PrevLen < SearchBelow) {
      if (ChainHead != 0 && Pos - ChainHead <= MaxDistance)
        MatchLen = std::min(Search.Longest(Pos, int(ChainHead), PrevLen, Start), Ahead);
      // A short match far back costs more than its literals.
      if (MatchLen == MinMatch && Pos - Start > TooFar) MatchLen = MinMatch - 1;
      if (MatchLen < MinMatch && PrevLen < MinMatch) MatchLen = std::min(NearMatch(Window, Near, Pos, Start), Ahead);
    }
    EnterNear(Near, Window, Pos);
    if (MatchLen >= MinMatch) Misses = 0;
    if (PrevLen >= MinMatch && MatchLen <= PrevLen) {
      CheckMatch(uint16_t(Pos - 1), uint16_t(PrevMatch), uint16_t(PrevLen));
      TallyAt(uint16_t(Pos), uint16_t(Pos - 1 - PrevMatch), uint8_t(PrevLen - MinMatch), uint16_t(Pos + PrevLen - 1));
      for (const unsigned End = Pos + PrevLen - 1; ++Pos != End;) {
        InsertChain(Pos);
        EnterNear(Near, Window, Pos);
      }
      Ahead -= PrevLen - 1;
      MatchAvailable = false;
      MatchLen = MinMatch - 1;
    } else if (MatchAvailable) {
      TallyAt(uint16_t(Pos), 0, Window[Pos - 1], uint16_t(Pos));
      if (MatchLen < MinMatch && ++Misses >> SkipShift != 0) {
        PassOverRun();
      } else {
        ++Pos;
        --Ahead;
      }
    } else if (MatchLen < MinMatch && Misses >> SkipShift != 0) {
      ++Misses;
      PassOverRun();
    } else {
      MatchAvailable = true;
      ++Pos;
      --Ahead;
    }
    if (Ahead < MinLookahead) {
      EndLiteralBlockBeforeSlide(uint16_t(Pos));
      ScanPos = uint16_t(Pos);
      Lookahead = uint16_t(Ahead);
      MatchStart = uint16_t(Start);
      FillWindow();
      Pos = ScanPos;
      Ahead = Lookahead;
      Start = MatchStart;
    }
  }
  ScanPos = uint16_t(Pos);
  Lookahead = uint16_t(Ahead);
  if (MatchAvailable) TallyMatch(0, Window[Pos - 1]);
  return FlushCurrentBlock(true);
}

int64_t TDeflateState::Run() {
  WindowSize = 0;
  InitTreeDescriptors();
  InitBitOutput();
  InitTrees();
  InitMatcher();
  if (Zip.PackLevel <= LastGreedyLevel) return DeflateFast();
  return DeflateLazy();
}

int64_t Deflate(TZipWriter& Zip) { return TDeflateState(Zip, *Zip.FDeflateBuffers).Run(); }

void TZipWriter::AllocDeflateBuffers() {
  // Cleared: a search compares the bytes just past a file's end, which must be the same for
  // every run.
  if (!FDeflateBuffers) FDeflateBuffers.reset(new TDeflateBuffers());
}

void TZipWriter::FreeDeflateBuffers() { FDeflateBuffers.reset(); }

void TZipWriter::TDeflateBuffersDelete::operator()(TDeflateBuffers* Buffers) const { delete Buffers; }
