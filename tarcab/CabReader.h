// TCabReader: extracts cabinets and sets of them through the FDI functions of the system
// cabinet library, and lists a cabinet's file entries by reading them itself.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "CabBlockCheck.h"
#include "CabComps.h"
#include "CabHeader.h"
#include "CabIntf.h"
#include "DateUtils.h"
#include "LeftOutEntries.h"
#include "SafePath.h"
#include "WriteAside.h"

// Running a file taken out of a cabinet is not offered.
enum TCabReaderOption : unsigned { croDontOverwriteReadOnlyFiles = 1 };

class TCabReader {
 public:
  using TCabinetInfoEvent =
      std::function<void(TCabReader* Sender, const std::string& aNextCabName, const std::string& aNextDiskName,
                         const std::string& aCabPath, uint16_t aSetID, uint16_t aCabNo, bool& anAbort)>;
  using TCopyFileEvent = std::function<void(
      TCabReader* Sender, const std::string& aSrcFileName, int64_t anUncompressedSize, uint16_t aDate, uint16_t aTime,
      uint16_t anAttrs, uint16_t aFolderNo, std::string& aDstFullFileName, bool& anAbort)>;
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
  // Size is the entry's unsigned 32-bit size.
  using TEnumFileEvent =
      std::function<void(TCabReader* Sender, const std::string& FileName, int64_t Size, uint16_t FolderNo,
                         uint16_t Date, uint16_t Time, uint16_t Attrs, bool& Stop)>;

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
  // Data of an output as the library writes it.
  using TWriteEvent = std::function<void(TCabReader* Sender, uint32_t aBytes, bool& anAbort)>;
  TWriteEvent OnWrite;

  bool IsCabinet(const std::string& FileName, TFDICABINETINFO& Info);
  // Extracts CabFileName alone, or with OnlyThisCabinet false every cabinet of its set from the
  // first on. Files that cannot be written are passed by; damage or a missing part of the set
  // ends the run. Either raises once the run has ended, naming what was left out; what was
  // extracted stays. A handler's abort ends the run without a failure.
  void Extract(const std::string& CabFileName, const std::string& TargetDir, bool OnlyThisCabinet);
  bool EnumerateFiles(const std::string& CabFileName, const TEnumFileEvent& Callback);
  // The uncompressed size of the files of CabFileName's set, each counted in the cabinet where it
  // begins; a part that cannot be read adds nothing (its damage is reported when extracting).
  int64_t SetSize(const std::string& CabFileName);
  // A handler set anAbort during the last Extract.
  bool Aborted() const { return FAborted; }

  INT_PTR DoNotify(TFDINOTIFICATIONTYPE NotifyType, TFDINOTIFICATION& N);
  // Bytes were written to the output Handle; false when the write handler aborted.
  bool DoWrite(INT_PTR Handle, uint32_t Bytes);
  // A write to the output Handle failed with the system's Error: the file is named with it.
  void WriteFailed(INT_PTR Handle, DWORD Error);
  // The library opened Path as Handle: false when it is no cabinet checked in this copy.
  bool DoOpen(INT_PTR Handle, const char* Path);
  // How many of Count bytes the library may read where Handle stands (TMsZipCheck::Readable).
  int64_t Readable(INT_PTR Handle, UINT Count);
  // Handle moved on by Bytes read, or to Position.
  void Advanced(INT_PTR Handle, uint32_t Bytes);
  void Sought(INT_PTR Handle, uint32_t Position);
  void Closed(INT_PTR Handle);

