// molbek.pdl as the tests' host loads it: once per test program, registered and kept loaded.
#pragma once
#include "PdlLibrary.h"
#include "TestSupport.h"

inline TPdlLibrary& Molbek() {
  static TPdlLibrary Library(BuiltFile("molbek.pdl"));
  return Library;
}
