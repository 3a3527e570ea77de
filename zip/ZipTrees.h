// The lower half of the deflate compressor: bit output, the tally of literals and matches, the
// choice of block form and the length-limited Huffman trees of a dynamic block. The state of one
// compression (TDeflateState) is shared with the matcher and driver of ZipDeflate, and with no
// other unit.
#pragma once
#include <cstdint>

#include "SysUtils.h"
#include "ZipDeflate.h"
#include "ZipWriter.h"

PLATFORM_EXCEPTION(EInvalidMatch, Exception);
// A state the compressor never reaches on sound work: its output for the file would be wrong.
PLATFORM_EXCEPTION(EDeflateFault, Exception);

// Window and matcher.
constexpr uint32_t DeflateWindowBytes = 0x10000;
constexpr uint32_t HalfWindowBytes = 0x8000;
constexpr uint32_t HashBuckets = 0x8000;
constexpr uint16_t HashMask = 0x7FFF;
constexpr uint32_t NearBuckets = 0x2000;
constexpr uint16_t MinMatch = 3;
constexpr uint16_t MaxMatch = 258;
constexpr uint16_t MinLookahead = MaxMatch + MinMatch + 1;              // 262
constexpr uint16_t MaxDistance = HalfWindowBytes - MinLookahead;        // 32506
constexpr uint16_t SlidePoint = HalfWindowBytes + MaxDistance;          // 65274
constexpr uint16_t TooFar = 4096;
constexpr uint16_t FirstReadBytes = 0x8000;

// Alphabets and buffers.
constexpr int LiteralSymbols = 286;  // 0-255 bytes, 256 end of block, 257-285 lengths
constexpr int EndOfBlock = 256;
constexpr int LengthCodes = 29;
constexpr int DistanceSymbols = 30;
constexpr int CodeLengthSymbols = 19;
constexpr int HeapNodes = 2 * LiteralSymbols + 1;  // 573
constexpr int MaxCodeBits = 15;
constexpr int MaxCodeLengthBits = 7;
constexpr uint16_t TallyEntries = 0x8000;
// A block ends at this many literals and matches, or earlier.
constexpr int BlockEntries = TallyEntries - 1;
// Above level 2 a block is weighed each time this many entries have come.
constexpr int EarlyEndStep = 0x1000;

// Each position of Table half a window lower, those that leave the window 0 (the empty entry):
// a subtraction that stops at 0. Requires: Entries is a multiple of 8.
void SlideDown(uint16_t* Table, uint32_t Entries);
// The two ways SlideDown can take (eight entries at a time with SSE2, else two), for tests that
// compare them.
void SlideDownWide(uint16_t* Table, uint32_t Entries);
void SlideDownNarrow(uint16_t* Table, uint32_t Entries);

extern const uint8_t ExtraLengthBits[LengthCodes];
extern const uint8_t ExtraDistanceBits[DistanceSymbols];
extern const uint8_t CodeLengthExtraBits[CodeLengthSymbols];
extern const uint8_t CodeLengthOrder[CodeLengthSymbols];

// The work buffers of a packing run, reused for every file of it.
struct TDeflateBuffers {
  uint8_t Window[DeflateWindowBytes];
  uint16_t PrevTable[HalfWindowBytes];  // by position and 7FFFh: the previous one of its hash
  uint16_t HeadTable[HashBuckets];      // by hash: the latest position; 0 is the empty entry
  bool HeadsClear = false;              // HeadTable is all 0: the last file cleared what it used
  uint16_t NearTable[NearBuckets];      // by hash of 3 bytes, the latest position
  // The block's literals and matches in order, one word each (as IsMatchSymbol tells), read in
  // turn when the block goes out.
  uint32_t Symbols[TallyEntries];
};

// A literal is its byte (below 256); a match holds its length - 3 in bits 0-7, its distance code
// in bits 8-12 and its distance (1 or more) from bit 13 on, so that its distance is never 0.
constexpr int SymbolCodeShift = 8, SymbolDistanceShift = 13;
inline bool IsMatchSymbol(uint32_t Symbol) { return Symbol >> SymbolDistanceShift != 0; }

// A node of a fixed deflate tree: the code (bit-reversed) and its length in bits.
struct TStaticTreeNode {
  uint16_t Code;
  uint16_t Length;
};

// The fixed codes of RFC 1951 and the tables from lengths and distances to their codes, the same
// for every compression.
struct TStaticTrees {
  TStaticTreeNode LiteralTree[288];
  TStaticTreeNode DistanceTree[DistanceSymbols];
  int32_t DistanceBaseTable[DistanceSymbols];
  uint8_t LengthCodeTable[256];
  uint8_t DistanceCodeTable[512];
  int32_t LengthBaseTable[LengthCodes];
};

