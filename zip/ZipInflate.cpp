// The Huffman table builder and the deflate decoder: stored, fixed and dynamic blocks into the
// extraction state's 32 KB window, written out through its output buffer.
#include "ZipInflate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Processor.h"
#include "SysUtils.h"

namespace {

constexpr int MaxCodeBits = 16;
constexpr int MaxSymbols = 288;
// Well beyond the farthest distance, so that the bytes just past the position are never the
// source of a match and a copy may write whole words beyond its end; four output blocks, so
// that a full window goes out without a copy through the output buffer.
constexpr uint32_t WindowBytes = 4 * ExtractBufferBytes;
static_assert(WindowBytes >= 32768 + 32768 / 2);
// The most a match copy reads and writes past its end (32 bytes for a match of 3), and past
// the window.
constexpr uint32_t CopyScratchBytes = 29;
static_assert(ExtractWindowBytes >= WindowBytes + CopyScratchBytes);

constexpr uint16_t ibOk = 0;
constexpr uint16_t ibBadData = 1;
constexpr uint16_t ibBadBlock = 2;

const uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
const uint16_t LengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint8_t LengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
const uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr THuffmanEntry InvalidEntry = {hoInvalid, 0, 0, 0};

// The entry of the symbol that a code stands for.
THuffmanEntry SymbolEntry(int Symbol, int Bits, int S, const uint16_t* Base, const uint8_t* Extra) {
  if (Symbol < S) return {Symbol < 256 ? hoLiteral : hoEndOfBlock, uint8_t(Bits), uint16_t(Symbol), 0};
  return {Extra[Symbol - S], uint8_t(Bits), Base[Symbol - S], 0};
}

// E as a code of Bits bits at this level.
THuffmanEntry WithBits(THuffmanEntry E, int Bits) {
  E.Bits = uint8_t(Bits);
  E.Next = uint32_t(Bits + (E.Op <= hoMaxExtra ? E.Op : 0));
  return E;
}

// Stores E at every index of the table at First (of 2^TableBits entries) whose low CodeBits
// bits are Index.
void Replicate(THuffmanTable& Table, uint32_t First, uint32_t Index, int CodeBits, int TableBits, THuffmanEntry E) {
  for (uint32_t I = Index; I < (1u << TableBits); I += 1u << CodeBits) Table[First + I] = E;
}

// The bits of a sub-table whose first code is Length bits long: it grows while the codes of
// the next lengths do not fill what is left, up to the longest code. Count holds the codes
// of each length not yet placed.
int SubTableBits(int Length, int RootBits, int MaxLength, const uint16_t* Count) {
  int Bits = Length - RootBits;
  int Left = 1 << Bits;
  while (Bits + RootBits < MaxLength) {
    Left -= Count[Bits + RootBits];
    if (Left <= 0) break;
    ++Bits;
    Left <<= 1;
  }
  return Bits;
}

// Reverses the low Bits bits of Code: codes are sent most significant bit first, the table is
// indexed by the bits in stream order.
uint32_t Reversed(uint32_t Code, int Bits) {
  Code = ((Code & 0x5555) << 1) | ((Code >> 1) & 0x5555);
  Code = ((Code & 0x3333) << 2) | ((Code >> 2) & 0x3333);
  Code = ((Code & 0x0F0F) << 4) | ((Code >> 4) & 0x0F0F);
  Code = ((Code & 0x00FF) << 8) | ((Code >> 8) & 0x00FF);
  return Code >> (MaxCodeBits - Bits);
}

}  // namespace

