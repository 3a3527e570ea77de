// The binding of the system cabinet library: where it comes from, and that an exception raised
// in a callback comes back out of the library call instead of unwinding through it.
#include <gtest/gtest.h>

#include "CabComps.h"
#include "CabTestCabinets.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
struct TFdiContext {
  TERF Error{};
  HFDI Context = FDICreate(CabAlloc, CabFree, FdiOpen, FdiRead, FdiWrite, FdiClose, FdiSeek, cpuUNKNOWN, &Error);
  ~TFdiContext() {
    if (Context) FDIDestroy(Context);
  }
};

std::string LoadedCabinetPath() {
  HMODULE Module = GetModuleHandleA("cabinet.dll");
  if (!Module) return "(not loaded)";
  char Path[MAX_PATH];
  GetModuleFileNameA(Module, Path, MAX_PATH);
  return Path;
}

std::string SystemFolder() {
  char Folder[MAX_PATH];
  GetSystemDirectoryA(Folder, MAX_PATH);
  return Folder;
}

INT_PTR CABAPI ThrowOnCopy(TFDINOTIFICATIONTYPE Type, TFDINOTIFICATION*) {
  return CabCallback<INT_PTR>(-1, [&]() -> INT_PTR {
    if (Type == fdintCOPY_FILE) throw EAbort("raised inside the library");
    return 0;
  });
}

int CopyRequests = 0;
INT_PTR CABAPI SkipEveryFile(TFDINOTIFICATIONTYPE Type, TFDINOTIFICATION*) {
  if (Type == fdintCOPY_FILE) ++CopyRequests;
  return 0;
}
}  // namespace

TEST(CabIntf, BindsTheLibraryOfTheSystemFolderOnFirstContext) {
  TFdiContext Fdi;
  ASSERT_NE(Fdi.Context, nullptr);
  EXPECT_TRUE(SameText(LoadedCabinetPath(), IncludeTrailingPathDelimiter(SystemFolder()) + "cabinet.dll"))
      << LoadedCabinetPath();
}

TEST(CabIntf, CallbackExceptionIsRaisedAfterTheLibraryReturns) {
  TScratchDir Dir;
  Dir.WriteFile("one.cab", BuildStoredCabinet({{"a.txt", "alpha"}, {"b.txt", "beta"}}));
  TFdiContext Fdi;
  std::string Folder = Dir.Path() + "\\";
  EXPECT_EQ(FailureMessage<EAbort>([&] {
              FDICopy(Fdi.Context, const_cast<char*>("one.cab"), Folder.data(), 0, ThrowOnCopy, nullptr, nullptr);
            }),
            "raised inside the library");
  // The context is still usable, and nothing kept from the failed call is raised again.
  CopyRequests = 0;
  EXPECT_TRUE(FDICopy(Fdi.Context, const_cast<char*>("one.cab"), Folder.data(), 0, SkipEveryFile, nullptr, nullptr));
  EXPECT_EQ(CopyRequests, 2);
}