// Built at the first call, and only read after it, by any number of threads.
const TStaticTrees& StaticTrees();

// Each word has two uses: frequency, then code; parent, then code length.
struct TTreeNode {
  union {
    uint16_t Freq;
    uint16_t Code;  // bit-reversed, sent low bit first
  };
  union {
    uint16_t Dad;
    uint16_t Len;
  };
};

struct TTreeDesc {
  TTreeNode* DynamicTree;
  const TStaticTreeNode* StaticTree;  // or nullptr
  const uint8_t* ExtraBits;
  int ExtraBase;  // first symbol with extra bits
  int Elements;
  int MaxLength;
  int MaxCode;  // largest symbol in use, set by BuildTree
};

// One compression of one file; lives for one call of Deflate.
class TDeflateState {
 public:
  TDeflateState(TZipWriter& Zip, TDeflateBuffers& Buffers);
  // Compresses Zip's present file, as Deflate.
  int64_t Run();

 private:
  // The compressor's tests reach its parts.
  friend class TDeflateProbe;

  // Bit output.
  void InitBitOutput();
  void SendBits(uint16_t Value, int Length);
  void PutWord(uint16_t W);
  void PutOutByte(uint8_t B);
  void FlushByteBuffer(uint16_t W, int Kind);
  void AlignBitOutput();
  void CopyBlock(const uint8_t* Buf, uint16_t Len, bool Header);

  // Tally and trees.
  void InitTrees();
  void InitBlock();
  // Dist 0: LitOrLen is a literal byte; else a match's length - 3. True: flush the block now.
  bool TallyMatch(uint16_t Dist, uint8_t LitOrLen);
  // At SymbolCheck: the block has its most entries, or (above level 2, every EarlyEndStep
  // entries) its matches already pay off well; moves SymbolCheck on.
  bool BlockFull();
  int BlockEntryCount() const { return int(SymbolEnd - Buf.Symbols); }
  uint8_t DistanceCode(uint16_t D) const;
  void BuildTree(TTreeDesc& Desc);
  void ComputeCodeLengths(TTreeDesc& Desc);
  int BuildCodeLengthTree();
  void DetectTextFile();
  // Buf: the block's first byte in the window, or nullptr once it has left; answers the bytes
  // written for the file so far.
  int64_t FlushBlock(const uint8_t* Buf, uint32_t StoredLen, bool Eof);
  // The block in the cheapest form, its trees built to weigh them.
  void SendBlock(const uint8_t* Data, uint32_t StoredLen, bool Eof);
  // The block's bytes as they are: a stored block, or the whole file stored when it is the
  // file's only block.
  void SendStored(const uint8_t* Data, uint32_t StoredLen, bool Eof);
  // The block's bits in the fixed codes, its header left out.
  uint32_t FixedCodeBits() const;
  // A count of bits that the block takes at least in dynamic codes, its header left out; 0
  // where no such bound would come near the stored form's (128 literal and length symbols in
  // use or fewer).
  uint32_t DynamicCodeBitsAtLeast() const;
  // The stored form costs no more than either coded form, as SendBlock would find.
  bool StoredCostsLeast(uint32_t StoredLen) const;

  // Matcher and driver (ZipDeflate).
  void InitTreeDescriptors();
  void InitMatcher();
  void FillWindow();
  void CheckMatch(uint16_t Start, uint16_t Match, uint16_t Length) const;
  int64_t FlushCurrentBlock(bool Eof);
  // TallyMatch of the literal or match at Pos; when it asks, the block ends at End.
  void TallyAt(uint16_t Pos, uint16_t Dist, uint8_t LitOrLen, uint16_t End);
  // The bytes at Pos .. Pos + Run - 1 as literals, those after the first (searched already)
  // entered into the chains unsearched.
  void PassOver(unsigned Pos, unsigned Run);
  // Before a refill at Pos: a block of literals alone that the slide would cut off from its
  // first bytes ends at Pos, so that it can still go out stored.
  void EndLiteralBlockBeforeSlide(uint16_t Pos);
  int64_t DeflateFast();
  int64_t DeflateLazy();

  TZipWriter& Zip;
  TDeflateBuffers& Buf;
  const TStaticTrees& Static;

