// A new version of a file, written beside it under a name of its own and put in its place by one
// rename once complete: a failed or cancelled run leaves the old file byte for byte.
#pragma once
#include <string>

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
  // The same under another name in the target's folder (a volume of a set named after it).
  void Replace(const std::string& Target);

 private:
  std::string FTarget;
  TTempFile FFile;
};
