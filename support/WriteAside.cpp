// Writing a file beside its target and renaming it into place.
#include "WriteAside.h"

#include <windows.h>

#include "LongPaths.h"
#include "SysUtils.h"

TWriteAside::TWriteAside(const std::string& Target, const std::string& Prefix)
    : FTarget(ExpandFileName(Target)), FFile(ExtractFileDir(FTarget), Prefix) {}

void TWriteAside::Replace(const std::string& Target) {
  if (!MoveFileLong(AnsiToWide(FFile.Path()), AnsiToWide(Target)))
    throw EFCreateError("Cannot create file \"" + Target + "\". " + SysErrorMessage(GetLastError()));
  FFile.Release();
}
