// Writing a file beside its target and renaming it into place.
#include "WriteAside.h"

#include <windows.h>

#include "LongPaths.h"
#include "SysUtils.h"

namespace {
// A read-only file is one the user asked to keep: it is refused before any writing, not by the
// rename at the end, which some systems let through, dropping the attribute without a word.
void RefuseReadOnlyTarget(const std::string& Target) {
  const DWORD Attributes = FileAttributesW(AnsiToWide(Target));
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY) &&
      !(Attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw EFCreateError("Cannot create file \"" + Target + "\". The file is read-only.");
}

// Its folder must be there: the file beside it would fail in it, and be named instead.
std::string WritableTarget(const std::string& Target) {
  RefuseReadOnlyTarget(Target);
  // With its backslash: the root of a share is a folder by that form.
  if (!FolderExistsW(AnsiToWide(ExtractFilePath(Target))))
    throw EFCreateError("Cannot create file \"" + Target + "\". " + SysErrorMessage(ERROR_PATH_NOT_FOUND));
  return Target;
}
}  // namespace

TWriteAside::TWriteAside(const std::string& Target, const std::string& Prefix)
    : FTarget(WritableTarget(ExpandFileName(Target))), FFile(ExtractFileDir(FTarget), Prefix) {}

std::string TWriteAside::ForUser(const std::string& Failure) const {
  std::string Message = Failure;
  for (size_t At = 0; (At = Message.find(Path(), At)) != std::string::npos; At += FTarget.size())
    Message.replace(At, Path().size(), FTarget);
  return Message;
}

void TWriteAside::Replace(const std::string& Target) {
  RefuseReadOnlyTarget(Target);
  if (!MoveFileLong(AnsiToWide(FFile.Path()), AnsiToWide(Target)))
    throw EFCreateError("Cannot create file \"" + Target + "\". " + SysErrorMessage(GetLastError()));
  FFile.Release();
}

TFileBeside::~TFileBeside() {
  if (FPath.empty()) return;
  // A read-only attribute given from the entry would keep the file.
  SetFileAttributesW(LongPathForm(FPath).c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileLong(FPath);
}

DWORD TFileBeside::PutInPlace(HANDLE File, const std::wstring& Target) {
  if (!RenameOpenFile(File, Target)) {
    DWORD Error = GetLastError();
    // A read-only file, which the user agreed to replace, gives way only for the rename; its
    // attributes are looked at only then, since a lookup costs a small file more than its data.
    const DWORD Attributes = Error == ERROR_ACCESS_DENIED ? FileAttributesW(Target) : INVALID_FILE_ATTRIBUTES;
    if (Attributes == INVALID_FILE_ATTRIBUTES || !(Attributes & FILE_ATTRIBUTE_READONLY)) return Error;
    const std::wstring Long = LongPathForm(Target);
    SetFileAttributesW(Long.c_str(), Attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!RenameOpenFile(File, Target)) {
      Error = GetLastError();
      SetFileAttributesW(Long.c_str(), Attributes);
      return Error;
    }
  }
  FPath.clear();
  return 0;
}

std::optional<std::wstring> CreateFileBeside(const std::wstring& Target, const std::wstring& Tag,
                                             const std::function<DWORD(const std::wstring& Path)>& Create,
                                             DWORD& Error) {
  return CreateUniqueFile(std::wstring_view(Target).substr(0, FileDirLength(Target)), Tag + L"-", Create, Error);
}

std::optional<std::wstring> CreateFileBeside(const std::wstring& Target, const std::wstring& Tag, TFileHandle& File,
                                             DWORD& Error) {
  return CreateUniqueFile(std::wstring_view(Target).substr(0, FileDirLength(Target)), Tag + L"-", File, Error);
}
