// Files of the ZIP engine: the buffered file stream, and the file, path and volume helpers.
#include "ZipLib.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "FileTools.h"
#include "FileUtils.h"
#include "Handles.h"
#include "LongPaths.h"
#include "SysTools.h"

// Every file is at its start when the stream takes it.
TLFNFileStream::TLFNFileStream(const std::string& FileName, uint16_t Mode, int32_t BufferSize)
    : TOwnedFile{std::make_unique<TFileStream>(FileName, Mode)}, TS_BufferStream(*File, FileName, BufferSize) {
  // The base order matters: TOwnedFile comes first, so File is already open when the buffer is
  // given a reference to it.
  InnerAtStart();
}

TLFNFileStream::TLFNFileStream(const std::wstring& FileName, uint16_t Mode, int32_t BufferSize)
    : TOwnedFile{std::make_unique<TFileStream>(FileName, Mode)}, TS_BufferStream(*File, File->FileName(), BufferSize) {
  InnerAtStart();
}

// The parameter File hides the member and is moved from in the first initializer, so the buffer
// has to be built from this->File.
TLFNFileStream::TLFNFileStream(TFileHandle File, const std::wstring& FileName, int32_t BufferSize)
    : TOwnedFile{std::make_unique<TFileStream>(std::move(File), FileName)},
      TS_BufferStream(*this->File, this->File->FileName(), BufferSize) {
  InnerAtStart();
}

// The order is fixed: Flush still writes through the file, DetachInner lets the buffer go of it,
// and only then is it destroyed. If Flush throws, the file stays owned and attached. A second
// Close finds File null and returns.
void TLFNFileStream::Close() {
  if (!File) return;
  Flush();
  DetachInner();
  File.reset();
}

// Close leaves File null, so the check has to come before the dereference.
HANDLE TLFNFileStream::GetHandle() const {
  CheckOpen();
  return File->Handle();
}

namespace {
// A null P skips the loop and is returned as it is. Replacement stops at the first NUL, while the
// std::string overloads below cover the whole length, embedded NULs included.
char* ReplaceChars(char* P, char From, char To) {
  for (char* C = P; C && *C; ++C)
    if (*C == From) *C = To;
  return P;
}

// Call it directly after the failing API call, since another call in between may overwrite the
// error code read here.
[[noreturn]] void RaiseInOut(const std::string& What) {
  throw EInOutError(What + ". " + SysErrorMessage(GetLastError()));
}

TDateTime CurrentLocalTime() {
  SYSTEMTIME Now;
  GetLocalTime(&Now);
  FILETIME Time;
  TDateTime Result = 0;
  // No zone conversion happens here: the FILETIME holds the local clock reading, not UTC.
  SystemTimeToFileTime(&Now, &Time);
  FileTimeToDateTime(Time, Result);
  return Result;
}
}  // namespace

// The cap matters for entries that grew when compressed: Whole 200 and Part 250 would be 125
// percent and give 100.
int PercentOf(int Whole, int Part) { return std::min(CalcPercent(Whole, Part), 100); }

int TotalPercent(int64_t Total, int64_t Done) {
  CheckAssertion(Total >= Done, "Total Done more than total");
  return std::min(CalcPercent(Total, Done), 100);
}

char* SlashesToUnix(char* P) { return ReplaceChars(P, '\\', '/'); }
char* SlashesToDos(char* P) { return ReplaceChars(P, '/', '\\'); }

std::string& SlashesToUnix(std::string& S) {
  std::replace(S.begin(), S.end(), '\\', '/');
  return S;
}

std::string& SlashesToDos(std::string& S) {
  std::replace(S.begin(), S.end(), '/', '\\');
  return S;
}

std::string RightChars(const std::string& S, int N) {
  if (N <= 0) return "";
  // Comparing with the size first keeps the unsigned subtraction from wrapping: "abc" with N = 5
  // gives "abc", with N = 2 it starts at 1 and gives "bc".
  return static_cast<size_t>(N) >= S.size() ? S : S.substr(S.size() - static_cast<size_t>(N));
}

// No length check is needed, as substr cuts an excessive count to what is there.
std::string LeftChars(const std::string& S, int N) { return N <= 0 ? "" : S.substr(0, static_cast<size_t>(N)); }

bool HasWildcards(const std::string& S) { return S.find_first_of(WildcardChars) != std::string::npos; }

