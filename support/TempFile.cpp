// Files of an operation's own in a temporary folder.
#include "TempFile.h"

#include <windows.h>

#include "SysUtils.h"

std::string CreateUniqueTempFile(const std::string& Dir, const std::string& Prefix) {
  char Name[MAX_PATH + 1];
  if (!GetTempFileNameA(Dir.c_str(), Prefix.c_str(), 0, Name))
    throw EFCreateError("Cannot create a temporary file in \"" + Dir + "\". " + SysErrorMessage(GetLastError()));
  return Name;
}

TTempFile::~TTempFile() {
  if (!FPath.empty()) DeleteFileA(FPath.c_str());
}
