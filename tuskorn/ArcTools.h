// File routines that only tuskorn carries: short path names, and running an archiver while the
// host's messages are dispatched.
#pragma once
#include <functional>
#include <string>
#include <windows.h>

#include "SysUtils.h"

PLATFORM_EXCEPTION(EArchiverError, Exception);

// The short (8.3) form of Path; Path itself when it has none (missing, empty, over 260 characters).
std::string GetShortPath(const std::string& Path);
// The program that CmdLine starts: its first item, bare or in double quotes.
std::string ArchiverProgram(const std::string& CmdLine);
enum class TArchiverEnd { Finished, Stopped };
// Runs CmdLine and returns when the process has ended, dispatching the thread's messages every
// 100 ms and asking StopWanted after each turn: once it answers true, the archiver and every
// process it started are ended, and the run answers Stopped. The program is looked up in the
// host's folder, the system folders and the absolute folders of PATH, never in the current
// folder; one that cannot be found or started, or that ends by itself with an exit code other
// than 0, raises EArchiverError.
TArchiverEnd RunAndWait(const std::string& CmdLine, const std::function<bool()>& StopWanted);
