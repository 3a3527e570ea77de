// The cabinet library's callbacks over the Windows file functions. Each one runs through
// CabCallback, so nothing raised here unwinds through the library's frames.
#include "CabComps.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <utility>
#include <cstring>

#include "DateUtils.h"
#include "LongPaths.h"
#include "PointerSet.h"
#include "SysUtils.h"
#include "TempFile.h"
#include "WriteAside.h"

namespace {
HANDLE AsHandle(INT_PTR Handle) { return reinterpret_cast<HANDLE>(Handle); }
INT_PTR AsCabHandle(HANDLE Handle) { return reinterpret_cast<INT_PTR>(Handle); }
// The library reports the code a failing callback gives it: a failure always gives one.
int LastErrorOr(DWORD Fallback) {
  DWORD Error = GetLastError();
  return static_cast<int>(Error != NO_ERROR ? Error : Fallback);
}
int LastError() { return LastErrorOr(ERROR_GEN_FAILURE); }

DWORD AccessOf(int OFlag) {
  switch (OFlag & 3) {
    case cabO_RDONLY: return GENERIC_READ;
    case cabO_WRONLY: return GENERIC_WRITE;
    default: return GENERIC_READ | GENERIC_WRITE;
  }
}

DWORD CreationOf(int OFlag) {
  bool Create = OFlag & cabO_CREAT;
  if ((OFlag & cabO_EXCL) && Create) return CREATE_NEW;
  if ((OFlag & cabO_TRUNC) && Create) return CREATE_ALWAYS;
  if (OFlag & cabO_TRUNC) return TRUNCATE_EXISTING;
  if (Create) return OPEN_ALWAYS;
  return OPEN_EXISTING;
}

DWORD FlagsAndAttributesOf(int OFlag) {
  bool Create = OFlag & cabO_CREAT;
  DWORD Result = (OFlag & cabO_SHORT_LIVED) && Create ? FILE_ATTRIBUTE_TEMPORARY : FILE_ATTRIBUTE_NORMAL;
  if (OFlag & cabO_RANDOM) Result |= FILE_FLAG_RANDOM_ACCESS;
  if (OFlag & cabO_SEQUENTIAL) Result |= FILE_FLAG_SEQUENTIAL_SCAN;
  if ((OFlag & cabO_TEMPORARY) && Create) Result |= FILE_FLAG_DELETE_ON_CLOSE;
  return Result;
}

// Create(Access, Creation, FlagsAndAttributes) opens the file by its name.
template <typename TCreate>
INT_PTR OpenByFlags(int OFlag, int& Err, TCreate&& Create) {
  HANDLE Handle = Create(AccessOf(OFlag), CreationOf(OFlag), FlagsAndAttributesOf(OFlag));
  if (Handle == INVALID_HANDLE_VALUE) {
    Err = LastError();
    return -1;
  }
  if ((OFlag & cabO_APPEND) && SetFilePointer(Handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    Err = LastError();
    CloseHandle(Handle);
    return -1;
  }
  return AsCabHandle(Handle);
}

// FDI's file callbacks have no error out-value: a failure is kept in CabLastIOError.
template <typename TResult, typename TCall>
TResult WithLastIOError(TResult Failure, TCall&& Call) {
  return CabCallback(Failure, [&] {
    int Err = 0;
    TResult Result = Call(Err);
    if (Err != 0) CabLastIOError = static_cast<DWORD>(Err);
    return Result;
  });
}
}  // namespace

INT_PTR CabFileOpen(const char* FileName, int OFlag, int, int& Err) {
  return OpenByFlags(OFlag, Err, [&](DWORD Access, DWORD Creation, DWORD Flags) {
    return CreateFileA(FileName, Access, FILE_SHARE_READ, nullptr, Creation, Flags, nullptr);
  });
}

INT_PTR CabFileOpen(const std::wstring& FileName, int OFlag, int, int& Err) {
  return OpenByFlags(OFlag, Err, [&](DWORD Access, DWORD Creation, DWORD Flags) {
    return CreateFileW(LongPathForm(FileName).c_str(), Access, FILE_SHARE_READ, nullptr, Creation, Flags, nullptr);
  });
}

int32_t CabFileRead(INT_PTR Handle, void* Buffer, UINT Count, int& Err) {
  DWORD Read = 0;
  if (!ReadFile(AsHandle(Handle), Buffer, Count, &Read, nullptr)) {
    Err = LastErrorOr(ERROR_READ_FAULT);
    return -1;
  }
  return static_cast<int32_t>(Read);
}

int32_t CabFileWrite(INT_PTR Handle, const void* Buffer, UINT Count, int& Err) {
  DWORD Written = 0;
  if (!WriteFile(AsHandle(Handle), Buffer, Count, &Written, nullptr)) {
    Err = LastErrorOr(ERROR_WRITE_FAULT);
    return -1;
  }
  // A write that stops short without an error is a full disk.
  if (Written < Count) Err = ERROR_DISK_FULL;
  return static_cast<int32_t>(Written);
}

int CabFileClose(INT_PTR Handle, int& Err) {
  if (!CloseHandle(AsHandle(Handle))) {
    Err = LastError();
    return -1;
  }
  return 0;
}

// A position with all 32 bits set reads as a failure: files here stay below 4 GiB.
LONG CabFileSeek(INT_PTR Handle, LONG Distance, int Method, int& Err) {
  DWORD Position = SetFilePointer(AsHandle(Handle), Distance, nullptr, static_cast<DWORD>(Method));
  if (Position == INVALID_SET_FILE_POINTER) {
    Err = LastErrorOr(ERROR_FILE_TOO_LARGE);
    return -1;
  }
  return static_cast<LONG>(Position);
}

int CabFileDelete(const char* FileName, int& Err) {
  if (!DeleteFileA(FileName)) {
    Err = LastError();
    return -1;
  }
  return 0;
}

INT_PTR CabGetOpenInfo(const char* FileName, USHORT& Date, USHORT& Time, USHORT& Attribs, int& Err) {
  // By the wide call, so that a file in a folder deeper than MAX_PATH opens too.
  INT_PTR Opened = CabFileOpen(AnsiToWide(FileName), cabO_RDONLY | cabO_SEQUENTIAL, 0, Err);
  if (Opened == -1) return -1;
  HANDLE Handle = AsHandle(Opened);
  // The basic information alone: the whole record asks for the volume as well, which costs
  // more than the rest of a small file's work.
  FILE_BASIC_INFO Info;
  if (!GetFileInformationByHandleEx(Handle, FileBasicInfo, &Info, sizeof Info)) {
    Err = LastError();
    CloseHandle(Handle);
    return -1;
  }
  FILETIME Write{DWORD(Info.LastWriteTime.LowPart), DWORD(Info.LastWriteTime.HighPart)};
  const uint32_t Dos = DosTimeOfFileTime(Write);
  Date = HIWORD(Dos);
  Time = LOWORD(Dos);
  Attribs = static_cast<USHORT>(Info.FileAttributes & 0x27);
  return AsCabHandle(Handle);  // read access is all the library asks of it: no second open
}

bool CabSetFileInfo(const std::wstring& FileName, USHORT Date, USHORT Time, USHORT Attribs, int& Err) {
  INT_PTR Handle = CabFileOpen(FileName, cabO_RDWR | cabO_SEQUENTIAL, 0, Err);
  if (Handle == -1) return false;
  CabSetFileTime(Handle, Date, Time);
  CloseHandle(AsHandle(Handle));
  SetFileAttributesW(LongPathForm(FileName).c_str(), Attribs & 0x27);
  return true;
}

void CabSetFileTime(INT_PTR Handle, USHORT Date, USHORT Time) {
  FILETIME Utc;
  if (FileTimeOfDosTime(uint32_t(Date) << 16 | Time, Utc)) SetFileTime(AsHandle(Handle), &Utc, nullptr, &Utc);
}

bool CabSetOutputInfo(INT_PTR Handle, USHORT Date, USHORT Time, USHORT Attribs, const TTimeZone& Zone) {
  FILE_BASIC_INFO Info{};  // zero times and attributes are left as they are
  FILETIME Utc;
  if (Zone.FileTimeOfDosTime(uint32_t(Date) << 16 | Time, Utc)) {
    Info.CreationTime.LowPart = Info.LastWriteTime.LowPart = Utc.dwLowDateTime;
    Info.CreationTime.HighPart = Info.LastWriteTime.HighPart = LONG(Utc.dwHighDateTime);
  }
  Info.FileAttributes = (Attribs & 0x27) | FILE_ATTRIBUTE_NORMAL;  // as SetFileAttributes asks
  return SetFileInformationByHandle(AsHandle(Handle), FileBasicInfo, &Info, sizeof Info);
}

BOOL CabGetTempFile(char* Dest, int Len) {
  DWORD Error = 0;
  const std::optional<std::wstring> Made = CreateUniqueFile(AnsiToWide(GetTempDir()), L"stc", Error);
  if (!Made) return FALSE;
  const std::string Name = WideToAnsi(*Made);
  if (static_cast<int>(Name.size()) >= Len) {
    DeleteFileLong(*Made);
    return FALSE;
  }
  strcpy(Dest, Name.c_str());
  return TRUE;
}

INT_PTR CabCreateFileBeside(const std::wstring& Target, std::wstring& Path, int& Err) {
  DWORD Error = 0;
  TFileHandle File;
  const std::optional<std::wstring> Made = CreateFileBeside(Target, L"~cab", File, Error);
  if (!Made) {
    Err = int(Error);
    return -1;
  }
  Path = *Made;
  return AsCabHandle(File.Release());
}

bool TCabFiles::Release(INT_PTR Handle) {
  auto Held = std::find(FHandles.begin(), FHandles.end(), Handle);
  if (Held == FHandles.end()) return false;
  FHandles.erase(Held);
  return true;
}

bool TCabFiles::IsReserved(const std::string& TempName) const {
  return std::any_of(FTempNames.begin(), FTempNames.end(), [&](auto& N) { return SameText(N, TempName); });
}

void TCabFiles::Unreserve(const std::string& TempName) {
  std::erase_if(FTempNames, [&](auto& N) { return SameText(N, TempName); });
}

void TCabFiles::CloseAll() {
  for (INT_PTR Handle : std::exchange(FHandles, {})) CloseHandle(AsHandle(Handle));
  for (const std::string& Name : std::exchange(FTempNames, {})) DeleteFileA(Name.c_str());
}

namespace {
TCabFiles* CurrentFiles = nullptr;

// The handle, adopted by the files of the current caller when it is one.
INT_PTR Adopted(INT_PTR Handle) {
  if (Handle != -1 && CurrentFiles) CurrentFiles->Adopt(Handle);
  return Handle;
}

void Released(INT_PTR Handle) {
  if (CurrentFiles) CurrentFiles->Release(Handle);
}
}  // namespace

TCabFilesScope::TCabFilesScope(TCabFiles& Files) : FPrevious(std::exchange(CurrentFiles, &Files)) {}
TCabFilesScope::~TCabFilesScope() { CurrentFiles = FPrevious; }
TCabFiles* CurrentCabFiles() { return CurrentFiles; }

namespace {
// The blocks handed to the library and not yet given back. On some damaged cabinets it frees a
// pointer it never got, or one block twice; those never reach the heap, which they would corrupt.
TPointerSet& LiveBlocks() {
  static TPointerSet Blocks;
  return Blocks;
}
}  // namespace

void* CABAPI CabAlloc(ULONG cb) {
  return CabCallback<void*>(nullptr, [&] {
    void* Block = std::malloc(cb == 0 ? 1 : cb);
    if (!Block) throw EOutOfMemory("Out of memory");
    try {
      LiveBlocks().Insert(Block);
    } catch (...) {
      std::free(Block);
      throw;
    }
    return Block;
  });
}

void CABAPI CabFree(void* memory) {
  if (LiveBlocks().Erase(memory)) std::free(memory);
}

// A temporary file reserved for the library exists already: its exclusive creation is ours.
INT_PTR CABAPI FciOpen(char* pszFile, int oflag, int pmode, int* err, void*) {
  return CabCallback<INT_PTR>(-1, [&] {
    if ((oflag & cabO_EXCL) && CurrentFiles && CurrentFiles->IsReserved(pszFile)) oflag = (oflag & ~cabO_EXCL) | cabO_TRUNC;
    return Adopted(CabFileOpen(pszFile, oflag, pmode, *err));
  });
}

UINT CABAPI FciRead(INT_PTR hf, void* memory, UINT cb, int* err, void*) {
  return CabCallback<UINT>(UINT(-1), [&] { return static_cast<UINT>(CabFileRead(hf, memory, cb, *err)); });
}

UINT CABAPI FciWrite(INT_PTR hf, void* memory, UINT cb, int* err, void*) {
  return CabCallback<UINT>(UINT(-1), [&] { return static_cast<UINT>(CabFileWrite(hf, memory, cb, *err)); });
}

int CABAPI FciClose(INT_PTR hf, int* err, void*) {
  return CabCallback(-1, [&] {
    Released(hf);
    return CabFileClose(hf, *err);
  });
}

// Wine's library seeks the data file of a folder without data before it ever opened one; that
// file is empty, so the answer is its start.
LONG CABAPI FciSeek(INT_PTR hf, LONG dist, int seektype, int* err, void*) {
  if (hf == -1) return 0;
  return CabCallback<LONG>(-1, [&] { return CabFileSeek(hf, dist, seektype, *err); });
}

int CABAPI FciDelete(char* pszFile, int* err, void*) {
  return CabCallback(-1, [&] {
    if (CurrentFiles) CurrentFiles->Unreserve(pszFile);
    return CabFileDelete(pszFile, *err);
  });
}

INT_PTR CABAPI FciGetOpenInfo(char* pszName, USHORT* pdate, USHORT* ptime, USHORT* pattribs, int* err, void*) {
  return CabCallback<INT_PTR>(-1, [&] { return Adopted(CabGetOpenInfo(pszName, *pdate, *ptime, *pattribs, *err)); });
}

BOOL CABAPI FciGetTempFile(char* pszTempName, int cbTempName, void*) {
  return CabCallback<BOOL>(FALSE, [&] {
    BOOL Made = CabGetTempFile(pszTempName, cbTempName);
    if (Made && CurrentFiles) CurrentFiles->Reserve(pszTempName);
    return Made;
  });
}

INT_PTR CABAPI FdiOpen(char* pszFile, int oflag, int pmode) {
  return WithLastIOError<INT_PTR>(-1, [&](int& Err) { return Adopted(CabFileOpen(pszFile, oflag, pmode, Err)); });
}

UINT CABAPI FdiRead(INT_PTR hf, void* pv, UINT cb) {
  return WithLastIOError<UINT>(UINT(-1), [&](int& Err) { return static_cast<UINT>(CabFileRead(hf, pv, cb, Err)); });
}

UINT CABAPI FdiWrite(INT_PTR hf, void* pv, UINT cb) {
  return WithLastIOError<UINT>(UINT(-1), [&](int& Err) { return static_cast<UINT>(CabFileWrite(hf, pv, cb, Err)); });
}

int CABAPI FdiClose(INT_PTR hf) {
  return WithLastIOError(-1, [&](int& Err) {
    Released(hf);
    return CabFileClose(hf, Err);
  });
}

LONG CABAPI FdiSeek(INT_PTR hf, LONG dist, int seektype) {
  return WithLastIOError<LONG>(-1, [&](int& Err) { return CabFileSeek(hf, dist, seektype, Err); });
}

std::string JoinPathParts(const std::vector<std::string>& Parts) {
  std::string Result;
  for (const std::string& Part : Parts) {
    if (Part.empty()) continue;
    if (Result.empty()) {
      Result = Part;
      continue;
    }
    bool Ends = Result.back() == '\\';
    bool Starts = Part.front() == '\\';
    if (Ends && Starts)
      Result.append(Part, 1);
    else if (!Ends && !Starts)
      Result += "\\" + Part;
    else
      Result += Part;
  }
  return Result;
}

std::string StripLeadingBackslash(const std::string& S) { return !S.empty() && S[0] == '\\' ? S.substr(1) : S; }
