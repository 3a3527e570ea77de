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
#include "ZipTargetFolders.h"

class TStream;
class TZipReader;

constexpr int ExtractBufferBytes = 16000;  // one refill, one output write
constexpr int ExtractWindowBytes = 65552;  // the decoders' work area (inflate: 64 KB and the slack of a copy)

struct TExtractState {
  TZipReader* Owner = nullptr;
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
// Moves the first N bytes of Window (N <= 32768) into the output.
void FlushWindow(TExtractState& State, uint32_t N);
void CopyStored(TExtractState& State);
void SkipEntryData(TExtractState& State);
