// The TAR plug-in's archive operation.
#include "TarPlugIn.h"

#include "NotBuiltYet.h"

int __stdcall TarProcessArchive(PPlugInInfo, HWND, uint32_t, uint32_t, const char*, const char*, const char*, uint32_t,
                                 TProgressProc) {
  return FailNotAvailable("TAR packing and unpacking");
}
