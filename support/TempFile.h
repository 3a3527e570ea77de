// Files of an operation's own in a temporary folder, under names that no other file has.
#pragma once
#include <string>

// Creates an empty file in Dir under a name no other file has (Prefix, a number, ".tmp") and
// answers its path; EFCreateError with the system's reason when it cannot.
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
