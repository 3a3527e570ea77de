// Operations that this version does not carry yet fail through the boundary, never with prOk.
#pragma once
#include "EntryGuard.h"

inline int FailNotAvailable(const char* Operation) {
  return GuardEntry([&]() -> int { throw Exception(std::string(Operation) + " is not available in this version"); });
}
