// The CAB plug-in's archive operation.
#include "CabPlugIn.h"

#include "NotBuiltYet.h"

int __stdcall CabProcessArchive(PPlugInInfo, HWND, uint32_t, uint32_t, const char*, const char*, const char*, uint32_t,
                                 TProgressProc) {
  return FailNotAvailable("CAB packing and unpacking");
}
