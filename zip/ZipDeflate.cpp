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

// Equal bytes at A and B from offset 2 on, up to MaxMatch in all (bytes 0 and 1 are known
// equal); compared a machine word at a time (32 bits on this target: wider words take two
// registers and a library call to find the first unequal byte).
inline unsigned MatchLength(const uint8_t* A, const uint8_t* B) {
  unsigned Len = 2;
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
  std::fill(std::begin(Buf.HeadTable), std::end(Buf.HeadTable), 0);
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
  InsertHash = 0;
  UpdateHash(InsertHash, Buf.Window[0]);
  UpdateHash(InsertHash, Buf.Window[1]);
}

void TDeflateState::InsertString(uint16_t Pos, uint16_t& Head) {
  UpdateHash(InsertHash, Buf.Window[Pos + 2]);
  Head = Buf.HeadTable[InsertHash];
  Buf.PrevTable[Pos & HashMask] = Head;
  Buf.HeadTable[InsertHash] = Pos;
}

void TDeflateState::InsertStrings(uint16_t Pos, int Count) {
  // In locals: the tables are 16-bit words as the members are, so each store through them
  // would otherwise make the compiler load the members again.
  uint16_t Hash = InsertHash;
  uint16_t* const Head = Buf.HeadTable;
  uint16_t* const Prev = Buf.PrevTable;
  const uint8_t* const Window = Buf.Window;
  for (const uint16_t End = uint16_t(Pos + Count); Pos != End; ++Pos) {
    UpdateHash(Hash, Window[Pos + 2]);
    Prev[Pos & HashMask] = Head[Hash];
    Head[Hash] = Pos;
  }
  InsertHash = Hash;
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

template <bool Lazy>
uint16_t TDeflateState::LongestMatch(uint16_t Cur) {
  uint16_t Chain = MaxChain;
  unsigned Best = PrevLength;
  const int Limit = ScanPos > MaxDistance ? ScanPos - MaxDistance : 0;
  if (PrevLength >= GoodLength) Chain = uint16_t(Chain >> 2);
  const uint8_t* Window = Buf.Window;
  const uint8_t* Scan = Window + ScanPos;
  const uint16_t* Prev = Buf.PrevTable;
  // The chain followed is that of the string Offset bytes into the scan: a candidate longer
  // than Best must hold those bytes there too, and a rarer string has a shorter chain.
  int Offset = 0;
  int Candidate = Cur;
  if (Lazy && Best >= MinMatch) {
    // A lazy search must beat the match one position back: a longer match holds each string
    // of the scan's first Best + 1 bytes, so the chain whose latest string lies farthest back
    // is followed; none within reach means there is none to find.
    uint16_t Hash = InsertHash;  // of the scan's first string
    for (int K = 1; K <= int(Best) - MinMatch + 1; ++K) {
      UpdateHash(Hash, Scan[K + MinMatch - 1]);
      const int Latest = Buf.HeadTable[Hash] - K;
      if (Latest < Candidate) Candidate = Latest, Offset = K;
    }
    if (Candidate <= Limit) return uint16_t(Best);
  }
  // Invariant: ScanPos <= SlidePoint whenever a search runs, so 258 bytes past it are in the window.
  do {
    const uint8_t* Match = Window + Candidate;
    // Most candidates fail one of these two tests: at the length to beat, and at the start.
    if (Load16(Match + Best - 1) == Load16(Scan + Best - 1) && Load16(Match) == Load16(Scan)) {
      const unsigned Len = MatchLength(Scan, Match);
      if (Len > Best) {
        MatchStart = uint16_t(Candidate);
        Best = Len;
        if (int32_t(Len) >= NiceLength) break;
        if (Lazy) {
          Candidate = RarestChain(Candidate, Best, Offset);
          if (Candidate <= Limit) break;
          Chain = uint16_t(Chain - 1);
          continue;
        }
      }
    }
    Candidate = Prev[(Candidate + Offset) & HashMask] - Offset;
    if (Candidate <= Limit) break;
    // A chain of 0 (level 0) wraps here and walks until a match or the window's end.
    Chain = uint16_t(Chain - 1);
  } while (Chain != 0);
  return uint16_t(Best);
}

int TDeflateState::RarestChain(int Candidate, unsigned Best, int& Offset) const {
  // Requires: Candidate matches the scan for Best bytes, every position up to ScanPos is in the
  // chains, and every candidate nearer than Candidate that could be longer has been tried. The
  // string whose next occurrence lies farthest back is taken: those of the match through
  // Candidate's chains, and the one that takes in the byte past it through its latest; an empty
  // chain (0) ends the search, rightly, as no earlier string can be longer.
  const int Last = std::min<int>(int(Best) - MinMatch, ScanPos - Candidate);
  Offset = 0;
  int Next = Buf.PrevTable[Candidate & HashMask];
  for (int K = 1; K <= Last; ++K) {
    const int N = Buf.PrevTable[(Candidate + K) & HashMask] - K;
    if (N < Next) Next = N, Offset = K;
  }
  const int Past = int(Best) - MinMatch + 1;
  const uint8_t* const Scan = Buf.Window + ScanPos + Past;
  uint16_t Hash = 0;
  for (int I = 0; I < MinMatch; ++I) UpdateHash(Hash, Scan[I]);
  const int Latest = Buf.HeadTable[Hash] - Past;
  if (Latest < Next && Latest < Candidate) Next = Latest, Offset = Past;
  return Next;
}

void TDeflateState::CheckMatch(uint16_t Start, uint16_t Match, uint16_t Length) const {
  if (!SameBytes(Buf.Window + Start, Buf.Window + Match, Length))
    throw EInvalidMatch(Format("Start: %d, Match: %d, Length: %d", int(Start), int(Match), int(Length)));
}

int64_t TDeflateState::FlushCurrentBlock(bool Eof) {
  return FlushBlock(BlockStart >= 0 ? Buf.Window + BlockStart : nullptr, uint32_t(ScanPos - BlockStart), Eof);
}

int64_t TDeflateState::DeflateFast() {
  uint16_t ChainHead = 0, MatchLen = 0;
  PrevLength = MinMatch - 1;
  while (Lookahead > 0) {
    InsertString(ScanPos, ChainHead);
    if (ChainHead != 0 && ScanPos - ChainHead <= MaxDistance)
      MatchLen = std::min(LongestMatch<false>(ChainHead), Lookahead);
    bool Flush;
    if (MatchLen >= MinMatch) {
      CheckMatch(ScanPos, MatchStart, MatchLen);
      Flush = TallyMatch(uint16_t(ScanPos - MatchStart), uint8_t(MatchLen - MinMatch));
      Lookahead = uint16_t(Lookahead - MatchLen);
      if (MatchLen <= MaxLazy) {
        InsertStrings(uint16_t(ScanPos + 1), MatchLen - 1);
        ScanPos = uint16_t(ScanPos + MatchLen);
      } else {
        // Long matches are not inserted; the hash starts again behind them.
        ScanPos = uint16_t(ScanPos + MatchLen);
        InsertHash = Buf.Window[ScanPos];
        UpdateHash(InsertHash, Buf.Window[ScanPos + 1]);
      }
      MatchLen = 0;
    } else {
      Flush = TallyMatch(0, Buf.Window[ScanPos]);
      --Lookahead;
      ++ScanPos;
    }
    if (Flush) {
      FlushCurrentBlock(false);
      BlockStart = ScanPos;
    }
    if (Lookahead < MinLookahead) FillWindow();
  }
  return FlushCurrentBlock(true);
}

int64_t TDeflateState::DeflateLazy() {
  uint16_t ChainHead = 0, PrevMatch = 0, MatchLen = MinMatch - 1;
  bool MatchAvailable = false;  // the byte at ScanPos - 1 is not decided yet
  while (Lookahead > 0) {
    if (Zip.CancelRequested) return -1;
    InsertString(ScanPos, ChainHead);
    PrevLength = MatchLen;
    PrevMatch = MatchStart;
    MatchLen = MinMatch - 1;
    if (ChainHead != 0 && PrevLength < MaxLazy && ScanPos - ChainHead <= MaxDistance) {
      MatchLen = std::min(LongestMatch<true>(ChainHead), Lookahead);
      // A short match far back costs more than its literals.
      if (MatchLen == MinMatch && ScanPos - MatchStart > TooFar) MatchLen = MinMatch - 1;
    }
    if (PrevLength >= MinMatch && MatchLen <= PrevLength) {
      CheckMatch(uint16_t(ScanPos - 1), PrevMatch, PrevLength);
      const bool Flush = TallyMatch(uint16_t(ScanPos - 1 - PrevMatch), uint8_t(PrevLength - MinMatch));
      Lookahead = uint16_t(Lookahead - (PrevLength - 1));
      InsertStrings(uint16_t(ScanPos + 1), PrevLength - 2);
      ScanPos = uint16_t(ScanPos + PrevLength - 1);
      MatchAvailable = false;
      MatchLen = MinMatch - 1;
      if (Flush) {
        FlushCurrentBlock(false);
        BlockStart = ScanPos;
      }
    } else if (MatchAvailable) {
      if (TallyMatch(0, Buf.Window[ScanPos - 1])) {
        FlushCurrentBlock(false);
        BlockStart = ScanPos;
      }
      ++ScanPos;
      --Lookahead;
    } else {
      MatchAvailable = true;
      ++ScanPos;
      --Lookahead;
    }
    if (Lookahead < MinLookahead) FillWindow();
  }
  if (MatchAvailable) TallyMatch(0, Buf.Window[ScanPos - 1]);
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
  if (!FDeflateBuffers) FDeflateBuffers.reset(new TDeflateBuffers);
}

void TZipWriter::FreeDeflateBuffers() { FDeflateBuffers.reset(); }

void TZipWriter::TDeflateBuffersDelete::operator()(TDeflateBuffers* Buffers) const { delete Buffers; }
