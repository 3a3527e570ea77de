// Looking files up by name for their attributes, size and times, and setting a file's time.
#pragma once
#include <cstdint>
#include <string>
#include <windows.h>

// One result of a directory search.
struct TSearchRec {
  std::string Name;
  DWORD Attr = 0;
  int64_t Size = 0;
  FILETIME LastWriteTime = {};  // raw, as the file system keeps it (UTC)
};

TSearchRec SearchRecOf(const WIN32_FIND_DATAA& Data);
// The first entry that matches Path (wildcards allowed, every attribute accepted), with the
// critical-error boxes off; false when nothing matches.
bool FindFirstMatch(const std::string& Path, TSearchRec& Rec);
// The raw last-write time of an open file; false when the system cannot tell it.
bool GetLastWriteTime(HANDLE File, FILETIME& Time);
// Gives the file a local MS-DOS date (high word) and time (low word) as its last-write time,
// opening it for writing with sharing allowed; false when that fails.
bool SetDosLastWriteTime(const std::string& FileName, uint32_t DosDateTime);
