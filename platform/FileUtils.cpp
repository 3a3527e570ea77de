// Looking files up by name, and setting an open file's time and attributes.
#include "FileUtils.h"

#include "Handles.h"
#include "LongPaths.h"
#include "SysUtils.h"

TSearchRec SearchRecOf(const WIN32_FIND_DATAA& Data) {
  return {Data.cFileName, Data.dwFileAttributes, (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow,
          Data.ftLastWriteTime};
}

bool FindFirstMatch(const std::string& Path, TSearchRec& Rec) {
  TErrorModeScope Guard;
  if (Path.size() >= MAX_PATH) {
    // Beyond the ANSI call's reach; the wide call takes the long form.
    WIN32_FIND_DATAW Wide;
    TFindHandle Find(FindFirstFileW(LongPathForm(AnsiToWide(Path)).c_str(), &Wide));
    if (!Find) return false;
    Rec = {WideToAnsi(Wide.cFileName), Wide.dwFileAttributes,
           (static_cast<int64_t>(Wide.nFileSizeHigh) << 32) | Wide.nFileSizeLow, Wide.ftLastWriteTime};
    return true;
  }
  WIN32_FIND_DATAA Data;
  TFindHandle Find(FindFirstFileA(Path.c_str(), &Data));
  if (!Find) return false;
  Rec = SearchRecOf(Data);
  return true;
}

bool GetLastWriteTime(HANDLE File, FILETIME& Time) { return GetFileTime(File, nullptr, nullptr, &Time) != 0; }

bool SetDosTimeAndAttributes(HANDLE File, uint32_t DosDateTime, DWORD Attributes) {
  FILE_BASIC_INFO Info{};  // zero times and zero attributes are left as they are
  FILETIME Local, Utc;
  if (DosDateTimeToFileTime(HIWORD(DosDateTime), LOWORD(DosDateTime), &Local) && LocalFileTimeToFileTime(&Local, &Utc)) {
    Info.LastWriteTime.LowPart = Utc.dwLowDateTime;
    Info.LastWriteTime.HighPart = static_cast<LONG>(Utc.dwHighDateTime);
  }
  Info.FileAttributes = Attributes;
  return SetFileInformationByHandle(File, FileBasicInfo, &Info, sizeof Info) != 0;
}
