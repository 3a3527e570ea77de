// The cabinet writer and reader over the system cabinet library, with the file, memory and
// temporary-file callbacks the library calls back into.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CabIntf.h"
#include "Classes.h"

// File routines of the callbacks: Windows file handles, -1 for none; Err receives the Windows
// error of a failure. They raise nothing.
INT_PTR CabFileOpen(const char* FileName, int OFlag, int PMode, int& Err);
int32_t CabFileRead(INT_PTR Handle, void* Buffer, UINT Count, int& Err);
int32_t CabFileWrite(INT_PTR Handle, const void* Buffer, UINT Count, int& Err);
int CabFileClose(INT_PTR Handle, int& Err);
LONG CabFileSeek(INT_PTR Handle, LONG Distance, int Method, int& Err);
int CabFileDelete(const char* FileName, int& Err);
INT_PTR CabGetOpenInfo(const char* FileName, USHORT& Date, USHORT& Time, USHORT& Attribs, int& Err);
bool CabSetFileInfo(const std::string& FileName, USHORT Date, USHORT Time, USHORT Attribs, int& Err);
BOOL CabGetTempFile(char* Dest, int Len);

// Joins the non-empty parts with exactly one backslash between neighbours.
std::string JoinPathParts(const std::vector<std::string>& Parts);
std::string StripLeadingBackslash(const std::string& S);

// The C runtime open flags of the cabinet API.
constexpr int cabO_RDONLY = 0x0000, cabO_WRONLY = 0x0001, cabO_RDWR = 0x0002, cabO_APPEND = 0x0008,
              cabO_RANDOM = 0x0010, cabO_SEQUENTIAL = 0x0020, cabO_TEMPORARY = 0x0040, cabO_CREAT = 0x0100,
              cabO_TRUNC = 0x0200, cabO_EXCL = 0x0400, cabO_SHORT_LIVED = 0x1000, cabO_BINARY = 0x8000;

// The fields of a cabinet's header that the reader uses; names are bounded by CabNameBytes.
constexpr int CabNameBytes = 256;  // with the terminating 0
struct TCabHeader {
  uint32_t FilesOffset = 0;  // coffFiles
  uint16_t FolderCount = 0;
  uint16_t FileCount = 0;
  uint16_t Flags = 0;
  uint16_t SetID = 0;
  uint16_t CabinetNo = 0;
  std::string PrevCabinet, PrevDisk, NextCabinet, NextDisk;
};
// Reads the header from the stream's start; raises on a short file, a wrong signature and an
// overlong name.
void ReadCabinetHeader(TStream& Stream, TCabHeader& Header);

enum TCabCompressionType { cctNone, cctMsZip, cctLzx };

class TCabWriter {
 public:
  using TFilePlacedEvent = std::function<void(TCabWriter* Sender, const TCCAB& aCCab, const std::string& aFileName,
                                              int32_t aFileSize, bool aContinuation, bool& anAbort)>;
  using TGetNextCabinetEvent =
      std::function<void(TCabWriter* Sender, TCCAB& aCCab, uint32_t aPrevCabSize, bool& anAbort)>;
  using TFileStatusEvent = std::function<void(TCabWriter* Sender, uint32_t aCompressedBlockSize,
                                              uint32_t anUncompressedBlockSize, bool& anAbort)>;
  using TFolderStatusEvent =
      std::function<void(TCabWriter* Sender, uint32_t aCopiedSize, uint32_t aTotalSize, bool& anAbort)>;
  using TCabinetStatusEvent = std::function<void(TCabWriter* Sender, uint32_t aPrevEstimatedSize,
                                                 uint32_t anActualSize, uint32_t& aDesiredSize, bool& anAbort)>;
  using TProgressEvent = std::function<void(TCabWriter* Sender, bool& anAbort)>;
  using TBeforeFileAddEvent = std::function<void(TCabWriter* Sender, const std::string& aFileName, bool& aSkip)>;

