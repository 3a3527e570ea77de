// Drive helpers: the library-wide drive list.
#pragma once
#include <cstdint>
#include <string>

#include "Classes.h"

struct TDriveItem {
  std::string Name;
  uint32_t Data;
};

// A string list whose objects are TDriveItem records that it owns: destroying it releases them.
class TDriveList {
 public:
  TDriveList() = default;
  ~TDriveList();
  TDriveList(const TDriveList&) = delete;
  TDriveList& operator=(const TDriveList&) = delete;
  TStringList& Items() { return FItems; }

 private:
  TStringList FItems;
};

// Empty from load to unload; it lives with the other units' state (LibraryUnits.cpp).
TDriveList& DriveList();
