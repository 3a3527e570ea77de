// The system cabinet library, bound on first use: its published types and the nine functions
// that write (FCI) and read (FDI) cabinet files.
#pragma once
#include <windows.h>

#include <cstdint>
#include <exception>

// Every function and callback of the library uses the C calling convention.
#define CABAPI __cdecl

constexpr int CabTextBytes = 256;  // disk label, cabinet name and cabinet path fields

struct TERF {
  int32_t erfOper;  // FCI: a TFCIERROR; FDI: a TFDIERROR
  int32_t erfType;  // the Windows error behind it, when there was one
  BOOL fError;
};

struct TCCAB {
  ULONG cb;  // maximum cabinet size
  ULONG cbFolderThresh;
  UINT cbReserveCFHeader;
  UINT cbReserveCFFolder;
  UINT cbReserveCFData;
  int iCab;
  int iDisk;
  int fFailOnIncompressible;
  USHORT setID;
  char szDisk[CabTextBytes];
  char szCab[CabTextBytes];
  char szCabPath[CabTextBytes];
};

enum TFDIERROR : int32_t {
  FDIERROR_NONE,
  FDIERROR_CABINET_NOT_FOUND,
  FDIERROR_NOT_A_CABINET,
  FDIERROR_UNKNOWN_CABINET_VERSION,
  FDIERROR_CORRUPT_CABINET,
  FDIERROR_ALLOC_FAIL,
  FDIERROR_BAD_COMPR_TYPE,
  FDIERROR_MDI_FAIL,
  FDIERROR_TARGET_FILE,
  FDIERROR_RESERVE_MISMATCH,
  FDIERROR_WRONG_CABINET,
  FDIERROR_USER_ABORT
};

enum TFCIERROR : int32_t {
  FCIERR_NONE,
  FCIERR_OPEN_SRC,
  FCIERR_READ_SRC,
  FCIERR_ALLOC_FAIL,
  FCIERR_TEMP_FILE,
  FCIERR_BAD_COMPR_TYPE,
  FCIERR_CAB_FILE,
  FCIERR_USER_ABORT,
  FCIERR_MCI_FAIL,
  FCIERR_CAB_FORMAT_LIMIT
};

enum TFDINOTIFICATIONTYPE : int32_t {
  fdintCABINET_INFO,
  fdintPARTIAL_FILE,
  fdintCOPY_FILE,
  fdintCLOSE_FILE_INFO,
  fdintNEXT_CABINET,
  fdintENUMERATE
};

struct TFDINOTIFICATION {
  LONG cb;
  char* psz1;
  char* psz2;
  char* psz3;
  void* pv;
  INT_PTR hf;
  USHORT date;
  USHORT time;
  USHORT attribs;
  USHORT setID;
  USHORT iCabinet;
  USHORT iFolder;
  TFDIERROR fdie;
};

struct TFDICABINETINFO {
  LONG cbCabinet;
  USHORT cFolders;
  USHORT cFiles;
  USHORT setID;
  USHORT iCabinet;
  BOOL fReserve;
  BOOL hasprev;
  BOOL hasnext;
};

using HFCI = void*;
using HFDI = void*;
using TCOMP = USHORT;

constexpr TCOMP tcompTYPE_NONE = 0;
constexpr TCOMP tcompTYPE_MSZIP = 1;
constexpr TCOMP tcompTYPE_LZX = 3;
constexpr TCOMP TCOMPfromLZXWindow(int Level) { return static_cast<TCOMP>(Level * 256 + tcompTYPE_LZX); }
constexpr int cpuUNKNOWN = -1;
// A file attribute of the cabinet (_A_NAME_IS_UTF): the file's name in it is in UTF-8.
constexpr USHORT CabNameIsUtf8 = 0x80;

// Status kinds of the FCI status callback.
constexpr UINT statusFile = 0;
constexpr UINT statusFolder = 1;
constexpr UINT statusCabinet = 2;

