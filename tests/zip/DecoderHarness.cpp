// The decoders' view of an extraction run, over memory: the input refill takes the entry's
// bytes from InStream in blocks, the output goes to a stream that records each write.
#include "DecoderHarness.h"

#include <algorithm>
#include <cstring>

#include "Classes.h"
#include "ZipObj.h"

const uint16_t LowBitMasks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                  0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

namespace {

class TRecordingStream : public TMemoryStream {
 public:
  int32_t Write(const void* Buffer, int32_t Count) override {
    Writes.push_back(Count);
    return TMemoryStream::Write(Buffer, Count);
  }
  std::vector<int> Writes;
};

// The entry's compressed bytes not yet taken into InBuf.
int32_t GUnread = 0;

}  // namespace

uint16_t ReadByte(TExtractState& State, uint16_t& B) {
  if (State.InLeft-- <= 0) return 0;
  if (State.InCount == 0) {
    const int32_t Wanted = std::min(GUnread, ExtractBufferBytes);
    GUnread -= Wanted;
    if (State.InStream->Read(State.InBuf.data(), Wanted) != Wanted)
      throw EFatalUnzipError("Premature end of file reached");
    State.InCount = static_cast<uint16_t>(Wanted);
    State.InPos = 0;
    if (Wanted == 0) return 0;
  }
  --State.InCount;
  B = State.InBuf[State.InPos++];
  return 8;
}

void FillBitBuffer(TExtractState& State) {
  uint16_t B = 0;
  State.NoInput = true;
  for (; State.BitCount < 25 && ReadByte(State, B) == 8; State.BitCount += 8) {
    State.NoInput = false;
    State.BitBuf |= uint32_t(B) << State.BitCount;
  }
}

void ReadBits(TExtractState& State, int N, uint16_t& V) {
  if (State.BitCount < N) FillBitBuffer(State);
  V = uint16_t(State.BitBuf & LowBitMasks[N]);
  State.BitBuf >>= N;
  State.BitCount = uint16_t(std::max(0, State.BitCount - N));
}

void EnsureBits(TExtractState& State, int N, uint32_t& Buf, uint16_t& Count) {
  for (uint16_t B = 0; Count < N; Count += 8, B = 0) {
    ReadByte(State, B);
    Buf |= uint32_t(B) << Count;
  }
}

void FlushOutput(TExtractState& State) {
  if (State.OutCount == 0) return;
  State.OutFile->WriteBuffer(State.OutBuf.data(), State.OutCount);
  State.EntryDone += State.OutCount;
  State.OutPos = State.OutCount = 0;
}

void PutByte(TExtractState& State, uint8_t B) {
  State.OutBuf[State.OutPos++] = B;
  if (++State.OutCount == ExtractBufferBytes) FlushOutput(State);
}

void FlushWindow(TExtractState& State, uint32_t N) {
  for (uint32_t Done = 0; Done < N;) {
    const uint32_t Room = ExtractBufferBytes - State.OutCount;
    const uint32_t Part = std::min(Room, N - Done);
    std::memcpy(&State.OutBuf[State.OutPos], &State.Window[Done], Part);
    Done += Part;
    State.OutPos += Part;
    State.OutCount = uint16_t(State.OutCount + Part);
    if (State.OutCount == ExtractBufferBytes) FlushOutput(State);
  }
}

TDecodeRun RunDecoder(const TDecoder& Decoder, const std::string& Data, int32_t UncompressedSize,
                      size_t ArchiveBytes) {
  TMemoryStream In;
  In.Write(Data.data(), int32_t(std::min(ArchiveBytes, Data.size())));
  In.SetPosition(0);
  TRecordingStream Out;
  TExtractState State;
  State.InStream = &In;
  State.OutFile = &Out;
  State.InBuf.assign(ExtractBufferBytes + 1, 0);
  State.OutBuf.assign(ExtractBufferBytes + 1, 0);
  // Left from an earlier entry: no decoder may rely on a clean window.
  State.Window.assign(ExtractWindowBytes, 0xA5);
  State.InLeft = int32_t(Data.size());
  State.OutLeft = UncompressedSize;
  GUnread = int32_t(Data.size());
  Decoder(State);
  TDecodeRun Run;
  Run.Output.assign(reinterpret_cast<const char*>(Out.Bytes().data()), Out.Bytes().size());
  Run.Writes = Out.Writes;
  Run.InLeft = State.InLeft;
  return Run;
}
