// The extraction state's input (refill with decryption and volume continuation, byte and bit
// readers), its output (CRC, progress events), the stored copy and the skipping of an entry.
#include "ZipExtract.h"

#include <algorithm>
#include <cstring>

#include "ZipCrc.h"
#include "ZipReader.h"

const uint16_t LowBitMasks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                  0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

namespace {

[[noreturn]] void PrematureEnd() { throw EFatalUnzipError("Premature end of file reached"); }

// The entry's bytes not yet read from the archive, at most one block.
int32_t NextBlockBytes(const TExtractState& State) {
  return std::clamp<int32_t>(State.Owner->WorkEntry.CompressedSize, 0, ExtractBufferBytes);
}

// Reads Count bytes to Buffer, going on at the start of the next volume of a multi-volume
// archive when this one ends first; answers how many came, which is Count or raises.
int32_t ReadEntryBytes(TExtractState& State, uint8_t* Buffer, int32_t Count) {
  TZipReader& Owner = *State.Owner;
  int32_t Got = std::max(0, State.InStream->Read(Buffer, Count));
  if (Got == Count) return Got;
  if (Owner.EndCentral.ThisDisk == 0 || !Owner.OnGetNextDisk) PrematureEnd();
  while (Got < Count) {
    // No volume follows the one that holds the end record.
    if (Owner.CurrentDisk >= Owner.EndCentral.ThisDisk) PrematureEnd();
    UseVolume(State, Owner.SwitchDisk(Owner.CurrentDisk + 2));
    Got += std::max(0, State.InStream->Read(Buffer + Got, Count - Got));
  }
  return Got;
}

// The next block of an entry decoded in memory.
void RefillFromMemory(TExtractState& State, TDecodeInMemory& Memory) {
  const int32_t N = std::min(Memory.InBytes, ExtractBufferBytes);
  std::memcpy(State.InBuf.data(), Memory.In, size_t(N));
  Memory.In += N;
  Memory.InBytes -= N;
  State.InCount = static_cast<uint16_t>(N);
  State.InPos = 0;
}

// Takes the next block of the entry into InBuf, decrypted; InCount says how much came.
void RefillInput(TExtractState& State) {
  if (State.InMemory) return RefillFromMemory(State, *State.InMemory);
  TZipReader& Owner = *State.Owner;
  // A turn costs about as much as a block's decode under Wine, so it comes once per interval.
  if (Owner.DoProcessMessages) State.Pump.PumpIfDue();
  const int32_t N = NextBlockBytes(State);
  Owner.WorkEntry.CompressedSize -= N;
  State.InCount = static_cast<uint16_t>(N == 0 ? 0 : ReadEntryBytes(State, State.InBuf.data(), N));
  if (Owner.WorkEntry.IsEncrypted()) Owner.DecryptBuffer(State.InBuf.data(), State.InCount);
  State.InPos = 0;
}

}  // namespace

int64_t VolumeBytes(TExtractState& State) {
  if (State.InStreamBytes < 0) State.InStreamBytes = State.InStream->Size();
  return State.InStreamBytes;
}

uint16_t ReadByte(TExtractState& State, uint16_t& B) {
  if (State.InLeft <= 0) {
    --State.InLeft;
    return 0;
  }
  --State.InLeft;
  if (State.InCount == 0) {
    RefillInput(State);
    if (State.InCount == 0) return 0;
  }
  B = State.InBuf[State.InPos++];
  --State.InCount;
  return 8;
}

void FillBitBuffer(TExtractState& State) {
  State.NoInput = true;
  uint16_t B;
  while (State.BitCount < 25 && ReadByte(State, B) != 0) {
    State.BitBuf |= uint32_t(B) << State.BitCount;
    State.BitCount += 8;
    State.NoInput = false;
  }
}

void ReadBits(TExtractState& State, int N, uint16_t& V) {
  if (N > State.BitCount) FillBitBuffer(State);
  V = static_cast<uint16_t>(LowBitMasks[N] & State.BitBuf);
  State.BitBuf >>= N;
  // Past the end of the input the missing bits read as 0.
  State.BitCount = static_cast<uint16_t>(std::max(0, State.BitCount - N));
}

void EnsureBits(TExtractState& State, int N, uint32_t& Buf, uint16_t& Count) {
  while (Count < N) {
    uint16_t B = 0;
    ReadByte(State, B);  // past the end the byte is filler that no valid stream depends on
    Buf |= uint32_t(B) << Count;
    Count += 8;
  }
}

