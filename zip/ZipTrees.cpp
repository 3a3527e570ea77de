// Deflate's bit output, tally, block forms and Huffman trees (RFC 1951 sections 3.2.2-3.2.7).
#include "ZipTrees.h"

#include <algorithm>
#include <cstring>

const uint8_t ExtraLengthBits[LengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint8_t ExtraDistanceBits[DistanceSymbols] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t CodeLengthExtraBits[CodeLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
const uint8_t CodeLengthOrder[CodeLengthSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

namespace {

// The static and the dynamic trees keep their code lengths under different names.
inline uint16_t NodeLen(const TTreeNode& N) { return N.Len; }
inline uint16_t NodeLen(const TStaticTreeNode& N) { return N.Length; }

constexpr int RepeatPrevious = 16;  // 3-6 copies of the previous length, 2 extra bits
constexpr int RepeatZeros = 17;     // 3-10 zeros, 3 extra bits
constexpr int RepeatManyZeros = 18;  // 11-138 zeros, 7 extra bits
constexpr uint8_t TextAttribute = 1, BinaryAttribute = 0, UnknownAttribute = 2;

// The low Len bits of Code in reverse order.
uint16_t ReverseBits(uint16_t Code, int Len) {
  uint16_t Result = 0;
  for (int I = 0; I < Len; ++I, Code >>= 1) Result = uint16_t((Result << 1) | (Code & 1));
  return Result;
}

// Canonical codes from the code lengths; Count: the codes of each length.
template <typename TNode>
void GenerateCodes(TNode* Tree, int MaxCode, const uint16_t* Count) {
  uint16_t Next[MaxCodeBits + 1];
  uint16_t Code = 0;
  for (int Bits = 1; Bits <= MaxCodeBits; ++Bits) {
    Code = uint16_t((Code + Count[Bits - 1]) << 1);
    Next[Bits] = Code;
  }
  for (int N = 0; N <= MaxCode; ++N) {
    const int Len = NodeLen(Tree[N]);
    if (Len != 0) Tree[N].Code = ReverseBits(Next[Len]++, Len);
  }
}

}  // namespace

TDeflateState::TDeflateState(TZipWriter& Zip, TDeflateBuffers& Buffers)
    : Zip(Zip), Buf(Buffers), Static(StaticTrees()) {}

void TDeflateState::InitBitOutput() {
  BitBuffer = 0;
  BitCount = 0;
  OutCount = 0;
  OutSize = OutBufferBytes;
}

void TDeflateState::SendBits(uint16_t Value, int Length) {
  if (BitCount > 16 - Length) {
    BitBuffer = uint16_t(BitBuffer | (Value << BitCount));
    PutWord(BitBuffer);
    BitBuffer = uint16_t(Value >> (16 - BitCount));
    BitCount += Length - 16;
  } else {
    BitBuffer = uint16_t(BitBuffer | (Value << BitCount));
    BitCount += Length;
  }
}

template <typename TNode>
void TDeflateState::SendCode(int Symbol, const TNode* Tree) {
  SendBits(Tree[Symbol].Code, NodeLen(Tree[Symbol]));
}

void TDeflateState::PutWord(uint16_t W) {
  if (OutCount < OutSize - 1) {
    OutBuffer[OutCount++] = uint8_t(W);
    OutBuffer[OutCount++] = uint8_t(W >> 8);
  } else {
    FlushByteBuffer(W, 2);
  }
}

void TDeflateState::PutOutByte(uint8_t B) {
  if (OutCount < OutSize) OutBuffer[OutCount++] = B;
  else FlushByteBuffer(B, 1);
}

void TDeflateState::FlushByteBuffer(uint16_t W, int Kind) {
  if (OutCount > 0) Zip.WriteOutput(OutBuffer, 1, OutCount);
  OutCount = 0;
  if (Kind == 2) {
    PutWord(W);
  } else if (Kind == 1) {
    OutBuffer[0] = uint8_t(W);
    OutCount = 1;
  }
}

void TDeflateState::AlignBitOutput() {
  if (BitCount > 8) PutWord(BitBuffer);
  else if (BitCount > 0) PutOutByte(uint8_t(BitBuffer));
  FlushByteBuffer(0, 0);
  BitBuffer = 0;
  BitCount = 0;
}

void TDeflateState::CopyBlock(const uint8_t* Data, uint16_t Len, bool Header) {
  AlignBitOutput();
  if (Header) {
    PutWord(Len);
    PutWord(uint16_t(~Len));
  }
  FlushByteBuffer(0, 0);
  // Straight from the window: WriteOutput encrypts a copy and leaves these bytes as they are.
  Zip.WriteOutput(Data, 1, Len);
}

namespace {

TStaticTrees BuildStaticTrees() {
  TStaticTrees Static{};
  int Length = 0;
  for (int Code = 0; Code < LengthCodes - 1; ++Code) {
    Static.LengthBaseTable[Code] = Length;
    for (int N = 0; N < (1 << ExtraLengthBits[Code]); ++N) Static.LengthCodeTable[Length++] = uint8_t(Code);
  }
  // Length 258 has a code of its own, so it never goes out as code 27 with extra bits 31.
  Static.LengthCodeTable[255] = LengthCodes - 1;

  int Distance = 0;
  for (int Code = 0; Code < 16; ++Code) {
    Static.DistanceBaseTable[Code] = Distance;
    for (int N = 0; N < (1 << ExtraDistanceBits[Code]); ++N) Static.DistanceCodeTable[Distance++] = uint8_t(Code);
  }
  Distance >>= 7;  // from here on the table is indexed by (distance - 1) shr 7
  for (int Code = 16; Code < DistanceSymbols; ++Code) {
    Static.DistanceBaseTable[Code] = Distance << 7;
    for (int N = 0; N < (1 << (ExtraDistanceBits[Code] - 7)); ++N)
      Static.DistanceCodeTable[256 + Distance++] = uint8_t(Code);
  }

  uint16_t Count[MaxCodeBits + 1] = {};
  for (int N = 0; N < 288; ++N) {
    const uint16_t Len = N < 144 ? 8 : N < 256 ? 9 : N < 280 ? 7 : 8;
    Static.LiteralTree[N].Length = Len;
    ++Count[Len];
  }
  GenerateCodes(Static.LiteralTree, 287, Count);
  for (int N = 0; N < DistanceSymbols; ++N) {
    Static.DistanceTree[N].Length = 5;
    Static.DistanceTree[N].Code = ReverseBits(uint16_t(N), 5);
  }
  return Static;
}

}  // namespace

const TStaticTrees& StaticTrees() {
  static const TStaticTrees Trees = BuildStaticTrees();
  return Trees;
}

void TDeflateState::InitTrees() {
  CompressedBits = 0;
  BitBuffer = 0;
  BitCount = 0;
  InitBlock();
}

void TDeflateState::InitBlock() {
  for (int N = 0; N < LiteralSymbols; ++N) LiteralTree[N].Freq = 0;
  for (int N = 0; N < DistanceSymbols; ++N) DistanceTree[N].Freq = 0;
  for (int N = 0; N < CodeLengthSymbols; ++N) BitLengthTree[N].Freq = 0;
  LiteralTree[EndOfBlock].Freq = 1;
  OptimalBits = StaticBits = 0;
  SymbolEnd = Buf.Symbols;
  SymbolCheck = Buf.Symbols + EarlyEndStep;
}

bool TDeflateState::BlockFull() {
  const int Entries = BlockEntryCount();
  if (Entries == BlockEntries) return true;
  SymbolCheck = Buf.Symbols + std::min(Entries + EarlyEndStep, BlockEntries);
  if (Zip.PackLevel <= 2) return false;
  // Each match counted its distance code once.
  int Matches = 0;
  uint32_t OutBits = uint32_t(Entries) * 8;
  for (int Code = 0; Code < DistanceSymbols; ++Code) {
    Matches += DistanceTree[Code].Freq;
    OutBits += uint32_t(DistanceTree[Code].Freq) * (5 + ExtraDistanceBits[Code]);
  }
  const int32_t OutBytes = int32_t(OutBits >> 3);
  const int32_t InBytes = int32_t(ScanPos) - BlockStart;
  return Matches < Entries / 2 && OutBytes < InBytes / 2;
}

void TDeflateState::HeapSiftDown(int K) {
  const int V = Heap[K];
  for (int J = K << 1; J <= HeapLen; J <<= 1) {
    if (J < HeapLen && NodeSmaller(Heap[J + 1], Heap[J])) ++J;
    if (NodeSmaller(V, Heap[J])) break;
    Heap[K] = Heap[J];
    K = J;
  }
  Heap[K] = V;
}

int TDeflateState::HeapRemoveTop() {
  const int Top = Heap[1];
  Heap[1] = Heap[HeapLen--];
  HeapSiftDown(1);
  return Top;
}

void TDeflateState::BuildTree(TTreeDesc& Desc) {
  TTreeNode* Tree = Desc.DynamicTree;
  HeapLen = 0;
  HeapMax = HeapNodes;
  int MaxCode = -1;
  for (int N = 0; N < Desc.Elements; ++N) {
    if (Tree[N].Freq != 0) {
      Heap[++HeapLen] = MaxCode = N;
      HeapKey[N] = uint32_t(Tree[N].Freq) << 8;
    } else {
      Tree[N].Len = 0;
    }
  }
  // Every tree gets at least two codes, so that each symbol has a code of at least one bit.
  while (HeapLen < 2) {
    const int New = MaxCode < 2 ? ++MaxCode : 0;
    Heap[++HeapLen] = New;
    Tree[New].Freq = 1;
    HeapKey[New] = 1 << 8;
    --OptimalBits;
    if (Desc.StaticTree) StaticBits -= Desc.StaticTree[New].Length;
  }
  Desc.MaxCode = MaxCode;
  for (int K = HeapLen / 2; K >= 1; --K) HeapSiftDown(K);

  int Node = Desc.Elements;
  do {
    const int N = HeapRemoveTop();
    const int M = Heap[1];
    Heap[--HeapMax] = N;
    Heap[--HeapMax] = M;
    Tree[Node].Freq = uint16_t(Tree[N].Freq + Tree[M].Freq);
    const uint32_t Height = std::max(HeapKey[N] & 0xFF, HeapKey[M] & 0xFF) + 1;
    HeapKey[Node] = uint32_t(Tree[Node].Freq) << 8 | (Height & 0xFF);
    Tree[N].Dad = Tree[M].Dad = uint16_t(Node);
    Heap[1] = Node++;
    HeapSiftDown(1);
  } while (HeapLen >= 2);
  Heap[--HeapMax] = Heap[1];

  ComputeCodeLengths(Desc);
  GenerateCodes(Tree, MaxCode, BitLengthCount);
}

void TDeflateState::ComputeCodeLengths(TTreeDesc& Desc) {
  TTreeNode* Tree = Desc.DynamicTree;
  const int MaxLength = Desc.MaxLength;
  uint16_t* Count = BitLengthCount;
  std::fill(Count, Count + MaxCodeBits + 1, 0);
  Tree[Heap[HeapMax]].Len = 0;
  int Overflow = 0;
  // Parents come before their children in this part of the heap.
  for (int H = HeapMax + 1; H < HeapNodes; ++H) {
    const int N = Heap[H];
    int Bits = Tree[Tree[N].Dad].Len + 1;
    if (Bits > MaxLength) {
      Bits = MaxLength;
      ++Overflow;
    }
    Tree[N].Len = uint16_t(Bits);
    if (N > Desc.MaxCode) continue;
    ++Count[Bits];
    const int XBits = N >= Desc.ExtraBase ? Desc.ExtraBits[N - Desc.ExtraBase] : 0;
    const uint32_t F = Tree[N].Freq;
    OptimalBits += F * uint32_t(Bits + XBits);
    if (Desc.StaticTree) StaticBits += F * uint32_t(Desc.StaticTree[N].Length + XBits);
  }
  if (Overflow == 0) return;

  // Each step moves one leaf from the deepest level down and a leaf's sibling up beside it,
  // which keeps the code complete.
  do {
    int Bits = MaxLength - 1;
    while (Count[Bits] == 0) --Bits;
    --Count[Bits];
    Count[Bits + 1] += 2;
    --Count[MaxLength];
    Overflow -= 2;
  } while (Overflow > 0);

  // The leaves in order of increasing frequency get the longest lengths.
  int H = HeapNodes;
  for (int Bits = MaxLength; Bits != 0; --Bits) {
    for (int Left = Count[Bits]; Left != 0;) {
      const int M = Heap[--H];
      if (M > Desc.MaxCode) continue;
      if (Tree[M].Len != Bits) {
        OptimalBits += uint32_t((Bits - int(Tree[M].Len)) * int(Tree[M].Freq));
        Tree[M].Len = uint16_t(Bits);
      }
      --Left;
    }
  }
}

void TDeflateState::ScanTree(TTreeNode* Tree, int MaxCode) {
  int PrevLen = -1, NextLen = Tree[0].Len, Count = 0;
  int MaxCount = NextLen == 0 ? 138 : 7, MinCount = NextLen == 0 ? 3 : 4;
  Tree[MaxCode + 1].Len = 0xFFFF;  // guard: ends the last run
  for (int N = 0; N <= MaxCode; ++N) {
    const int CurLen = NextLen;
    NextLen = Tree[N + 1].Len;
    if (++Count < MaxCount && CurLen == NextLen) continue;
    if (Count < MinCount) {
      BitLengthTree[CurLen].Freq = uint16_t(BitLengthTree[CurLen].Freq + Count);
    } else if (CurLen != 0) {
      if (CurLen != PrevLen) ++BitLengthTree[CurLen].Freq;
      ++BitLengthTree[RepeatPrevious].Freq;
    } else if (Count <= 10) {
      ++BitLengthTree[RepeatZeros].Freq;
    } else {
      ++BitLengthTree[RepeatManyZeros].Freq;
    }
    Count = 0;
    PrevLen = CurLen;
    if (NextLen == 0) MaxCount = 138, MinCount = 3;
    else if (CurLen == NextLen) MaxCount = 6, MinCount = 3;
    else MaxCount = 7, MinCount = 4;
  }
}

void TDeflateState::SendCodeLength(int Symbol, const char* Message) {
  const uint16_t Len = BitLengthTree[Symbol].Len;
  if (Len >= 1 && Len <= MaxCodeBits) SendCode(Symbol, BitLengthTree);
  else throw EDeflateFault(Message + Zip.CurrentFile);
}

void TDeflateState::SendTree(TTreeNode* Tree, int MaxCode) {
  int PrevLen = -1, NextLen = Tree[0].Len, Count = 0;
  int MaxCount = NextLen == 0 ? 138 : 7, MinCount = NextLen == 0 ? 3 : 4;
  for (int N = 0; N <= MaxCode; ++N) {
    const int CurLen = NextLen;
    NextLen = Tree[N + 1].Len;
    if (++Count < MaxCount && CurLen == NextLen) continue;
    if (Count < MinCount) {
      do SendCodeLength(CurLen, "A code length without a code while packing ");
      while (--Count != 0);
    } else if (CurLen != 0) {
      if (CurLen != PrevLen) {
        SendCode(CurLen, BitLengthTree);
        --Count;
      }
      SendCodeLength(RepeatPrevious, "A repeat without a code while packing ");
      SendBits(uint16_t(Count - 3), 2);
    } else if (Count <= 10) {
      SendCode(RepeatZeros, BitLengthTree);
      SendBits(uint16_t(Count - 3), 3);
    } else {
      SendCode(RepeatManyZeros, BitLengthTree);
      SendBits(uint16_t(Count - 11), 7);
    }
    Count = 0;
    PrevLen = CurLen;
    if (NextLen == 0) MaxCount = 138, MinCount = 3;
    else if (CurLen == NextLen) MaxCount = 6, MinCount = 3;
    else MaxCount = 7, MinCount = 4;
  }
}

int TDeflateState::BuildCodeLengthTree() {
  ScanTree(LiteralTree, LiteralDesc.MaxCode);
  ScanTree(DistanceTree, DistanceDesc.MaxCode);
  BuildTree(BitLengthDesc);
  int Last = CodeLengthSymbols - 1;
  while (Last >= 3 && BitLengthTree[CodeLengthOrder[Last]].Len == 0) --Last;
  OptimalBits += 3 * (Last + 1) + 5 + 5 + 4;
  return Last;
}

void TDeflateState::SendDynamicTrees(int LCodes, int DCodes, int BLCodes) {
  SendBits(uint16_t(LCodes - 257), 5);
  SendBits(uint16_t(DCodes - 1), 5);
  SendBits(uint16_t(BLCodes - 4), 4);
  for (int Rank = 0; Rank < BLCodes; ++Rank) SendBits(BitLengthTree[CodeLengthOrder[Rank]].Len, 3);
  SendTree(LiteralTree, LCodes - 1);
  SendTree(DistanceTree, DCodes - 1);
}

template <typename TNode>
void TDeflateState::BuildOutputCodes(const TNode* LTree, const TNode* DTree) {
  for (int N = 0; N <= EndOfBlock; ++N) CodeOut[N] = {LTree[N].Code, NodeLen(LTree[N])};
  for (int L = 0; L < 256; ++L) {
    const int Code = Static.LengthCodeTable[L];
    const TNode& Node = LTree[Code + EndOfBlock + 1];
    const int Extra = ExtraLengthBits[Code];
    const uint32_t ExtraValue = uint32_t(L - Static.LengthBaseTable[Code]) & ((1u << Extra) - 1);
    CodeOut[LengthOut + L] = {Node.Code | ExtraValue << NodeLen(Node), uint32_t(NodeLen(Node) + Extra)};
  }
  for (int Code = 0; Code < DistanceSymbols; ++Code) {
    const int Len = NodeLen(DTree[Code]);
    DistanceOut[Code] = {DTree[Code].Code, uint8_t(Len), uint8_t(Len + ExtraDistanceBits[Code]),
                         Static.DistanceBaseTable[Code] + 1};
  }
}

uint8_t* TDeflateState::WriteFullOutBuffer(uint8_t* Out) {
  Zip.WriteOutput(OutBuffer, 1, OutBufferBytes);
  const size_t Rest = size_t(Out - (OutBuffer + OutBufferBytes));
  std::memmove(OutBuffer, OutBuffer + OutBufferBytes, Rest);
  return OutBuffer + Rest;
}

template <typename TNode>
void TDeflateState::CompressBlock(const TNode* LTree, const TNode* DTree) {
  BuildOutputCodes(LTree, DTree);
  // The bit buffer and the output position in locals: the members would be stored and loaded
  // again around every code. Each Put stores four bytes and keeps the bits of the last,
  // incomplete one, so that fewer than 8 bits wait between Puts and a Put may add 24.
  uint32_t Bits = BitBuffer;
  int Count = BitCount;
  uint8_t* Out = OutBuffer + OutCount;
  uint8_t* const Full = OutBuffer + OutBufferBytes;
  const auto Put = [&](uint32_t Value, int Length) {
    Bits |= Value << Count;
    Count += Length;
    std::memcpy(Out, &Bits, 4);
    Out += Count >> 3;
    Bits >>= Count & 24;
    Count &= 7;
  };
  const auto PutCode = [&](const TCodeOut& Code) { Put(Code.Bits, int(Code.Count)); };
  // When no literal's code is longer than 12 bits, two literals in a row go out in one Put.
  bool PairLiterals = true;
  for (int N = 0; N < EndOfBlock; ++N) PairLiterals &= CodeOut[N].Count <= 12;
  Put(0, 0);  // up to 16 bits came from SendBits
  if (Out >= Full) Out = WriteFullOutBuffer(Out);
  for (const uint32_t *Symbol = Buf.Symbols, *const End = SymbolEnd; Symbol != End;) {
    // An entry puts at most 6 bytes, and stores 4 past them: OutBuffer has room for that from
    // any place before Full, so this many entries go without a look at the room left.
    const uint32_t* const Stop = Symbol + std::min<ptrdiff_t>(End - Symbol, (Full - Out + 5) / 6);
    for (; Symbol != Stop; ++Symbol) {
      const uint32_t S = *Symbol;
      if (!IsMatchSymbol(S)) {
        if (PairLiterals && Symbol + 1 != Stop && !IsMatchSymbol(Symbol[1])) {
          const TCodeOut &First = CodeOut[S], &Second = CodeOut[*++Symbol];
          Put(First.Bits | Second.Bits << First.Count, int(First.Count + Second.Count));
        } else {
          PutCode(CodeOut[S]);
        }
        continue;
      }
      PutCode(CodeOut[LengthOut + (S & 0xFF)]);
      const TDistanceOut& Distance = DistanceOut[(S >> SymbolCodeShift) & 0x1F];
      const uint32_t Extra = (S >> SymbolDistanceShift) - uint32_t(Distance.First);
      if (Distance.Count <= 24) {
        Put(Distance.Code | Extra << Distance.CodeCount, Distance.Count);
      } else {
        Put(Distance.Code, Distance.CodeCount);
        Put(Extra, Distance.Count - Distance.CodeCount);
      }
    }
    if (Out >= Full) Out = WriteFullOutBuffer(Out);
  }
  PutCode(CodeOut[EndOfBlock]);
  if (Out >= Full) Out = WriteFullOutBuffer(Out);
  OutCount = uint16_t(Out - OutBuffer);
  BitBuffer = uint16_t(Bits);
  BitCount = Count;
}

void TDeflateState::DetectTextFile() {
  uint32_t Bin = 0, Ascii = 0;
  for (int N = 0; N < 256; ++N) (N <= 6 || N >= 128 ? Bin : Ascii) += LiteralTree[N].Freq;
  Zip.CurrentEntry->InternalAttributes = Bin > (Ascii >> 2) ? BinaryAttribute : TextAttribute;
}

uint32_t TDeflateState::FixedCodeBits() const {
  uint32_t Bits = 0;
  for (int N = 0; N < LiteralSymbols; ++N) Bits += uint32_t(LiteralTree[N].Freq) * Static.LiteralTree[N].Length;
  for (int Code = 0; Code < LengthCodes; ++Code)
    Bits += uint32_t(LiteralTree[EndOfBlock + 1 + Code].Freq) * ExtraLengthBits[Code];
  for (int Code = 0; Code < DistanceSymbols; ++Code)
    Bits += uint32_t(DistanceTree[Code].Freq) * (Static.DistanceTree[Code].Length + ExtraDistanceBits[Code]);
  return Bits;
}

uint32_t TDeflateState::DynamicCodeBitsAtLeast() const {
  uint16_t Leaves[LiteralSymbols];
  int Count = 0;
  for (int N = 0; N < LiteralSymbols; ++N)
    if (LiteralTree[N].Freq != 0) Leaves[Count++] = LiteralTree[N].Freq;
  // With so few symbols the codes are short: the block is not one to store.
  if (Count <= 128) return 0;
  // The counts and the lengths of at least four code-length codes; the extra bits.
  uint32_t Bits = 5 + 5 + 4 + 3 * 4;
  for (int Code = 0; Code < LengthCodes; ++Code)
    Bits += uint32_t(LiteralTree[EndOfBlock + 1 + Code].Freq) * ExtraLengthBits[Code];
  for (int Code = 0; Code < DistanceSymbols; ++Code) Bits += uint32_t(DistanceTree[Code].Freq) * ExtraDistanceBits[Code];
  // The literal and length codes cost at least an unlimited Huffman code's bits, the sum of the
  // weights that its merges make: the two lightest of the sorted leaves and the merged nodes
  // (which come in increasing order) merge each time.
  std::sort(Leaves, Leaves + Count);
  uint32_t Merged[LiteralSymbols];
  int Leaf = 0, First = 0, Made = 0;
  const auto Lightest = [&]() -> uint32_t {
    if (First == Made || (Leaf < Count && Leaves[Leaf] <= Merged[First])) return Leaves[Leaf++];
    return Merged[First++];
  };
  for (int Merge = 1; Merge < Count; ++Merge) {
    const uint32_t Weight = Lightest() + Lightest();
    Merged[Made++] = Weight;
    Bits += Weight;
  }
  return Bits;
}

bool TDeflateState::StoredCostsLeast(uint32_t StoredLen) const {
  // As FlushBlock weighs the forms, in bytes with the 3 header bits.
  const auto Bytes = [](uint32_t Bits) { return (Bits + 3 + 7) >> 3; };
  return StoredLen + 4 <= Bytes(FixedCodeBits()) && StoredLen + 4 <= Bytes(DynamicCodeBitsAtLeast());
}

void TDeflateState::SendStored(const uint8_t* Data, uint32_t StoredLen, bool Eof) {
  if (Eof && CompressedBits == 0) {
    // The whole file in one block that does not compress: the entry is stored, no framing.
    CopyBlock(Data, uint16_t(StoredLen), false);
    CompressedBits = StoredLen << 3;
    Zip.CurrentEntry->CompressionMethod = 0;
  } else {
    SendBits(Eof, 3);
    CompressedBits = ((CompressedBits + 3 + 7) & ~uint64_t(7)) + ((StoredLen + 4) << 3);
    CopyBlock(Data, uint16_t(StoredLen), true);
  }
}

void TDeflateState::SendBlock(const uint8_t* Data, uint32_t StoredLen, bool Eof) {
  BuildTree(LiteralDesc);
  BuildTree(DistanceDesc);
  const int Last = BuildCodeLengthTree();

  // Bytes, with the block's 3 header bits.
  uint32_t Opt = (OptimalBits + 3 + 7) >> 3;
  const uint32_t Fixed = (StaticBits + 3 + 7) >> 3;
  if (Fixed <= Opt) Opt = Fixed;

  // A whole file stored needs no block framing.
  if (Data && (Eof && CompressedBits == 0 ? StoredLen <= Opt : StoredLen + 4 <= Opt)) {
    SendStored(Data, StoredLen, Eof);
  } else if (Opt == Fixed) {
    SendBits(uint16_t(2 + Eof), 3);
    CompressBlock(Static.LiteralTree, Static.DistanceTree);
    CompressedBits += 3 + StaticBits;
  } else {
    SendBits(uint16_t(4 + Eof), 3);
    SendDynamicTrees(LiteralDesc.MaxCode + 1, DistanceDesc.MaxCode + 1, Last + 1);
    CompressBlock(LiteralTree, DistanceTree);
    CompressedBits += 3 + OptimalBits;
  }
}

int64_t TDeflateState::FlushBlock(const uint8_t* Data, uint32_t StoredLen, bool Eof) {
  if (Zip.CurrentEntry->InternalAttributes == UnknownAttribute) DetectTextFile();
  // Where the stored form costs least for sure, the trees need not be built to tell.
  if (Data && StoredCostsLeast(StoredLen)) SendStored(Data, StoredLen, Eof);
  else SendBlock(Data, StoredLen, Eof);
  InitBlock();
  if (Eof) {
    // The window starts each file cleared, so that its bytes past the file's end, which a
    // search compares, are the same for every file. A file that never slid wrote only its
    // first bytes; one that slid may have filled the window to its last byte, which the next
    // file's slide brings down to just past its end.
    const uint32_t Written = Zip.FileBytesRead < SlidePoint ? uint32_t(Zip.FileBytesRead) : DeflateWindowBytes;
    std::memset(Buf.Window, 0, Written);
    AlignBitOutput();
    CompressedBits += 7;
  }
  return int64_t(CompressedBits >> 3);
}
