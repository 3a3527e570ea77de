// Unshrink (LZW with partial clearing), unreduce (follower sets and DLE-escaped matches) and
// explode (Shannon-Fano trees over a 4 KB or 8 KB dictionary), all inside the extraction
// state's Window.
#include "ZipLegacy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "ZipInflate.h"
#include "ZipReader.h"

namespace {

// ---- Unshrink ----

constexpr int MinCodeBits = 9;
constexpr int MaxCodeBits = 13;
constexpr uint16_t ControlCode = 256;
constexpr uint16_t FirstFreeCode = 257;
constexpr uint16_t CodeLimit = 8192;
constexpr uint16_t FreeCode = 0xFFFF;
constexpr uint16_t ClearMark = 0x8000;  // on a prefix during a partial clear
constexpr int StackBytes = 8192;
constexpr int BlockMoveBytes = 2048;  // a string that fits below this many waiting bytes is moved in one block

struct TShrinkTables {
  uint16_t Prefix[CodeLimit + 1];
  uint8_t Suffix[CodeLimit + 1];
  uint8_t Stack[StackBytes];  // filled from its end
};
static_assert(sizeof(TShrinkTables) <= ExtractWindowBytes);

class TUnshrinker {
 public:
  explicit TUnshrinker(TExtractState& State)
      : FState(State), FTables(*new (State.Window.data()) TShrinkTables), FLeft(State.OutLeft) {}

  void Run() {
    for (int C = 0; C < 256; ++C) {
      FTables.Prefix[C] = 0;
      FTables.Suffix[C] = uint8_t(C);
    }
    std::fill(FTables.Prefix + ControlCode, FTables.Prefix + CodeLimit + 1, FreeCode);
    FTables.Suffix[ControlCode] = 0;
    FState.NoInput = false;
    uint16_t Code;
    if (ReadCode(Code)) {
      FLastFirst = uint8_t(Code);
      FPrevious = Code;
      Emit(&FLastFirst, 1);
      while (FLeft > 0 && DecodeNext()) {
      }
    }
    FlushOutput(FState);
  }

 private:
  // False at the end of the input.
  bool ReadCode(uint16_t& Code) {
    ReadBits(FState, FCodeBits, Code);
    return !FState.NoInput;
  }

  // One code and its string; false when decoding ends: at the end of the input, or on data
  // that would lead outside the tables.
  bool DecodeNext() {
    uint16_t Code;
    if (!ReadCode(Code)) return false;
    while (Code == ControlCode) {
      uint16_t Action;
      ReadBits(FState, FCodeBits, Action);
      if (Action == 1) {
        if (FCodeBits == MaxCodeBits) return false;
        ++FCodeBits;
      } else if (Action == 2) {
        ClearUnusedCodes();
      }
      if (!ReadCode(Code)) return false;
    }
    const uint16_t Incoming = Code;
    int Top = StackBytes;
    while (Code >= FirstFreeCode) {
      if (Top == 0) return false;  // a chain longer than any string: a code loop
      if (FTables.Prefix[Code] == FreeCode) {
        // A code not yet defined: the previous string followed by its own first byte.
        FTables.Stack[--Top] = FLastFirst;
        Code = FPrevious;
      } else {
        FTables.Stack[--Top] = FTables.Suffix[Code];
        Code = FTables.Prefix[Code];
      }
    }
    if (Top == 0) return false;
    FLastFirst = FTables.Suffix[Code];
    FTables.Stack[--Top] = FLastFirst;
    Emit(FTables.Stack + Top, StackBytes - Top);

    if (FNextFree < CodeLimit) {
      FTables.Prefix[FNextFree] = FPrevious;
      FTables.Suffix[FNextFree] = FLastFirst;
      FNextFree = FirstFreeFrom(FNextFree + 1);
    }
    FPrevious = Incoming;
    return true;
  }

  uint16_t FirstFreeFrom(uint16_t Code) const {
    while (Code < CodeLimit && FTables.Prefix[Code] != FreeCode) ++Code;
    return Code;
  }

  // Frees the codes that are no other code's prefix.
  void ClearUnusedCodes() {
    uint16_t* Prefix = FTables.Prefix;
    for (uint16_t C = FirstFreeCode; C < FNextFree; ++C) Prefix[C] |= ClearMark;
    for (uint16_t C = FirstFreeCode; C < FNextFree; ++C) {
      if (Prefix[C] == FreeCode) continue;
      const uint16_t P = Prefix[C] & ~ClearMark;
      if (P >= FirstFreeCode && Prefix[P] != FreeCode) Prefix[P] &= ~ClearMark;
    }
    for (uint16_t C = FirstFreeCode; C < FNextFree; ++C)
      if (Prefix[C] & ClearMark) Prefix[C] = FreeCode;
    FNextFree = FirstFreeFrom(FirstFreeCode);
  }

