// Path, file-test, folder-creation and folder-expansion helpers shared by both libraries.
#include "FileTools.h"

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

// A junction or link may lead back into its own ancestors; the walk does not follow one.
bool IsLinkedFolder(const WIN32_FIND_DATAA& Data) {
  return HasAttribute(Data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY) &&
         HasAttribute(Data.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
}

// Appends every file below the folder List[Index], depth first, in the file system's order.
void AppendFilesBelow(TStringList& List, int Index) {
  std::string Folder = AddBackslash(List[Index]);
  TErrorModeScope ErrorMode;
  WIN32_FIND_DATAA Data;
  TFindHandle Find = FindFirst(Folder + "*.*", Data);
  if (!Find) return;
  do {
    std::string Name = Data.cFileName;
    if (Name == "." || Name == ".." || IsLinkedFolder(Data)) continue;
    std::string Path = Folder + Name;
    // The listing's own attributes answer what a search for the one name would: a second
    // search per entry doubles the walk's cost on large trees.
    if (!HasAttribute(Data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY)) {
      List.Add(Path);
    } else {
      int SubFolder = List.Add(Path);
      AppendFilesBelow(List, SubFolder);
      List.Delete(SubFolder);
    }
  } while (FindNextFileA(Find.Get(), &Data));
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

bool IsFile(const std::string& Path) {
  TErrorModeScope ErrorMode;
  WIN32_FIND_DATAA Data;
  return FindFirst(Path, Data) && !HasAttribute(Data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
}

int64_t GetFileSize64(const std::string& Path) {
  if (Path.empty()) return 0;
  TErrorModeScope ErrorMode;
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

void ExpandFolders(TStringList& List, int Index) {
  if (Index >= 0) return AppendFilesBelow(List, Index);
  // What the expansion appends lies beyond Count and is not looked at again.
  for (int I = 0, Count = List.Count(); I < Count;) {
    if (DirectoryExists(List[I])) {
      AppendFilesBelow(List, I);
      List.Delete(I);
      --Count;
    } else {
      ++I;
    }
  }
}
