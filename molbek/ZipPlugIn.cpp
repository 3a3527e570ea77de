// The ZIP plug-in's archive operation.
#include "ZipPlugIn.h"

#include "NotBuiltYet.h"

int __stdcall ZipProcessArchive(PPlugInInfo, HWND, uint32_t, uint32_t, const char*, const char*, const char*, uint32_t,
                                 TProgressProc) {
  return FailNotAvailable("ZIP packing and unpacking");
}
