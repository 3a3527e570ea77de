// Wide-character file names and the "\\?\" form of long paths.
#include "LongPaths.h"

#include <vector>

#include "Classes.h"

namespace {
std::wstring ToWide(UINT CodePage, const std::string& S) {
  if (S.empty()) return {};
  int Length = MultiByteToWideChar(CodePage, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
  std::wstring Result(Length, L'\0');
  MultiByteToWideChar(CodePage, 0, S.data(), static_cast<int>(S.size()), Result.data(), Length);
  return Result;
}

// Answers whether some character had no ANSI form; UsedDefault must stay nullptr for UTF-8.
std::string FromWide(UINT CodePage, const std::wstring& S, BOOL* UsedDefault) {
  if (S.empty()) return {};
  DWORD Flags = UsedDefault ? WC_NO_BEST_FIT_CHARS : 0;
  int Length = WideCharToMultiByte(CodePage, Flags, S.data(), static_cast<int>(S.size()), nullptr, 0, nullptr, nullptr);
  std::string Result(Length, '\0');
  WideCharToMultiByte(CodePage, Flags, S.data(), static_cast<int>(S.size()), Result.data(), Length, nullptr,
                      UsedDefault);
  return Result;
}

bool IsSeparator(wchar_t C) { return C == L'\\' || C == L'/'; }

// The plain forms stop short of MAX_PATH: a folder must leave room for an 8.3 file name.
constexpr size_t PlainPathLimit = MAX_PATH - 12;

// Where the last component of a full path starts; npos when the path has none above its root.
size_t ParentEnd(const std::wstring& Path) {
  size_t Slash = Path.find_last_of(L"\\/");
  if (Slash == std::wstring::npos || Slash == 0) return std::wstring::npos;
  return Slash;
}
}  // namespace

std::wstring AnsiToWide(const std::string& S) { return ToWide(CP_ACP, S); }
std::wstring Utf8ToWide(const std::string& S) { return ToWide(CP_UTF8, S); }
std::string WideToUtf8(const std::wstring& S) { return FromWide(CP_UTF8, S, nullptr); }

std::string WideToAnsi(const std::wstring& S) {
  BOOL UsedDefault = FALSE;
  return FromWide(CP_ACP, S, &UsedDefault);
}

std::optional<std::string> WideToAnsiExact(const std::wstring& S) {
  BOOL UsedDefault = FALSE;
  std::string Result = FromWide(CP_ACP, S, &UsedDefault);
  if (UsedDefault) return std::nullopt;
  return Result;
}

bool IsValidUtf8(const std::string& S) {
  return S.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, S.data(), static_cast<int>(S.size()),
                                          nullptr, 0) > 0;
}

bool IsPlainAscii(const std::string& S) {
  for (char C : S)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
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

std::wstring LongPathForm(const std::wstring& Path) {
  if (Path.size() < PlainPathLimit || Path.starts_with(L"\\\\?\\")) return Path;
  std::wstring Full = FullPathW(Path);
  if (Full.size() > 2 && IsSeparator(Full[0]) && IsSeparator(Full[1])) return L"\\\\?\\UNC\\" + Full.substr(2);
  return L"\\\\?\\" + Full;
}

DWORD FileAttributesW(const std::wstring& Path) { return GetFileAttributesW(LongPathForm(Path).c_str()); }

bool FolderExistsW(const std::wstring& Path) {
  DWORD Attributes = FileAttributesW(Path);
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CreateFolderTree(const std::wstring& Path, LPSECURITY_ATTRIBUTES SecAttr) {
  std::wstring Folder = Path;
  while (Folder.size() > 1 && IsSeparator(Folder.back()) && Folder[Folder.size() - 2] != L':') Folder.pop_back();
  // The missing levels from Path up, each one shorter than the one before it; a file in the
  // way ends the walk as a folder would, and the level below it then fails.
  std::vector<size_t> MissingLengths;
  for (size_t Length = Folder.size(); Length != std::wstring::npos;) {
    std::wstring Level = Folder.substr(0, Length);
    if (FileAttributesW(Level) != INVALID_FILE_ATTRIBUTES) break;
    MissingLengths.push_back(Length);
    Length = ParentEnd(Level);
  }
  if (MissingLengths.empty()) return ERROR_ALREADY_EXISTS;
  DWORD Error = 0;
  // A level that cannot be made leaves every level below it without a parent.
  for (auto Length = MissingLengths.rbegin(); Length != MissingLengths.rend() && Error == 0; ++Length) {
    std::wstring Level = LongPathForm(Folder.substr(0, *Length));
    Error = CreateDirectoryW(Level.c_str(), SecAttr) ? 0 : GetLastError();
  }
  return static_cast<int>(Error);
}

bool MoveFileLong(const std::wstring& OldName, const std::wstring& NewName) {
  return MoveFileExW(LongPathForm(OldName).c_str(), LongPathForm(NewName).c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool DeleteFileLong(const std::wstring& Path) { return ::DeleteFileW(LongPathForm(Path).c_str()); }

HANDLE OpenFileLong(const std::wstring& FileName, uint16_t Mode) {
  std::wstring Name = LongPathForm(FileName);
  if (Mode == fmCreate)
    return CreateFileW(Name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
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
