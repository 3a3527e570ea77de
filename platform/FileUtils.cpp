// Looking files up by name, and setting a file's time.
#include "FileUtils.h"

#include "Handles.h"
#include "SysUtils.h"

TSearchRec SearchRecOf(const WIN32_FIND_DATAA& Data) {
  return {Data.cFileName, Data.dwFileAttributes, (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow,
          Data.ftLastWriteTime};
}

bool FindFirstMatch(const std::string& Path, TSearchRec& Rec) {
  TErrorModeScope Guard;
  WIN32_FIND_DATAA Data;
  TFindHandle Find(FindFirstFileA(Path.c_str(), &Data));
  if (!Find) return false;
  Rec = SearchRecOf(Data);
  return true;
}

bool GetLastWriteTime(HANDLE File, FILETIME& Time) { return GetFileTime(File, nullptr, nullptr, &Time) != 0; }

bool SetDosLastWriteTime(const std::string& FileName, uint32_t DosDateTime) {
  FILETIME Local, Utc;
  if (!DosDateTimeToFileTime(HIWORD(DosDateTime), LOWORD(DosDateTime), &Local) || !LocalFileTimeToFileTime(&Local, &Utc))
    return false;
  TFileHandle File(CreateFileA(FileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  return File && SetFileTime(File.Get(), nullptr, nullptr, &Utc);
}
