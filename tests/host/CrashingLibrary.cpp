// A plug-in library that crashes when the host initialises it: the host's crash ends the run
// with an exit status of its own.
#include "PlugIntf.h"

namespace {
// Read through a volatile pointer, so that the compiler keeps the faulting write.
int* volatile Nowhere = nullptr;
}  // namespace

extern "C" __attribute__((regparm(1))) void InitPlugInLib(PPlugInLibInfo) { *Nowhere = 1; }
