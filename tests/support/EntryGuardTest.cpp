// The entry guard: what an entry changes comes back, and a failure reaches the host as the
// structured exception PlugInFailureCode carrying its message (host::Guarded catches only that).
#include <gtest/gtest.h>

#include <algorithm>

#include "EntryGuard.h"
#include "PdlLibrary.h"
#include "TestSupport.h"

TEST(EntryGuard, RestoresOwnerWindowAndFolderOnEveryPath) {
  TScratchDir Scratch;
  const HWND HostOwner = reinterpret_cast<HWND>(0x1234), EntryOwner = reinterpret_cast<HWND>(0x5678);
  const std::string Failure = "Cannot open file \"C:\\x.zip\". The system cannot find the file specified";
  for (bool Fails : {false, true}) {
    SCOPED_TRACE(Fails ? "failure" : "normal return");
    TCurrentDirScope RestoreTestFolder;
    std::string FolderBefore = GetCurrentDir();
    TOwnerWindowScope Owner(HostOwner);
    auto Entry = [&] {
      return GuardEntry([&] {
        Application.SetHandle(EntryOwner);
        SetCurrentDir(Scratch.Path());
        if (Fails) throw EFOpenError(Failure);
        return prOk;
      });
    };
    if (Fails) {
      try {
        host::Guarded([&] { return Entry(); });
        ADD_FAILURE() << "no failure reached the host";
      } catch (const EPlugInFailure& E) {
        EXPECT_EQ(E.what(), Failure);
      }
    } else {
      EXPECT_EQ(host::Guarded([&] { return Entry(); }), prOk);
    }
    EXPECT_EQ(Application.Handle(), HostOwner);
    EXPECT_EQ(GetCurrentDir(), FolderBefore);
  }
}

namespace {
// Bytes of every block in use on the process's heaps: what malloc and new have handed out.
size_t HeapBytesInUse() {
  HANDLE Heaps[64];
  DWORD Count = std::min<DWORD>(GetProcessHeaps(64, Heaps), 64);
  size_t InUse = 0;
  for (DWORD I = 0; I < Count; ++I) {
    if (!HeapLock(Heaps[I])) continue;
    PROCESS_HEAP_ENTRY Entry{};
    while (HeapWalk(Heaps[I], &Entry))
      if (Entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) InUse += Entry.cbData;
    HeapUnlock(Heaps[I]);
  }
  return InUse;
}
}  // namespace

TEST(EntryGuard, FailuresPassedToTheHostLeaveNoMemoryBehind) {
  TPdlLibrary Library(BuiltFile("molbek.pdl"));
  THostPlugIn Tar = Library.FindPlugIn("TAR");
  auto Process = reinterpret_cast<TProcessArchive>(Tar.Function(pfProcessArchive));
  TScratchDir Scratch;
  // A long message, so that a leak of it shows plainly.
  std::string Missing = Scratch / (std::string(200, 'm') + ".tar"), Out = Scratch / "out";
  auto FailOnce = [&] {
    return FailureMessage<EPlugInFailure>([&] {
      host::Guarded([&] { return Process(Tar.Info(), nullptr, opUnpack, 0, Missing.c_str(), Out.c_str(), "", 0, nullptr); });
    });
  };
  ASSERT_NE(FailOnce().find(Missing), std::string::npos);
  for (int I = 0; I < 100; ++I) FailOnce();
  size_t Before = HeapBytesInUse();
  for (int I = 0; I < 10000; ++I) FailOnce();
  size_t After = HeapBytesInUse();
  EXPECT_LT(After, Before + 64 * 1024) << "10000 failures left " << (After - Before) << " bytes in use";
}
