// The packing run's file list: masks and bare names expanded, missing items dropped, and the
// stored name each listed file would get, by which it is matched with the stored entries.
#include <algorithm>
#include <set>
#include <vector>

#include "FileUtils.h"
#include "ZipDirSearch.h"
#include "ZipWriter.h"

namespace {

// Stored names match when they differ only in the letters A to Z.
std::string MatchKey(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return S;
}

}  // namespace

void TZipWriter::ExpandFilesList() {
  TStringList& List = FilesList();
  std::vector<std::string> Masks;
  // The archive itself is never packed into itself, whether a mask or a selected folder names
  // it; a new one does not exist yet.
  const std::string Archive = ExpandFileName(ZipName());
  for (int I = 0; I < List.Count();) {
    std::string Item = List[I];
    // "[" and "]" may be part of a real name: a file of that very name is that file.
    if (HasWildcards(Item) && !IsFilePresent(Item)) {
      Masks.push_back(Item);
      List.Delete(I);
      continue;
    }
    if (ExtractFilePath(Item).empty()) {
      Item = RootDir() + Item;
      List.SetString(I, Item);
    }
    if (AnsiCompareText(ExpandFileName(Item), Archive) == 0) {
      List.Delete(I);
      continue;
    }
    TSearchRec Rec;
    if (!FindFirstMatch(Item, Rec)) {
      List.Delete(I);
      if (OnNoSuchFile) OnNoSuchFile(this, Item);
      continue;
    }
    if (!TakeListedFile(Item, Rec.Size)) {
      List.Delete(I);
      continue;
    }
    ++I;
  }
  for (const std::string& Mask : Masks) {
    std::string Dir = ExtractFileDir(Mask);
    if (Dir.empty()) Dir = RootDir();
    TDirSearch Search(Dir, ExtractFileName(Mask), Recurse);
    TSearchRec Rec;
    for (std::string File = Search.NextFile(Rec); !File.empty(); File = Search.NextFile(Rec)) {
      if (AnsiCompareText(ExpandFileName(File), Archive) == 0) continue;
      if (TakeListedFile(File, Rec.Size)) List.Add(File);
    }
  }
}

bool TZipWriter::TakeListedFile(const std::string& Item, int64_t Size) {
  if (ZipAction == zaFreshen && !ArchiveHoldsName(StoredNameOf(Item))) return false;
  TotalBytes += Size;
  return true;
}

bool TZipWriter::ArchiveHoldsName(const std::string& StoredName) const {
  if (!Entries) return false;
  const std::string Key = MatchKey(StoredName);
  for (int I = 0; I < Entries->Count(); ++I)
    if (MatchKey(Entries->Entry(I)->FullName()) == Key) return true;
  return false;
}

std::string TZipWriter::StoredNameOf(const std::string& Item) const {
  const std::string FName = Store83Names ? ShortNamePath(Item) : Item;
  return StoredPathOf(FName) + ExtractFileName(FName);
}

std::string TZipWriter::StoredPathOf(const std::string& FileName) const {
  if (!StorePaths()) return std::string();
  const std::string Folder = ExtractFileDir(FileName);
  if (Folder.empty()) return std::string();
  std::string Dir = Folder + '\\';
  if (Dir.size() >= 2 && Dir[Dir.size() - 2] == '\\') Dir.pop_back();
  if (RelativePaths()) {
    // Cut by length alone: a file outside the root loses as many characters all the same.
    const std::string Root = Store83Names ? ShortNamePath(RootDir()) : RootDir();
    Dir.erase(0, std::min(Root.size(), Dir.size()));
  } else if (!StoreVolumes()) {
    Dir.erase(0, ExtractFileDrive(Dir).size());
    if (!Dir.empty() && Dir[0] == '\\') Dir.erase(0, 1);
  }
  return Dir;
}

std::vector<std::string> TZipWriter::ListMatchKeys() {
  std::vector<std::string> Keys;
  for (int I = 0; I < FilesList().Count(); ++I) Keys.push_back(MatchKey(StoredNameOf(FilesList()[I])));
  return Keys;
}

void TZipWriter::CheckEntryCount() {
  const std::vector<std::string> Listed = ListMatchKeys();
  const std::set<std::string> Keys(Listed.begin(), Listed.end());
  int64_t Count = int64_t(Listed.size());
  for (int I = 0; Updating && Entries && I < Entries->Count(); ++I)
    if (!Keys.count(EntryMatchKey(*Entries->Entry(I)))) ++Count;
  PlannedEntries = static_cast<int>(std::min<int64_t>(Count, MaxListItems));
  if (Count > MaxListItems)
    throw EInOutError(ZipName() + " would hold " + IntToStr(int(Count)) + " entries; an archive holds at most " +
                      IntToStr(MaxListItems) + " (more would need ZIP64, which is not written)");
}

std::string TZipWriter::EntryMatchKey(const TZipHeaderInfo& Entry) { return MatchKey(Entry.FullName()); }
