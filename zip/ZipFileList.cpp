// The packing run's file list: masks and bare names expanded, missing items dropped, and the
// stored name each listed file would get, by which it is matched with the stored entries.
#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FileUtils.h"
#include "OwnArchive.h"
#include "ZipDirSearch.h"
#include "ZipWriter.h"

namespace {

// Stored names match when they differ only in the letters A to Z.
std::string MatchKey(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return S;
}

// Folder and Root end with a backslash, so a common beginning ends between whole components.
bool IsBelowFolder(const std::string& Folder, const std::string& Root) {
  return !Root.empty() && Folder.size() >= Root.size() &&
         AnsiCompareText(Folder.substr(0, Root.size()), Root) == 0;
}

// A folder given with a trailing backslash is that folder; a drive's root keeps its backslash.
std::string WithoutTrailingDelimiter(const std::string& Item) {
  const std::string Trimmed = ExcludeTrailingPathDelimiter(Item);
  return Trimmed.size() > ExtractFileDrive(Trimmed).size() ? Trimmed : Item;
}

}  // namespace

void TZipWriter::ExpandFilesList() {
  FShortNames = TPathNames();
  FListedBytes.clear();
  TStringList& List = FilesList();
  std::vector<std::string> Masks;
  // The archive itself is never packed into itself, whether a mask or a selected folder names
  // it; a new one does not exist yet.
  const TOwnArchive Archive(ZipName());
  const TFileSizes Listed = std::exchange(ListedSizes, {});
  // Freshening takes only the files of stored names.
  std::unordered_set<std::string> StoredKeys;
  for (int I = 0; ZipAction == zaFreshen && Entries && I < Entries->Count(); ++I)
    StoredKeys.insert(EntryMatchKey(*Entries->Entry(I)));
  for (int I = 0; I < List.Count();) {
    std::string Item = WithoutTrailingDelimiter(List[I]);
    List.SetString(I, Item);
    // "[" and "]" may be part of a real name: a file of that very name is that file.
    if (!Listed.contains(Item) && HasWildcards(Item) && !IsFilePresent(Item)) {
      Masks.push_back(Item);
      List.Delete(I);
      continue;
    }
    if (ExtractFilePath(Item).empty()) {
      Item = RootDir() + Item;
      List.SetString(I, Item);
    }
    if (Archive.IsNamedBy(Item)) {
      List.Delete(I);
      continue;
    }
    const std::optional<int64_t> Size = ListedItemSize(Item, Listed);
    if (!Size) {
      List.Delete(I);
      if (OnNoSuchFile) OnNoSuchFile(this, Item);
      continue;
    }
    if (!TakeListedFile(Item, *Size, StoredKeys)) {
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
      if (Archive.IsNamedBy(File)) continue;
      if (TakeListedFile(File, Rec.Size, StoredKeys)) List.Add(File);
    }
  }
}

std::optional<int64_t> TZipWriter::ListedItemSize(const std::string& Item, const TFileSizes& Listed) {
  if (const auto Known = Listed.find(Item); Known != Listed.end()) return Known->second;
  TSearchRec Rec;
  if (!FindFirstMatch(Item, Rec)) return std::nullopt;
  return Rec.Size;
}

bool TZipWriter::TakeListedFile(const std::string& Item, int64_t Size, const std::unordered_set<std::string>& StoredKeys) {
  if (ZipAction == zaFreshen && !StoredKeys.contains(MatchKeyOf(Item))) return false;
  TotalBytes += Size;
  FListedBytes[Item] = Size;
  return true;
}

std::string TZipWriter::StoredNameOf(const std::string& Item) const {
  const std::string FName = NameFormOf(Item);
  return StoredPathOf(FName) + ExtractFileName(FName);
}

std::string TZipWriter::StoredPathOf(const std::string& FileName) const {
  if (!StorePaths()) return std::string();
  const std::string Folder = ExtractFileDir(FileName);
  if (Folder.empty()) return std::string();
  std::string Dir = Folder + '\\';
  if (Dir.size() >= 2 && Dir[Dir.size() - 2] == '\\') Dir.pop_back();
  if (RelativePaths()) {
    const std::string Root = NameFormOf(RootDir());
    if (IsBelowFolder(Dir, Root)) return Dir.substr(Root.size());
  } else if (StoreVolumes()) {
    return Dir;
  }
  // Outside the root, and without volumes, the folder is stored without its drive.
  Dir.erase(0, ExtractFileDrive(Dir).size());
  if (!Dir.empty() && Dir[0] == '\\') Dir.erase(0, 1);
  return Dir;
}

std::string TZipWriter::NameFormOf(const std::string& Path) const { return Store83Names ? FShortNames.Of(Path) : Path; }

std::wstring TZipWriter::WideStoredNameOf(const std::string& Item) const {
  if (Store83Names) return std::wstring();
  const auto Wide = WideNames.find(Item);
  if (Wide == WideNames.end()) return std::wstring();
  // The stand-in names the same folders and file: the stored name is the path's tail of as many
  // components as the stand-in's stored name has.
  const std::string Stored = StoredNameOf(Item);
  const std::wstring& Path = Wide->second;
  size_t Start = Path.size();
  for (auto Parts = std::count(Stored.begin(), Stored.end(), '\\') + 1; Parts > 0; --Parts) {
    Start = Start == 0 ? std::wstring::npos : Path.rfind(L'\\', Start - 1);
    if (Start == std::wstring::npos) return Path;
  }
  return Path.substr(Start + 1);
}

// Names as texts: an entry stored in UTF-8 and a file listed by its stand-in meet in their own
// names, which their ANSI forms do not hold.
std::string TZipWriter::MatchKeyOf(const std::string& Item) const {
  const std::wstring Wide = WideStoredNameOf(Item);
  return MatchKey(WideToUtf8(Wide.empty() ? AnsiToWide(StoredNameOf(Item)) : Wide));
}

std::vector<std::string> TZipWriter::ListMatchKeys() {
  std::vector<std::string> Keys;
  for (int I = 0; I < FilesList().Count(); ++I) Keys.push_back(MatchKeyOf(FilesList()[I]));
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

std::string TZipWriter::EntryMatchKey(const TZipHeaderInfo& Entry) {
  return MatchKey(WideToUtf8(Entry.WideName.empty() ? AnsiToWide(Entry.FullName()) : Entry.WideName));
}
