// The archive operation of every tuskorn plug-in: runs the entry's pack or unpack template.
#pragma once
#include "PlugIntf.h"

int __stdcall ProcessArchive(PPlugInInfo Info, HWND Wnd, uint32_t Flags, uint32_t Reserved1, const char* Source,
                             const char* Target, const char* FileList, uint32_t Reserved2, TProgressProc Progress);
