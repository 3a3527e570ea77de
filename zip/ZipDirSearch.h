// A depth-first walk over a folder and, optionally, its subfolders, giving the files whose
// names match a wildcard mask one at a time.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "FileUtils.h"
#include "Handles.h"

// One folder being searched.
class TSearchData {
 public:
  // Starts the listing of Dir (a trailing backslash is added).
  TSearchData(const std::string& Dir, const std::string& Mask);
  TSearchData(const TSearchData&) = delete;
  TSearchData& operator=(const TSearchData&) = delete;
  void Next();

  std::string Dir;
  std::string Mask;
  // 0 while SearchRec holds an entry, else the system's error of the last find call.
  DWORD FindResult = 0;
  TSearchRec SearchRec;
  bool FindFailed = false;

 private:
  void Take(const WIN32_FIND_DATAA& Data);
  TFindHandle FFind;
};

class TDirSearch {
 public:
  // The start folder and this many nested subfolders below it.
  static constexpr int MaxLevels = 21;

  TDirSearch(const std::string& StartDir, const std::string& Mask, bool Recurse);
  static bool IsFolder(const TSearchRec& Rec) { return Rec.Attr & FILE_ATTRIBUTE_DIRECTORY; }
  // "." and "..", and folders whose names start with a dot, are never entered.
  static bool IsSubFolder(const TSearchRec& Rec) { return IsFolder(Rec) && !Rec.Name.empty() && Rec.Name[0] != '.'; }
  // The full name of the next matching file with its record, empty when the walk is complete.
  // The current folder is the caller's again afterwards, also when an error passes:
  // EInOutError when a folder cannot be entered or lies too deep.
  std::string NextFile(TSearchRec& Rec);

 private:
  void EnterSubFolder(const std::string& Name);
  // Makes the folder of the current level current.
  void EnterLevel();

  std::array<std::unique_ptr<TSearchData>, MaxLevels> FLevels;
  int FLevel = 0;
  std::string FMask;
  bool FRecurse;
  // The start folder in full: names of its files keep the caller's form, but a walk coming
  // back up from a subfolder cannot go there by a relative one.
  std::string FStartFolder;
};
