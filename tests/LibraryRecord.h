// The library record that InitPlugInLib fills, as the host reads it: the fields every library
// sets alike and the bytes it must leave to the host.
#pragma once
#include <cstdint>

#include "PdlLibrary.h"

struct TLibraryRecordCase {
  const char* LibName;
  int32_t PlugInCount;
  uint32_t LibFlags;
  bool Configurable;  // the library has a ConfigureLib entry
};

void ExpectLibraryRecord(TPdlLibrary& Library, const TLibraryRecordCase& Expected);
