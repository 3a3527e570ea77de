// Looking files up by name, short names, and setting an open file's time and attributes.
#include "FileUtils.h"

#include <algorithm>

#include "DateUtils.h"
#include "Handles.h"
#include "LongPaths.h"
#include "SysUtils.h"

TSearchRec SearchRecOf(const WIN32_FIND_DATAA& Data) {
  return {Data.cFileName, Data.dwFileAttributes, (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow,
          Data.ftLastWriteTime};
}

TSearchRec SearchRecOf(const WIN32_FIND_DATAW& Data) {
  return {WideToAnsi(Data.cFileName), Data.dwFileAttributes,
          (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow, Data.ftLastWriteTime};
}

bool FindFirstMatch(const std::string& Path, TSearchRec& Rec) {
  TErrorModeScope Guard;
  if (Path.size() >= MAX_PATH) {
    // Beyond the ANSI call's reach; the wide call takes the long form.
    WIN32_FIND_DATAW Wide;
    TFindHandle Find(FindFirstFileW(LongPathForm(AnsiToWide(Path)).c_str(), &Wide));
    if (!Find) return false;
    Rec = SearchRecOf(Wide);
    return true;
  }
  WIN32_FIND_DATAA Data;
  TFindHandle Find(FindFirstFileA(Path.c_str(), &Data));
  if (!Find) return false;
  Rec = SearchRecOf(Data);
  return true;
}

bool GetLastWriteTime(HANDLE File, FILETIME& Time) { return GetFileTime(File, nullptr, nullptr, &Time) != 0; }

bool GetOpenFileFacts(HANDLE File, TOpenFileFacts& Facts) {
  FILE_BASIC_INFO Basic;
  LARGE_INTEGER Size;
  if (!GetFileInformationByHandleEx(File, FileBasicInfo, &Basic, sizeof Basic) || !GetFileSizeEx(File, &Size)) return false;
  Facts.Attributes = Basic.FileAttributes;
  Facts.LastWriteTime = {DWORD(Basic.LastWriteTime.LowPart), DWORD(Basic.LastWriteTime.HighPart)};
  Facts.Size = Size.QuadPart;
  return true;
}

bool SetDosTimeAndAttributes(HANDLE File, uint32_t DosDateTime, const TTimeZone& Zone, DWORD Attributes) {
  FILE_BASIC_INFO Info{};  // zero times and zero attributes are left as they are
  FILETIME Utc;
  if (Zone.FileTimeOfDosTime(DosDateTime, Utc)) {
    Info.LastWriteTime.LowPart = Utc.dwLowDateTime;
    Info.LastWriteTime.HighPart = static_cast<LONG>(Utc.dwHighDateTime);
  }
  Info.FileAttributes = Attributes;
  return SetFileInformationByHandle(File, FileBasicInfo, &Info, sizeof Info) != 0;
}

namespace {
// The name of the entry at Path, whose last component is Component, in Form; Component itself
// when there is no such entry, or no short name apart from it. The wide call reaches past
// MAX_PATH, where a short form may bring the path back below it.
std::string EntryNameForm(const std::string& Path, const std::string& Component, TNameForm Form) {
  if (Component.empty()) return Component;
  WIN32_FIND_DATAW Data;
  TFindHandle Find(FindFirstFileW(LongPathForm(AnsiToWide(Path)).c_str(), &Data));
  if (!Find) return Component;
  if (Form == nfLong) return WideToAnsi(Data.cFileName);
  return Data.cAlternateFileName[0] ? WideToAnsi(Data.cAlternateFileName) : Component;
}
}  // namespace

std::string TPathNames::Of(const std::string& Path) {
  if (Path.empty()) return "";
  std::string Rest = Path;
  if (Rest.size() >= 2 && Rest[1] == ':' && (Rest.size() == 2 || Rest[2] != '\\')) Rest = Rest.substr(0, 2) + "\\" + Rest.substr(2);
  const bool TrailingBackslash = Rest.back() == '\\';
  if (TrailingBackslash) Rest.pop_back();
  if (Rest.empty()) return Path;

  std::string Prefix;
  if (Rest[0] == '\\') Prefix = "\\";
  else if (Rest.size() >= 2 && Rest[1] == ':') Prefix = Rest.substr(0, 2) + "\\";
  Rest.erase(0, std::min(Prefix.size(), Rest.size()));
  if (Rest.empty()) return Prefix;  // a bare drive
  if (TrailingBackslash) {
    const auto Known = FFolders.find(Prefix + Rest + '\\');
    if (Known != FFolders.end()) return Known->second;
  }

  std::string Result = Prefix, Search = Prefix;
  size_t Start = 0;
  // The folder met before saves the walk down to it; empty components (a network path's
  // second backslash) are kept as they are.
  const size_t LastBackslash = Rest.rfind('\\');
  if (LastBackslash != std::string::npos) {
    const auto Known = FFolders.find(Prefix + Rest.substr(0, LastBackslash + 1));
    if (Known != FFolders.end()) {
      Result = Known->second;
      Search = Known->first;
      Start = LastBackslash + 1;
    }
  }
  TErrorModeScope ErrorMode;
  for (;;) {
    const size_t End = Rest.find('\\', Start);
    const std::string Component = Rest.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    Search += Component;
    Result += EntryNameForm(Search, Component, FForm) + "\\";
    Search += "\\";
    if (End != std::string::npos || TrailingBackslash) FFolders.emplace(Search, Result);
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  if (!TrailingBackslash) Result.pop_back();
  return Result;
}
