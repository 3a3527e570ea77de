// The MSZIP blocks of a cabinet decoded on threads of their own while the system library
// extracts it: the library's reads of the cabinet wait until the blocks they reach are found
// to give exactly their bytes, and fail where one does not.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes.h"

// An MSZIP block of a folder: where it and its data lie, and whether the folder continues data of
// the cabinet before.
struct TMsZipBlock {
  size_t Folder;
  unsigned Block;
  int64_t Start, Data;
  uint16_t Compressed, Uncompressed;
  bool Continued;
};

class TInflateCheck;

// An MSZIP block's Data is "CK" and one deflate stream that gives exactly its Uncompressed bytes:
// the library decodes one that gives more past the end of its buffer.
bool MsZipDataHolds(const std::vector<uint8_t>& Data, uint16_t Uncompressed, TInflateCheck& Check);

class TMsZipCheck {
 public:
  // Blocks: those of the cabinet at Path, folder by folder. Opens it once for each thread
  // (raising as TFileStream does) and starts.
  TMsZipCheck(const std::string& Path, std::vector<TMsZipBlock> Blocks);
  ~TMsZipCheck();
  TMsZipCheck(const TMsZipCheck&) = delete;
  TMsZipCheck& operator=(const TMsZipCheck&) = delete;

  const std::string& Path() const { return FPath; }
  // How many of the Count bytes at Position may be handed out: waits until every block that begins
  // before their end is decoded. They end before a block that does not give its bytes; -1 when
  // they begin in it.
  int64_t Readable(int64_t Position, uint32_t Count);
  // Waits for every block: what the first one (where it lies) that does not give its bytes is,
  // empty when none.
  std::string Fault();

 private:
  enum TVerdict : uint8_t { Pending, Sound, Unsound };
  void Work(TStream& Stream);
  void CheckInOrder(TStream& Stream, size_t Index);
  void Settle(size_t Index, bool IsSound);

  std::string FPath;
  std::vector<TMsZipBlock> FBlocks;
  std::vector<size_t> FByStart;  // FBlocks' indices by where they begin
  std::vector<std::atomic<uint8_t>> FVerdicts;
  // Folders whose blocks are decoded one behind the other, with the history of those before.
  std::vector<std::atomic<bool>> FInOrder;
  std::atomic<size_t> FNext = 0;
  std::atomic<bool> FStop = false;
  // The cabinet's bytes before it lie before every block not yet found sound.
  std::atomic<int64_t> FFrontier = 0;
  std::mutex FLock;
  std::condition_variable FChanged;
  // Under FLock: of FByStart, how many from the start are sound, and decoded; the blocks that are not
  // sound, by where their data lies.
  size_t FSoundInRow = 0, FDecodedInRow = 0;
  std::vector<size_t> FUnsound;
  size_t FWorking = 0;     // threads still decoding; under FLock
  std::vector<std::unique_ptr<TFileStream>> FStreams;
  std::vector<std::jthread> FThreads;  // last: they go first, and are joined as they go
};
