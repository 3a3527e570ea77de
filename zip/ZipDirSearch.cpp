// The ZIP writer's mask search over the folder walk.
#include "ZipDirSearch.h"

#include "LongPaths.h"
#include "SysUtils.h"
#include "ZipMatch.h"

TDirSearch::TDirSearch(const std::string& StartDir, const std::string& Mask, bool Recurse)
    : FMask(Mask),
      FRecurse(Recurse),
      FStartDir(IncludeTrailingPathDelimiter(StartDir)),
      FWalk(AnsiToWide(ExpandFileName(StartDir)),
            TWalkOptions{.UnlistableIsEmpty = true, .MaxDepth = MaxLevels - 1, .MakeFoldersCurrent = true}) {}

// A name without an extension matches "*.*" and a star with a dot.
bool TDirSearch::Matches(std::string Name) const {
  if (ExtractFileExt(Name).empty()) Name += '.';
  return WildcardMatch(FMask, Name);
}

std::string TDirSearch::NextFile(TSearchRec& Rec) {
  while (FWalk.Next()) {
    TSearchRec Found = SearchRecOf(FWalk.Entry());
    if (IsFolder(Found)) {
      if (FRecurse && IsSubFolder(Found)) FWalk.Enter();
    } else if (Matches(Found.Name)) {
      Rec = std::move(Found);
      return (FWalk.Depth() == 0 ? FStartDir : WideToAnsi(FWalk.Folder())) + Rec.Name;
    }
  }
  return "";
}
