// Files of an operation's own, under names that no other file has.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

#include "Handles.h"

// The one way such a file gets its name: Prefix, four hexadecimal digits and ".tmp" in Folder,
// the first such name whose file Create makes exclusively. Create answers 0 when it made the
// file, else the system's error; a name that is taken passes on to the next. Answers the path,
// or nothing with Error set when Create fails otherwise or every name is taken. Paths of any
// length are taken.
std::optional<std::wstring> CreateUniqueFile(std::wstring_view Folder, const std::wstring& Prefix,
                                             const std::function<DWORD(const std::wstring& Path)>& Create,
                                             DWORD& Error);
// The same for a file made by the platform's create-new mode and left open for writing in File.
std::optional<std::wstring> CreateUniqueFile(std::wstring_view Folder, const std::wstring& Prefix, TFileHandle& File,
                                             DWORD& Error);
// The same for an empty file, made and closed again.
std::optional<std::wstring> CreateUniqueFile(std::wstring_view Folder, const std::wstring& Prefix, DWORD& Error);

// An empty file in Dir under such a name, of the first three characters of Prefix; EFCreateError
// with the system's reason when it cannot be made.
std::string CreateUniqueTempFile(const std::string& Dir, const std::string& Prefix);

// A file created by CreateUniqueTempFile, deleted when the owner goes out of scope.
class TTempFile {
 public:
  TTempFile(const std::string& Dir, const std::string& Prefix) : FPath(CreateUniqueTempFile(Dir, Prefix)) {}
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const std::string& Path() const { return FPath; }
  // The file has been renamed or handed on: it is no longer deleted here.
  void Release() { FPath.clear(); }

 private:
  std::string FPath;
};