  // Writes a string, no more than the entry's size.
  void Emit(const uint8_t* Bytes, int Count) {
    Count = std::min(Count, FLeft);
    FLeft -= Count;
    if (FState.OutCount + Count < BlockMoveBytes) {
      std::memcpy(FState.OutBuf.data() + FState.OutPos, Bytes, Count);
      FState.OutPos += Count;
      FState.OutCount = uint16_t(FState.OutCount + Count);
    } else {
      for (int I = 0; I < Count; ++I) PutByte(FState, Bytes[I]);
    }
  }

  TExtractState& FState;
  TShrinkTables& FTables;
  int32_t FLeft;
  int FCodeBits = MinCodeBits;
  uint16_t FNextFree = FirstFreeCode;
  uint16_t FPrevious = 0;
  uint8_t FLastFirst = 0;
};

// ---- Unreduce ----

constexpr uint32_t ReduceWindowBytes = 16384;
constexpr int FollowerSetBytes = 64;
constexpr uint8_t Dle = 144;
static_assert(ReduceWindowBytes + 256 * FollowerSetBytes <= ExtractWindowBytes);

// By reduce factor 1 to 4.
const uint8_t ReduceLengthMask[5] = {0, 127, 63, 31, 15};
const uint8_t ReduceDistanceShift[5] = {0, 7, 6, 5, 4};
const uint8_t ReduceDistanceMask[5] = {0, 1, 3, 7, 15};

// Bits of a follower index for a set of n followers.
constexpr std::array<uint8_t, 256> FollowerBits = [] {
  std::array<uint8_t, 256> Bits{};
  Bits[0] = 8;
  for (int N = 1; N < 256; ++N) {
    int B = 1;
    while ((1 << B) < N) ++B;
    Bits[N] = uint8_t(B);
  }
  return Bits;
}();

class TUnreducer {
 public:
  explicit TUnreducer(TExtractState& State)
      : FState(State),
        FFactor(std::clamp(State.Owner->WorkEntry.CompressionMethod - 1, 1, 4)),
        FWindow(State, ReduceWindowBytes),
        FFollowers(State.Window.data() + ReduceWindowBytes) {}

  void Run() {
    ReadFollowerSets();
    int Expansion = 0;
    uint8_t Last = 0, V = 0;
    uint32_t Length = 0;
    // The expansion of DLE-escaped matches is a state machine over the bytes read.
    while (FWindow.Left() > 0 && !ReadPastEntry(FState)) {
      const uint8_t B = NextByte(Last);
      switch (Expansion) {
        case 0:
          if (B != Dle) {
            FWindow.Put(B);
          } else {
            Expansion = 1;
          }
          break;
        case 1:
          if (B == 0) {
            FWindow.Put(Dle);
            Expansion = 0;
          } else {
            V = B;
            Length = V & ReduceLengthMask[FFactor];
            Expansion = Length == ReduceLengthMask[FFactor] ? 2 : 3;
          }
          break;
        case 2:
          Length += B;
          Expansion = 3;
          break;
        default: {
          const uint32_t Distance = ((V >> ReduceDistanceShift[FFactor]) & ReduceDistanceMask[FFactor]) * 256 + B + 1;
          FWindow.Copy(Length + 3, Distance);  // cut at the entry's size
          Expansion = 0;
        }
      }
      Last = B;
    }
    FWindow.FlushRest();
    FlushOutput(FState);
  }

 private:
  uint8_t ReadBits8(int N) {
    uint16_t V;
    ReadBits(FState, N, V);
    return uint8_t(V);
  }

  void ReadFollowerSets() {
    std::memset(FFollowers, 0, 256 * FollowerSetBytes);
    for (int C = 255; C >= 0; --C) {
      FSetSizes[C] = ReadBits8(6);
      for (int I = 0; I < FSetSizes[C]; ++I) FFollowers[C * FollowerSetBytes + I] = ReadBits8(8);
    }
  }

  // An index past a short set stays inside its 64 bytes.
  uint8_t NextByte(uint8_t Last) {
    const uint8_t Size = FSetSizes[Last];
    if (Size == 0 || ReadBits8(1) == 1) return ReadBits8(8);
    return FFollowers[Last * FollowerSetBytes + ReadBits8(FollowerBits[Size])];
  }

