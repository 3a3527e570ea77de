// The extraction run's knowledge of its target folders.
#include "ZipTargetFolders.h"

#include <vector>

#include "LongPaths.h"

size_t TTargetFolders::NameHash(const std::wstring& Target) { return std::hash<std::wstring>{}(PathKey(Target)); }

void TTargetFolders::Require(const std::wstring& Folder) {
  // Up to the deepest folder the run knows, or one that is there: each level above that is
  // looked at once, and a folder of a deep tree costs the levels it adds, not its depth.
  std::vector<std::wstring> Missing;
  for (std::wstring Level = Folder; !Level.empty() && !FFolders.contains(PathKey(Level)); Level = FileDirW(Level)) {
    if (FolderExistsW(Level)) {
      FFolders.emplace(PathKey(Level), false);
      break;
    }
    Missing.push_back(Level);
    // A drive root or a name without a folder has nothing above it.
    if (FileDirW(Level) == Level) break;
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
