// Binding of the system cabinet library: loaded by full path from the system folder on the first
// creating call, kept until the plug-in library unloads.
#include "CabIntf.h"

#include <string>
#include <utility>

#include "Handles.h"
#include "SysUtils.h"

// Wrappers that bear the cabinet library's own function names pass their arguments on to entry
// points looked up at run time. The two creating calls load the library when needed; the others
// use the bound entries directly, so they need a handle that a creating call returned. Each call
// goes through CallLibrary, which raises an exception that a callback stored only after the
// library has returned. The entries and the stored exception are globals without a lock, shared by
// writers and readers.
DWORD CabLastIOError = 0;

namespace {
using TFCICreate = decltype(&FCICreate);
using TFCIAddFile = decltype(&FCIAddFile);
using TFCIFlushCabinet = decltype(&FCIFlushCabinet);
using TFCIFlushFolder = decltype(&FCIFlushFolder);
using TFCIDestroy = decltype(&FCIDestroy);
using TFDICreate = decltype(&FDICreate);
using TFDIIsCabinet = decltype(&FDIIsCabinet);
using TFDICopy = decltype(&FDICopy);
using TFDIDestroy = decltype(&FDIDestroy);

// The member types follow the declarations in the header, so a signature changed there changes the
// pointer type here as well.
struct TCabinetEntries {
  TFCICreate FCICreate;
  TFCIAddFile FCIAddFile;
  TFCIFlushCabinet FCIFlushCabinet;
  TFCIFlushFolder FCIFlushFolder;
  TFCIDestroy FCIDestroy;
  TFDICreate FDICreate;
  TFDIIsCabinet FDIIsCabinet;
  TFDICopy FDICopy;
  TFDIDestroy FDIDestroy;
};

// Freed when the plug-in library unloads; the entries are valid while it holds the library.
TModuleHandle CabinetDllHandle;
TCabinetEntries Entries;

// The full path keeps the loader from searching other folders for a cabinet.dll.
// GetSystemDirectoryA returns 0 on failure and the needed size when the buffer is too small, so
// both tests are needed before Folder is used.
std::string SystemCabinetPath() {
  char Folder[MAX_PATH];
  UINT Length = GetSystemDirectoryA(Folder, MAX_PATH);
  if (Length == 0 || Length >= MAX_PATH) RaiseLastOSError("The system folder cannot be found");
  return IncludeTrailingPathDelimiter(Folder) + "cabinet.dll";
}

template <typename TEntry>
void Bind(HMODULE Module, const char* Name, TEntry& Entry) {
  // GetProcAddress returns one generic function type; the step through void* turns it into the
  // entry's own type.
  Entry = reinterpret_cast<TEntry>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
  if (!Entry) RaiseLastOSError(std::string("The cabinet library has no function ") + Name);
}

// The handle doubles as the mark that binding is complete, so later creating calls cost one test.
void BindOnFirstUse() {
  if (!CabinetDllHandle) LoadCabinetLibrary();
}

// Empty except between a callback's failure and the library's return.
std::exception_ptr KeptException;

// Enters the library; what a callback kept meanwhile is raised once it has returned.
template <typename TEntry, typename... TArgs>
auto CallLibrary(TEntry Entry, TArgs... Args) {
  // Nothing left from an earlier call may be raised as this one's failure. It also means that a
  // library call made from inside a callback would drop what the outer call has stored.
  KeptException = nullptr;
  auto Result = Entry(Args...);
  // The exchange empties the store before raising, so the same exception is not raised twice. The
  // library's result is dropped in that case.
  if (std::exception_ptr Kept = std::exchange(KeptException, nullptr)) std::rethrow_exception(Kept);
  return Result;
}
}  // namespace

// Callbacks store an exception here because it must not unwind through the library's own frames.
// The first one stays: later ones in the same call often just follow from it.
void KeepCallbackException(std::exception_ptr Exception) {
  if (!KeptException) KeptException = std::move(Exception);
}

