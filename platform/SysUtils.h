// Runtime routines of the platform layer: exception classes, string, path and file routines.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <windows.h>

// Base of every failure raised inside a library; the message is what the user or host sees.
class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const std::string& Message() const { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

#define PLATFORM_EXCEPTION(Name, Base) \
  class Name : public Base {           \
   public:                             \
    using Base::Base;                  \
  }

PLATFORM_EXCEPTION(EAbort, Exception);
PLATFORM_EXCEPTION(EConvertError, Exception);
PLATFORM_EXCEPTION(EOutOfMemory, Exception);
PLATFORM_EXCEPTION(EOutOfResources, Exception);
PLATFORM_EXCEPTION(EInOutError, Exception);
PLATFORM_EXCEPTION(EListError, Exception);
// A stream's failure; ErrorCode is the system's reason when one of its calls failed, else 0.
class EStreamError : public Exception {
 public:
  explicit EStreamError(std::string Message, DWORD ErrorCode = 0)
      : Exception(std::move(Message)), ErrorCode(ErrorCode) {}
  DWORD ErrorCode;
};
PLATFORM_EXCEPTION(EFCreateError, EStreamError);
PLATFORM_EXCEPTION(EFOpenError, EStreamError);
PLATFORM_EXCEPTION(EReadError, EStreamError);
PLATFORM_EXCEPTION(EWriteError, EStreamError);

// A failed Windows call, with the system's error code and text.
class EOSError : public Exception {
 public:
  EOSError(DWORD ErrorCode, const std::string& Message) : Exception(Message), ErrorCode(ErrorCode) {}
  DWORD ErrorCode;
};

std::string SysErrorMessage(DWORD ErrorCode);
[[noreturn]] void RaiseLastOSError(const std::string& What);
std::string Format(const char* Pattern, ...) __attribute__((format(printf, 1, 2)));

// Strings. The Ansi routines follow the system's ANSI code page.
std::string AnsiUpperCase(const std::string& S);
std::string AnsiLowerCase(const std::string& S);
int AnsiCompareText(const std::string& A, const std::string& B);
int AnsiCompareStr(const std::string& A, const std::string& B);
bool SameText(const std::string& A, const std::string& B);
std::string Trim(const std::string& S);
// The same without a copy.
std::string_view TrimmedView(std::string_view S);
std::string IntToStr(int64_t Value);
int StrToInt(const std::string& S);
int StrToIntDef(const std::string& S, int Default);
// Between the system's ANSI and OEM code pages (names stored in archives are OEM).
std::string AnsiToOem(const std::string& S);
std::string OemToAnsi(const std::string& S);
// Whether S comes back from the OEM code page as it was: the ANSI page holds characters, the
// euro sign among them, that the OEM page lacks.
bool OemHolds(const std::string& S);
// Folds only the letters a to z to A to Z, compares byte by byte: the difference of the first
// folded bytes that differ, else of the lengths. The same in every locale.
int CompareTextOrdinal(const std::string& A, const std::string& B);

// Paths: backslash and colon delimit a path's parts.
int LastDelimiter(const std::string& Delimiters, const std::string& S);  // 0-based, -1 if none
std::string ExtractFilePath(const std::string& FileName);  // up to and including the last \ or :
std::string ExtractFileDir(const std::string& FileName);   // the same without a trailing \ unless a root
std::string ExtractFileName(const std::string& FileName);
// "C:" or "\\server\share" at the start of FileName, else empty.
std::string ExtractFileDrive(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);   // from the last dot of the name, dot included
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
std::string IncludeTrailingPathDelimiter(const std::string& S);
std::string ExcludeTrailingPathDelimiter(const std::string& S);
std::string ExpandFileName(const std::string& FileName);

// Files and folders.
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Name);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& Dir);
std::string GetTempDir();  // with a trailing backslash
// Free bytes on Drive (1 = A, 0 the current drive); -1 when the drive cannot be read.
int64_t DiskFree(uint8_t Drive);
// The module (library or program) that holds this code, for its own resources.
HMODULE ThisModule();

// Restores the process's current folder when it goes out of scope.
class TCurrentDirScope {
 public:
  TCurrentDirScope() : FSaved(GetCurrentDir()) {}
  ~TCurrentDirScope() { SetCurrentDir(FSaved); }
  TCurrentDirScope(const TCurrentDirScope&) = delete;
  TCurrentDirScope& operator=(const TCurrentDirScope&) = delete;

 private:
  std::string FSaved;
};

// Sets the process error mode so that no critical-error box appears; restores it afterwards.
class TErrorModeScope {
 public:
  TErrorModeScope() : FSaved(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  ~TErrorModeScope() { SetErrorMode(FSaved); }
  TErrorModeScope(const TErrorModeScope&) = delete;
  TErrorModeScope& operator=(const TErrorModeScope&) = delete;

 private:
  UINT FSaved;
};
