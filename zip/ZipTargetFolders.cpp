// The extraction run's knowledge of its target folders.
#include "ZipTargetFolders.h"

#include <vector>

#include "LongPaths.h"

size_t TTargetFolders::NameHash(const std::wstring& Target) const {
  // Most targets are asked for twice: whether they may exist, then that they were written.
  if (Target != FHashed) {
    FKey = Target;
    MakePathKey(FKey);
    FHashed = Target;
    FHash = std::hash<std::wstring>{}(FKey);
  }
  return FHash;
}

void TTargetFolders::Require(const std::wstring& Folder) {
  if (FLastMade && Folder == FLastFolder) return;
  // Up to the deepest folder the run knows by the names alone, then each missing level made
  // once, from the top: a folder of a deep tree costs the levels it adds, and no level is
  // looked up by its full path first. A level that is there already is not one the run made.
  std::vector<std::wstring> Missing;
  for (std::wstring Level = Folder; !Level.empty() && !FFolders.contains(PathKey(Level)); Level = FileDirW(Level)) {
    Missing.push_back(Level);
    if (FileDirW(Level) == Level) break;  // a root
  }
  for (auto Level = Missing.rbegin(); Level != Missing.rend(); ++Level) {
    // A folder that cannot be made shows when its file cannot be created.
    const bool Made = CreateDirectoryW(LongPathForm(*Level).c_str(), nullptr);
    FFolders.emplace(PathKey(*Level), Made);
  }
  // The map's values stay where they are as it grows.
  const auto Known = FFolders.find(PathKey(Folder));
  FLastFolder = Folder;
  FLastMade = Known == FFolders.end() ? nullptr : &Known->second;
}

void TTargetFolders::RequireFolderOf(const std::wstring& Target) {
  if (!InLastFolder(Target)) Require(FileDirW(Target));
}

bool TTargetFolders::InLastFolder(const std::wstring& Target) const {
  return FLastMade && FileDirLength(Target) == FLastFolder.size() && Target.starts_with(FLastFolder);
}

const bool* TTargetFolders::MadeByRun(const std::wstring& Target) const {
  if (InLastFolder(Target)) return FLastMade;
  FKey.assign(Target, 0, FileDirLength(Target));
  MakePathKey(FKey);
  const auto Folder = FFolders.find(FKey);
  return Folder == FFolders.end() ? nullptr : &Folder->second;
}

bool TTargetFolders::MayExist(const std::wstring& Target) const {
  // A short-name alias ("NAME~1.TXT") may stand for a long name written before.
  if (Target.find(L'~') != std::wstring::npos) return true;
  const bool* Made = MadeByRun(Target);
  return !Made || !*Made || FWritten.contains(NameHash(Target));
}

int TTargetFolders::WrittenBefore(const std::wstring& Target) const {
  const auto Written = FWritten.find(NameHash(Target));
  return Written == FWritten.end() ? -1 : Written->second;
}

void TTargetFolders::Written(const std::wstring& Target, int Index) { FWritten.insert_or_assign(NameHash(Target), Index); }
