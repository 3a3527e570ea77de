// The extraction run's knowledge of its target folders.
#include "ZipTargetFolders.h"

#include "LongPaths.h"

size_t TTargetFolders::NameHash(const std::wstring& Target) { return std::hash<std::wstring>{}(PathKey(Target)); }

void TTargetFolders::Require(const std::wstring& Folder) {
  std::wstring K = PathKey(Folder);
  if (FFolders.contains(K)) return;
  const bool Made = !FolderExistsW(Folder);
  // A folder that cannot be made shows when its file cannot be created.
  if (Made) CreateFolderTree(Folder);
  FFolders.emplace(std::move(K), Made);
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