TDateTime GetFileDateTime(const std::string& FileName, const TTimeZone& Zone) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  TDateTime Result;
  // The wide call reaches past MAX_PATH.
  if (GetFileAttributesExW(LongPathForm(AnsiToWide(FileName)).c_str(), GetFileExInfoStandard, &Data) &&
      !(Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      DosDateTimeToDateTime(Zone.DosTimeOf(Data.ftLastWriteTime), Result))
    return Result;
  return CurrentLocalTime();
}

void ForceDirs(const std::string& Path) {
  if (Path.empty()) throw EInOutError("Unable to create directory");
  CreateDirTree(Path);
}

bool IsFilePresent(const std::string& FileName) { return FileExists(FileName); }
bool IsDirPresent(const std::string& Path) { return DirectoryExists(Path); }

std::string GetCurDir(uint8_t Drive) {
  if (Drive == 0) return GetCurrentDir();
  // The full form of a bare drive is that drive's current folder.
  char Bare[] = {static_cast<char>('A' + Drive - 1), ':', 0};
  char Buffer[MAX_PATH + 1];
  // A result of at least the buffer size is the size required, not a length written, so Buffer is
  // not used then and the drive's root is returned, for Drive 3 "C:\".
  DWORD Length = GetFullPathNameA(Bare, sizeof(Buffer), Buffer, nullptr);
  return Length == 0 || Length >= sizeof(Buffer) ? std::string(Bare) + "\\" : RemoveBackslashNotRoot(std::string(Buffer, Length));
}

void SetCurDir(const std::string& Dir) {
  if (!SetCurrentDir(Dir)) RaiseInOut("Cannot make \"" + Dir + "\" the current folder");
}

void CopyFileBlocks(const std::string& Source, const std::string& Dest) {
  TFileHandle From(CreateFileA(Source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!From) RaiseInOut("Cannot open \"" + Source + "\"");
  // CREATE_ALWAYS empties an existing Dest, so Source is opened first: a missing Source leaves
  // Dest untouched. Source is shared for reading only, so copying a file onto itself fails here
  // before anything is lost.
  TFileHandle To(CreateFileA(Dest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!To) RaiseInOut("Cannot create \"" + Dest + "\"");
  char Block[2048];
  for (;;) {
    DWORD Read = 0, Written = 0;
    if (!ReadFile(From.Get(), Block, sizeof(Block), &Read, nullptr)) RaiseInOut("Cannot read \"" + Source + "\"");
    // A successful read of zero bytes is the end of the file; an empty Source thus gives an empty
    // Dest.
    if (Read == 0) return;
    if (!WriteFile(To.Get(), Block, Read, &Written, nullptr)) RaiseInOut("Cannot write \"" + Dest + "\"");
    // WriteFile reported success here, so there is no error code to quote and RaiseInOut is not
    // used.
    if (Written != Read) throw EInOutError("Cannot write \"" + Dest + "\": the disk is full");
  }
}

std::string PCharToStr(const char* P) { return P ? std::string(P) : std::string(); }

std::unique_ptr<char[]> StrToNewPChar(const std::string& S) {
  // Measured to the first NUL rather than by size(): a five-character "ab", NUL, "cd" gives Length
  // 2 and a three-byte copy.
  size_t Length = std::strlen(S.c_str());
  auto Text = std::make_unique<char[]>(Length + 1);
  std::memcpy(Text.get(), S.c_str(), Length + 1);
  return Text;
}

bool SetVolLabel(const std::string& Root, const std::string& NewLabel) {
  return SetVolumeLabelA(Root.c_str(), NewLabel.c_str()) != 0;
}

// An empty answer can mean a volume without a label as well as one that could not be read.
std::string GetVolLabel(const std::string& Root) {
  char Label[14] = {};
  TErrorModeScope ErrorMode;
  if (!GetVolumeInformationA(Root.c_str(), Label, sizeof(Label), nullptr, nullptr, nullptr, nullptr, 0)) return "";
  return Label;
}

// Testing N first keeps a negative count from becoming a huge size_t, and leaves A and B untouched
// when there is nothing to compare.
bool SameBytes(const void* A, const void* B, int N) { return N <= 0 || std::memcmp(A, B, static_cast<size_t>(N)) == 0; }

std::string ShortNamePath(const std::string& Path, TNamePathMode Mode) {
  return TPathNames(Mode == npLong ? nfLong : nfShort).Of(Path);
}
