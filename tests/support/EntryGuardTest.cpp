// The entry guard: what an entry changes comes back, and a failure reaches the host as the
// structured exception PlugInFailureCode carrying its message (host::Guarded catches only that).
#include <gtest/gtest.h>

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
