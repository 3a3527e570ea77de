// A new version of a file, written beside it under a name of its own and put in its place by one
// rename once complete: a failed or cancelled run leaves the old file byte for byte.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <windows.h>

#include "Handles.h"

#include "TempFile.h"

// Path() is a fresh empty file in the target's folder; Replace() gives it the target's name,
// replacing a file of that name. A file never put in place is deleted with its owner.
class TWriteAside {
 public:
  TWriteAside(const std::string& Target, const std::string& Prefix);
  const std::string& Path() const { return FFile.Path(); }
  const std::string& Target() const { return FTarget; }
  // EFCreateError naming the target, with the system's reason, when the rename fails.
  void Replace() { Replace(FTarget); }
  // A failure's message with the target's name wherever it names the file beside it: the user
  // knows the target, not the file written beside it.
  std::string ForUser(const std::string& Message) const;
  // The same under another name in the target's folder (a volume of a set named after it).
  void Replace(const std::string& Target);

 private:
  std::string FTarget;
  TTempFile FFile;
};

// One entry's new file in a run that writes many, made beside its target (by CreateUniqueFile,
// open) under a name of its own: a file of the target's name stays as it was until the new one is
// complete. Wide paths of any length; deleted unless put in place.
class TFileBeside {
 public:
  explicit TFileBeside(std::wstring Path) : FPath(std::move(Path)) {}
  ~TFileBeside();
  TFileBeside(const TFileBeside&) = delete;
  TFileBeside& operator=(const TFileBeside&) = delete;
  const std::wstring& Path() const { return FPath; }
  // Gives the file, open as File with DELETE access (fmCreateNew gives it), Target's name,
  // replacing a file of that name, a read-only one too; 0, or the system's error. A rename by
  // name would open the file again. The handle is closed before the owner ends, which could not
  // delete the file while it is open.
  DWORD PutInPlace(HANDLE File, const std::wstring& Target);

 private:
  std::wstring FPath;
};

// The new file of Target's entry, in Target's folder, made by Create as CreateUniqueFile makes
// it, under Tag (four characters or more), a dash, four hexadecimal digits and ".tmp". So no such
// name is an 8.3 name: where a name that is not there is looked for by reading the whole folder, an 8.3 one is
// also compared with the short name of every file in it, and a folder of many files would make
// each create cost a read of them all.
std::optional<std::wstring> CreateFileBeside(const std::wstring& Target, const std::wstring& Tag,
                                             const std::function<DWORD(const std::wstring& Path)>& Create,
                                             DWORD& Error);
// The same made by the platform's create-new mode and left open for writing in File.
std::optional<std::wstring> CreateFileBeside(const std::wstring& Target, const std::wstring& Tag, TFileHandle& File,
                                             DWORD& Error);
