#include "CabBlockCheck.h"

#include <algorithm>
#include <limits>

#include "SysUtils.h"
#include "ZipInflateCheck.h"

bool MsZipDataHolds(const std::vector<uint8_t>& Data, uint16_t Uncompressed, TInflateCheck& Check) {
  return Data.size() >= 2 && Data[0] == 'C' && Data[1] == 'K' &&
         Check.NextBlock(Data.data() + 2, Data.size() - 2, Uncompressed);
}

namespace {
// What cannot be read does not give the block's bytes either.
bool MsZipBlockHolds(TStream& Stream, const TMsZipBlock& Block, std::vector<uint8_t>& Data, TInflateCheck& Check) {
  try {
    Data.resize(Block.Compressed);
    Stream.SetPosition(Block.Data);
    return Stream.Read(Data.data(), Block.Compressed) == Block.Compressed &&
           MsZipDataHolds(Data, Block.Uncompressed, Check);
  } catch (...) {
    return false;
  }
}

// A few: the library decodes on one thread, and one of these keeps well ahead of it; another
// goes on while one decodes a folder in order.
constexpr unsigned MostThreads = 2;
}  // namespace

TMsZipCheck::TMsZipCheck(const std::string& Path, std::vector<TMsZipBlock> Blocks)
    : FPath(Path), FBlocks(std::move(Blocks)), FByStart(FBlocks.size()), FVerdicts(FBlocks.size()) {
  size_t Folders = 0;
  for (size_t I = 0; I < FBlocks.size(); ++I) {
    FByStart[I] = I;
    Folders = std::max(Folders, FBlocks[I].Folder + 1);
  }
  FInOrder = std::vector<std::atomic<bool>>(Folders);
  std::stable_sort(FByStart.begin(), FByStart.end(), [&](size_t A, size_t B) { return FBlocks[A].Start < FBlocks[B].Start; });
  Settle(FBlocks.size(), false);
  const unsigned Threads = std::min<size_t>(std::max(1u, std::min(std::thread::hardware_concurrency(), MostThreads)),
                                            FBlocks.size());
  for (unsigned T = 0; T < Threads; ++T) FStreams.push_back(std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite));
  FWorking = Threads;
  for (auto& Stream : FStreams) FThreads.emplace_back([this, &Stream] { Work(*Stream); });
}

TMsZipCheck::~TMsZipCheck() { FStop = true; }

// Most writers start every block afresh: the blocks are decoded each alone first, and the folder
// of one that fails alone again block by block, each behind the blocks before it (the one decode
// the format asks for).
void TMsZipCheck::Work(TStream& Stream) {
  TInflateCheck Check(false);
  std::vector<uint8_t> Data;
  for (size_t I; !FStop && (I = FNext++) < FBlocks.size();) {
    std::atomic<bool>& InOrder = FInOrder[FBlocks[I].Folder];
    if (InOrder) continue;
    if (MsZipBlockHolds(Stream, FBlocks[I], Data, Check))
      Settle(I, true);
    else if (!InOrder.exchange(true))
      CheckInOrder(Stream, I);
  }
  {
    std::lock_guard Lock(FLock);
    --FWorking;
  }
  FChanged.notify_all();
}

// Every block of Index's folder; those after one that does not give its bytes lack its history.
void TMsZipCheck::CheckInOrder(TStream& Stream, size_t Index) {
  const size_t Folder = FBlocks[Index].Folder;
  size_t J = Index;
  while (J > 0 && FBlocks[J - 1].Folder == Folder) --J;
  TInflateCheck Check(true);
  Check.Reset(FBlocks[J].Continued);
  std::vector<uint8_t> Data;
  for (bool Holds = true; J < FBlocks.size() && FBlocks[J].Folder == Folder && !FStop; ++J) {
    Holds = Holds && MsZipBlockHolds(Stream, FBlocks[J], Data, Check);
    Settle(J, Holds);
  }
}

// Index past the blocks: none settled, the frontiers only found.
void TMsZipCheck::Settle(size_t Index, bool IsSound) {
  uint8_t Was = Pending;
  const bool Settled = Index < FBlocks.size() && FVerdicts[Index].compare_exchange_strong(Was, IsSound ? Sound : Unsound);
  {
    std::lock_guard Lock(FLock);
    if (Settled && !IsSound) {
      auto ByStart = [&](size_t A, size_t B) { return FBlocks[A].Start < FBlocks[B].Start; };
      FUnsound.insert(std::upper_bound(FUnsound.begin(), FUnsound.end(), Index, ByStart), Index);
    }
    while (FSoundInRow < FByStart.size() && FVerdicts[FByStart[FSoundInRow]] == Sound) ++FSoundInRow;
    FDecodedInRow = std::max(FDecodedInRow, FSoundInRow);
    while (FDecodedInRow < FByStart.size() && FVerdicts[FByStart[FDecodedInRow]] != Pending) ++FDecodedInRow;
    FFrontier = FSoundInRow < FByStart.size() ? FBlocks[FByStart[FSoundInRow]].Start : std::numeric_limits<int64_t>::max();
  }
  FChanged.notify_all();
}

int64_t TMsZipCheck::Readable(int64_t Position, uint32_t Count) {
  const int64_t End = Position + Count;
  if (End <= FFrontier) return Count;
  std::unique_lock Lock(FLock);
  auto Decoded = [&] {
    return FDecodedInRow == FByStart.size() || End <= FBlocks[FByStart[FDecodedInRow]].Start;
  };
  FChanged.wait(Lock, [&] { return Decoded() || FWorking == 0; });
  if (!Decoded()) return -1;
  // Not even the header of an unsound block is given: without its sizes the library cannot decode
  // it. It reads a file's name as 256 bytes, which may reach into the blocks after it.
  int64_t Readable = Count;
  for (size_t I : FUnsound) {
    const TMsZipBlock& Block = FBlocks[I];
    if (Block.Start >= End) break;
    if (Position < Block.Data + Block.Compressed) {
      if (Position >= Block.Start) return -1;
      Readable = std::min(Readable, Block.Start - Position);
    }
  }
  return Readable;
}

std::string TMsZipCheck::Fault() {
  std::unique_lock Lock(FLock);
  FChanged.wait(Lock, [&] { return FWorking == 0; });
  for (size_t I : FByStart)
    if (FVerdicts[I] == Unsound)
      return Format("data block %u of folder %u does not decode to its %u bytes", FBlocks[I].Block,
                    unsigned(FBlocks[I].Folder), unsigned(FBlocks[I].Uncompressed));
  return "";
}
