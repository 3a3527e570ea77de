// The extraction run's knowledge of its target folders.
#include "ZipTargetFolders.h"

#include <vector>

#include "LongPaths.h"

size_t TTargetFolders::NameHash(const std::wstring& Target) { return std::hash<std::wstring>{}(PathKey(Target)); }

void TTargetFolders::Require(const std::wstring& Folder) {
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
}

bool TTargetFolders::MayExist(const std::wstring& Target) const {
  // A short-name alias ("NAME~1.TXT") may stand for a long name written before.
  if (Target.find(L'~') != std::wstring::npos) return true;
  const auto Folder = FFolders.find(PathKey(FileDirW(Target)));
  return Folder == FFolders.end() || !Folder->second || FWritten.contains(NameHash(Target));
}

void TTargetFolders::Written(const std::wstring& Target) {
  const auto Folder = FFolders.find(PathKey(FileDirW(Target)));
  if (Folder != FFolders.end() && Folder->second) FWritten.insert(NameHash(Target));
}