// Everything is gathered in locals first. If the load or any lookup raises, the globals are
// unchanged and the next creating call tries again.
void LoadCabinetLibrary() {
  std::string Path = SystemCabinetPath();
  TModuleHandle Module(LoadLibraryA(Path.c_str()));
  if (!Module) RaiseLastOSError("The cabinet library " + Path + " cannot be loaded");
  TCabinetEntries Bound;
  Bind(Module.Get(), "FCICreate", Bound.FCICreate);
  Bind(Module.Get(), "FCIAddFile", Bound.FCIAddFile);
  Bind(Module.Get(), "FCIFlushCabinet", Bound.FCIFlushCabinet);
  Bind(Module.Get(), "FCIFlushFolder", Bound.FCIFlushFolder);
  Bind(Module.Get(), "FCIDestroy", Bound.FCIDestroy);
  Bind(Module.Get(), "FDICreate", Bound.FDICreate);
  Bind(Module.Get(), "FDIIsCabinet", Bound.FDIIsCabinet);
  Bind(Module.Get(), "FDICopy", Bound.FDICopy);
  Bind(Module.Get(), "FDIDestroy", Bound.FDIDestroy);
  // The entries go in before the handle, since a set handle tells BindOnFirstUse that they can be
  // called.
  Entries = Bound;
  CabinetDllHandle = std::move(Module);
}

HFCI FCICreate(TERF* perf, PFNFCIFILEPLACED pfnfiledest, PFNFCIALLOC pfnalloc, PFNFCIFREE pfnfree, PFNFCIOPEN pfnopen,
               PFNFCIREAD pfnread, PFNFCIWRITE pfnwrite, PFNFCICLOSE pfnclose, PFNFCISEEK pfnseek,
               PFNFCIDELETE pfndelete, PFNFCIGETTEMPFILE pfnfcigtf, TCCAB* pccab, void* pv) {
  BindOnFirstUse();
  return CallLibrary(Entries.FCICreate, perf, pfnfiledest, pfnalloc, pfnfree, pfnopen, pfnread, pfnwrite, pfnclose,
                     pfnseek, pfndelete, pfnfcigtf, pccab, pv);
}

BOOL FCIAddFile(HFCI hfci, char* pszSourceFile, char* pszFileName, BOOL fExecute, PFNFCIGETNEXTCABINET pfnfcignc,
                PFNFCISTATUS pfnfcis, PFNFCIGETOPENINFO pfnfcigoi, TCOMP typeCompress) {
  return CallLibrary(Entries.FCIAddFile, hfci, pszSourceFile, pszFileName, fExecute, pfnfcignc, pfnfcis, pfnfcigoi,
                     typeCompress);
}

BOOL FCIFlushCabinet(HFCI hfci, BOOL fGetNextCab, PFNFCIGETNEXTCABINET pfnfcignc, PFNFCISTATUS pfnfcis) {
  return CallLibrary(Entries.FCIFlushCabinet, hfci, fGetNextCab, pfnfcignc, pfnfcis);
}

BOOL FCIFlushFolder(HFCI hfci, PFNFCIGETNEXTCABINET pfnfcignc, PFNFCISTATUS pfnfcis) {
  return CallLibrary(Entries.FCIFlushFolder, hfci, pfnfcignc, pfnfcis);
}

// Destroying can raise too, when a callback stores an exception during it; a caller in a
// destructor has to catch that.
BOOL FCIDestroy(HFCI hfci) { return CallLibrary(Entries.FCIDestroy, hfci); }

HFDI FDICreate(PFNALLOC pfnalloc, PFNFREE pfnfree, PFNOPEN pfnopen, PFNREAD pfnread, PFNWRITE pfnwrite,
               PFNCLOSE pfnclose, PFNSEEK pfnseek, int cpuType, TERF* perf) {
  BindOnFirstUse();
  return CallLibrary(Entries.FDICreate, pfnalloc, pfnfree, pfnopen, pfnread, pfnwrite, pfnclose, pfnseek, cpuType,
                     perf);
}

BOOL FDIIsCabinet(HFDI hfdi, INT_PTR hf, TFDICABINETINFO* pfdici) {
  return CallLibrary(Entries.FDIIsCabinet, hfdi, hf, pfdici);
}

// Callbacks run inside this call, so a failure in one of them arrives here as its original
// exception, not as a FALSE result.
BOOL FDICopy(HFDI hfdi, char* pszCabinet, char* pszCabPath, int flags, PFNFDINOTIFY pfnfdin, PFNFDIDECRYPT pfnfdid,
             void* pvUser) {
  return CallLibrary(Entries.FDICopy, hfdi, pszCabinet, pszCabPath, flags, pfnfdin, pfnfdid, pvUser);
}

BOOL FDIDestroy(HFDI hfdi) { return CallLibrary(Entries.FDIDestroy, hfdi); }
