// The ZIP plug-in's archive operation: the entry that hands a pack or an unpack to its half.
#include "ZipPlugIn.h"

#include <string>

#include "EntryGuard.h"
#include "ZipPlugInPack.h"
#include "ZipPlugInUnpack.h"

namespace {
std::string TextOf(const char* P) { return P ? P : ""; }
}  // namespace

int __stdcall ZipProcessArchive(PPlugInInfo, HWND Wnd, uint32_t Flags, uint32_t, const char* Source,
                                const char* Target, const char* FileList, uint32_t, TProgressProc Progress) {
  return GuardEntry([&] {
    if ((Flags & opPack) == opPack) return PackZipArchive(Wnd, TextOf(Target), FileList, Progress);
    if ((Flags & opUnpack) == opUnpack) return UnpackZipArchive(Wnd, TextOf(Source), TextOf(Target), Progress);
    return prOk;
  });
}
