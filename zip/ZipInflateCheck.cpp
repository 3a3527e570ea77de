#include "ZipInflateCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Classes.h"
#include "ZipInflate.h"
#include "ZipReader.h"

namespace {
constexpr size_t HistoryBytes = 32768;

// Reads bytes in memory.
class TBytesInput : public TStream {
 public:
  TBytesInput(const uint8_t* Bytes, size_t Size) : FBytes(Bytes), FSize(Size) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    const size_t Part = std::min<size_t>(Count, FSize - FPosition);
    std::memcpy(Buffer, FBytes + FPosition, Part);
    FPosition += Part;
    return int32_t(Part);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin) override {
    FPosition = size_t(std::clamp<int64_t>(Offset, 0, int64_t(FSize)));
    return int64_t(FPosition);
  }
  void SetSize(int64_t) override {}

 private:
  const uint8_t* FBytes;
  size_t FSize;
  size_t FPosition = 0;
};

// Keeps what is written when the next block's history is wanted.
class TBytesOutput : public TStream {
 public:
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Keeping)
      Bytes.insert(Bytes.end(), static_cast<const uint8_t*>(Buffer), static_cast<const uint8_t*>(Buffer) + Count);
    return Count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return int64_t(Bytes.size()); }
  void SetSize(int64_t) override {}
  bool Keeping = true;
  std::vector<uint8_t> Bytes;
};
}  // namespace

// The decoder reads through a reader's entry fields, as in an extraction run.
struct TInflateCheckState {
  TZipReader Reader;
  TExtractState Run;
  std::vector<uint8_t> History;
  // The history as a stored block in front of the block's stream: the decoder then takes the
  // block's matches into it as into its own output.
  std::vector<uint8_t> Input;
  TBytesOutput Output;

  // Decodes the Bytes at Data, which must give Size bytes.
  bool Decodes(const uint8_t* Data, size_t Bytes, int32_t Size) {
    TBytesInput From(Data, Bytes);
    Reader.WorkEntry.CompressedSize = int32_t(Bytes);
    Reader.WorkEntry.UncompressedSize = Size;
    Reader.RunningCrc = 0xFFFFFFFF;
    Output.Bytes.clear();
    UseVolume(Run, &From);
    Run.InLeft = int32_t(Bytes);
    Run.OutLeft = Size;
    Run.BitBuf = 0;
    Run.BitCount = 0;
    Run.EntryDone = 0;
    Run.InCount = 0;
    Run.InPos = 0;
    Run.OutCount = 0;
    Run.OutPos = 0;
    try {
      return Inflate(Run) == 0 && Run.EntryDone == Size && !ReadPastEntry(Run);
    } catch (const Exception&) {
      return false;  // the data ran past the end of the input
    }
  }

  // Of the history and then Out, the last 32 KB.
  void KeepHistory(const std::vector<uint8_t>& Out) {
    if (Out.size() < HistoryBytes) {
      History.insert(History.end(), Out.begin(), Out.end());
      History.erase(History.begin(), History.end() - std::min(History.size(), HistoryBytes));
    } else {
      History.assign(Out.end() - HistoryBytes, Out.end());
    }
  }
};

TInflateCheck::TInflateCheck(bool WithHistory) : FState(std::make_unique<TInflateCheckState>()) {
  FState->Output.Keeping = WithHistory;
  FState->Reader.DoProcessMessages = false;
  TExtractState& Run = FState->Run;
  Run.Owner = &FState->Reader;
  Run.OutFile = &FState->Output;
  Run.InBuf.assign(ExtractBufferBytes + 1, 0);
  Run.OutBuf.assign(ExtractBufferBytes + 1, 0);
  Run.Window.assign(ExtractWindowBytes, 0);
  FState->Output.Bytes.reserve(2 * HistoryBytes);
}

TInflateCheck::~TInflateCheck() = default;

void TInflateCheck::Reset(bool Continued) {
  FState->History.assign(Continued && FState->Output.Keeping ? HistoryBytes : 0, 0);
}

// Most writers start every block afresh: the stream is decoded alone first, and again behind the
// history only when that fails.
bool TInflateCheck::NextBlock(const uint8_t* Data, size_t Bytes, int32_t Size) {
  TInflateCheckState& S = *FState;
  if (S.Decodes(Data, Bytes, Size)) {
    if (S.Output.Keeping) S.KeepHistory(S.Output.Bytes);
    return true;
  }
  const auto Kept = uint16_t(S.History.size());
  if (Kept == 0) return false;
  // Not the last block, stored, then its length and the length's complement.
  const uint8_t Header[5] = {0, uint8_t(Kept), uint8_t(Kept >> 8), uint8_t(~Kept), uint8_t(~Kept >> 8)};
  S.Input.assign(Header, Header + 5);
  S.Input.insert(S.Input.end(), S.History.begin(), S.History.end());
  S.Input.insert(S.Input.end(), Data, Data + Bytes);
  if (!S.Decodes(S.Input.data(), S.Input.size(), Kept + Size)) return false;
  S.History.clear();
  S.KeepHistory(S.Output.Bytes);
  return true;
}
