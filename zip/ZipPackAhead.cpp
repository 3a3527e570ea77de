// The workers that compress listed files ahead of the run, each through a writer of its own.
#include "ZipPackAhead.h"

#include <algorithm>

#include "ZipWriter.h"

TPackAhead::TPackAhead(std::vector<std::string> Files, int Level, unsigned Workers)
    : FFiles(std::move(Files)), FResults(FFiles.size()), FReady(FFiles.size()) {
  for (unsigned I = 0; I < Workers; ++I) FWorkers.emplace_back(&TPackAhead::Work, this, Level);
}

namespace {
constexpr size_t MostFilesAhead = 256;
constexpr size_t MostBytesAhead = 32 << 20;
}  // namespace

TPackAhead::~TPackAhead() {
  {
    std::lock_guard Lock(FLock);
    FStopping = true;
  }
  FRoom.notify_all();
  for (std::thread& Worker : FWorkers) Worker.join();
}

unsigned TPackAhead::WorkersHere() {
  // The run's own thread writes; the others compress. Beyond a few, workers mostly wait for
  // each other's file calls (opening and closing files is served by one process under Wine).
  constexpr unsigned MostWorkers = 4;
  const unsigned Threads = std::thread::hardware_concurrency();
  return Threads < 2 ? 0 : std::min(Threads - 1, MostWorkers);
}

std::unique_ptr<TPackedFile> TPackAhead::TakeNext() {
  std::unique_lock Lock(FLock);
  const size_t Index = FNextTaken;
  FDone.wait(Lock, [&] { return FReady[Index]; });
  ++FNextTaken;
  std::unique_ptr<TPackedFile> Packed = std::move(FResults[Index]);
  FHeldBytes -= Packed->Data.size();
  Lock.unlock();
  // One more file may be compressed ahead: one worker is enough for it.
  FRoom.notify_one();
  return Packed;
}

bool TPackAhead::RoomAhead() const {
  return FNextClaimed < FNextTaken + MostFilesAhead && FHeldBytes < MostBytesAhead;
}

void TPackAhead::Work(int Level) {
  TZipWriter Writer;
  Writer.DoProcessMessages = false;
  Writer.PackLevel = Level;
  for (;;) {
    size_t Index;
    {
      std::unique_lock Lock(FLock);
      FRoom.wait(Lock, [&] { return FStopping || FNextClaimed >= FFiles.size() || RoomAhead(); });
      if (FStopping || FNextClaimed >= FFiles.size()) return;
      Index = FNextClaimed++;
    }
    // The room may be for more than this one file.
    FRoom.notify_one();
    auto Packed = std::make_unique<TPackedFile>();
    try {
      Writer.CompressAhead(FFiles[Index], *Packed);
    } catch (...) {
      // The run compresses the file at its turn and meets the failure there, as on one thread.
      Packed = std::make_unique<TPackedFile>();
    }
    {
      std::lock_guard Lock(FLock);
      FHeldBytes += Packed->Data.size();
      FResults[Index] = std::move(Packed);
      FReady[Index] = true;
    }
    FDone.notify_one();  // only the run waits for results
  }
}
