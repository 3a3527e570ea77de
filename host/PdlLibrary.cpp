// The host's side of the plug-in interface.
#include "PdlLibrary.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "SysUtils.h"

namespace {
// The innermost CallEntry in progress; the exception handler jumps back into it.
struct TCallFrame {
  jmp_buf Resume;
  std::string Message;
};
// Null outside any CallEntry, which makes the handler decline. All threads share this pointer, so
// entries must be called from one thread at a time.
TCallFrame* ActiveFrame = nullptr;

LONG CALLBACK CatchPlugInFailure(EXCEPTION_POINTERS* Pointers) {
  const EXCEPTION_RECORD* Record = Pointers->ExceptionRecord;
  if (Record->ExceptionCode != PlugInFailureCode || !ActiveFrame) return EXCEPTION_CONTINUE_SEARCH;
  const char* Text = Record->NumberParameters >= 1 ? reinterpret_cast<const char*>(Record->ExceptionInformation[0])
                                                   : nullptr;
  // Copied into the host's frame before the jump abandons the code that raised the failure.
  ActiveFrame->Message = Text ? Text : "(no message)";
  longjmp(ActiveFrame->Resume, 1);
}
}  // namespace

void host::CallEntry(void (*Call)(void* Context), void* Context) {
  // Static, so the handler is registered once per process; the 1 puts it ahead of the vectored
  // handlers already there.
  static PVOID Handler = AddVectoredExceptionHandler(1, CatchPlugInFailure);
  (void)Handler;
  TCallFrame Frame;
  // Calls can nest: the outer frame is put back on success and on failure alike, before the throw
  // below.
  TCallFrame* Outer = ActiveFrame;
  ActiveFrame = &Frame;
  // setjmp first returns 0 and Call runs. After the handler's longjmp it returns 1 here, so Call
  // is skipped and the failure is thrown.
  bool Failed = setjmp(Frame.Resume) != 0;
  if (!Failed) Call(Context);
  ActiveFrame = Outer;
  if (Failed) throw EPlugInFailure(Frame.Message);
}

void* THostPlugIn::Function(int32_t Id) {
  TGetPlugInFunc Getter = Info()->GetPlugInFunc;
  return host::Guarded([&] { return Getter(Id); });
}

TPdlLibrary::TPdlLibrary(const std::string& Path) : FModule(LoadLibraryA(Path.c_str())) {
  if (!FModule) throw std::runtime_error("cannot load " + Path + ": " + SysErrorMessage(GetLastError()));
  FInit = reinterpret_cast<TInitPlugInLib>(reinterpret_cast<void*>(GetProcAddress(FModule.Get(), "InitPlugInLib")));
  if (!FInit) throw std::runtime_error(Path + " does not export InitPlugInLib");
  // FRecord is already filled with the sentinel here, since members are initialized before the
  // constructor's body runs.
  host::Guarded([&] { FInit(Info()); });
}

THostPlugIn TPdlLibrary::QueryPlugIn(uint32_t Index) {
  THostPlugIn PlugIn;
  TGetPlugInInfo Dispatcher = Info()->GetPlugInInfo;
  PlugIn.FillResult = host::Guarded([&] { return Dispatcher(Index, PlugIn.Info()); });
  return PlugIn;
}

std::vector<THostPlugIn> TPdlLibrary::QueryPlugIns() {
  std::vector<THostPlugIn> PlugIns;
  // Indexes start at 1, and a count of 0 gives an empty list. Records whose query did not return
  // prOk are kept too.
  for (int32_t Index = 1; Index <= Info()->PlugInCount; ++Index) PlugIns.push_back(QueryPlugIn(Index));
  return PlugIns;
}

THostPlugIn TPdlLibrary::FindPlugIn(const std::string& Type) {
  for (THostPlugIn& PlugIn : QueryPlugIns()) {
    TPlugInInfo* I = PlugIn.Info();
    // The result is tested first, because a record that was not filled may hold sentinel bytes
    // instead of terminated names. The lowest matching index wins.
    if (PlugIn.FillResult == prOk &&
        (!_stricmp(I->TypeName, Type.c_str()) || !_stricmp(I->Name, Type.c_str()) ||
         !_stricmp(I->Extension, Type.c_str())))
      return PlugIn;
  }
  throw std::runtime_error("the library has no plug-in " + Type);
}

bool Untouched(const unsigned char* Record, size_t Begin, size_t End) {
  return std::all_of(Record + Begin, Record + End, [](unsigned char B) { return B == RecordSentinel; });
}

// "a" and "bc" give a, NUL, b, c, NUL, NUL: six bytes. No paths give a single NUL.
std::string MakeFileList(const std::vector<std::string>& Paths) {
  std::string List;
  for (const std::string& Path : Paths) List += Path + '\0';
  return List + '\0';
}

const char* ResultName(int Code) {
  switch (Code) {
    case prNone: return "prNone";
    case prNo: return "prNo";
    case prBadIndex: return "prBadIndex";
    case prOk: return "prOk";
    case prCancelled: return "prCancelled";
    case prConfigChanged: return "prConfigChanged";
    default: return "unknown result";
  }
}
