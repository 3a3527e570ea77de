// Path, file-test, folder-creation and folder-expansion helpers shared by both libraries.
#include "FileTools.h"

#include <optional>
#include <vector>

#include "FolderWalk.h"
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

// A listed entry's ANSI name: its own, or, where stand-ins are taken, its short name.
std::optional<std::string> AnsiNameOf(const WIN32_FIND_DATAW& Data, bool StandIns, bool& StandIn) {
  if (std::optional<std::string> Own = WideToAnsiExact(Data.cFileName)) return Own;
  StandIn = true;
  if (!StandIns || !Data.cAlternateFileName[0]) return std::nullopt;
  return WideToAnsiExact(Data.cAlternateFileName);
}

// The ANSI form of a folder on the walk's path, with its trailing backslash.
struct TAnsiFolder {
  std::optional<std::string> Form;  // nullopt when a name on the way has none
  bool StandIn = false;  // the form takes a short name for a name the code page cannot hold
};

// Appends every file below Folder, depth first, in the file system's order.
void AppendFilesBelow(TStringList& List, const std::string& Folder, TWideNames* StandIns, TFileSizes* Sizes) {
  TFolderWalk Walk(AnsiToWide(AddBackslash(Folder)));
  // One for each level of the walk's path.
  std::vector<TAnsiFolder> Forms{{AddBackslash(Folder), false}};
  while (Walk.Next()) {
    Forms.resize(Walk.Depth() + 1);
    const WIN32_FIND_DATAW& Data = Walk.Entry();
    bool StandIn = Forms.back().StandIn;
    const std::optional<std::string> AnsiName = AnsiNameOf(Data, StandIns, StandIn);
    std::optional<std::string> AnsiPath;
    if (Forms.back().Form && AnsiName) AnsiPath = *Forms.back().Form + *AnsiName;
    // The listing's own attributes answer what a search for the one name would: a second
    // search per entry doubles the walk's cost on large trees.
    if (Walk.IsFolder()) {
      if (AnsiPath) *AnsiPath += '\\';
      if (Walk.Enter()) Forms.push_back({std::move(AnsiPath), StandIn});
      continue;
    }
    if (!AnsiPath)
      throw EInOutError("The name of \"" + WideToAnsi(Walk.Path()) + "\" has no form in the ANSI code page; it cannot be packed");
    List.Add(*AnsiPath);
    if (StandIn) StandIns->insert_or_assign(*AnsiPath, Walk.Path());
    if (Sizes) Sizes->insert_or_assign(*AnsiPath, MakeInt64(Data.nFileSizeLow, Data.nFileSizeHigh));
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
