// The state of one extraction run, shared by the run and every decoder, and the routines that
// move entry data in (refill, decryption, volume continuation) and out (CRC, progress events).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DateUtils.h"
#include "MessagePump.h"
#include "SafePath.h"
#include "ZipObj.h"
#include "ZipTargetFolders.h"

class TInflateAhead;
class TStream;
class TZipReader;

constexpr int ExtractBufferBytes = 16000;  // one refill, one output write
constexpr int ExtractWindowBytes = 65552;  // the decoders' work area (inflate: 64 KB and the slack of a copy)

// Where a decoder reads and writes when it decodes an entry ahead of the run, off the run's
// thread: the compressed bytes come from memory, the output goes there with its CRC, and nothing
// of the reader is touched.
struct TDecodeInMemory {
  const uint8_t* In = nullptr;  // the compressed bytes not yet refilled
  int32_t InBytes = 0;
  std::vector<uint8_t>* Out = nullptr;
  uint32_t Crc = 0xFFFFFFFF;
};

struct TExtractState {
  TZipReader* Owner = nullptr;  // null where the decoder works in memory
  TDecodeInMemory* InMemory = nullptr;
  TStream* InStream = nullptr;  // replaced when a volume changes, through UseVolume
  int64_t InStreamBytes = -1;   // InStream's size once it has been taken
  std::vector<uint8_t> InBuf;   // ExtractBufferBytes + 1
  int InPos = 0;
  uint16_t InCount = 0;  // bytes of the last refill not yet delivered
  int32_t InLeft = 0;    // compressed bytes not yet delivered; runs below zero once used up
  TStream* OutFile = nullptr;
  std::vector<uint8_t> OutBuf;  // ExtractBufferBytes + 1
  int OutPos = 0;
  uint16_t OutCount = 0;  // Invariant: OutCount == OutPos
  std::vector<uint8_t> Window;  // ExtractWindowBytes
  uint32_t BitBuf = 0;          // bits are taken from the low end
  uint16_t BitCount = 0;
  bool NoInput = false;  // the last bit refill obtained no byte
  int32_t EntryDone = 0;
  int32_t OutLeft = 0;
  int32_t ExtractCount = 0;
  int64_t DataStart = 0;  // of the entry being extracted, after its local header
  TInflateAhead* Ahead = nullptr;  // the entries inflated ahead of the run, when a worker does so
  bool Retry = false;
  TMessagePump Pump;  // the refill's turn of the message loop, when DoProcessMessages is set
  TTargetFolders Folders;
  TTimeZone Zone;  // of the entries' local dates
  std::optional<TEntryPathChecker> Paths;  // below the run's destination
  // The stored folder (ANSI) of an entry before, and its folder below the destination.
  std::optional<std::string> FolderOf;
  std::wstring Folder;
  // Volume << 32 | offset of every entry's local header and of the central directory, sorted.
  std::vector<uint64_t> Starts;
  uint64_t CentralStart = 0;  // the central directory's, in the same form
};

// Where the data of an entry starts whose local header Header was read at Start: behind its name
// and extra field.
inline int64_t LocalDataStart(uint32_t Start, const uint8_t* Header) {
  return int64_t(Start) + LocalHeaderBytes + GetLE16(Header + 26) + GetLE16(Header + 28);
}

// Makes Volume the stream that entry data is read from.
inline void UseVolume(TExtractState& State, TStream* Volume) {
  State.InStream = Volume;
  State.InStreamBytes = -1;
}
// The size of the volume being read, taken once.
int64_t VolumeBytes(TExtractState& State);

// 2^n - 1 for n = 0..16.
extern const uint16_t LowBitMasks[17];

// 8 and the next compressed byte of the entry, or 0 when its compressed bytes are used up.
uint16_t ReadByte(TExtractState& State, uint16_t& B);
void FillBitBuffer(TExtractState& State);
void ReadBits(TExtractState& State, int N, uint16_t& V);
// The bit refill of inflate and explode, on a bit buffer of the caller's own.
void EnsureBits(TExtractState& State, int N, uint32_t& Buf, uint16_t& Count);
inline void DropBits(int N, uint32_t& Buf, uint16_t& Count) {
  Buf >>= N;
  Count = static_cast<uint16_t>(Count - N);
}
void PutByte(TExtractState& State, uint8_t B);
void FlushOutput(TExtractState& State);
// Writes out Bytes of an entry's output decoded ahead of the run, in the blocks the run's own
// decoding writes and with their progress events; the CRC register is the caller's to set.
void PutDecoded(TExtractState& State, const uint8_t* Data, size_t Bytes);
// Sets the input and output of an entry's decoding to their start.
void StartEntryData(TExtractState& State, int32_t CompressedSize, int32_t UncompressedSize);
// Moves the first N bytes of Window (N <= 32768) into the output.
void FlushWindow(TExtractState& State, uint32_t N);
void CopyStored(TExtractState& State);
void SkipEntryData(TExtractState& State);
