// Wide-character file names and the "\\?\" form of long paths.
#include "LongPaths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Classes.h"

namespace {
// The ANSI code pages and UTF-8 keep the ASCII characters as they are: most names need no call.
bool KeepsAscii(UINT CodePage) { return CodePage == CP_ACP || CodePage == CP_UTF8; }

template <typename TChar>
bool AllAscii(const std::basic_string<TChar>& S) {
  return std::all_of(S.begin(), S.end(), [](TChar C) { return static_cast<std::make_unsigned_t<TChar>>(C) < 0x80; });
}

// Each conversion is one call where it can be: a run converts a few names for every file.
std::wstring ToWide(UINT CodePage, const std::string& S) {
  if (S.empty()) return {};
  if (KeepsAscii(CodePage) && AllAscii(S)) return std::wstring(S.begin(), S.end());
  // No code page makes more UTF-16 units of a text than it has bytes.
  std::wstring Result(S.size(), L'\0');
  const int Length = MultiByteToWideChar(CodePage, 0, S.data(), static_cast<int>(S.size()), Result.data(),
                                         static_cast<int>(Result.size()));
  Result.resize(static_cast<size_t>(Length));
  return Result;
}

// Answers whether some character had no ANSI form; UsedDefault and Flags must stay nullptr and 0
// for UTF-8.
std::string FromWide(UINT CodePage, const std::wstring& S, BOOL* UsedDefault, DWORD Flags = 0) {
  if (S.empty()) return {};
  if (KeepsAscii(CodePage) && AllAscii(S)) {
    if (UsedDefault) *UsedDefault = FALSE;
    return std::string(S.begin(), S.end());
  }
  const int Units = static_cast<int>(S.size());
  // Room for what the ANSI code pages and UTF-8 make of a character at most; a code page that
  // makes more is asked for the size first.
  std::string Result(S.size() * (CodePage == CP_UTF8 ? 3 : 2), '\0');
  int Length = WideCharToMultiByte(CodePage, Flags, S.data(), Units, Result.data(), static_cast<int>(Result.size()),
                                   nullptr, UsedDefault);
  if (Length == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    const int Needed = WideCharToMultiByte(CodePage, Flags, S.data(), Units, nullptr, 0, nullptr, nullptr);
    Result.resize(static_cast<size_t>(Needed));
    // A size of 0 would make the call answer the size again.
    Length = Needed == 0 ? 0
                         : WideCharToMultiByte(CodePage, Flags, S.data(), Units, Result.data(), Needed, nullptr,
                                               UsedDefault);
  }
  Result.resize(static_cast<size_t>(Length));
  return Result;
}

bool IsSeparator(wchar_t C) { return C == L'\\' || C == L'/'; }

// The plain forms stop short of MAX_PATH: a folder must leave room for an 8.3 file name.
constexpr size_t PlainPathLimit = MAX_PATH - 12;
// The longest path that the wide calls take, "\\\\?\\" form included.

// Where the root of a full path ends: after "C:\\", "\\\\srv\\share\\" or their "\\\\?\\"
// forms; 0 for a relative path.
size_t RootLength(const std::wstring& Path) {
  size_t Start = 0;
  if (Path.starts_with(L"\\\\?\\UNC\\")) Start = 6;
  else if (Path.starts_with(L"\\\\?\\")) Start = 4;
  if (Path.size() >= Start + 2 && Path[Start + 1] == L':') return Start + 2;
  bool Unc = Start == 6 || (Start == 0 && Path.size() > 2 && IsSeparator(Path[0]) && IsSeparator(Path[1]));
  if (!Unc) return 0;
  size_t Server = Path.find_first_of(L"\\/", Start == 6 ? 8 : 2);
  if (Server == std::wstring::npos) return std::wstring::npos;
  size_t Share = Path.find_first_of(L"\\/", Server + 1);
  return Share == std::wstring::npos ? std::wstring::npos : Share;
}
}  // namespace

std::wstring AnsiToWide(const std::string& S) { return ToWide(CP_ACP, S); }
std::wstring Utf8ToWide(const std::string& S) { return ToWide(CP_UTF8, S); }
std::string WideToUtf8(const std::wstring& S) { return FromWide(CP_UTF8, S, nullptr); }
std::string WideToCodePage(UINT CodePage, const std::wstring& S) { return FromWide(CodePage, S, nullptr); }