uint16_t BuildHuffmanTable(const uint16_t* Lengths, int N, int S, const uint16_t* Base, const uint8_t* Extra,
                           THuffmanTable& Table, int& LookupBits) {
  // Four counts of each length, one for every fourth symbol: runs of one length would
  // otherwise wait for each increment to be stored before the next can load it.
  uint16_t Counts[4][MaxCodeBits + 1] = {};
  const int Whole = N - N % 4;
  for (int I = 0; I < Whole; I += 4)
    for (int K = 0; K < 4; ++K) ++Counts[K][Lengths[I + K]];
  for (int I = Whole; I < N; ++I) ++Counts[0][Lengths[I]];
  uint16_t Count[MaxCodeBits + 1];
  for (int Length = 0; Length <= MaxCodeBits; ++Length)
    Count[Length] = uint16_t(Counts[0][Length] + Counts[1][Length] + Counts[2][Length] + Counts[3][Length]);
  if (Count[0] == N) {
    Table.assign(1, InvalidEntry);
    LookupBits = 0;
    return htComplete;
  }
  int MinLength = 1, MaxLength = MaxCodeBits;
  while (Count[MinLength] == 0) ++MinLength;
  while (Count[MaxLength] == 0) --MaxLength;
  const int RootBits = std::clamp(LookupBits, MinLength, MaxLength);

  // Patterns left at each length; below zero the lengths are over-subscribed.
  int32_t Left = 1 << MinLength;
  for (int Length = MinLength; Length < MaxLength && Left >= 0; ++Length) Left = (Left - Count[Length]) * 2;
  Left -= Count[MaxLength];
  if (Left < 0) {
    Table.clear();  // nothing built
    return htBadLengths;
  }

  // Symbols in canonical order: by length, by symbol within a length.
  uint32_t Offset[MaxCodeBits + 2] = {};
  for (int Length = 1; Length <= MaxCodeBits; ++Length) Offset[Length + 1] = Offset[Length] + Count[Length];
  uint16_t Sorted[MaxSymbols];
  for (int Symbol = 0; Symbol < N; ++Symbol)
    if (Lengths[Symbol] != 0) Sorted[Offset[Lengths[Symbol]]++] = uint16_t(Symbol);

  try {
    // Every entry of a complete code's first level is written below, so that only an
    // incomplete one needs the invalid entries first; the storage of the table before serves.
    if (Left != 0)
      Table.assign(size_t(1) << RootBits, InvalidEntry);
    else
      Table.resize(size_t(1) << RootBits);
    uint32_t Code = 0;  // canonical code of the current symbol, most significant bit first
    uint32_t SubPrefix = ~0u, SubFirst = 0;
    int SubBits = 0;
    int Placed = 0;
    for (int Length = MinLength; Length <= MaxLength; ++Length) {
      for (uint32_t Unplaced = Count[Length]; Unplaced > 0; --Unplaced, ++Code) {
        const THuffmanEntry Symbol = SymbolEntry(Sorted[Placed++], 0, S, Base, Extra);
        const uint32_t Index = Reversed(Code, Length);
        if (Length <= RootBits) {
          Replicate(Table, 0, Index, Length, RootBits, WithBits(Symbol, Length));
          continue;
        }
        const uint32_t Prefix = Index & LowBitMasks[RootBits];
        if (Prefix != SubPrefix) {
          Count[Length] = uint16_t(Unplaced);
          SubBits = SubTableBits(Length, RootBits, MaxLength, Count);
          SubFirst = uint32_t(Table.size());
          Table.resize(Table.size() + (size_t(1) << SubBits), InvalidEntry);
          Table[Prefix] = {uint8_t(hoLiteral + SubBits), uint8_t(RootBits), 0, SubFirst};
          SubPrefix = Prefix;
        }
        Replicate(Table, SubFirst, Index >> RootBits, Length - RootBits, SubBits, WithBits(Symbol, Length - RootBits));
      }
      Code <<= 1;
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Not enough memory for the decoding tables of an entry");
  }
  LookupBits = RootBits;
  // A single one-bit code counts as complete.
  return Left != 0 && MaxLength != 1 ? htIncomplete : htComplete;
}

void FreeHuffmanTable(THuffmanTable& Table) { THuffmanTable().swap(Table); }

namespace {

// The tables of the fixed code, the same in every block that uses it: built once, since a small
// entry would spend more on building them than on its data.
struct TFixedTables {
  THuffmanTable Literals, Distances;
  int LiteralBits = 7, DistanceBits = 5;
};

TFixedTables BuildFixedTables() {
  TFixedTables Fixed;
  uint16_t Lengths[MaxSymbols];
  std::fill(Lengths, Lengths + 144, 8);
  std::fill(Lengths + 144, Lengths + 256, 9);
  std::fill(Lengths + 256, Lengths + 280, 7);
  std::fill(Lengths + 280, Lengths + 288, 8);
  BuildHuffmanTable(Lengths, 288, 257, LengthBase, LengthExtra, Fixed.Literals, Fixed.LiteralBits);
  std::fill(Lengths, Lengths + 30, 5);
  // Incomplete on purpose: distance codes 30 and 31 are left out, and decode as invalid.
  BuildHuffmanTable(Lengths, 30, 0, DistanceBase, DistanceExtra, Fixed.Distances, Fixed.DistanceBits);
  return Fixed;
}

const TFixedTables& FixedTables() {
  static const TFixedTables Fixed = BuildFixedTables();
  return Fixed;
}

// One entry's inflate: its bit buffer and window position. Blocks build their own tables.
class TInflater {
 public:
  explicit TInflater(TExtractState& State) : FState(State), FBits{State}, FWindow(State, WindowBytes) {}

  uint16_t Run() {
    bool Last = false;
    do {
      const uint16_t Result = InflateBlock(Last);
      if (Result != ibOk) return Result;
    } while (!Last);
    FWindow.FlushRest();
    FlushOutput(FState);
    return ibOk;
  }

 private:
  uint16_t InflateBlock(bool& Last) {
    if (ReadPastEntry(FState)) return ibBadData;
    Last = FBits.Take(1) != 0;
    switch (FBits.Take(2)) {
      case 0: return InflateStored();
      case 1: return InflateFixed();
      case 2: return InflateDynamic();
      default: return ibBadBlock;
    }
  }

  uint16_t InflateStored() {
    FBits.Drop(FBits.Count % 8);
    const uint16_t Len = FBits.Take(16);
    const uint16_t NLen = FBits.Take(16);
    if (Len != uint16_t(~NLen)) return ibBadData;
    for (uint32_t Left = Len; Left > 0;) {
      if (const uint32_t Run = DirectRun(Left)) {
        CopyDirect(Run);
        Left -= Run;
        continue;
      }
      if (ReadPastEntry(FState)) return ibBadData;
      if (!FWindow.Put(uint8_t(FBits.Take(8)))) return ibBadData;
      --Left;
    }
    return ibOk;
  }

  // Stored bytes that can move from the refill buffer to the window in one piece: none while
  // the bit buffer still holds bytes read ahead, or where a refill, the entry's end, the
  // window's end or the entry's size comes first.
  uint32_t DirectRun(uint32_t Wanted) const {
    if (FBits.Count != 0 || FState.InCount == 0 || FState.InLeft <= 0) return 0;
    return std::min({Wanted, uint32_t(FState.InCount), uint32_t(FState.InLeft),
                     FWindow.Size() - FWindow.Position(), FWindow.Left()});
  }

  void CopyDirect(uint32_t Run) {
    const uint32_t Pos = FWindow.Position();
    std::memcpy(FWindow.Data() + Pos, FState.InBuf.data() + FState.InPos, Run);
    FState.InPos += int(Run);
    FState.InCount = uint16_t(FState.InCount - Run);
    FState.InLeft -= int32_t(Run);
    FWindow.SetCursor(Pos + Run, FWindow.Left() - Run);
    if (FWindow.Position() == FWindow.Size()) FWindow.FlushFull();
  }

  uint16_t InflateFixed() {
    const TFixedTables& Fixed = FixedTables();
    return InflateCodes(Fixed.Literals, Fixed.Distances, Fixed.LiteralBits, Fixed.DistanceBits, false);
  }

  uint16_t InflateDynamic() {
    const int LiteralCount = FBits.Take(5) + 257;
    const int DistanceCount = FBits.Take(5) + 1;
    const int CodeLengthCount = FBits.Take(4) + 4;
    if (LiteralCount > 286 || DistanceCount > 30) return ibBadData;

    uint16_t Lengths[286 + 30] = {};
    for (int I = 0; I < CodeLengthCount; ++I) Lengths[CodeLengthOrder[I]] = FBits.Take(3);
    int CodeLengthBits = 7;
    uint16_t Result = BuildHuffmanTable(Lengths, 19, 19, nullptr, nullptr, FCodeLengths, CodeLengthBits);
    if (Result != htComplete) return Result;
    if (!ReadCodeLengths(FCodeLengths, CodeLengthBits, Lengths, LiteralCount + DistanceCount)) return ibBadData;

    // At most 9 and 11: the fast loop takes a literal and a length with its extra bits, or a
    // distance code with its extra bits, from 24 bits.
    int LiteralBits = 9, DistanceBits = 8;
    Result = BuildHuffmanTable(Lengths, LiteralCount, 257, LengthBase, LengthExtra, FLiterals, LiteralBits);
    if (Result != htComplete) return Result;
    Result = BuildHuffmanTable(Lengths + LiteralCount, DistanceCount, 0, DistanceBase, DistanceExtra, FDistances,
                               DistanceBits);
    if (Result != htComplete) return Result;
    return InflateCodes(FLiterals, FDistances, LiteralBits, DistanceBits,
                        ManyLongMatches(Lengths + 257, LiteralCount - 257));
  }

  // Whether the block's code lengths promise matches longer than 16 bytes often enough (one in
  // 20, a code of N bits standing for 2^-N of them) that copying 32 bytes of every match costs
  // less than mispredicting the test of its length.
  static bool ManyLongMatches(const uint16_t* LengthCodeBits, int Count) {
    constexpr int FirstLong = 268 - 257;  // the length code of 17 and 18
    uint32_t Short = 0, Long = 0;
    for (int I = 0; I < Count; ++I)
      if (LengthCodeBits[I] != 0) (I < FirstLong ? Short : Long) += 1u << (MaxCodeBits - LengthCodeBits[I]);
    return Long * 19 > Short;
  }

  // The literal/length and distance lengths of a dynamic block, run-length coded.
  bool ReadCodeLengths(const THuffmanTable& CodeLengths, int CodeLengthBits, uint16_t* Lengths, int Total) {
    TDecodeBits Bits = FBits;  // in registers while the lengths are read
    const bool Read = ReadCodeLengths(Bits, CodeLengths.data(), CodeLengthBits, Lengths, Total);
    FBits.Buf = Bits.Buf;
    FBits.Count = Bits.Count;
    return Read;
  }
  static bool ReadCodeLengths(TDecodeBits& Bits, const THuffmanEntry* CodeLengths, int CodeLengthBits,
                              uint16_t* Lengths, int Total) {
    uint16_t Previous = 0;
    for (int I = 0; I < Total;) {
      const THuffmanEntry* E = Bits.Decode(CodeLengths, CodeLengthBits);
      if (E == nullptr) return false;
      int Repeat = 1;
      uint16_t Length = E->Value;
      if (Length == 16) {
        Repeat = 3 + Bits.Take(2);
        Length = Previous;
      } else if (Length == 17) {
        Repeat = 3 + Bits.Take(3);
        Length = 0;
      } else if (Length == 18) {
        Repeat = 11 + Bits.Take(7);
        Length = 0;
      }
      if (Repeat > Total - I) return false;
      std::fill(Lengths + I, Lengths + I + Repeat, Length);
      I += Repeat;
      Previous = E->Value == 16 ? Previous : Length;
    }
    return true;
  }

  // The codes of one block, up to its end. The bit buffer and the window's position and budget
  // live in locals here and go back to their owners around every call that uses them.
  uint16_t InflateCodes(const THuffmanTable& Literals, const THuffmanTable& Distances, int LiteralBits,
                        int DistanceBits, bool LongMatches) {
    TDecodeBits Bits = FBits;
    uint8_t* const Window = FWindow.Data();
    uint32_t Pos = FWindow.Position(), Left = FWindow.Left();
    const auto Save = [&] {
      FBits.Buf = Bits.Buf;
      FBits.Count = Bits.Count;
      FWindow.SetCursor(Pos, Left);
    };
    const auto Load = [&] {
      Pos = FWindow.Position();
      Left = FWindow.Left();
    };

    const THuffmanEntry* const LiteralTable = Literals.data();
    const THuffmanEntry* const DistanceTable = Distances.data();
    const TFastLoop FastLoop = FastLoopFor(LongMatches);
    uint16_t Result = ibBadData;
    for (;;) {
      TFast Fast = (this->*FastLoop)(Bits, Pos, Left, LiteralTable, DistanceTable, LiteralBits, DistanceBits);
      if (Fast == fsCareful)
        Fast = FastCodesNearEnd(Bits, Pos, Left, LiteralTable, DistanceTable, LiteralBits, DistanceBits);
      if (Fast != fsCareful) {
        Result = Fast == fsEndOfBlock ? ibOk : ibBadData;
        break;
      }
      if (ReadPastEntry(FState)) break;
      const THuffmanEntry* E = Bits.Decode(LiteralTable, LiteralBits);
      if (E == nullptr) break;
      if (E->Op == hoLiteral) {
        if (Left == 0) break;
        --Left;
        Window[Pos++] = uint8_t(E->Value);
        if (Pos == WindowBytes) {
          Save();
          FWindow.FlushFull();
          Load();
        }
        continue;
      }
      if (E->Op == hoEndOfBlock) {
        Result = ibOk;
        break;
      }
      uint32_t Length = E->Value + Bits.Take(E->Op);
      E = Bits.Decode(DistanceTable, DistanceBits);
      if (E == nullptr) break;
      const uint32_t Distance = E->Value + Bits.Take(E->Op);
      if (Length <= Left && Distance <= Pos && Pos + Length < WindowBytes) {
        // Within this pass of the window: no wrap, no flush, no zero rule.
        uint8_t* To = Window + Pos;
        const uint8_t* From = To - Distance;
        Pos += Length;
        Left -= Length;
        if (Distance == 1) {
          std::memset(To, *From, Length);
        } else {
          // Words while the source stays a word behind; overlapping copies repeat the recent bytes.
          if (Distance >= 4)
            for (; Length >= 4; Length -= 4, To += 4, From += 4) std::memcpy(To, From, 4);
          for (; Length > 0; --Length) *To++ = *From++;
        }
        continue;
      }
      if (BeforeFirstByte(Distance, Pos)) break;
      Save();
      const bool Fits = FWindow.Copy(Length, Distance);
      Load();
      if (!Fits) break;
    }
    Save();
    return Result;
  }

  // A deflate match never reaches before the entry's first byte: such a distance is damage,
  // not the zeros that the window holds there for explode and unreduce.
  bool BeforeFirstByte(uint32_t Distance, uint32_t Pos) const { return !FWindow.Wrapped() && Distance > Pos; }

  enum TFast { fsCareful, fsEndOfBlock, fsBadData };
  static constexpr uint32_t MaxMatch = 258;
  // The most one turn of the fast loop writes: a literal, then the longest match.
  static constexpr uint32_t FastOutputBytes = 1 + MaxMatch;
  // The longest first-level literal/length code: one literal and a length with its extra bits
  // come from one refill.
  static constexpr int MaxFastLiteralBits = 9;
  // Worst case of one literal/length and distance pair: three refills of 4-byte reads.
  static constexpr uint32_t FastInputBytes = 16;

  // Length bytes from From to To in words of Word bytes, two at least (four when most of the
  // block's matches are longer than 16), so that most matches take no test of their length; up
  // to CopyScratchBytes past Length take whatever follows the source.
  // Requires: From is at least Word bytes behind To or ahead of its end, so that each word is
  // read before any of its bytes is written over.
  template <bool LongMatches, uint32_t Word>
  [[gnu::always_inline]] static void CopyWords(uint8_t* To, const uint8_t* From, uint32_t Length) {
    constexpr uint32_t Sure = LongMatches ? 32 : 16;
    for (uint32_t I = 0; I < Sure; I += Word) std::memcpy(To + I, From + I, Word);
    if (__builtin_expect(Length > Sure, 0))
      for (uint32_t I = Sure; I < Length; I += Word) std::memcpy(To + I, From + I, Word);
  }

  // A match of Length from From, Distance (1..7) behind To, that words of 8 cannot copy.
  [[gnu::always_inline]] static void CopyNear(uint8_t* To, const uint8_t* From, uint32_t Length,
                                              uint32_t Distance) {
    if (Distance == 1) {
      std::memset(To, *From, Length);
    } else if (Distance >= 4 && Length >= 4) {
      for (uint32_t I = 0; I + 4 <= Length; I += 4) std::memcpy(To + I, From + I, 4);
      std::memcpy(To + Length - 4, From + Length - 4, 4);
    } else {
      for (; Length > 0; --Length) *To++ = *From++;
    }
  }

  // Decodes while the refill block holds a pair's worst case and the window has room for a
  // turn's most output before its end and the entry's size, so that no symbol needs either
  // check. A turn never fills the window to its very end: writing it out there is the careful
  // loop's work (and the window's own copy would do it under this loop). NearEnd: the loop for
  // the last turns before those ends, which takes a match only where it fits and hands over
  // the rest.
  // Hands over to the careful loop (fsCareful) before a code it cannot take whole, or once
  // those bounds run out; at an invalid distance code the length is already taken. Everything
  // the loop changes lives in locals, so that a byte stored into the window forces no reload.
  template <bool LongMatches, bool Wide, bool NearEnd = false>
  [[gnu::always_inline]] TFast FastCodes(TDecodeBits& Bits, uint32_t& PosRef, uint32_t& LeftRef,
                                         const THuffmanEntry* LiteralTable, const THuffmanEntry* DistanceTable,
                                         int LiteralBits, int DistanceBits) {
    const uint32_t Room = std::min(WindowBytes - PosRef, LeftRef);
    constexpr uint32_t TurnBytes = NearEnd ? 2 : FastOutputBytes;  // the most a turn writes unchecked
    if (FState.InLeft <= 0 || Room <= TurnBytes || LiteralBits > MaxFastLiteralBits) return fsCareful;
    const uint32_t Avail = std::min<uint32_t>(FState.InCount, uint32_t(FState.InLeft));
    if (Avail < FastInputBytes) return fsCareful;
    uint8_t* const Window = FWindow.Data();
    const bool Wrapped = FWindow.Wrapped();
    const uint8_t* const Start = FState.InBuf.data() + FState.InPos;
    const uint8_t* In = Start;
    const uint8_t* const InLimit = Start + (Avail - FastInputBytes);
    uint8_t* const OutStart = Window + PosRef;
    uint8_t* Out = OutStart;
    uint8_t* const OutEnd = OutStart + Room;
    uint8_t* const OutLimit = OutEnd - TurnBytes - 1;
    uint32_t Buf = Bits.Buf, Count = Bits.Count;
    const uint32_t LiteralMask = LowBitMasks[LiteralBits], DistanceMask = LowBitMasks[DistanceBits];
    // To at least 24 bits; the bits read above Count are the stream's next ones, as a later
    // refill would put them there.
    const auto Refill = [&] {
      uint32_t Word;
      std::memcpy(&Word, In, 4);
      Buf |= Word << Count;
      In += 3 - (Count >> 3);  // the whole bytes above Count (at most 31): (31 - Count) / 8
      Count |= 24;
    };
    const auto Drop = [&](uint32_t N) {
      Buf >>= N;
      Count -= N;
    };
    TFast Result = fsCareful;
    while (In <= InLimit && Out <= OutLimit) {
      Refill();
      const THuffmanEntry* E = &LiteralTable[Buf & LiteralMask];
      if (E->Op == hoLiteral) {
        Drop(E->Bits);
        *Out++ = uint8_t(E->Value);
        // A second literal of the first level: 24 bits hold two codes of up to 12 bits.
        E = &LiteralTable[Buf & LiteralMask];
        if (E->Op == hoLiteral) {
          Drop(E->Bits);
          *Out++ = uint8_t(E->Value);
          continue;
        }
        // A length of the first level goes on from here: with its extra bits it takes at most
        // 9 + 5 of the 15 bits left. Links and the end start again after a refill.
        if (E->Op > hoMaxExtra) continue;
      } else if (E->Op > hoLiteral) {
        if (E->Op == hoInvalid) break;
        const THuffmanEntry* Sub = &LiteralTable[E->Next + ((Buf >> E->Bits) & LowBitMasks[E->Op - hoLiteral])];
        // Near the end a length behind a link goes to the careful loop whole.
        if (Sub->Op == hoInvalid || (NearEnd && Sub->Op != hoLiteral)) break;
        Drop(E->Bits);
        E = Sub;
        if (E->Op == hoLiteral) {
          Drop(E->Bits);
          *Out++ = uint8_t(E->Value);
          continue;
        }
      }
      if (E->Op == hoEndOfBlock) {
        Drop(E->Bits);
        Result = fsEndOfBlock;
        break;
      }
      const uint32_t Length = E->Value + ((Buf >> E->Bits) & LowBitMasks[E->Op]);
      if (NearEnd && Length >= uint32_t(OutEnd - Out)) break;  // still whole in the bit buffer
      Drop(E->Next);
      Refill();
      E = &DistanceTable[Buf & DistanceMask];
      if (E->Op > hoLiteral) {
        if (E->Op == hoInvalid) {
          Result = fsBadData;
          break;
        }
        Drop(E->Bits);
        E = &DistanceTable[E->Next + (Buf & LowBitMasks[E->Op - hoLiteral])];
        if (E->Op == hoInvalid) {
          Result = fsBadData;
          break;
        }
      }
      // A refill holds the rest: 13 extra bits and a first-level code of up to 8 bits, or the
      // 7 bits a 15-bit code has left after its link.
      if (Count < E->Next) Refill();
      const uint32_t Distance = E->Value + ((Buf >> E->Bits) & LowBitMasks[E->Op]);
      Drop(E->Next);
      // A source behind the position, or across the wrap in the window's previous pass as
      // long as it does not run over the window's end.
      const uint32_t Behind = uint32_t(Out - Window);
      if (Distance <= Behind || (Wrapped && Length <= Distance - Behind)) {
        const uint8_t* From = Distance <= Behind ? Out - Distance : Out + (WindowBytes - Distance);
        if (Wide && LongMatches && Distance >= 16)
          CopyWords<LongMatches, 16>(Out, From, Length);
        else if (Distance >= 8)
          CopyWords<LongMatches, 8>(Out, From, Length);
        else
          CopyNear(Out, From, Length, Distance);
        Out += Length;
        continue;
      }
      if (BeforeFirstByte(Distance, Behind)) {
        Result = fsBadData;
        break;
      }
      // Across the window's end: the window's own copy (no flush: the room was checked).
      FWindow.SetCursor(Behind, LeftRef - uint32_t(Out - OutStart));
      FWindow.Copy(Length, Distance);
      Out = Window + FWindow.Position();
    }
    const int Taken = int(In - Start);
    FState.InPos += Taken;
    FState.InCount = uint16_t(FState.InCount - Taken);
    FState.InLeft -= Taken;
    Bits.Buf = Count < 32 ? Buf & ((1u << Count) - 1) : Buf;
    Bits.Count = uint16_t(Count);
    LeftRef -= uint32_t(Out - OutStart);
    PosRef = uint32_t(Out - Window);
    return Result;
  }

  // The decode loop as the processor runs it fastest: with SSE2 one move takes a word of 8
  // bytes, and in a block of long matches one of 16 where the source is far enough behind (in
  // other blocks the choice between the two costs more in mispredicted branches than it saves).
  template <bool LongMatches>
  TFast FastCodesNarrow(TDecodeBits& Bits, uint32_t& PosRef, uint32_t& LeftRef, const THuffmanEntry* LiteralTable,
                        const THuffmanEntry* DistanceTable, int LiteralBits, int DistanceBits) {
    return FastCodes<LongMatches, false>(Bits, PosRef, LeftRef, LiteralTable, DistanceTable, LiteralBits,
                                         DistanceBits);
  }
  template <bool LongMatches>
  [[gnu::target("sse2")]] TFast FastCodesWide(TDecodeBits& Bits, uint32_t& PosRef, uint32_t& LeftRef,
                                              const THuffmanEntry* LiteralTable, const THuffmanEntry* DistanceTable,
                                              int LiteralBits, int DistanceBits) {
    return FastCodes<LongMatches, true>(Bits, PosRef, LeftRef, LiteralTable, DistanceTable, LiteralBits,
                                        DistanceBits);
  }
  // Where the room left before the window's end or the entry's size is less than the fast
  // loop's, the turns that fit, with the narrow copy (a few hundred bytes per window).
  TFast FastCodesNearEnd(TDecodeBits& Bits, uint32_t& PosRef, uint32_t& LeftRef, const THuffmanEntry* LiteralTable,
                         const THuffmanEntry* DistanceTable, int LiteralBits, int DistanceBits) {
    return FastCodes<false, false, true>(Bits, PosRef, LeftRef, LiteralTable, DistanceTable, LiteralBits,
                                         DistanceBits);
  }
  using TFastLoop = TFast (TInflater::*)(TDecodeBits&, uint32_t&, uint32_t&, const THuffmanEntry*,
                                         const THuffmanEntry*, int, int);
  static TFastLoop FastLoopFor(bool LongMatches) {
    if (ProcessorHasSse2()) return LongMatches ? &TInflater::FastCodesWide<true> : &TInflater::FastCodesWide<false>;
    return LongMatches ? &TInflater::FastCodesNarrow<true> : &TInflater::FastCodesNarrow<false>;
  }

  TExtractState& FState;
  TDecodeBits FBits;
  TDecodeWindow FWindow;
  // Every block's tables, built into the storage of the block before.
  THuffmanTable FCodeLengths, FLiterals, FDistances;
};

}  // namespace

uint16_t Inflate(TExtractState& State) { return TInflater(State).Run(); }

void TDecodeWindow::FlushFull() {
  FlushWindow(FState, FBytes);
  FPos = 0;
  FFirstPass = false;
}

bool TDecodeWindow::Copy(uint32_t Length, uint32_t Distance) {
  const bool Fits = Length <= FLeft;
  Length = std::min(Length, FLeft);
  FLeft -= Length;
  uint32_t Source = FPos >= Distance ? FPos - Distance : FPos + FBytes - Distance;
  while (Length > 0) {
    // Runs end at the window's end on either side.
    const uint32_t Run = std::min(Length, FBytes - std::max(Source, FPos));
    if (FFirstPass && Source >= FPos) {
      std::memset(FWindow + FPos, 0, Run);
    } else if (Source < FPos && FPos - Source < Run) {
      // Overlapping: byte by byte, so that the copy repeats the recent bytes.
      for (uint32_t I = 0; I < Run; ++I) FWindow[FPos + I] = FWindow[Source + I];
    } else {
      // A source ahead of the position (behind it across the wrap) may overlap too; a move
      // reads it before it is written, as the byte loop would.
      std::memmove(FWindow + FPos, FWindow + Source, Run);
    }
    FPos += Run;
    Source += Run;
    if (Source == FBytes) Source = 0;
    Length -= Run;
    if (FPos == FBytes) FlushFull();
  }
  return Fits;
}
