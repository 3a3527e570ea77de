// What the processor offers beyond the Pentium Pro that the code is built for.
#pragma once

// Whether SSE2 instructions run here, asked once: a unit calls its SSE2 forms (functions built
// with target("sse2")) only when they do.
inline bool ProcessorHasSse2() {
  static const bool Has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return Has;
}
