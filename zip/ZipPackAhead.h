// Compressing the next listed files on worker threads while the run writes the present one. The
// run takes each file's result in list order and writes it as it would have written its own
// compression: the archive's bytes and the order of the progress reports stay those of a run on
// one thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileUtils.h"

// One listed file compressed ahead of its turn.
struct TPackedFile {
  // False: the run compresses the file itself, and meets what stopped the worker (the file is too
  // large to hold, did not open, or failed to read).
  bool Taken = false;
  TOpenFileFacts Facts;
  // What the compressor set of the entry, and what it answered.
  uint16_t CompressionMethod = 8, Flags = 0, InternalAttributes = 2;
  uint32_t Crc32 = 0;
  int64_t Result = 0;
  std::vector<int32_t> Reads;  // the size of each read of the source, in order
  std::vector<uint8_t> Data;   // the compressed data
};

class TPackAhead {
 public:
  // Files above this size are left to the run: their data is not held in memory.
  static constexpr int64_t LargestFileBytes = 4 << 20;
  // Workers: at least 1. Starts them at once on Files, in order, at Level (no password).
  TPackAhead(std::vector<std::string> Files, int Level, unsigned Workers);
  // Stops the workers after the file each is on, and waits for them.
  ~TPackAhead();
  TPackAhead(const TPackAhead&) = delete;
  TPackAhead& operator=(const TPackAhead&) = delete;

  // The worker count for this machine; 0 where one thread is all there is.
  static unsigned WorkersHere();
  // Waits for the next file of the list and answers it; each file is taken once, in order.
  std::unique_ptr<TPackedFile> TakeNext();

 private:
  void Work(int Level);

  // Whether a worker may start on the next file: the results waiting for the run stay within
  // MostFilesAhead files and MostBytesAhead bytes of data.
  bool RoomAhead() const;

  const std::vector<std::string> FFiles;
  std::mutex FLock;
  std::condition_variable FRoom;  // a file was taken, or the workers are to stop
  std::condition_variable FDone;  // a file was compressed
  std::vector<std::unique_ptr<TPackedFile>> FResults;
  std::vector<bool> FReady;
  size_t FNextClaimed = 0;
  size_t FNextTaken = 0;
  size_t FHeldBytes = 0;  // of the results not taken yet
  bool FStopping = false;
  std::vector<std::thread> FWorkers;
};
