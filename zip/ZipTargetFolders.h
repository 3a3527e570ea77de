// What an extraction run knows of its target folders, so that each is looked up once and a new
// file in a folder the run made needs no lookup of its own: under some systems a lookup of a
// name that is not there reads the whole folder. Paths are wide, so that names beyond the ANSI
// code page keep their own keys.
#pragma once
#include <string>
#include <unordered_map>

class TTargetFolders {
 public:
  // Makes Folder (and the folders above it) unless it is there or the run has seen it.
  void Require(const std::wstring& Folder);
  // The same for the folder that Target is in.
  void RequireFolderOf(const std::wstring& Target);
  // False only when Target, a file in a folder the run made, is not one the run has written.
  bool MayExist(const std::wstring& Target) const;
  // The entry (by its index) written last to a target whose key hashes as Target's does; -1
  // when none. Only its path tells whether it is Target's Windows name.
  int WrittenBefore(const std::wstring& Target) const;
  void Written(const std::wstring& Target, int Index);

 private:
  // Whether the run made the folder that Target is in; nullptr when the run has not seen it.
  const bool* MadeByRun(const std::wstring& Target) const;
  bool InLastFolder(const std::wstring& Target) const;
  size_t NameHash(const std::wstring& Target) const;
  std::unordered_map<std::wstring, bool> FFolders;  // folder's PathKey -> made by this run
  // Hashes of the keys of the targets written, with the entry of each: a hash shared with
  // another name only costs that name a lookup, and the map stays small for many entries.
  std::unordered_map<size_t, int> FWritten;
  // The folder required last, as it was given, and its entry: the entries of one folder mostly
  // come one after another, and they then cost no key of their own.
  std::wstring FLastFolder;
  const bool* FLastMade = nullptr;
  mutable std::wstring FKey;  // the buffer that every key is made in
  mutable std::wstring FHashed;  // the target whose NameHash is FHash
  mutable size_t FHash = 0;
};
