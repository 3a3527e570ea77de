// The callbacks that the system cabinet library calls back into: memory, file input and output
// over the Windows file functions, temporary file names, file times and attributes; and the
// path helpers of the cabinet writer and reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CabIntf.h"

class TTimeZone;

// File routines of the callbacks: Windows file handles, -1 for none; Err receives the Windows
// error of a failure. They raise nothing.
INT_PTR CabFileOpen(const char* FileName, int OFlag, int PMode, int& Err);
// The same for a wide name of any length (the "\\?\" form past MAX_PATH).
INT_PTR CabFileOpen(const std::wstring& FileName, int OFlag, int PMode, int& Err);
int32_t CabFileRead(INT_PTR Handle, void* Buffer, UINT Count, int& Err);
int32_t CabFileWrite(INT_PTR Handle, const void* Buffer, UINT Count, int& Err);
int CabFileClose(INT_PTR Handle, int& Err);
LONG CabFileSeek(INT_PTR Handle, LONG Distance, int Method, int& Err);
int CabFileDelete(const char* FileName, int& Err);
INT_PTR CabGetOpenInfo(const char* FileName, USHORT& Date, USHORT& Time, USHORT& Attribs, int& Err);
bool CabSetFileInfo(const std::wstring& FileName, USHORT Date, USHORT Time, USHORT Attribs, int& Err);
// The creation and last-write time of an open file from a local DOS date and time; a time that
// does not convert leaves them.
void CabSetFileTime(INT_PTR Handle, USHORT Date, USHORT Time);
// An output's times (a local DOS date and time of Zone, read once per run: reading it costs more
// than a small file's data) and attributes, as CabSetFileInfo sets them, through its own handle
// in one call: asking by name opens the file again. False when the file system refuses it.
bool CabSetOutputInfo(INT_PTR Handle, USHORT Date, USHORT Time, USHORT Attribs, const TTimeZone& Zone);
// A fresh temporary file for the library, created under a name no other file has and kept: the
// name is the library's until it deletes the file.
BOOL CabGetTempFile(char* Dest, int Len);
// A new empty file beside Target, created exclusively for writing, with the DELETE access that a
// rename through the handle asks (the platform's create-new mode); its path goes to Path.
INT_PTR CabCreateFileBeside(const std::wstring& Target, std::wstring& Path, int& Err);

// What the library opened through the callbacks for one writer or reader and has not closed
// yet, and the temporary files reserved for it: whatever is left when the library is done (a
// cancelled or failed run) is closed and deleted here.
class TCabFiles {
 public:
  TCabFiles() = default;
  ~TCabFiles() { CloseAll(); }
  TCabFiles(const TCabFiles&) = delete;
  TCabFiles& operator=(const TCabFiles&) = delete;
  void Adopt(INT_PTR Handle) { FHandles.push_back(Handle); }
  // False when the handle is not held (already closed).
  bool Release(INT_PTR Handle);
  void Reserve(const std::string& TempName) { FTempNames.push_back(TempName); }
  bool IsReserved(const std::string& TempName) const;
  void Unreserve(const std::string& TempName);
  void CloseAll();

 private:
  std::vector<INT_PTR> FHandles;
  std::vector<std::string> FTempNames;
};

// The files of the writer or reader that calls into the library, for as long as it does; the
// callbacks carry no context that would tell them.
class TCabFilesScope {
 public:
  explicit TCabFilesScope(TCabFiles& Files);
  ~TCabFilesScope();
  TCabFilesScope(const TCabFilesScope&) = delete;
  TCabFilesScope& operator=(const TCabFilesScope&) = delete;

 private:
  TCabFiles* FPrevious;
};
TCabFiles* CurrentCabFiles();

// The C runtime open flags of the cabinet API.
constexpr int cabO_RDONLY = 0x0000, cabO_WRONLY = 0x0001, cabO_RDWR = 0x0002, cabO_APPEND = 0x0008,
              cabO_RANDOM = 0x0010, cabO_SEQUENTIAL = 0x0020, cabO_TEMPORARY = 0x0040, cabO_CREAT = 0x0100,
              cabO_TRUNC = 0x0200, cabO_EXCL = 0x0400, cabO_SHORT_LIVED = 0x1000, cabO_BINARY = 0x8000;

// Memory and file callbacks handed to FCICreate and FDICreate.
void* CABAPI CabAlloc(ULONG cb);
void CABAPI CabFree(void* memory);
INT_PTR CABAPI FciOpen(char* pszFile, int oflag, int pmode, int* err, void* pv);
UINT CABAPI FciRead(INT_PTR hf, void* memory, UINT cb, int* err, void* pv);
UINT CABAPI FciWrite(INT_PTR hf, void* memory, UINT cb, int* err, void* pv);
int CABAPI FciClose(INT_PTR hf, int* err, void* pv);
LONG CABAPI FciSeek(INT_PTR hf, LONG dist, int seektype, int* err, void* pv);
int CABAPI FciDelete(char* pszFile, int* err, void* pv);
INT_PTR CABAPI FciGetOpenInfo(char* pszName, USHORT* pdate, USHORT* ptime, USHORT* pattribs, int* err, void* pv);
BOOL CABAPI FciGetTempFile(char* pszTempName, int cbTempName, void* pv);
INT_PTR CABAPI FdiOpen(char* pszFile, int oflag, int pmode);
UINT CABAPI FdiRead(INT_PTR hf, void* pv, UINT cb);
UINT CABAPI FdiWrite(INT_PTR hf, void* pv, UINT cb);
int CABAPI FdiClose(INT_PTR hf);
LONG CABAPI FdiSeek(INT_PTR hf, LONG dist, int seektype);

// Joins the non-empty parts with exactly one backslash between neighbours.
std::string JoinPathParts(const std::vector<std::string>& Parts);
std::string StripLeadingBackslash(const std::string& S);
