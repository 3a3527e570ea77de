#include "ZipInflateCheck.h"

#include <algorithm>
#include <vector>

#include "SysUtils.h"
#include "ZipExtract.h"
#include "ZipInflate.h"

namespace {
constexpr size_t HistoryBytes = 32768;
}  // namespace

// The decoder works in memory, as for an entry inflated ahead of an extraction run.
struct TInflateCheckState {
  TExtractState Run;
  bool WithHistory = false;
  std::vector<uint8_t> History;
  // The history as a stored block in front of the block's stream: the decoder then takes the
  // block's matches into it as into its own output.
  std::vector<uint8_t> Input;
  std::vector<uint8_t> Output;

  // Decodes the Bytes at Data, which must give Size bytes.
  bool Decodes(const uint8_t* Data, size_t Bytes, int32_t Size) {
    Output.clear();
    TDecodeInMemory Memory{Data, int32_t(Bytes), &Output};
    Run.InMemory = &Memory;
    StartEntryData(Run, int32_t(Bytes), Size);
    try {
      return Inflate(Run) == 0 && Run.EntryDone == Size && !ReadPastEntry(Run);
    } catch (const Exception&) {
      return false;
    }
  }

  // Of the history and then the output, the last 32 KB.
  void KeepHistory() {
    if (Output.size() < HistoryBytes) {
      History.insert(History.end(), Output.begin(), Output.end());
      History.erase(History.begin(), History.end() - std::min(History.size(), HistoryBytes));
    } else {
      History.assign(Output.end() - HistoryBytes, Output.end());
    }
  }
};

TInflateCheck::TInflateCheck(bool WithHistory) : FState(std::make_unique<TInflateCheckState>()) {
  FState->WithHistory = WithHistory;
  TExtractState& Run = FState->Run;
  Run.InBuf.assign(ExtractBufferBytes + 1, 0);
  Run.OutBuf.assign(ExtractBufferBytes + 1, 0);
  Run.Window.assign(ExtractWindowBytes, 0);
  FState->Output.reserve(2 * HistoryBytes);
}

TInflateCheck::~TInflateCheck() = default;

void TInflateCheck::Reset(bool Continued) {
  FState->History.assign(Continued && FState->WithHistory ? HistoryBytes : 0, 0);
}

// Most writers start every block afresh: the stream is decoded alone first, and again behind the
// history only when that fails.
bool TInflateCheck::NextBlock(const uint8_t* Data, size_t Bytes, int32_t Size) {
  TInflateCheckState& S = *FState;
  if (S.Decodes(Data, Bytes, Size)) {
    if (S.WithHistory) S.KeepHistory();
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
  S.KeepHistory();
  return true;
}
