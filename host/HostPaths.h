// Paths from the command line as the plug-ins take them: Windows paths in the ANSI code page.
// A name that the code page cannot hold is passed by its short form where that names the same
// file to the plug-in, and refused where the plug-in would keep the short form as a name.
#pragma once
#include <stdexcept>
#include <string>

// A message of the host's own, in UTF-8.
class EHostMessage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A Unix path (from a shell under Wine) as the Windows path of the same file; any other path
// made full.
std::wstring WindowsPath(const std::wstring& Argument);

enum class TNameUse {
  Location,    // only the file or folder counts: any of its names may be short
  StoredName,  // its own name goes into an archive: only the folders above it may be short
};
// Path (full) in the ANSI code page; throws EHostMessage when it cannot be passed so.
std::string PlugInPath(const std::wstring& Path, TNameUse Use);
