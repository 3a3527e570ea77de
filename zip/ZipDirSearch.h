// The ZIP writer's search for the files that a wildcard mask names in a folder and, optionally,
// its subfolders, given one at a time: a mask filter over the one folder walk.
#pragma once
#include <string>

#include "FileUtils.h"
#include "FolderWalk.h"

class TDirSearch {
 public:
  // The start folder and this many nested subfolders below it.
  static constexpr int MaxLevels = 21;

  TDirSearch(const std::string& StartDir, const std::string& Mask, bool Recurse);
  static bool IsFolder(const TSearchRec& Rec) { return Rec.Attr & FILE_ATTRIBUTE_DIRECTORY; }
  // "." and "..", and folders whose names start with a dot, are never entered.
  static bool IsSubFolder(const TSearchRec& Rec) { return IsFolder(Rec) && !Rec.Name.empty() && Rec.Name[0] != '.'; }
  // The full name of the next matching file with its record, empty when the walk is complete.
  // Each folder searched is made the current folder on the way; the caller's is current again
  // afterwards, also when an error passes: EInOutError when a folder cannot be made current or
  // lies too deep. A folder that cannot be listed is taken as empty.
  std::string NextFile(TSearchRec& Rec);

 private:
  bool Matches(std::string Name) const;

  std::string FMask;
  bool FRecurse;
  // Files of the start folder are named in the caller's form of it, with a trailing backslash;
  // those below it by the full path of their folder.
  std::string FStartDir;
  TFolderWalk FWalk;
};