std::string WideToAnsi(const std::wstring& S, TAnsiFallback Fallback) {
  if (Fallback == TAnsiFallback::QuestionMark) return FromWide(CP_ACP, S, nullptr, WC_NO_BEST_FIT_CHARS);
  std::string Result;
  for (size_t I = 0; I < S.size();) {
    size_t Units = IS_HIGH_SURROGATE(S[I]) && I + 1 < S.size() && IS_LOW_SURROGATE(S[I + 1]) ? 2 : 1;
    std::wstring One = S.substr(I, Units);
    if (std::optional<std::string> Ansi = WideToAnsiExact(One)) {
      Result += *Ansi;
    } else {
      uint32_t Code = Units == 2 ? 0x10000 + ((uint32_t(One[0]) - 0xD800) << 10) + (uint32_t(One[1]) - 0xDC00) : One[0];
      char Text[16];
      snprintf(Text, sizeof Text, "<U+%04X>", unsigned(Code));
      Result += Text;
    }
    I += Units;
  }
  return Result;
}

std::optional<std::string> WideToAnsiExact(const std::wstring& S) {
  BOOL UsedDefault = FALSE;
  std::string Result = FromWide(CP_ACP, S, &UsedDefault, WC_NO_BEST_FIT_CHARS);
  if (UsedDefault) return std::nullopt;
  return Result;
}

std::wstring OemToWide(const std::string& S) { return ToWide(CP_OEMCP, S); }

std::string WideToOem(const std::wstring& S) {
  BOOL UsedDefault = FALSE;
  return FromWide(CP_OEMCP, S, &UsedDefault);
}

bool IsValidUtf8(const std::string& S) {
  return S.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, S.data(), static_cast<int>(S.size()),
                                          nullptr, 0) > 0;
}

bool IsPlainAscii(const std::string& S) { return AllAscii(S); }

std::wstring PathKey(std::wstring Path) {
  MakePathKey(Path);
  return Path;
}

void MakePathKey(std::wstring& Path) {
  // The system's upper case of an ASCII letter is its ASCII one: most paths need no call.
  if (!AllAscii(Path)) {
    CharUpperBuffW(Path.data(), static_cast<DWORD>(Path.size()));
    return;
  }
  for (wchar_t& C : Path)
    if (C >= L'a' && C <= L'z') C = static_cast<wchar_t>(C - L'a' + L'A');
}

std::wstring FileDirW(const std::wstring& Path) { return Path.substr(0, FileDirLength(Path)); }

size_t FileDirLength(const std::wstring& Path) {
  const size_t Slash = Path.rfind(L'\\');
  if (Slash == std::wstring::npos) return 0;
  return Slash == 2 && Path[1] == L':' ? Slash + 1 : Slash;
}

std::wstring FullPathW(const std::wstring& Path) {
  if (Path.empty()) return Path;
  DWORD Length = GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
  if (Length == 0) return Path;
  std::wstring Result(Length, L'\0');
  Length = GetFullPathNameW(Path.c_str(), Length, Result.data(), nullptr);
  Result.resize(Length);
  return Result;
}

namespace {
// Whether LongPathForm gives Path as it stands.
bool IsOwnLongForm(const std::wstring& Path) { return Path.size() < PlainPathLimit || Path.starts_with(L"\\\\?\\"); }
}  // namespace

std::wstring LongPathForm(const std::wstring& Path) {
  if (IsOwnLongForm(Path)) return Path;
  std::wstring Full = FullPathW(Path);
  if (Full.size() > 2 && IsSeparator(Full[0]) && IsSeparator(Full[1])) return L"\\\\?\\UNC\\" + Full.substr(2);
  return L"\\\\?\\" + Full;
}

DWORD FileAttributesW(const std::wstring& Path) {
  TErrorModeScope NoDriveDialogs;
  return GetFileAttributesW(LongPathForm(Path).c_str());
}

