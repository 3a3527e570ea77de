// TCabWriter: writes cabinet files, or sets of them, through the FCI functions of the system
// cabinet library.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "CabComps.h"
#include "CabIntf.h"

enum TCabCompressionType { cctNone, cctMsZip, cctLzx };

// What one cabinet holds: its file count field is 16 bits, and its offsets reach 2 GiB.
constexpr int64_t MaxFilesInCabinet = 65535;
constexpr int64_t MaxBytesInCabinet = 0x7FFFFFFF;
// Raise naming the limit passed: a name of 256 bytes or more, more files or bytes than above, or
// no file at all.
void CheckNameInCabinet(const std::string& Name);
void CheckOneCabinetHolds(int64_t FileCount, int64_t Bytes);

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
  using TCabinetStatusEvent = std::function<void(TCabWriter* Sender, uint32_t aPrevEstimatedSize, uint32_t anActualSize,
                                                 uint32_t& aDesiredSize, bool& anAbort)>;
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
  // A cabinet the library finds full ends the run with a failure, instead of a next cabinet.
  bool OneCabinetOnly = false;
  TCabCompressionType CompressionType() const { return FCompressionType; }
  void SetCompressionType(TCabCompressionType Value);
  int CompressionLzxLevel() const { return FCompressionLzxLevel; }
  void SetCompressionLzxLevel(int Value);  // 15 to 21
  TCOMP CompressionCode() const { return FCompressionCode; }

  TFilePlacedEvent OnFilePlaced;
  TGetNextCabinetEvent OnGetNextCabinet;
  TFileStatusEvent OnFileStatus;
  TFolderStatusEvent OnFolderStatus;
  TCabinetStatusEvent OnCabinetStatus;
  TProgressEvent OnProgress;
  TBeforeFileAddEvent OnBeforeFileAdd;

  // A failure of the library raises with its cause, unless a handler aborted: then the library's
  // failure is that abort, and Aborted() tells it.
  void Open(const std::string& FileName);
  // NameIsUtf8: NameInCab is in UTF-8, and the cabinet marks it so; otherwise it is in the ANSI
  // code page.
  void AddFile(const std::string& SrcFileName, const std::string& NameInCab, bool Execute, bool NameIsUtf8 = false);
  void FlushFolder();
  void FlushCabinet(bool GetNextCab);
  void NewCabinet() { FlushCabinet(true); }
  void Close(bool Flush);
  bool IsOpen() const { return FContext != nullptr; }
  bool Aborted() const { return FAborted; }

  std::string GetCabinetName(int CabNo) const;
  std::string GetCabinetPath(int DiskNo) const;
  std::string GetDiskLabel(int DiskNo) const;

  // Reached from the library through the callbacks.
  bool DoFilePlaced(const TCCAB& CCab, const std::string& FileName, int32_t Size, bool Continuation);
  bool DoGetNextCabinet(TCCAB& CCab, uint32_t PrevCabSize);
  LONG DoStatus(UINT TypeStatus, ULONG Value1, ULONG Value2);
  bool AddingUtf8Name() const { return FAddingUtf8Name; }

 private:
  void CheckResult(bool Ok, const std::string& Subject);
  bool Aborting(bool anAbort);
  void UpdateCompressionCode();

  HFCI FContext = nullptr;
  TCabFiles FFiles;
  std::string FFileName;
  TCOMP FCompressionCode = 0;
  TERF FErrorInfo{};
  TCCAB FCabParams{};
  int FCabinetFileCount = 0;
  bool FAddingUtf8Name = false;  // the file being added has its name in UTF-8
  int FFolderFileCount = 0;
  int FProgressCountdown = 0;
  TCabCompressionType FCompressionType = cctLzx;
  int FCompressionLzxLevel = 21;
  bool FAborted = false;
};
