// What the floor programs share: failures with the system's error code, an owned handle, and
// the name beside a target that a sound unpack writes first and renames into place.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

[[noreturn]] inline void Fail(const std::string& What) {
  throw std::runtime_error(What + " (error " + std::to_string(GetLastError()) + ")");
}

class THandle {
 public:
  explicit THandle(HANDLE H) : FHandle(H) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return FHandle; }
  void Close() {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE FHandle;
};

// A name in the target's folder that no file of the run has yet: the target is replaced only by
// a rename. It is no 8.3 name, as the plug-ins' are not: creating an 8.3 name under Wine
// compares it with the short name of every file in the folder.
inline std::string BesideName(const std::string& Path) {
  static unsigned Counter = 0;
  char Name[16];
  std::snprintf(Name, sizeof Name, "~flr-%04X.tmp", ++Counter % 0x10000);
  return Path.substr(0, Path.rfind('\\') + 1) + Name;
}

// Gives a closed file Target's name, replacing a file of that name.
inline void PutInPlace(const std::string& Written, const std::string& Target) {
  if (!MoveFileExA(Written.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING)) Fail("rename " + Written);
}

// Gives a file open with DELETE access Target's name, replacing a file of that name, through its
// handle: a rename by name would open the file again.
inline void PutInPlace(HANDLE File, const std::string& Target) {
  std::wstring Name = L"\\??\\";
  const int Length = MultiByteToWideChar(CP_ACP, 0, Target.c_str(), int(Target.size()), nullptr, 0);
  Name.resize(Name.size() + size_t(Length));
  MultiByteToWideChar(CP_ACP, 0, Target.c_str(), int(Target.size()), &Name[4], Length);
  const size_t NameBytes = Name.size() * sizeof(wchar_t);
  std::vector<char> Buffer(offsetof(FILE_RENAME_INFO, FileName) + NameBytes + sizeof(wchar_t));
  auto* Info = reinterpret_cast<FILE_RENAME_INFO*>(Buffer.data());
  Info->ReplaceIfExists = TRUE;
  Info->RootDirectory = nullptr;
  Info->FileNameLength = DWORD(NameBytes);
  std::memcpy(Info->FileName, Name.data(), NameBytes);
  if (!SetFileInformationByHandle(File, FileRenameInfo, Info, DWORD(Buffer.size()))) Fail("rename to " + Target);
}
