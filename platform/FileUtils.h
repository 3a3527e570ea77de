// Looking files up by name for their attributes, size, times and short names, and setting an
// open file's time and attributes.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <windows.h>

class TTimeZone;

// One result of a directory search.
struct TSearchRec {
  std::string Name;
  DWORD Attr = 0;
  int64_t Size = 0;
  FILETIME LastWriteTime = {};  // raw, as the file system keeps it (UTC)
};

TSearchRec SearchRecOf(const WIN32_FIND_DATAA& Data);
// The name in the ANSI code page, '?' for what it lacks (never a look-alike that names another file).
TSearchRec SearchRecOf(const WIN32_FIND_DATAW& Data);
// The first entry that matches Path (wildcards allowed, every attribute accepted), with the
// critical-error boxes off; false when nothing matches.
bool FindFirstMatch(const std::string& Path, TSearchRec& Rec);
// The raw last-write time of an open file; false when the system cannot tell it.
bool GetLastWriteTime(HANDLE File, FILETIME& Time);
// What a pack records of an open file, from its handle (no look-up by name, and not the volume
// that the whole record also asks for).
struct TOpenFileFacts {
  DWORD Attributes = 0;
  FILETIME LastWriteTime = {};  // raw (UTC)
  int64_t Size = 0;
};
// False when the system cannot tell them.
bool GetOpenFileFacts(HANDLE File, TOpenFileFacts& Facts);
// Gives an open file a local MS-DOS date (high word) and time (low word) of Zone as its
// last-write time and, unless Attributes is 0, those attributes (FILE_ATTRIBUTE_NORMAL alone
// clears them), in one call on the handle; a date that names no time leaves the time. False
// when that fails.
// Requires: the handle may write attributes, and nothing more is written through it.
bool SetDosTimeAndAttributes(HANDLE File, uint32_t DosDateTime, const TTimeZone& Zone, DWORD Attributes);

enum TNameForm : uint8_t { nfShort, nfLong };
// Paths with each existing component in its short (8.3) or its long form, also past MAX_PATH.
// Components that do not exist stay as they are; "C:x" becomes "C:\\x", and a trailing
// backslash stays. Each folder is looked up once in the
// object's life, so one object serves one run over many files of the same folders.
class TPathNames {
 public:
  explicit TPathNames(TNameForm Form = nfShort) : FForm(Form) {}
  std::string Of(const std::string& Path);

 private:
  TNameForm FForm;
  std::unordered_map<std::string, std::string> FFolders;  // long folder, backslash ended -> its form
};
