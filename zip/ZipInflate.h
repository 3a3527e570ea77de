// Huffman decoding tables, shared by inflate and explode, and the decoder of method 8 (deflate).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ZipExtract.h"

// Op values of a table entry.
constexpr uint8_t hoMaxExtra = 14;  // 0..14: Value is a base, this many extra bits follow
constexpr uint8_t hoEndOfBlock = 15;
constexpr uint8_t hoLiteral = 16;  // the byte is the low 8 bits of Value; above 16: a link to
                                   // the sub-table at Next, indexed by Op - 16 more bits
constexpr uint8_t hoInvalid = 99;

struct THuffmanEntry {
  uint8_t Op;
  uint8_t Bits;    // code bits this level consumes
  uint16_t Value;  // symbol or base value
  uint32_t Next;   // links: index of the sub-table's first entry; symbols: Bits and the extra
                   // bits, so that a decoder can drop a code with its extra bits at once
};

// The first-level table of 2^LookupBits entries at index 0, its sub-tables behind it; one
// allocation, so freeing it frees every level.
using THuffmanTable = std::vector<THuffmanEntry>;

// Results of BuildHuffmanTable.
constexpr uint16_t htComplete = 0;
constexpr uint16_t htIncomplete = 1;  // built all the same
constexpr uint16_t htBadLengths = 2;  // over-subscribed; nothing built

// Builds the decoding table of N symbols (at most 288) with code lengths 0..16. Symbols below S
// are plain (below 256 literals, else end of block); symbol S + i gets Base[i] and Extra[i].
// LookupBits: in the wanted first-level bits, out the bits used. Lengths that are all 0 give a
// table whose one entry is invalid, with LookupBits 0, so that any lookup fails.
uint16_t BuildHuffmanTable(const uint16_t* Lengths, int N, int S, const uint16_t* Base,
                           const uint8_t* Extra, THuffmanTable& Table, int& LookupBits);
void FreeHuffmanTable(THuffmanTable& Table);

// The bit buffer of inflate and explode, filled through EnsureBits. Decoders copy it into a
// local for their inner loops: every member stays in a register then, as long as no call
// takes its address.
struct TDecodeBits {
  TExtractState& State;
  uint32_t Buf = 0;
  uint16_t Count = 0;

  // Fills to at least 25 bits at once, so that most symbols with their extra bits need no refill.
  void Need(int N) {
    if (Count >= N) return;
    if (State.InCount >= 4 && State.InLeft >= 4) {
      // Bytes of the current refill block, taken as ReadByte takes them.
      const uint8_t* In = State.InBuf.data() + State.InPos;
      int Taken = 0;
      for (; Count < 25; Count = uint16_t(Count + 8)) Buf |= uint32_t(In[Taken++]) << Count;
      State.InPos += Taken;
      State.InCount = uint16_t(State.InCount - Taken);
      State.InLeft -= Taken;
      return;
    }
    uint32_t B = Buf;
    uint16_t C = Count;
    EnsureBits(State, 25, B, C);
    Buf = B;
    Count = C;
  }
  void Drop(int N) { DropBits(N, Buf, Count); }
  uint16_t Take(int N) {
    Need(N);
    const uint16_t V = static_cast<uint16_t>(Buf & LowBitMasks[N]);
    Drop(N);
    return V;
  }
  // One symbol of Table; nullptr on an invalid code. Explode stores its codes inverted, so
  // its table indexes are taken from the complement of the stream bits.
  template <bool Inverted = false>
  const THuffmanEntry* Decode(const THuffmanEntry* Table, int LookupBits) {
    Need(LookupBits);
    const THuffmanEntry* E = &Table[(Inverted ? ~Buf : Buf) & LowBitMasks[LookupBits]];
    while (E->Op > hoLiteral) {
      if (E->Op == hoInvalid) return nullptr;
      Drop(E->Bits);
      const int J = E->Op - hoLiteral;
      Need(J);
      E = &Table[E->Next + ((Inverted ? ~Buf : Buf) & LowBitMasks[J])];
    }
    Drop(E->Bits);
    return E;
  }
};

// Past the entry's compressed size a valid stream looks ahead by a code's bits at most; a
// decoder that has read more filler than this reads a stream that does not end.
constexpr int32_t MaxFillerBytes = 8;
inline bool ReadPastEntry(const TExtractState& State) { return State.InLeft < -MaxFillerBytes; }

// A decoder's sliding window at the start of the extraction state's Window (64000 bytes for
// inflate, 32768 for explode, 16384 for unreduce), written out whenever it is full. It takes no
// more than the entry's uncompressed size (OutLeft); a decoder that goes on is told so.
// Until the window is first written out, bytes before the entry's first read as zeros, as if
// the window were cleared for every entry.
class TDecodeWindow {
 public:
  TDecodeWindow(TExtractState& State, uint32_t Bytes)
      : FState(State), FWindow(State.Window.data()), FBytes(Bytes), FLeft(std::max(State.OutLeft, 0)) {}
  // False, with nothing taken, once the entry's size is reached.
  bool Put(uint8_t B) {
    if (FLeft == 0) return false;
    --FLeft;
    FWindow[FPos++] = B;
    if (FPos == FBytes) FlushFull();
    return true;
  }
  // Length bytes from Distance (1 to the window's size) behind the position; false when they
  // would pass the entry's size, after copying what fits.
  bool Copy(uint32_t Length, uint32_t Distance);
  // Writes out the bytes since the last time the window was full.
  void FlushRest() { FlushWindow(FState, FPos); }
  // Requires: the position has reached the window's end.
  void FlushFull();
  uint32_t Left() const { return FLeft; }
  // For an inner loop that keeps the position and the budget in locals (a byte stored in the
  // window may alias any member, which would then be read again after every store) and
  // hands them back before it calls the window again.
  uint8_t* Data() const { return FWindow; }
  uint32_t Size() const { return FBytes; }
  uint32_t Position() const { return FPos; }
  // True once the window has been written out whole: bytes past the position are then the
  // previous pass's, not zeros.
  bool Wrapped() const { return !FFirstPass; }
  void SetCursor(uint32_t Pos, uint32_t Left) {
    FPos = Pos;
    FLeft = Left;
  }

 private:
  TExtractState& FState;
  uint8_t* FWindow;
  uint32_t FBytes;
  uint32_t FLeft;
  uint32_t FPos = 0;
  bool FFirstPass = true;
};

// Decodes the current entry from the extraction state into its target. Answers 0, or the
// result of the block that failed (1 bad data, 2 bad block type or lengths, 3 out of memory);
// then the bytes not yet written out are dropped. Input read well past the entry's compressed
// bytes, and output beyond its uncompressed size, are bad data: a damaged stream always ends.
uint16_t Inflate(TExtractState& State);
