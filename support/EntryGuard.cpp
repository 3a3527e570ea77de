// Hands a failure that ended an entry to the host as a structured exception.
#include "EntryGuard.h"

#include <new>
#include <string>

namespace {
// The host reads the text while it handles the exception; it stays valid until the next failure,
// and each failure reuses the storage of the one before.
std::string& KeptMessage() {
  static std::string Message;
  return Message;
}

std::string MessageOfCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& E) {
    return E.what();
  } catch (...) {
    return "Unknown failure";
  }
}
}  // namespace

void KeepFailureMessage() {
  try {
    KeptMessage().assign(MessageOfCurrentException());
  } catch (const std::bad_alloc&) {
    KeptMessage().assign("Out of memory");  // fits in the string's own storage
  }
}

void PassFailureToHost() {
  ULONG_PTR Arguments[1] = {reinterpret_cast<ULONG_PTR>(KeptMessage().c_str())};
  for (;;) RaiseException(PlugInFailureCode, EXCEPTION_NONCONTINUABLE, 1, Arguments);
}
