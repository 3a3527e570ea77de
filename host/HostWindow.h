// The host program's main window: the Wnd that owns every dialog the libraries show.
#pragma once
#include <windows.h>

// Creates and shows the window on first use.
HWND HostWindow();
