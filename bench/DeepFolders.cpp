// The least a program does to make a tree of nested folders: one CreateDirectoryW for each
// level, by its full path, and a file at the bottom; the floor of a deep ZIP entry's unpack.
// Usage: deepfolders.exe FOLDER LEVELS
#include <windows.h>

#include <cstdlib>
#include <string>

int wmain(int Argc, wchar_t** Argv) {
  if (Argc < 3) return 64;
  std::wstring Path = std::wstring(L"\\\\?\\") + Argv[1];
  const int Levels = _wtoi(Argv[2]);
  CreateDirectoryW(Path.c_str(), nullptr);
  for (int I = 0; I < Levels; ++I) {
    Path += L"\\d";
    if (!CreateDirectoryW(Path.c_str(), nullptr)) return 1;
  }
  HANDLE File = CreateFileW((Path + L"\\x.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (File == INVALID_HANDLE_VALUE) return 2;
  CloseHandle(File);
  return 0;
}