  TCabWriter();
  ~TCabWriter();
  TCabWriter(const TCabWriter&) = delete;
  TCabWriter& operator=(const TCabWriter&) = delete;

  uint32_t CabinetSizeThreshold = 0;
  uint32_t CabinetFileCountThreshold = 0;
  uint32_t FolderSizeThreshold = 0;
  uint32_t FolderFileCountThreshold = 0;
  uint32_t ReservePerCabinetSize = 0;
  uint32_t ReservePerFolderSize = 0;
  uint32_t ReservePerDataSize = 0;
  uint16_t SetID = 0;
  std::string CabinetNameTemplate;
  std::string CabinetPathTemplate;
  std::string DiskLabelTemplate;
  TCabCompressionType CompressionType() const { return FCompressionType; }
  void SetCompressionType(TCabCompressionType Value);
  int CompressionLzxLevel() const { return FCompressionLzxLevel; }
  void SetCompressionLzxLevel(int Value);  // 15 to 21

  TFilePlacedEvent OnFilePlaced;
  TGetNextCabinetEvent OnGetNextCabinet;
  TFileStatusEvent OnFileStatus;
  TFolderStatusEvent OnFolderStatus;
  TCabinetStatusEvent OnCabinetStatus;
  TProgressEvent OnProgress;
  TBeforeFileAddEvent OnBeforeFileAdd;

  void Open(const std::string& FileName);
  void AddFile(const std::string& SrcFileName, const std::string& NameInCab, bool Execute);
  void FlushFolder();
  void FlushCabinet(bool GetNextCab);
  void NewCabinet() { FlushCabinet(true); }
  void Close(bool Flush);
  bool IsOpen() const { return FContext != nullptr; }
  // A handler set anAbort: the library's failures since are the abort, not damage.
  bool Aborted() const { return FAborted; }

  std::string GetCabinetName(int CabNo) const;
  std::string GetCabinetPath(int DiskNo) const;
  std::string GetDiskLabel(int DiskNo) const;

  // Reached from the library through the callbacks.
  bool DoFilePlaced(const TCCAB& CCab, const std::string& FileName, int32_t Size, bool Continuation);
  bool DoGetNextCabinet(TCCAB& CCab, uint32_t PrevCabSize);
  LONG DoStatus(UINT TypeStatus, ULONG Value1, ULONG Value2);

 private:
  // Raises when Ok is false and no handler aborted; What names the step that failed.
  void CheckResult(bool Ok, const std::string& What);
  bool Raised(bool anAbort);
  void PrepareCabinetFile(const TCCAB& CCab);

  HFCI FContext = nullptr;
  std::string FFileName;
  TCOMP FCompressionCode = 0;
  TERF FErrorInfo{};
  TCCAB FCabParams{};
  int FCabinetFileCount = 0;
  int FFolderFileCount = 0;
  int FProgressCountdown = 0;
  TCabCompressionType FCompressionType = cctLzx;
  int FCompressionLzxLevel = 21;
  bool FAborted = false;
};

enum TCabReaderOption { croDontOverwriteReadOnlyFiles = 1 };

