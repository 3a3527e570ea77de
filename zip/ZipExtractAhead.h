// Inflating the next entries of an extraction run on a worker thread while the run makes,
// writes and closes the present entry's file. The run takes each entry's output at its turn and
// writes it in the blocks its own decoding would have written: the files, the results and the
// order of the progress reports stay those of a run on one thread.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Handles.h"

struct TExtractState;

// An entry the worker may inflate: deflated, not encrypted, its sizes in the directory.
struct TInflateJob {
  int Index;  // in the run's order
  uint32_t LocalHeader;
  int32_t CompressedSize, UncompressedSize;
};

// One entry inflated ahead of its turn, with what the run's own decoding would have left.
struct TInflatedEntry {
  // False: the run decodes the entry itself, and meets what stopped the worker (a local header
  // it could not read, a failed read, damaged data, no memory).
  bool Decoded = false;
  int64_t DataStart = 0;  // where the data was read, after the local header
  std::vector<uint8_t> Data;
  uint32_t Crc = 0xFFFFFFFF;  // the CRC register over Data
  int32_t Unread = 0;         // compressed bytes the decoding never asked for
};

class TInflateAhead {
 public:
  // Entries above this size are left to the run: their output is not held in memory.
  static constexpr int32_t LargestEntryBytes = 4 << 20;

  // Starts the worker on Jobs, in order, reading the archive through a handle of its own on
  // the file of Archive; nothing where one thread is all there is or that handle is refused.
  static std::unique_ptr<TInflateAhead> Start(HANDLE Archive, std::vector<TInflateJob> Jobs);
  TInflateAhead(TFileHandle Archive, std::vector<TInflateJob> Jobs);
  // Stops the worker after the entry it is on, and waits for it.
  ~TInflateAhead();
  TInflateAhead(const TInflateAhead&) = delete;
  TInflateAhead& operator=(const TInflateAhead&) = delete;

  // The entry at Index once the worker has inflated it; nothing when it is no job. The run asks
  // in its order: the jobs before Index that it did not ask for were passed by, and are dropped.
  std::unique_ptr<TInflatedEntry> Take(int Index);

 private:
  void Work();
  void Inflate(const TInflateJob& Job, TExtractState& State, TInflatedEntry& Entry);
  // The archive's bytes at Offset, valid until the next call; nothing when they cannot all be
  // read.
  const uint8_t* ArchiveBytes(int64_t Offset, size_t Bytes);
  // The worker waits once the entries ahead of the run reach MostEntriesAhead entries or
  // MostBytesAhead bytes of output, and goes on once the run has taken them down to half: a
  // wake-up is a call to the system's server under Wine, too dear for every entry.
  bool Full() const;
  bool HalfEmpty() const;
  // Requires: the lock is held.
  void WakeWorkerIfRoom();

  const TFileHandle FArchive;
  const std::vector<TInflateJob> FJobs;
  // The worker's last read of the archive.
  std::vector<uint8_t> FRead;
  int64_t FReadStart = 0;
  size_t FReadBytes = 0;
  std::mutex FLock;
  std::condition_variable FRoom;  // entries were taken or dropped, or the worker is to stop
  std::condition_variable FDone;  // an entry was inflated
  std::vector<std::unique_ptr<TInflatedEntry>> FResults;
  std::vector<bool> FReady;
  size_t FNextClaimed = 0;
  size_t FNextTaken = 0;
  size_t FHeldBytes = 0;  // of the results not taken yet
  bool FStopping = false;
  // Who waits on the other: a wake-up is only sent to a waiting thread.
  bool FWorkerWaits = false;
  bool FRunWaits = false;
  std::thread FWorker;
};
