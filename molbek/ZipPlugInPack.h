// The ZIP plug-in's pack: the host's selection into an archive, new or updated, after the options
// dialog, and a self-extracting program when the dialog asks for one.
#pragma once
#include <string>

#include "PlugIntf.h"

int PackZipArchive(HWND Wnd, const std::string& Target, const char* FileList, TProgressProc Progress);
