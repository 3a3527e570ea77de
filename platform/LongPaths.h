// Files beyond the reach of the ANSI calls: names that the ANSI code page cannot hold and paths
// longer than MAX_PATH. Paths are wide strings; a long one reaches the wide calls in its "\\?\"
// form, every other one as it stands.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <windows.h>


// What WideToAnsi makes of a character that the ANSI code page lacks: '?', or its code point
// (U+03A9 as "<U+03A9>"), so that a name shown in a message tells which file it is.
enum class TAnsiFallback { QuestionMark, CodePoint };

// Conversions. Invalid input bytes become U+FFFD; WideToAnsiExact answers nothing for a
// character that the ANSI code page lacks.
std::wstring AnsiToWide(const std::string& S);
std::wstring Utf8ToWide(const std::string& S);
std::string WideToUtf8(const std::wstring& S);
// S in any code page that Windows converts to (CP_UTF8 and the like).
std::string WideToCodePage(UINT CodePage, const std::wstring& S);
std::string WideToAnsi(const std::wstring& S, TAnsiFallback Fallback = TAnsiFallback::QuestionMark);
std::optional<std::string> WideToAnsiExact(const std::wstring& S);
std::wstring OemToWide(const std::string& S);
std::string WideToOem(const std::wstring& S);
bool IsValidUtf8(const std::string& S);
bool IsPlainAscii(const std::string& S);

// Paths whose names the ANSI code page cannot hold, by the ANSI form that stands for each: the
// path with a short (8.3) name for every name without an ANSI form.
using TWideNames = std::unordered_map<std::string, std::wstring>;

// The longest path that the wide calls take, in characters, with room for the "\\?\UNC\" prefix:
// a longer one is no file's path (and a length past it can wrap around below the system).
constexpr size_t MaxWidePathLength = 32767 - 8;

// The form under which a path is known where Windows compares names without case.
std::wstring PathKey(std::wstring Path);
// The same in place, for a caller that keeps one buffer for many keys.
void MakePathKey(std::wstring& Path);

// The folder part of Path, without its trailing backslash unless it is a root ("C:\").
std::wstring FileDirW(const std::wstring& Path);
// The length of that part: where it ends in Path.
size_t FileDirLength(const std::wstring& Path);

// The full path of Path ("/" as "\", "." and ".." resolved against the current folder).
std::wstring FullPathW(const std::wstring& Path);
// The form in which the wide calls take Path: "\\?\C:\..." or "\\?\UNC\srv\share\..." for a
// path too long for the plain form, otherwise Path itself.
std::wstring LongPathForm(const std::wstring& Path);

// INVALID_FILE_ATTRIBUTES when Path does not exist. A drive without its disk answers so too,
// without asking the user for one.
DWORD FileAttributesW(const std::wstring& Path);
// The one test of whether a file or a folder is there, for every path of any length (the ANSI
// FileExists and DirectoryExists of SysUtils pass theirs on). A pattern names neither.
bool FolderExistsW(const std::wstring& Path);
bool FileExistsW(const std::wstring& Path);
// Creates Path and every missing folder above it, one level per turn of a loop from the root
// down. 0 when made, else the Windows error of the first level that could not be made
// (ERROR_ALREADY_EXISTS when Path was there already).
int CreateFolderTree(const std::wstring& Path, LPSECURITY_ATTRIBUTES SecAttr = nullptr);
// The size of the file Path; 0 when there is no file of that name.
int64_t FileSizeW(const std::wstring& Path);
// The bytes that the caller may still write on the volume of the folder Folder; nothing when the
// system cannot say.
std::optional<int64_t> FreeBytesW(const std::wstring& Folder);
// Replaces an existing NewName.
bool MoveFileLong(const std::wstring& OldName, const std::wstring& NewName);
// Gives the open File the name NewName, replacing an existing NewName, through the handle: a
// rename by name opens the file again and looks both names up. File needs DELETE access, which
// fmCreateNew gives. False with the last error set when it cannot be renamed.
bool RenameOpenFile(HANDLE File, const std::wstring& NewName);
bool DeleteFileLong(const std::wstring& Path);

// A file handle by the platform's open modes (fmCreate, fmCreateNew, or access | share);
// INVALID_HANDLE_VALUE with the last error set when it cannot be had.
HANDLE OpenFileLong(const std::wstring& FileName, uint16_t Mode);
