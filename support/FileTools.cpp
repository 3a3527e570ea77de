// Path, file-test, folder-creation and folder-expansion helpers shared by both libraries.
#include "FileTools.h"

#include <optional>
#include <vector>

#include "Handles.h"
#include "LongPaths.h"
#include "SysTools.h"
#include "nettools.h"

namespace {
bool IsDriveLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

bool HasAttribute(DWORD Attributes, DWORD Attribute) { return (Attributes & Attribute) != 0; }

// Requires: the caller guards the error mode.
TFindHandle FindFirst(const std::string& Path, WIN32_FIND_DATAA& Data) {
  return TFindHandle(FindFirstFileA(Path.c_str(), &Data));
}

// A folder as the file system knows it, whatever path leads there.
struct TFolderId {
  DWORD VolumeSerial = 0, IndexHigh = 0, IndexLow = 0;
  bool operator==(const TFolderId&) const = default;
};

std::optional<TFolderId> FolderIdOf(const std::wstring& Folder) {
  TFileHandle Handle(CreateFileW(LongPathForm(Folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION Info;
  if (!Handle || !GetFileInformationByHandle(Handle.Get(), &Info)) return std::nullopt;
  return TFolderId{Info.dwVolumeSerialNumber, Info.nFileIndexHigh, Info.nFileIndexLow};
}

// One folder of the walk's path: its listing in progress, and its identity once asked for.
struct TWalkLevel {
  std::wstring Folder;  // with its trailing backslash
  // The folder's ANSI form, with its trailing backslash; nullopt when a name has none.
  std::optional<std::string> AnsiFolder;
  bool StandIn;  // the ANSI form takes a short name for a name the code page cannot hold
  TFindHandle Find;
  WIN32_FIND_DATAW Data;
  bool HasData;  // Data holds an entry not yet looked at
  std::optional<std::optional<TFolderId>> Id;

  const std::optional<TFolderId>& IdOf() {
    if (!Id) Id = FolderIdOf(Folder);
    return *Id;
  }
};

// A folder that is there but cannot be listed (access denied) would drop its files without a
// word; a folder that is gone has nothing to drop.
void CheckListingError(const std::wstring& Folder) {
  const DWORD Error = GetLastError();
  if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND || Error == ERROR_NO_MORE_FILES) return;
  throw EInOutError("The folder \"" + WideToAnsi(Folder) + "\" cannot be listed: " + SysErrorMessage(Error));
}

// Requires: the caller guards the error mode.
TWalkLevel OpenLevel(const std::wstring& Folder, std::optional<std::string> AnsiFolder, bool StandIn) {
  TWalkLevel Level{Folder, std::move(AnsiFolder), StandIn, TFindHandle(), {}, false, std::nullopt};
  Level.Find = TFindHandle(FindFirstFileW(LongPathForm(Folder + L"*.*").c_str(), &Level.Data));
  Level.HasData = static_cast<bool>(Level.Find);
  if (!Level.HasData) CheckListingError(Folder);
  return Level;
}

// A mounted volume or a folder linked on purpose is walked; only a link back to a folder on the
// walk's own path is not, so that a cycle ends.
bool LeadsBack(const std::wstring& Folder, std::vector<TWalkLevel>& Path) {
  std::optional<TFolderId> Id = FolderIdOf(Folder);
  if (!Id) return false;
  for (TWalkLevel& Level : Path)
    if (Level.IdOf() == Id) return true;
  return false;
}

// A listed entry's ANSI name: its own, or, where stand-ins are taken, its short name.
std::optional<std::string> AnsiNameOf(const WIN32_FIND_DATAW& Data, bool StandIns, bool& StandIn) {
  if (std::optional<std::string> Own = WideToAnsiExact(Data.cFileName)) return Own;
  StandIn = true;
  if (!StandIns || !Data.cAlternateFileName[0]) return std::nullopt;
  return WideToAnsiExact(Data.cAlternateFileName);
}

// Appends every file below Folder, depth first, in the file system's order. A loop over the
// walk's path rather than a recursion: a tree may be deeper than the stack.
void AppendFilesBelow(TStringList& List, const std::string& Folder, TWideNames* StandIns, TFileSizes* Sizes) {
  TErrorModeScope ErrorMode;
  std::vector<TWalkLevel> Path;
  Path.push_back(OpenLevel(AnsiToWide(AddBackslash(Folder)), AddBackslash(Folder), false));
  while (!Path.empty()) {
    TWalkLevel& Level = Path.back();
    if (!Level.HasData) {
      Path.pop_back();
      continue;
    }
    WIN32_FIND_DATAW Data = Level.Data;
    Level.HasData = FindNextFileW(Level.Find.Get(), &Level.Data);
    if (!Level.HasData) CheckListingError(Level.Folder);
    std::wstring Name = Data.cFileName;
    if (Name == L"." || Name == L"..") continue;
    std::wstring Child = Level.Folder + Name;
    bool StandIn = Level.StandIn;
    const std::optional<std::string> AnsiName = AnsiNameOf(Data, StandIns, StandIn);
    std::optional<std::string> AnsiChild;
    if (Level.AnsiFolder && AnsiName) AnsiChild = *Level.AnsiFolder + *AnsiName;
    // The listing's own attributes answer what a search for the one name would: a second
    // search per entry doubles the walk's cost on large trees.
    if (!HasAttribute(Data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY)) {
      if (!AnsiChild)
        throw EInOutError("The name of \"" + WideToAnsi(Child) + "\" has no form in the ANSI code page; it cannot be packed");
      List.Add(*AnsiChild);
      if (StandIn) StandIns->insert_or_assign(*AnsiChild, Child);
      if (Sizes) Sizes->insert_or_assign(*AnsiChild, MakeInt64(Data.nFileSizeLow, Data.nFileSizeHigh));
    } else if (!HasAttribute(Data.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT) || !LeadsBack(Child, Path)) {
      if (AnsiChild) *AnsiChild += '\\';
      Path.push_back(OpenLevel(Child + L"\\", std::move(AnsiChild), StandIn));
    }
  }
}
}  // namespace

bool IsUNCPath(const std::string& S) { return S.size() > 2 && S[0] == '\\' && S[1] == '\\'; }

bool HasSubStr(const std::string& S, const std::string& Sub) {
  return !Sub.empty() && S.find(Sub) != std::string::npos;
}

std::string AddBackslash(const std::string& S) {
  if (S.empty() || S.back() == '\\') return S;
  if (S.size() == 1 && IsDriveLetter(S[0])) return S + ":\\";
  return S + '\\';
}

std::string RemoveBackslash(const std::string& S) {
  return !S.empty() && S.back() == '\\' ? S.substr(0, S.size() - 1) : S;
}

// The trailing backslash is looked at first: the root test of a UNC path may connect to its share.
std::string RemoveBackslashNotRoot(const std::string& S) {
  return !S.empty() && S.back() == '\\' && !IsRootPath(S) ? RemoveBackslash(S) : S;
}

bool IsRootPath(const std::string& S) {
  std::string T = RemoveBackslash(S);
  if (!IsUNCPath(T)) return (T.size() == 2 || T.size() == 3) && T[1] == ':';
  // \\server\share: the part before it is no folder; deeper, only an unreachable share is a root.
  return ExtractFilePath(T) != T && !IsDirectory(ExtractFileDir(T));
}

bool IsDirectory(const std::string& Path) {
  if (IsUNCPath(Path) && !CheckShareAccess(Path, true)) return false;
  return DirectoryExists(Path);
}

int64_t GetFileSize64(const std::string& Path) {
  if (Path.empty()) return 0;
  TErrorModeScope ErrorMode;
  // The attributes answer without a directory search; the search stays for what they cannot
  // answer (patterns, files the system keeps locked).
  WIN32_FILE_ATTRIBUTE_DATA Info;
  if (GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Info))
    return HasAttribute(Info.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY) ? 0
                                                                         : MakeInt64(Info.nFileSizeLow, Info.nFileSizeHigh);
  WIN32_FIND_DATAA Data;
  if (!FindFirst(Path, Data) || HasAttribute(Data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return MakeInt64(Data.nFileSizeLow, Data.nFileSizeHigh);
}

int CreateDirTree(const std::string& Path, LPSECURITY_ATTRIBUTES SecAttr) {
  if (Path.empty()) return 0;
  TErrorModeScope ErrorMode;
  std::string Folder = RemoveBackslashNotRoot(Path);
  if (IsRootPath(Folder)) return 22;
  return CreateFolderTree(AnsiToWide(Folder), SecAttr);
}

void ExpandFolders(TStringList& List, int Index, TWideNames* StandIns, TFileSizes* Sizes) {
  if (Index >= 0) return AppendFilesBelow(List, List[Index], StandIns, Sizes);
  // What the expansion appends lies beyond Count and is not looked at again.
  for (int I = 0, Count = List.Count(); I < Count;) {
    if (FolderExistsW(AnsiToWide(List[I]))) {
      AppendFilesBelow(List, List[I], StandIns, Sizes);
      List.Delete(I);
      --Count;
    } else {
      ++I;
    }
  }
}