void PutByte(TExtractState& State, uint8_t B) {
  State.OutBuf[State.OutPos++] = B;
  if (++State.OutCount == ExtractBufferBytes) FlushOutput(State);
}

namespace {

// Counts a block of the entry's output written to its file, with both progress events.
void ReportWritten(TExtractState& State, uint16_t Count) {
  TZipReader& Owner = *State.Owner;
  State.EntryDone += Count;
  if (Owner.OnFilePercentDone) Owner.OnFilePercentDone(&Owner, PercentOf(Owner.WorkEntry.UncompressedSize, State.EntryDone));
  if (Owner.OnTotalPercentDone) {
    Owner.DoneBytes += Count;
    Owner.OnTotalPercentDone(&Owner, TotalPercent(Owner.TotalBytes, Owner.DoneBytes));
  }
}

// Writes one block of the entry's output, with its CRC update and both progress events.
void WriteBlock(TExtractState& State, const uint8_t* Data, uint16_t Count) {
  if (TDecodeInMemory* Memory = State.InMemory) {
    Memory->Out->insert(Memory->Out->end(), Data, Data + Count);
    Memory->Crc = Crc32Update(Memory->Crc, Data, Count);
    State.EntryDone += Count;
    return;
  }
  State.OutFile->WriteBuffer(Data, Count);
  State.Owner->UpdateCrc(Data, Count);
  ReportWritten(State, Count);
}

}  // namespace

void PutDecoded(TExtractState& State, const uint8_t* Data, size_t Bytes) {
  while (Bytes > 0) {
    // The pump's turn comes as often as with the refills of the run's own decoding.
    if (State.Owner->DoProcessMessages) State.Pump.PumpIfDue();
    const uint16_t Count = static_cast<uint16_t>(std::min<size_t>(Bytes, ExtractBufferBytes));
    State.OutFile->WriteBuffer(Data, Count);
    ReportWritten(State, Count);
    Data += Count;
    Bytes -= Count;
  }
}

void StartEntryData(TExtractState& State, int32_t CompressedSize, int32_t UncompressedSize) {
  State.InLeft = CompressedSize;
  State.OutLeft = UncompressedSize;
  State.BitBuf = 0;
  State.BitCount = 0;
  State.EntryDone = 0;
  State.InCount = 0;
  State.OutCount = 0;
  State.OutPos = 0;
}

void FlushOutput(TExtractState& State) {
  if (State.OutCount == 0) return;
  WriteBlock(State, State.OutBuf.data(), State.OutCount);
  State.OutCount = 0;
  State.OutPos = 0;
}

void FlushWindow(TExtractState& State, uint32_t N) {
  const uint8_t* Source = State.Window.data();
  while (N != 0) {
    // A whole block with nothing waiting goes out from the window itself, not through OutBuf.
    if (State.OutCount == 0 && N >= ExtractBufferBytes) {
      WriteBlock(State, Source, ExtractBufferBytes);
      N -= ExtractBufferBytes;
      Source += ExtractBufferBytes;
      continue;
    }
    const uint32_t C = std::min<uint32_t>(N, ExtractBufferBytes - State.OutCount);
    std::memcpy(State.OutBuf.data() + State.OutPos, Source, C);
    State.OutPos += C;
    State.OutCount = static_cast<uint16_t>(State.OutCount + C);
    if (State.OutCount == ExtractBufferBytes) FlushOutput(State);
    N -= C;
    Source += C;
  }
}

void CopyStored(TExtractState& State) {
  TZipReader& Owner = *State.Owner;
  while (Owner.WorkEntry.CompressedSize > 0) {
    const int32_t N = NextBlockBytes(State);
    ReadEntryBytes(State, State.OutBuf.data(), N);
    if (Owner.WorkEntry.IsEncrypted()) Owner.DecryptBuffer(State.OutBuf.data(), N);
    Owner.WorkEntry.CompressedSize -= N;
    State.OutCount = static_cast<uint16_t>(N);
    State.OutPos = N;
    FlushOutput(State);
  }
}

void SkipEntryData(TExtractState& State) {
  const int32_t Left = State.Owner->WorkEntry.CompressedSize;
  // A negative size would move backwards into data already passed.
  if (Left < 0) throw EFatalUnzipError("Bad compressed size of " + State.Owner->WorkEntry.FullName());
  State.InStream->Seek(Left, soCurrent);
  --State.ExtractCount;
}
