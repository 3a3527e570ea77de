// The shared units' set-up: OLE, the clipboard formats and the allocator once per library, and
// OLE given back when the library unloads.
#include <gtest/gtest.h>
#include <objbase.h>

#include <functional>
#include <memory>
#include <thread>

#include "DropSource.h"
#include "PdlLibrary.h"
#include "TestSupport.h"

namespace {
// Each check runs on a thread of its own, so that no other test's OLE state is seen.
void RunOnFreshThread(const std::function<void()>& Work) { std::thread(Work).join(); }

// S_OK when the thread had no OLE of this mode, S_FALSE when it had; leaves the state as it was.
HRESULT ProbeApartment(DWORD Mode) {
  HRESULT Result = CoInitializeEx(nullptr, Mode);
  if (SUCCEEDED(Result)) CoUninitialize();
  return Result;
}

void InitAgain(const std::string& LibraryName, TPdlLibrary& Library) {
  void* Export = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(LibraryName.c_str()), "InitPlugInLib"));
  auto Init = reinterpret_cast<TInitPlugInLib>(Export);
  host::Guarded([&] { Init(Library.Info()); });
}
}  // namespace

TEST(LibraryUnits, RegistersTheClipboardFormatsInOrder) {
  const char* const Names[] = {"FileContents",         "FileGroupDescriptor",    "Shell IDList Array",
                               "Preferred DropEffect", "UniformResourceLocator", "FileNameMap",
                               "FileNameMapW"};
  std::array<UINT, ShellClipboardFormatCount> Formats{};
  RunOnFreshThread([&] {
    TDropSource DropSource;
    DropSource.Start();
    Formats = DropSource.ClipboardFormats();
  });
  for (int I = 0; I < ShellClipboardFormatCount; ++I) {
    EXPECT_NE(Formats[I], 0u) << Names[I];
    EXPECT_EQ(Formats[I], RegisterClipboardFormatA(Names[I])) << Names[I];
  }
}

TEST(LibraryUnits, EachLibraryInitialisesOleOnceAndGivesItBack) {
  HRESULT WhileLoaded = E_FAIL, WhileMolbekAlone = E_FAIL, AfterUnload = E_FAIL;
  RunOnFreshThread([&] {
    auto Molbek = std::make_unique<TPdlLibrary>(BuiltFile("molbek.pdl"));
    auto Tuskorn = std::make_unique<TPdlLibrary>(BuiltFile("tuskorn.pdl"));
    InitAgain("molbek.pdl", *Molbek);
    InitAgain("tuskorn.pdl", *Tuskorn);
    WhileLoaded = ProbeApartment(COINIT_APARTMENTTHREADED);
    Tuskorn.reset();
    WhileMolbekAlone = ProbeApartment(COINIT_APARTMENTTHREADED);
    Molbek.reset();
    AfterUnload = ProbeApartment(COINIT_APARTMENTTHREADED);
  });
  EXPECT_EQ(WhileLoaded, S_FALSE);
  EXPECT_EQ(WhileMolbekAlone, S_FALSE);
  EXPECT_EQ(AfterUnload, S_OK) << "OLE was initialised more often than given back";
}
