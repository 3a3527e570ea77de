// Hands a failure that ended an entry to the host as a structured exception.
#include "EntryGuard.h"

#include <cstring>
#include <new>

// The host reads the text while it handles the exception; it stays valid until the next failure.
static char FailureText[1024];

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

void PassFailureToHost(const std::string& Message) {
  size_t Length = std::min(Message.size(), sizeof(FailureText) - 1);
  std::memcpy(FailureText, Message.data(), Length);
  FailureText[Length] = '\0';
  ULONG_PTR Arguments[1] = {reinterpret_cast<ULONG_PTR>(FailureText)};
  for (;;) RaiseException(PlugInFailureCode, EXCEPTION_NONCONTINUABLE, 1, Arguments);
}