class TCabReader {
 public:
  using TCabinetInfoEvent =
      std::function<void(TCabReader* Sender, const std::string& aNextCabName, const std::string& aNextDiskName,
                         const std::string& aCabPath, uint16_t aSetID, uint16_t aCabNo, bool& anAbort)>;
  using TCopyFileEvent =
      std::function<void(TCabReader* Sender, const std::string& aSrcFileName, int64_t anUncompressedSize,
                         uint16_t aDate, uint16_t aTime, uint16_t anAttrs, uint16_t aFolderNo,
                         std::string& aDstFullFileName, bool& anAbort)>;
  using TCopyPartialFileEvent =
      std::function<void(TCabReader* Sender, const std::string& aSrcFileName, const std::string& aStartCabName,
                         const std::string& aStartDiskName, const std::string& aDstFullFileName, bool& anAbort)>;
  using TCloseFileEvent = std::function<void(TCabReader* Sender, const std::string& aSrcFileName, uint16_t aDate,
                                             uint16_t aTime, uint16_t anAttrs, uint16_t aFolderNo, bool& anExec,
                                             const std::string& aDstFullFileName, bool& anAbort)>;
  using TNextCabinetEvent =
      std::function<void(TCabReader* Sender, const std::string& aCabName, const std::string& aDiskName,
                         std::string& aCabPath, TFDIERROR anError, bool& anAbort)>;
  using TUnrecognizedNotifyEvent = std::function<void(TCabReader* Sender, TFDINOTIFICATIONTYPE aNotifyType,
                                                      TFDINOTIFICATION& aNotify, int32_t& aResult)>;
  using TEnumFileEvent = std::function<void(TCabReader* Sender, const std::string& FileName, int64_t Size,
                                            uint16_t FolderNo, uint16_t Date, uint16_t Time, uint16_t Attrs,
                                            bool& Stop)>;

  TCabReader() = default;
  ~TCabReader();
  TCabReader(const TCabReader&) = delete;
  TCabReader& operator=(const TCabReader&) = delete;

  unsigned Options = 0;  // TCabReaderOption bits
  TCabinetInfoEvent OnCabinetInfo;
  TCopyFileEvent OnCopyFile;
  TCopyPartialFileEvent OnCopyPartialFile;
  TCloseFileEvent OnCloseFile;
  TNextCabinetEvent OnNextCabinet;
  TUnrecognizedNotifyEvent OnUnrecognizedNotify;

  bool IsCabinet(const std::string& FileName, TFDICABINETINFO& Info);
  // Extracts every file of the set that CabFileName belongs to, from its first cabinet on, or of
  // CabFileName alone. Files that cannot be written are passed by and named by one exception at
  // the end; damage ends the run with an exception, and what was extracted stays.
  void Extract(const std::string& CabFileName, const std::string& TargetDir, bool OnlyThisCabinet);
  bool EnumerateFiles(const std::string& CabFileName, const TEnumFileEvent& Callback);
  // A handler set anAbort during the last Extract.
  bool Aborted() const { return FAborted; }

  INT_PTR DoNotify(TFDINOTIFICATIONTYPE NotifyType, TFDINOTIFICATION& N);

 private:
  HFDI GetContext();
  void CreateContext();
  void DestroyContext();
  void CopyCabinet(const std::string& Cabinet);
  void CheckCopyResult(bool Ok, const std::string& Cabinet);
  std::string FirstCabinetOfSet(const std::string& Cabinet) const;
  void CloseAbandonedOutputs();
  INT_PTR NotifyCabinetInfo(TFDINOTIFICATION& N);
  INT_PTR NotifyPartialFile(TFDINOTIFICATION& N);
  INT_PTR NotifyCopyFile(TFDINOTIFICATION& N);
  INT_PTR NotifyCloseFile(TFDINOTIFICATION& N);
  INT_PTR NotifyNextCabinet(TFDINOTIFICATION& N);
  void LeaveOut(const std::string& Name, const std::string& Reason);

  struct TOpenOutput {
    std::string Name;
    std::string Target;
    INT_PTR Handle;
  };

  HFDI FContext = nullptr;
  std::string FCabinetFileName;
  std::string FTargetDir;
  std::string FNextCabinetPath;
  std::string FNextDiskName;
  std::string FCurrentCabinet;
  std::string FContinuedCabinet;
  bool FContinued = false;
  TERF FErrorInfo{};
  std::vector<TOpenOutput> FOpenOutputs;
  // Copy requests seen per cabinet (upper-case path) over the whole run and in the current copy:
  // a library that continues into the next cabinet may offer its files again in the next copy.
  std::map<std::string, int> FCopiesSeen, FCopiesSeenThisCopy;
  std::string FRefusedCabinet;  // a next cabinet that could not be given to the library
  std::vector<std::string> FLeftOut;
  bool FAborted = false;
};