 private:
  HFDI GetContext();
  void CreateContext();
  void DestroyContext();
  bool CopyCabinet(const std::string& Cabinet);
  // What makes Cabinet unsafe to hand to the library, as a message; empty when nothing. Previous:
  // the cabinet that it must continue, when there is one.
  // Check: started on the cabinet's MSZIP blocks when nothing else is amiss.
  static std::string CabinetFault(const std::string& Cabinet, const TCabRecords* Previous, TCabRecords& Records,
                                  std::unique_ptr<TMsZipCheck>& Check);
  // The first fault that the checks of this copy found, as a message; empty when none. Waits for them.
  std::string CheckFault();
  void ExpectFilesOf(const std::vector<TCabFileEntry>& Files);
  static std::vector<TCabFileEntry> FilesBeginningIn(const std::string& Cabinet);
  void NameFilesNotExtracted();
  std::string FirstCabinetOfSet(const std::string& Cabinet);
  std::string NeighbourOf(const std::string& Cabinet, bool Next);
  void CloseAbandonedOutputs();
  INT_PTR NotifyCabinetInfo(TFDINOTIFICATION& N);
  INT_PTR NotifyPartialFile(TFDINOTIFICATION& N);
  INT_PTR NotifyCopyFile(TFDINOTIFICATION& N);
  INT_PTR NotifyCloseFile(TFDINOTIFICATION& N);
  INT_PTR NotifyNextCabinet(TFDINOTIFICATION& N);
  bool Aborting(bool anAbort);

  // An output is written under a name of its own beside its target and takes the target's
  // place only once complete. Beside is deleted when it goes unless it was put in place: only
  // once Handle is closed.
  struct TOpenOutput {
    std::string Name;
    std::wstring Target;
    std::unique_ptr<TFileBeside> Beside;
    INT_PTR Handle;
    uint32_t Size;         // as the cabinet gives it
    USHORT Attribs;
    uint64_t Written = 0;  // bytes the library wrote to it
    DWORD WriteError = 0;  // why a write to it failed; 0 while none did
  };
  std::vector<TOpenOutput>::iterator OutputOf(INT_PTR Handle);
  void Abandon(TOpenOutput& Output);
  void CloseOutput(const TOpenOutput& Output);
  struct TExpectedFile {
    std::string Name;
    int Count = 0;
  };

  HFDI FContext = nullptr;
  TCabFiles FFiles;
  TERF FErrorInfo{};
  std::string FCabinetFileName;
  std::string FTargetDir;
  std::optional<TEntryPathChecker> FTargetChecker;  // below FTargetDir
  std::vector<TOpenOutput> FOpenOutputs;
  std::set<std::string> FVisited;  // upper-case paths of the cabinets walked or continued into
  // Upper-case output folders found (false) or made (true) in this run, and the outputs written,
  // each by the cabinet's name of its file: in the folders made only those can exist already.
  std::unordered_map<std::wstring, bool> FKnownFolders;
  std::unordered_map<std::wstring, std::string> FWrittenOutputs;
  std::wstring FLastFolder;  // of the last output, as it stands; FLastFolderMade: by this run
  bool FLastFolderMade = false;
  // Copy requests per file (name, size, date and time): the most in one earlier copy, and those
  // of the current one. A library that continued into the next cabinet may offer that cabinet's
  // files again there.
  struct TCopies {
    int Earlier = 0;
    int ThisCopy = 0;
  };
  std::unordered_map<std::string, TCopies> FCopies;
  // The files the tables of the cabinets walked list, by the same key, with the most copies of
  // one key that a single table holds.
  std::unordered_map<std::string, TExpectedFile> FExpected;
  std::vector<std::string> FExpectedOrder;  // FExpected's keys in table order
  std::string FRefusedCabinet;  // a next cabinet that could not be given to the library
  std::string FRefusedReason;   // why, when it is there but damaged
  TCabRecords FLibraryRecords;  // of the cabinet the library reads
  // The MSZIP checks of the cabinets handed to the library in this copy, and where the library's
  // handles on them stand.
  std::vector<std::unique_ptr<TMsZipCheck>> FChecks;
  struct TCabinetRead {
    TMsZipCheck* Check;
    int64_t Position = 0;
  };
  std::unordered_map<INT_PTR, TCabinetRead> FCabinetReads;
  size_t FFolderLimit = 0;      // the most folders of the cabinets it has read in this copy
  int FNextCabinetRequests = 0;
  TLeftOutEntries FLeftOut;
  TTimeZone FZone;  // read once per run
  bool FAborted = false;
};
