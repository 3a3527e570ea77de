// The host's side of the plug-in interface: loads a .pdl, owns its records and calls its entries.
// A failure that an entry passes out arrives here as EPlugInFailure.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Handles.h"
#include "PlugIntf.h"

class EPlugInFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Records are allocated at their documented sizes and filled with this byte first, so that
// what a library leaves untouched can be seen.
constexpr unsigned char RecordSentinel = 0xA5;

// True when every byte of Record from Begin up to End still holds the sentinel.
bool Untouched(const unsigned char* Record, size_t Begin, size_t End);

namespace host {
// Runs Call; a failure raised by the library during it is thrown as EPlugInFailure.
void CallEntry(void (*Call)(void* Context), void* Context);

template <typename TCallArg>
auto Guarded(TCallArg&& Call) {
  using TCall = std::remove_reference_t<TCallArg>;
  using TResult = decltype(Call());
  if constexpr (std::is_void_v<TResult>) {
    CallEntry([](void* C) { (*static_cast<TCall*>(C))(); }, &Call);
  } else {
    struct TFrame {
      TCall* Call;
      TResult Result{};
    } Frame{&Call};
    CallEntry([](void* C) { auto* F = static_cast<TFrame*>(C); F->Result = (*F->Call)(); }, &Frame);
    return Frame.Result;
  }
}
}  // namespace host

struct THostPlugIn {
  std::vector<unsigned char> Record = std::vector<unsigned char>(sizeof(TPlugInInfo), RecordSentinel);
  int FillResult = prNone;
  TPlugInInfo* Info() { return reinterpret_cast<TPlugInInfo*>(Record.data()); }
  void* Function(int32_t Id);
};

class TPdlLibrary {
 public:
  // Loads the library and calls InitPlugInLib; does not yet ask for the plug-ins.
  explicit TPdlLibrary(const std::string& Path);

  TPlugInLibInfo* Info() { return reinterpret_cast<TPlugInLibInfo*>(FRecord.data()); }
  TInitPlugInLib Init() const { return FInit; }
  const std::vector<unsigned char>& RecordBytes() const { return FRecord; }
  // Calls the dispatcher for Index into a fresh sentinel-filled record.
  THostPlugIn QueryPlugIn(uint32_t Index);
  // Every plug-in from 1 to the count, as the host asks for them after registration.
  std::vector<THostPlugIn> QueryPlugIns();
  // Finds a plug-in by its TypeName, Name or Extension, case-insensitive.
  THostPlugIn FindPlugIn(const std::string& Type);

 private:
  TModuleHandle FModule;
  TInitPlugInLib FInit;
  std::vector<unsigned char> FRecord = std::vector<unsigned char>(sizeof(TPlugInLibInfo), RecordSentinel);
};

// Builds the host's file list: each path with its NUL, then one more NUL.
std::string MakeFileList(const std::vector<std::string>& Paths);
const char* ResultName(int Code);