bool FolderExistsW(const std::wstring& Path) {
  DWORD Attributes = FileAttributesW(Path);
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExistsW(const std::wstring& Path) {
  DWORD Attributes = FileAttributesW(Path);
  return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CreateFolderTree(const std::wstring& Path, LPSECURITY_ATTRIBUTES SecAttr) {
  std::wstring Folder = Path;
  while (Folder.size() > 1 && IsSeparator(Folder.back()) && Folder[Folder.size() - 2] != L':') Folder.pop_back();
  // No file system takes a path this long: refused before any level is made.
  if (Folder.size() > MaxWidePathLength) return ERROR_FILENAME_EXCED_RANGE;
  size_t End = RootLength(Folder);
  if (End == std::wstring::npos) return ERROR_BAD_PATHNAME;
  // From the root down, each level once, so the work grows with the depth alone; the first level
  // that cannot be made ends the loop with its error.
  for (;;) {
    End = Folder.find_first_of(L"\\/", End + 1);
    bool Last = End == std::wstring::npos;
    std::wstring Level = Folder.substr(0, End);
    if (!Last && FolderExistsW(Level)) continue;
    if (!CreateDirectoryW(LongPathForm(Level).c_str(), SecAttr)) {
      DWORD Error = GetLastError();
      if (Last || Error != ERROR_ALREADY_EXISTS) return static_cast<int>(Error);
    }
    if (Last) return 0;
  }
}

bool MoveFileLong(const std::wstring& OldName, const std::wstring& NewName) {
  return MoveFileExW(LongPathForm(OldName).c_str(), LongPathForm(NewName).c_str(), MOVEFILE_REPLACE_EXISTING);
}

namespace {
// The system's own form of a path (\??\C:\..., \??\UNC\srv\share\...), full and normalised as
// the calls by name make it: the calls on a handle take no other.
std::wstring NtPathForm(const std::wstring& Path) {
  // A plain path, the common case, is made full by one call into a buffer of its own; the full
  // path of a file written is asked for by every rename of a run.
  wchar_t Plain[MAX_PATH];
  DWORD Length = 0;
  if (Path.size() < PlainPathLimit && !Path.starts_with(L"\\\\?\\")) Length = GetFullPathNameW(Path.c_str(), MAX_PATH, Plain, nullptr);
  std::wstring_view Full(Plain, Length < MAX_PATH ? Length : 0);
  std::wstring Long;
  if (Full.empty()) {
    Long = LongPathForm(Path);
    if (Long.starts_with(L"\\\\?\\")) return L"\\??\\" + Long.substr(4);
    Long = FullPathW(Long);
    Full = Long;
  }
  const bool Unc = Full.size() > 2 && IsSeparator(Full[0]) && IsSeparator(Full[1]);
  std::wstring Result;
  Result.reserve(Full.size() + 8);
  Result = Unc ? L"\\??\\UNC\\" : L"\\??\\";
  Result += Full.substr(Unc ? 2 : 0);
  return Result;
}
}  // namespace

bool RenameOpenFile(HANDLE File, const std::wstring& NewName) {
  const std::wstring Name = NtPathForm(NewName);
  const size_t NameBytes = Name.size() * sizeof(wchar_t);
  std::vector<uint8_t> Buffer(offsetof(FILE_RENAME_INFO, FileName) + NameBytes + sizeof(wchar_t));
  auto* Info = reinterpret_cast<FILE_RENAME_INFO*>(Buffer.data());
  Info->ReplaceIfExists = TRUE;
  Info->RootDirectory = nullptr;
  Info->FileNameLength = static_cast<DWORD>(NameBytes);
  std::memcpy(Info->FileName, Name.data(), NameBytes);
  return SetFileInformationByHandle(File, FileRenameInfo, Info, static_cast<DWORD>(Buffer.size())) != 0;
}

int64_t FileSizeW(const std::wstring& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!GetFileAttributesExW(LongPathForm(Path).c_str(), GetFileExInfoStandard, &Data) ||
      (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  return static_cast<int64_t>((static_cast<uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow);
}

std::optional<int64_t> FreeBytesW(const std::wstring& Folder) {
  // A share's folder is taken with its trailing backslash only.
  std::wstring Dir = Folder.empty() || IsSeparator(Folder.back()) ? Folder : Folder + L'\\';
  ULARGE_INTEGER Free{};
  if (!GetDiskFreeSpaceExW(LongPathForm(Dir).c_str(), &Free, nullptr, nullptr)) return std::nullopt;
  return static_cast<int64_t>(std::min<ULONGLONG>(Free.QuadPart, INT64_MAX));
}

bool DeleteFileLong(const std::wstring& Path) { return ::DeleteFileW(LongPathForm(Path).c_str()); }

HANDLE OpenFileLong(const std::wstring& FileName, uint16_t Mode) {
  // A path that needs no other form is not copied: a run opens a file for each entry.
  const std::wstring Long = IsOwnLongForm(FileName) ? std::wstring() : LongPathForm(FileName);
  const std::wstring& Name = IsOwnLongForm(FileName) ? FileName : Long;
  if (Mode == fmCreate) {
    // A file that is not there yet is made without the truncation of CREATE_ALWAYS: some
    // file systems write a truncated file out at once when it is closed.
    for (DWORD Disposition : {DWORD(CREATE_NEW), DWORD(CREATE_ALWAYS)}) {
      HANDLE File = CreateFileW(Name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, Disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (File != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return File;
    }
    return INVALID_HANDLE_VALUE;
  }
  if (Mode == fmCreateNew)
    return CreateFileW(Name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  static const DWORD AccessOf[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  // Indexed by the share value >> 4: compat, exclusive, deny write, deny read, deny none.
  static const DWORD ShareOf[] = {FILE_SHARE_READ | FILE_SHARE_WRITE, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE};
  unsigned Access = Mode & 3, Share = (Mode & 0xF0) >> 4;
  if (Access > 2 || Share > 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(Name.c_str(), AccessOf[Access], ShareOf[Share], nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}
