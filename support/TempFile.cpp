// Files of an operation's own, under names that no other file has.
#include "TempFile.h"

#include <atomic>

#include "Classes.h"
#include "Handles.h"
#include "LongPaths.h"
#include "SysUtils.h"

namespace {
constexpr unsigned NameCount = 0x10000;  // four hexadecimal digits

bool IsTaken(DWORD Error) { return Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS; }

wchar_t HexDigit(unsigned Value) { return L"0123456789ABCDEF"[Value]; }
}  // namespace

std::optional<std::wstring> CreateUniqueFile(std::wstring_view Folder, const std::wstring& Prefix,
                                             const std::function<DWORD(const std::wstring& Path)>& Create,
                                             DWORD& Error) {
  // Shared by every run of the process, so that two runs at once try different names first.
  static std::atomic<unsigned> Counter = GetTickCount();
  // Every name tried is made in one buffer: a run of many files comes here for each of them.
  std::wstring Path;
  Path.reserve(Folder.size() + Prefix.size() + 10);
  Path = Folder;
  if (!Folder.empty() && Folder.back() != L'\\') Path += L'\\';
  Path += Prefix;
  const size_t Stem = Path.size();
  Error = ERROR_FILE_EXISTS;
  for (unsigned Tried = 0; Tried < NameCount && IsTaken(Error); ++Tried) {
    Path.resize(Stem);
    const unsigned Number = ++Counter % NameCount;
    for (int Shift = 12; Shift >= 0; Shift -= 4) Path += HexDigit((Number >> Shift) & 15);
    Path += L".tmp";
    Error = Create(Path);
    if (Error == 0) return Path;
  }
  return std::nullopt;
}

std::optional<std::wstring> CreateUniqueFile(std::wstring_view Folder, const std::wstring& Prefix, TFileHandle& File,
                                             DWORD& Error) {
  const auto CreateOpen = [&File](const std::wstring& Path) -> DWORD {
    File.Reset(OpenFileLong(Path, fmCreateNew));
    return File ? 0 : GetLastError();
  };
  return CreateUniqueFile(Folder, Prefix, CreateOpen, Error);
}

std::optional<std::wstring> CreateUniqueFile(std::wstring_view Folder, const std::wstring& Prefix, DWORD& Error) {
  TFileHandle File;
  return CreateUniqueFile(Folder, Prefix, File, Error);
}

std::string CreateUniqueTempFile(const std::string& Dir, const std::string& Prefix) {
  DWORD Error = 0;
  // Three characters of the prefix, as the system's temporary names take: the name is then its
  // own short (8.3) form, which a command line may be given.
  const std::optional<std::wstring> Made = CreateUniqueFile(AnsiToWide(Dir), AnsiToWide(Prefix.substr(0, 3)), Error);
  if (!Made) throw EFCreateError("Cannot create a temporary file in \"" + Dir + "\". " + SysErrorMessage(Error));
  return WideToAnsi(*Made);
}

TTempFile::~TTempFile() {
  if (!FPath.empty()) DeleteFileLong(AnsiToWide(FPath));
}
