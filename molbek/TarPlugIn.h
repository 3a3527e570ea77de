// The TAR plug-in's archive operation.
#pragma once
#include "PlugIntf.h"

// Entry point for TAR packing and unpacking, which TarPlugIn's constant record carries to the
// host.
int __stdcall TarProcessArchive(PPlugInInfo Info, HWND Wnd, uint32_t Flags, uint32_t Reserved1, const char* Source,
                                  const char* Target, const char* FileList, uint32_t Reserved2, TProgressProc Progress);