  // Bit output.
  uint16_t BitBuffer = 0;  // oldest bit in bit 0
  int32_t BitCount = 0;
  // Room past OutBufferBytes for what CompressBlock stores beyond a full buffer.
  uint8_t OutBuffer[OutBufferBytes + 16];
  uint16_t OutSize = OutBufferBytes;
  uint16_t OutCount = 0;

  // Trees.
  TTreeNode LiteralTree[HeapNodes];
  TTreeNode DistanceTree[2 * DistanceSymbols + 1];
  TTreeNode BitLengthTree[2 * CodeLengthSymbols + 1];
  TTreeDesc LiteralDesc{}, DistanceDesc{}, BitLengthDesc{};
  int32_t Heap[HeapNodes];  // 1..HeapLen a heap; HeapMax..572 the nodes taken out of it
  int32_t HeapLen = 0, HeapMax = 0;
  // Of each node while a tree is built: its frequency above the height of its subtree, so that
  // one comparison orders the heap (the less frequent first, of equals the lower).
  uint32_t HeapKey[HeapNodes];
  uint16_t BitLengthCount[MaxCodeBits + 1];  // codes of each length, while a tree is built
  uint32_t OptimalBits = 0, StaticBits = 0;
  uint64_t CompressedBits = 0;  // of the whole file: 32 bits would wrap at 512 MiB
  // Past the block's last entry in Buf.Symbols; at SymbolCheck the block is weighed (BlockFull).
  uint32_t* SymbolEnd = nullptr;
  uint32_t* SymbolCheck = nullptr;

  // The codes of the block being sent: of each literal and the end of the block, then of each
  // match length - 3 its length symbol's code with the extra bits above it; of each distance
  // code its code and where its extra bits start.
  struct TCodeOut {
    uint32_t Bits, Count;
  };
  struct TDistanceOut {
    uint16_t Code;
    uint8_t CodeCount, Count;  // bits of the code; of the code and its extra bits
    int32_t First;             // the code's first distance
  };
  static constexpr int LengthOut = EndOfBlock + 1;  // where the lengths start in CodeOut
  TCodeOut CodeOut[LengthOut + 256];
  TDistanceOut DistanceOut[DistanceSymbols];

  // Matcher.
  uint32_t WindowSize = 0;
  uint16_t Sliding = 0;
  uint16_t ScanPos = 0;
  uint16_t Lookahead = 0;
  int32_t BlockStart = 0;
  uint16_t MatchStart = 0;
  bool EndOfInput = false;
  bool BlockHasMatch = false;
  uint16_t GoodLength = 0, MaxLazy = 0, MaxChain = 0;
  int32_t NiceLength = 0;

  template <typename TNode>
  void SendCode(int Symbol, const TNode* Tree);
  template <typename TNode>
  void CompressBlock(const TNode* LTree, const TNode* DTree);
  // Writes OutBufferBytes of OutBuffer and moves what follows them, up to Out, to its start;
  // answers the new Out.
  uint8_t* WriteFullOutBuffer(uint8_t* Out);
  template <typename TNode>
  void BuildOutputCodes(const TNode* LTree, const TNode* DTree);
  bool NodeSmaller(int N, int M) const { return HeapKey[N] <= HeapKey[M]; }
  void HeapSiftDown(int K);
  int HeapRemoveTop();
  void ScanTree(TTreeNode* Tree, int MaxCode);
  void SendTree(TTreeNode* Tree, int MaxCode);
  void SendDynamicTrees(int LCodes, int DCodes, int BLCodes);
  // A code-length symbol of SendTree; EDeflateFault with Message when it has no code.
  void SendCodeLength(int Symbol, const char* Message);
};

// In the header: the matcher's loops call it for every literal and match.
inline bool TDeflateState::TallyMatch(uint16_t Dist, uint8_t LitOrLen) {
  if (Dist == 0) {
    *SymbolEnd++ = LitOrLen;
    ++LiteralTree[LitOrLen].Freq;
  } else {
    const uint8_t Code = DistanceCode(uint16_t(Dist - 1));
    *SymbolEnd++ = LitOrLen | uint32_t(Code) << SymbolCodeShift | uint32_t(Dist) << SymbolDistanceShift;
    ++LiteralTree[Static.LengthCodeTable[LitOrLen] + EndOfBlock + 1].Freq;
    ++DistanceTree[Code].Freq;
  }
  return SymbolEnd == SymbolCheck && BlockFull();
}

inline uint8_t TDeflateState::DistanceCode(uint16_t D) const {
  return D < 256 ? Static.DistanceCodeTable[D] : Static.DistanceCodeTable[256 + (D >> 7)];
}