using PFNFCIFILEPLACED = int(CABAPI*)(TCCAB* pccab, char* pszFile, LONG cbFile, BOOL fContinuation, void* pv);
using PFNFCIALLOC = void*(CABAPI*)(ULONG cb);
using PFNFCIFREE = void(CABAPI*)(void* memory);
using PFNFCIOPEN = INT_PTR(CABAPI*)(char* pszFile, int oflag, int pmode, int* err, void* pv);
using PFNFCIREAD = UINT(CABAPI*)(INT_PTR hf, void* memory, UINT cb, int* err, void* pv);
using PFNFCIWRITE = UINT(CABAPI*)(INT_PTR hf, void* memory, UINT cb, int* err, void* pv);
using PFNFCICLOSE = int(CABAPI*)(INT_PTR hf, int* err, void* pv);
using PFNFCISEEK = LONG(CABAPI*)(INT_PTR hf, LONG dist, int seektype, int* err, void* pv);
using PFNFCIDELETE = int(CABAPI*)(char* pszFile, int* err, void* pv);
using PFNFCIGETTEMPFILE = BOOL(CABAPI*)(char* pszTempName, int cbTempName, void* pv);
using PFNFCIGETNEXTCABINET = BOOL(CABAPI*)(TCCAB* pccab, ULONG cbPrevCab, void* pv);
using PFNFCISTATUS = LONG(CABAPI*)(UINT typeStatus, ULONG cb1, ULONG cb2, void* pv);
using PFNFCIGETOPENINFO = INT_PTR(CABAPI*)(char* pszName, USHORT* pdate, USHORT* ptime, USHORT* pattribs, int* err,
                                           void* pv);

using PFNALLOC = void*(CABAPI*)(ULONG cb);
using PFNFREE = void(CABAPI*)(void* pv);
using PFNOPEN = INT_PTR(CABAPI*)(char* pszFile, int oflag, int pmode);
using PFNREAD = UINT(CABAPI*)(INT_PTR hf, void* pv, UINT cb);
using PFNWRITE = UINT(CABAPI*)(INT_PTR hf, void* pv, UINT cb);
using PFNCLOSE = int(CABAPI*)(INT_PTR hf);
using PFNSEEK = LONG(CABAPI*)(INT_PTR hf, LONG dist, int seektype);
using PFNFDINOTIFY = INT_PTR(CABAPI*)(TFDINOTIFICATIONTYPE fdint, TFDINOTIFICATION* pfdin);
using PFNFDIDECRYPT = int(CABAPI*)(void* pfdid);

// The last Windows error that an FDI file callback met.
extern DWORD CabLastIOError;

// The toolchain's exceptions cannot unwind through the library's frames, so every callback runs
// its body through CabCallback: an exception is kept (the first one; later ones follow from it),
// the library gets Failure, and the call that entered the library raises the kept exception
// again once the library has returned.
void KeepCallbackException(std::exception_ptr Exception);
template <typename TResult, typename TBody>
TResult CabCallback(TResult Failure, TBody&& Body) noexcept {
  try {
    return Body();
  } catch (...) {
    KeepCallbackException(std::current_exception());
    return Failure;
  }
}

// Loads the library from the system folder and binds its nine functions; raises EOSError.
void LoadCabinetLibrary();

// The two creating calls bind the library first; the others take a context that they made.
HFCI FCICreate(TERF* perf, PFNFCIFILEPLACED pfnfiledest, PFNFCIALLOC pfnalloc, PFNFCIFREE pfnfree, PFNFCIOPEN pfnopen,
               PFNFCIREAD pfnread, PFNFCIWRITE pfnwrite, PFNFCICLOSE pfnclose, PFNFCISEEK pfnseek,
               PFNFCIDELETE pfndelete, PFNFCIGETTEMPFILE pfnfcigtf, TCCAB* pccab, void* pv);
BOOL FCIAddFile(HFCI hfci, char* pszSourceFile, char* pszFileName, BOOL fExecute, PFNFCIGETNEXTCABINET pfnfcignc,
                PFNFCISTATUS pfnfcis, PFNFCIGETOPENINFO pfnfcigoi, TCOMP typeCompress);
BOOL FCIFlushCabinet(HFCI hfci, BOOL fGetNextCab, PFNFCIGETNEXTCABINET pfnfcignc, PFNFCISTATUS pfnfcis);
BOOL FCIFlushFolder(HFCI hfci, PFNFCIGETNEXTCABINET pfnfcignc, PFNFCISTATUS pfnfcis);
BOOL FCIDestroy(HFCI hfci);
HFDI FDICreate(PFNALLOC pfnalloc, PFNFREE pfnfree, PFNOPEN pfnopen, PFNREAD pfnread, PFNWRITE pfnwrite,
               PFNCLOSE pfnclose, PFNSEEK pfnseek, int cpuType, TERF* perf);
BOOL FDIIsCabinet(HFDI hfdi, INT_PTR hf, TFDICABINETINFO* pfdici);
BOOL FDICopy(HFDI hfdi, char* pszCabinet, char* pszCabPath, int flags, PFNFDINOTIFY pfnfdin, PFNFDIDECRYPT pfnfdid,
             void* pvUser);
BOOL FDIDestroy(HFDI hfdi);
