// Files of the ZIP engine: the buffered file stream, and the file, path and volume helpers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "DateUtils.h"
#include "ZipSStrm.h"

namespace ziplib_detail {
// Holds the file of a TLFNFileStream so that it outlives the buffer's final flush.
struct TOwnedFile {
  std::unique_ptr<TFileStream> File;
};
}  // namespace ziplib_detail

// Every file that the engine opens: a buffered stream over a platform file stream it owns.
class TLFNFileStream : private ziplib_detail::TOwnedFile, public TS_BufferStream {
 public:
  // The platform's open modes; EFOpenError or EFCreateError naming the file.
  TLFNFileStream(const std::string& FileName, uint16_t Mode, int32_t BufferSize = DefaultBufferSize);
  // A name beyond the ANSI code page; errors name it in its ANSI form.
  TLFNFileStream(const std::wstring& FileName, uint16_t Mode, int32_t BufferSize = DefaultBufferSize);
  // Takes over File, opened by the caller as FileName and not yet read, written or moved.
  TLFNFileStream(TFileHandle File, const std::wstring& FileName, int32_t BufferSize);
  // Writes pending bytes and closes the file; EWriteError when they cannot all be written.
  // Every later call raises.
  void Close();
  HANDLE GetHandle() const;
  const std::string& FileName() const { return Name(); }
};

inline int MinOf(int A, int B) { return A < B ? A : B; }
inline int MaxOf(int A, int B) { return A > B ? A : B; }
// Part of Whole in percent, rounded half to even, at most 100; 0 when Whole <= 0.
int PercentOf(int Whole, int Part);
int TotalPercent(int64_t Total, int64_t Done);

// In place; answer P.
char* SlashesToUnix(char* P);
char* SlashesToDos(char* P);
std::string& SlashesToUnix(std::string& S);
std::string& SlashesToDos(std::string& S);

// The last / first N characters; all of S when N >= its length, empty when N <= 0.
std::string RightChars(const std::string& S, int N);
std::string LeftChars(const std::string& S, int N);

constexpr char WildcardChars[] = "*?[]";
bool HasWildcards(const std::string& S);

// The file's last write in local time (by Zone, a run's or the one of now) at a DOS date's two
// seconds; the current local time when the file (not a folder) cannot be read.
TDateTime GetFileDateTime(const std::string& FileName, const TTimeZone& Zone = TTimeZone());
// Creates Path and the folders above it; a failure is not reported, but an empty Path raises
// EInOutError.
void ForceDirs(const std::string& Path);
bool IsFilePresent(const std::string& FileName);
bool IsDirPresent(const std::string& Path);
// The current folder of Drive (1 = A:), 0 meaning the current drive.
std::string GetCurDir(uint8_t Drive = 0);
// EInOutError when Dir cannot be made current.
void SetCurDir(const std::string& Dir);
// Copies Source (opened read-only) over Dest in blocks; EInOutError on any failure, a short
// write included.
void CopyFileBlocks(const std::string& Source, const std::string& Dest);

// The characters up to the NUL; nil gives the empty text.
std::string PCharToStr(const char* P);
// A NUL-terminated copy of S up to its first NUL.
std::unique_ptr<char[]> StrToNewPChar(const std::string& S);
// Never nil: an empty S gives a pointer to an empty text.
inline char* StrPtr(std::string& S) { return S.data(); }

// Root like "A:\". GetVolLabel is empty when the volume cannot be read.
bool SetVolLabel(const std::string& Root, const std::string& NewLabel);
std::string GetVolLabel(const std::string& Root);

// Internal consistency checks are not evaluated.
inline void CheckAssertion(bool, const char*) {}
// True when the N bytes at A and B are equal; N <= 0 gives True.
bool SameBytes(const void* A, const void* B, int N);

enum TNamePathMode : uint8_t { npShort = 0, npLong = 1 };
// Path with each existing component in its short (8.3) or long form, also past MAX_PATH;
// missing components stay as they are.
std::string ShortNamePath(const std::string& Path, TNamePathMode Mode = npShort);
