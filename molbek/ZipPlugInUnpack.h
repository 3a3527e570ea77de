// The ZIP plug-in's unpack: a whole archive into a folder, asking for a password when an entry's
// does not fit, and naming what it left out.
#pragma once
#include <string>

#include "PlugIntf.h"

int UnpackZipArchive(HWND Wnd, const std::string& Source, const std::string& Target, TProgressProc Progress);
