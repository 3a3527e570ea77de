// The one guard around every entry the host calls: a failure never unwinds into the host's
// frames as a C++ exception; it reaches the host as the structured exception PlugInFailureCode.
#pragma once
#include <exception>
#include <optional>
#include <type_traits>

#include "Forms.h"
#include "PlugIntf.h"
#include "SysUtils.h"

// Copies the message of the exception being handled into storage that outlives the entry.
void KeepFailureMessage();
// Raises PlugInFailureCode with the kept message; never returns. The structured exception leaves
// the caller's frames without running destructors, so the caller must own nothing by then.
[[noreturn]] void PassFailureToHost();

// Runs Body; the owner window and the current folder are back as they were on every path, and a
// failure is handed to the host only after Body's own clean-up and that restore have run.
template <typename TBody>
auto GuardEntry(TBody&& Body) -> std::invoke_result_t<TBody> {
  using TResult = std::invoke_result_t<TBody>;
  bool Failed = false;
  std::conditional_t<std::is_void_v<TResult>, bool, std::optional<TResult>> Result{};
  {
    TOwnerWindowScope OwnerGuard(Application.Handle());
    TCurrentDirScope DirGuard;
    try {
      if constexpr (std::is_void_v<TResult>)
        Body();
      else
        Result = Body();
    } catch (...) {
      KeepFailureMessage();
      Failed = true;
    }
  }
  if (Failed) PassFailureToHost();
  if constexpr (!std::is_void_v<TResult>) return *Result;
}
