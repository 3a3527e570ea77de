// The extraction run's knowledge of its target folders.
#include "ZipTargetFolders.h"

#include "SysUtils.h"
#include "ZipLib.h"

std::string TTargetFolders::Key(const std::string& Path) { return AnsiUpperCase(Path); }

size_t TTargetFolders::NameHash(const std::string& Target) { return std::hash<std::string>{}(Key(Target)); }

void TTargetFolders::Require(const std::string& Folder) {
  std::string K = Key(Folder);
  if (FFolders.contains(K)) return;
  const bool Made = !IsDirPresent(Folder);
  if (Made) ForceDirs(Folder);
  FFolders.emplace(std::move(K), Made);
}

bool TTargetFolders::MayExist(const std::string& Target) const {
  // A short-name alias ("NAME~1.TXT") may stand for a long name written before.
  if (Target.find('~') != std::string::npos) return true;
  const auto Folder = FFolders.find(Key(ExtractFileDir(Target)));
  return Folder == FFolders.end() || !Folder->second || FWritten.contains(NameHash(Target));
}

void TTargetFolders::Written(const std::string& Target) {
  const auto Folder = FFolders.find(Key(ExtractFileDir(Target)));
  if (Folder != FFolders.end() && Folder->second) FWritten.insert(NameHash(Target));
}
