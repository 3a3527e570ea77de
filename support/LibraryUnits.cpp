// The shared units' library-wide state and its set-up. Each library links its own copy, so every
// step below runs once per library.
#include "LibraryUnits.h"

#include "DiskTools.h"
#include "DropSource.h"
#include "ItemProp.h"
#include "nettools.h"

namespace {
// Members stand in the units' load order: C++ builds them when the library loads and destroys
// them backwards when it unloads. Building only sets memory, which is safe under the loader
// lock; DropSource's OLE work waits for the library's first entry.
struct TSharedUnits {
  TSharedUnits() { ClearItemProp(); }  // ItemProp's step; a pointer needs no member
  TDropSource DropSource;
  TStringList KnownShares;
  TDriveList DriveList;
};
TSharedUnits SharedUnits;
}  // namespace

void InitSharedUnitsOnFirstEntry() { SharedUnits.DropSource.Start(); }

TStringList& KnownShares() { return SharedUnits.KnownShares; }
TDriveList& DriveList() { return SharedUnits.DriveList; }
