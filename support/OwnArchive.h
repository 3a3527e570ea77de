// The archive that a pack writes, among the items it packs: a selected folder or a mask may take
// it in, and an archive is never packed into itself.
#pragma once
#include <string>

#include "Classes.h"

class TOwnArchive {
 public:
  explicit TOwnArchive(const std::string& Archive) : FFullName(ExpandFileName(Archive)) {}
  // True when Path names the archive in any spelling of its full path (letter case, ".", "..",
  // relative to the current folder).
  bool IsNamedBy(const std::string& Path) const;
  // Drops every item of Files that names the archive; the others keep their order.
  void LeaveOut(TStringList& Files) const;

 private:
  std::string FFullName;
};
