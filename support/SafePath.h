// The one containment check of every extraction: where an archive entry may be written.
#pragma once
#include <optional>
#include <string>

// The full path below the folder TargetDir at which the entry EntryName is written, or nothing
// when it must not be written. Both "/" and "\" separate; leading separators, "\\?\" and "\\.\"
// prefixes, a leading drive ("c:") and "." components are dropped; an entry is refused for a
// ".." component, a ":" inside a component, a component that Windows would alter (only dots
// and blanks, or ending in a dot or blank), a device name (CON, NUL, AUX, PRN, COM1-9,
// LPT1-9, with or without extension), an empty path, or a full path not below TargetDir.
std::optional<std::string> CheckEntryPath(const std::string& TargetDir, const std::string& EntryName);
