// UNC path helpers and the share check that connects a share before it is looked at.
#pragma once
#include <string>

#include "Classes.h"

std::string GetShareRoot(const std::string& Path);
bool IsSharePath(const std::string& Path);
bool IsShareKnown(const std::string& Path);
void ClearNetError();
bool CheckShareAccess(const std::string& Path, bool UseList);

// Share roots known to be connected; empty for the library's lifetime. It lives with the other
// units' state (LibraryUnits.cpp).
TStringList& KnownShares();
