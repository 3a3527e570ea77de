// The directory search of the ZIP writer.
#include "ZipDirSearch.h"

#include "SysUtils.h"
#include "ZipLib.h"
#include "ZipMatch.h"

TSearchData::TSearchData(const std::string& Dir, const std::string& Mask)
    : Dir(IncludeTrailingPathDelimiter(Dir)), Mask(Mask) {
  WIN32_FIND_DATAA Data;
  TErrorModeScope ErrorMode;
  FFind.Reset(FindFirstFileA((this->Dir + "*.*").c_str(), &Data));
  FindFailed = !FFind;
  if (FindFailed) FindResult = GetLastError();
  else Take(Data);
}

void TSearchData::Next() {
  WIN32_FIND_DATAA Data;
  if (FindFailed || !FindNextFileA(FFind.Get(), &Data)) {
    FindResult = FindFailed ? FindResult : GetLastError();
    if (FindResult == 0) FindResult = ERROR_NO_MORE_FILES;
    return;
  }
  Take(Data);
}

void TSearchData::Take(const WIN32_FIND_DATAA& Data) {
  FindResult = 0;
  SearchRec = SearchRecOf(Data);
}

TDirSearch::TDirSearch(const std::string& StartDir, const std::string& Mask, bool Recurse)
    : FMask(Mask), FRecurse(Recurse), FStartFolder(ExpandFileName(StartDir)) {
  FLevels[0] = std::make_unique<TSearchData>(StartDir, Mask);
}

void TDirSearch::EnterSubFolder(const std::string& Name) {
  std::string Below = FLevels[FLevel]->Dir + Name;
  if (FLevel + 1 >= MaxLevels)
    throw EInOutError("\"" + Below + "\" lies more than " + IntToStr(MaxLevels - 1) +
                      " folders deep below the start folder; the search does not go that deep");
  // The search lists a folder by its ANSI path, and the current folder cannot tell a longer
  // one: the parent, current now, was checked on the way in.
  const std::string Full = IncludeTrailingPathDelimiter(GetCurDir()) + Name;
  if (Full.size() + 4 >= MAX_PATH)
    throw EInOutError("The path of \"" + Full + "\" is longer than " + IntToStr(MAX_PATH - 5) +
                      " characters; the search cannot list it");
  SetCurDir(Name);
  ++FLevel;
  FLevels[FLevel] = std::make_unique<TSearchData>(GetCurDir(), FMask);
}

void TDirSearch::EnterLevel() { SetCurDir(FLevel == 0 ? FStartFolder : FLevels[FLevel]->Dir); }

std::string TDirSearch::NextFile(TSearchRec& Rec) {
  if (!FLevels[0]) return "";
  TCurrentDirScope Restore;
  TSearchData* Cur = FLevels[FLevel].get();
  EnterLevel();
  for (;;) {
    if (Cur->FindResult != 0) {
      FLevels[FLevel].reset();
      if (FLevel == 0) return "";
      Cur = FLevels[--FLevel].get();
      EnterLevel();
      Cur->Next();  // past the subfolder just finished
      continue;
    }
    const TSearchRec& Found = Cur->SearchRec;
    if (!IsFolder(Found)) {
      std::string Name = Found.Name;
      bool Dotted = ExtractFileExt(Name).empty();
      // A name without an extension matches "*.*" and a star with a dot.
      if (Dotted) Name += '.';
      if (WildcardMatch(FMask, Name)) {
        if (Dotted) Name.pop_back();
        Rec = Found;
        std::string FullName = Cur->Dir + Name;
        Cur->Next();
        return FullName;
      }
    } else if (FRecurse && IsSubFolder(Found)) {
      EnterSubFolder(Found.Name);
      Cur = FLevels[FLevel].get();
      continue;
    }
    Cur->Next();
  }
}
