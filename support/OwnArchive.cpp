// The archive that a pack writes, told apart from the items it packs.
#include "OwnArchive.h"

bool TOwnArchive::IsNamedBy(const std::string& Path) const { return SameText(ExpandFileName(Path), FFullName); }

void TOwnArchive::LeaveOut(TStringList& Files) const {
  for (int I = Files.Count() - 1; I >= 0; --I)
    if (IsNamedBy(Files[I])) Files.Delete(I);
}