  TExtractState& FState;
  int FFactor;
  TDecodeWindow FWindow;
  uint8_t* FFollowers;
  uint8_t FSetSizes[256] = {};
};

// ---- Explode ----

constexpr uint32_t ExplodeWindowBytes = 32768;
constexpr uint16_t BigDictionaryFlag = 0x0002;
constexpr uint16_t LiteralTreeFlag = 0x0004;
constexpr int32_t SmallEntryBytes = 200000;  // up to this, 7 distance lookup bits; above, 8
constexpr uint16_t BadTree = 4;

template <int First, int Step>
constexpr std::array<uint16_t, 64> Progression() {
  std::array<uint16_t, 64> A{};
  for (int K = 0; K < 64; ++K) A[K] = uint16_t(First + Step * K);
  return A;
}
constexpr auto ExplodeLength2Base = Progression<2, 1>();
constexpr auto ExplodeLength3Base = Progression<3, 1>();
constexpr auto ExplodeDistance4Base = Progression<1, 64>();
constexpr auto ExplodeDistance8Base = Progression<1, 128>();
constexpr std::array<uint8_t, 64> ExplodeLengthExtra = [] {
  std::array<uint8_t, 64> A{};
  A[63] = 8;  // the last length code takes 8 more bits
  return A;
}();

class TExploder {
 public:
  explicit TExploder(TExtractState& State)
      : FState(State),
        FFlags(State.Owner->WorkEntry.Flags),
        FBits{State},
        FWindow(State, ExplodeWindowBytes),
        FDistanceBits(State.InLeft > SmallEntryBytes ? 8 : 7) {}

  void Run() {
    if (!ReadTrees()) return;
    if (DecodeLoop()) FWindow.FlushRest();
    FlushOutput(FState);
  }

 private:
  bool HasLiteralTree() const { return FFlags & LiteralTreeFlag; }
  bool BigDictionary() const { return FFlags & BigDictionaryFlag; }

  // One tree description of N code lengths: runs of (count, length) in a counted list of bytes.
  uint16_t ReadCodedLengths(uint16_t* Lengths, int N) {
    uint16_t B = 0;
    ReadByte(FState, B);
    const int Bytes = B + 1;
    int Filled = 0;
    for (int I = 0; I < Bytes; ++I) {
      B = 0;
      ReadByte(FState, B);
      const int Count = (B >> 4) + 1;
      if (Count > N - Filled) return BadTree;
      std::fill(Lengths + Filled, Lengths + Filled + Count, uint16_t((B & 15) + 1));
      Filled += Count;
    }
    return Filled == N ? 0 : BadTree;
  }

  bool ReadTree(int N, int S, const uint16_t* Base, THuffmanTable& Table, int& LookupBits) {
    uint16_t Lengths[256];
    return ReadCodedLengths(Lengths, N) == 0 &&
           BuildHuffmanTable(Lengths, N, S, Base, ExplodeLengthExtra.data(), Table, LookupBits) == htComplete;
  }

  bool ReadTrees() {
    if (HasLiteralTree() && !ReadTree(256, 256, nullptr, FLiterals, FLiteralBits)) return false;
    if (!ReadTree(64, 0, (HasLiteralTree() ? ExplodeLength3Base : ExplodeLength2Base).data(), FLengths, FLengthBits))
      return false;
    return ReadTree(64, 0, (BigDictionary() ? ExplodeDistance8Base : ExplodeDistance4Base).data(), FDistances,
                    FDistanceBits);
  }

  // False on an invalid code.
  bool DecodeLoop() {
    const int LowDistanceBits = BigDictionary() ? 7 : 6;
    while (FWindow.Left() > 0 && !ReadPastEntry(FState)) {
      if (FBits.Take(1)) {
        uint8_t B;
        if (HasLiteralTree()) {
          const THuffmanEntry* E = FBits.Decode<true>(FLiterals.data(), FLiteralBits);
          if (E == nullptr) return false;
          B = uint8_t(E->Value);
        } else {
          B = uint8_t(FBits.Take(8));
        }
        FWindow.Put(B);
        continue;
      }
      const uint32_t Low = FBits.Take(LowDistanceBits);
      const THuffmanEntry* E = FBits.Decode<true>(FDistances.data(), FDistanceBits);
      if (E == nullptr) return false;
      const uint32_t Distance = E->Value + Low;
      E = FBits.Decode<true>(FLengths.data(), FLengthBits);
      if (E == nullptr) return false;
      FWindow.Copy(E->Value + (E->Op != 0 ? FBits.Take(8) : 0), Distance);  // cut at the entry's size
    }
    return true;
  }

  TExtractState& FState;
  uint16_t FFlags;
  TDecodeBits FBits;
  TDecodeWindow FWindow;
  THuffmanTable FLiterals, FLengths, FDistances;
  int FLiteralBits = 9, FLengthBits = 7, FDistanceBits;
};

}  // namespace

void Unshrink(TExtractState& State) { TUnshrinker(State).Run(); }

void Unreduce(TExtractState& State) { TUnreducer(State).Run(); }

void Explode(TExtractState& State) { TExploder(State).Run(); }
