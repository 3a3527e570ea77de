// Drive helpers: the library-wide drive list.
#include "DiskTools.h"

#include <memory>

TDriveList::~TDriveList() {
  for (int I = 0; I < FItems.Count(); ++I) {
    std::unique_ptr<TDriveItem> Item(static_cast<TDriveItem*>(FItems.Objects(I)));
  }
  FItems.Clear();
}
