// The bench programs' clock.
#pragma once
#include <windows.h>

// Seconds since an arbitrary start, from the high-resolution counter.
inline double Seconds() {
  static const LARGE_INTEGER Frequency = [] {
    LARGE_INTEGER F;
    QueryPerformanceFrequency(&F);
    return F;
  }();
  LARGE_INTEGER Now;
  QueryPerformanceCounter(&Now);
  return double(Now.QuadPart) / double(Frequency.QuadPart);
}
