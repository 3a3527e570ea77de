// What an extraction run knows of its target folders, so that each is looked up once and a new
// file in a folder the run made needs no lookup of its own: under some systems a lookup of a
// name that is not there reads the whole folder.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>

class TTargetFolders {
 public:
  // Makes Folder (and the folders above it) unless it is there or the run has seen it.
  void Require(const std::string& Folder);
  // False only when Target, a file in a folder the run made, is not one the run has written.
  bool MayExist(const std::string& Target) const;
  void Written(const std::string& Target);

 private:
  static std::string Key(const std::string& Path);
  static size_t NameHash(const std::string& Target);
  std::unordered_map<std::string, bool> FFolders;  // upper-cased folder -> made by this run
  // Hashes of the upper-cased targets written in folders made by this run: a hash shared with
  // another name only costs that name a lookup, and the set stays small for many entries.
  std::unordered_set<size_t> FWritten;
};
