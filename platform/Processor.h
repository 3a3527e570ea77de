// What the processor offers beyond the Pentium Pro that the code is built for, each asked once:
// a unit calls its forms built for more (functions with a target attribute) only when it runs.
#pragma once
#include <cpuid.h>

inline bool ProcessorHasSse2() {
  static const bool Has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return Has;
}

// Carry-less multiplication of 64-bit halves (with SSE4.1 beside it).
inline bool ProcessorHasCarrylessMultiply() {
  static const bool Has = [] {
    unsigned A, B, C, D;
    return __get_cpuid(1, &A, &B, &C, &D) && (C & bit_PCLMUL) && (C & bit_SSE4_1);
  }();
  return Has;
}

// The same on the 256-bit registers, with AVX2; the system must save those registers too
// (XCR0 bits 1 and 2).
inline bool ProcessorHasWideCarrylessMultiply() {
  static const bool Has = [] {
    unsigned A, B, C, D;
    if (!ProcessorHasCarrylessMultiply() || !__get_cpuid(1, &A, &B, &C, &D) || !(C & bit_OSXSAVE) || !(C & bit_AVX))
      return false;
    unsigned SavedLow, SavedHigh;
    __asm__("xgetbv" : "=a"(SavedLow), "=d"(SavedHigh) : "c"(0));
    return (SavedLow & 6) == 6 && __get_cpuid_count(7, 0, &A, &B, &C, &D) && (B & bit_AVX2) && (C & bit_VPCLMULQDQ);
  }();
  return Has;
}
