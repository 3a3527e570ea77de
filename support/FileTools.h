// Path, file-test, folder-creation and folder-expansion helpers shared by both libraries.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <windows.h>

#include "Classes.h"
#include "LongPaths.h"

// Files by their listed paths, with their sizes.
using TFileSizes = std::unordered_map<std::string, int64_t>;

bool IsUNCPath(const std::string& S);
bool HasSubStr(const std::string& S, const std::string& Sub);
std::string AddBackslash(const std::string& S);
std::string RemoveBackslash(const std::string& S);
std::string RemoveBackslashNotRoot(const std::string& S);
bool IsRootPath(const std::string& S);
bool IsDirectory(const std::string& Path);
int64_t GetFileSize64(const std::string& Path);
// 0 when made, 22 for a root, else the Windows error code.
int CreateDirTree(const std::string& Path, LPSECURITY_ATTRIBUTES SecAttr = nullptr);
// Index -1 replaces every folder of List by the files below it; Index >= 0 appends the files
// below the folder List[Index]. A file whose path the ANSI code page cannot hold raises
// EInOutError, unless StandIns is given: the file is then listed under the short (8.3) names of
// the folders and the file that lack an ANSI name, and StandIns maps that form to its own path.
// Sizes, when given, takes each listed file's size from the listing.
void ExpandFolders(TStringList& List, int Index = -1, TWideNames* StandIns = nullptr, TFileSizes* Sizes = nullptr);
