// What an extraction run knows of its target folders, so that each is looked up once and a new
// file in a folder the run made needs no lookup of its own: under some systems a lookup of a
// name that is not there reads the whole folder. Paths are wide, so that names beyond the ANSI
// code page keep their own keys.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>

class TTargetFolders {
 public:
  // Makes Folder (and the folders above it) unless it is there or the run has seen it.
  void Require(const std::wstring& Folder);
  // False only when Target, a file in a folder the run made, is not one the run has written.
  bool MayExist(const std::wstring& Target) const;
  void Written(const std::wstring& Target);

 private:
  static size_t NameHash(const std::wstring& Target);
  std::unordered_map<std::wstring, bool> FFolders;  // folder's PathKey -> made by this run
  // Hashes of the keys of targets written in folders made by this run: a hash shared with
  // another name only costs that name a lookup, and the set stays small for many entries.
  std::unordered_set<size_t> FWritten;
};
