// The worker that inflates entries ahead of the extraction run, each into memory.
#include "ZipExtractAhead.h"

#include <algorithm>
#include <system_error>

#include "ZipExtract.h"
#include "ZipInflate.h"

namespace {
constexpr size_t MostEntriesAhead = 256;
constexpr size_t MostBytesAhead = 16 << 20;
// The least the worker reads of the archive at once: the entries of a folder mostly follow one
// another, and a read costs a small entry more than its decoding.
constexpr size_t ReadAheadBytes = 256 << 10;
}  // namespace

std::unique_ptr<TInflateAhead> TInflateAhead::Start(HANDLE Archive, std::vector<TInflateJob> Jobs) {
  if (Jobs.empty() || std::thread::hardware_concurrency() < 2) return nullptr;
  // A handle of its own: the run reads its handle at its own position meanwhile.
  TFileHandle Own(ReOpenFile(Archive, GENERIC_READ, FILE_SHARE_READ, 0));
  if (!Own) return nullptr;
  try {
    return std::make_unique<TInflateAhead>(std::move(Own), std::move(Jobs));
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: the run decodes every entry itself
  }
}

TInflateAhead::TInflateAhead(TFileHandle Archive, std::vector<TInflateJob> Jobs)
    : FArchive(std::move(Archive)), FJobs(std::move(Jobs)), FResults(FJobs.size()), FReady(FJobs.size()) {
  FWorker = std::thread(&TInflateAhead::Work, this);
}

TInflateAhead::~TInflateAhead() {
  {
    std::lock_guard Lock(FLock);
    FStopping = true;
  }
  FRoom.notify_all();
  FWorker.join();
}

std::unique_ptr<TInflatedEntry> TInflateAhead::Take(int Index) {
  std::vector<std::unique_ptr<TInflatedEntry>> Dropped;  // freed after the lock
  std::unique_ptr<TInflatedEntry> Entry;
  std::unique_lock Lock(FLock);
  for (; FNextTaken < FJobs.size() && FJobs[FNextTaken].Index < Index; ++FNextTaken) {
    if (!FResults[FNextTaken]) continue;
    FHeldBytes -= FResults[FNextTaken]->Data.size();
    Dropped.push_back(std::move(FResults[FNextTaken]));
  }
  // Before the run waits: a worker waiting for room may have to start on the job first.
  WakeWorkerIfRoom();
  if (FNextTaken < FJobs.size() && FJobs[FNextTaken].Index == Index) {
    // Still the next to take while the worker may be about to start on it.
    const size_t Job = FNextTaken;
    if (!FReady[Job]) {
      FRunWaits = true;
      FDone.wait(Lock, [&] { return bool(FReady[Job]); });
      FRunWaits = false;
    }
    ++FNextTaken;
    Entry = std::move(FResults[Job]);
    FHeldBytes -= Entry->Data.size();
    WakeWorkerIfRoom();
  }
  return Entry;
}

void TInflateAhead::WakeWorkerIfRoom() {
  if (FWorkerWaits && HalfEmpty()) FRoom.notify_one();
}

bool TInflateAhead::Full() const {
  return FNextClaimed >= FNextTaken + MostEntriesAhead || FHeldBytes >= MostBytesAhead;
}

bool TInflateAhead::HalfEmpty() const {
  return FNextClaimed < FNextTaken + MostEntriesAhead / 2 && FHeldBytes < MostBytesAhead / 2;
}

void TInflateAhead::Work() {
  TExtractState State;
  State.InBuf.resize(ExtractBufferBytes + 1);
  State.OutBuf.resize(ExtractBufferBytes + 1);
  State.Window.resize(ExtractWindowBytes);
  for (;;) {
    size_t Job;
    {
      std::unique_lock Lock(FLock);
      if (Full()) {
        FWorkerWaits = true;
        FRoom.wait(Lock, [&] { return FStopping || HalfEmpty(); });
        FWorkerWaits = false;
      }
      // Jobs the run has passed by are not started.
      Job = std::max(FNextClaimed, FNextTaken);
      if (FStopping || Job >= FJobs.size()) return;
      FNextClaimed = Job + 1;
    }
    auto Entry = std::make_unique<TInflatedEntry>();
    try {
      Inflate(FJobs[Job], State, *Entry);
    } catch (...) {
      // The run decodes the entry at its turn and meets the failure there, as on one thread.
      Entry = std::make_unique<TInflatedEntry>();
    }
    std::lock_guard Lock(FLock);
    FReady[Job] = true;
    if (Job >= FNextTaken) {
      FHeldBytes += Entry->Data.size();
      FResults[Job] = std::move(Entry);
    }
    if (FRunWaits) FDone.notify_one();
  }
}

const uint8_t* TInflateAhead::ArchiveBytes(int64_t Offset, size_t Bytes) {
  if (Offset < FReadStart || Offset + int64_t(Bytes) > FReadStart + int64_t(FReadBytes)) {
    // The file's own position is left alone: the read says where.
    OVERLAPPED At = {};
    At.Offset = DWORD(Offset);
    At.OffsetHigh = DWORD(Offset >> 32);
    FRead.resize(std::max({FRead.size(), Bytes, ReadAheadBytes}));
    DWORD Got = 0;
    FReadStart = Offset;
    FReadBytes = ReadFile(FArchive.Get(), FRead.data(), DWORD(FRead.size()), &Got, &At) ? Got : 0;
    if (FReadBytes < Bytes) return nullptr;
  }
  return FRead.data() + (Offset - FReadStart);
}

void TInflateAhead::Inflate(const TInflateJob& Job, TExtractState& State, TInflatedEntry& Entry) {
  const uint8_t* Header = ArchiveBytes(Job.LocalHeader, LocalHeaderBytes);
  if (!Header || GetLE32(Header) != LocalHeaderSignature) return;
  Entry.DataStart = LocalDataStart(Job.LocalHeader, Header);
  const uint8_t* Compressed = ArchiveBytes(Entry.DataStart, size_t(Job.CompressedSize));
  if (!Compressed) return;
  TDecodeInMemory Memory{Compressed, Job.CompressedSize, &Entry.Data};
  State.InMemory = &Memory;
  StartEntryData(State, Job.CompressedSize, Job.UncompressedSize);
  Entry.Data.reserve(size_t(Job.UncompressedSize));
  Entry.Decoded = ::Inflate(State) == 0;
  Entry.Crc = Memory.Crc;
  Entry.Unread = Memory.InBytes;
}
