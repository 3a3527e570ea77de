// The ZIP reader component: names and opens the archive, holds its directory with a sorted
// view, serves entry names, dates and comments, and drives one extraction run.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include "Classes.h"
#include "DateUtils.h"
#include "ZipCrc.h"
#include "ZipCrypt.h"
#include "ZipLib.h"
#include "ZipObj.h"

class TZipReader;
struct TExtractState;

using TStartUnzipInfo = std::function<void(TObject* Sender, int NumFiles, int64_t TotalBytes, bool& StopNow)>;
using TFilePercentDone = std::function<void(TObject* Sender, int Percent)>;
using TTotalPercentDone = std::function<void(TObject* Sender, int Percent)>;
using TStartUnZipEvent = std::function<void(TObject* Sender, int FileIndex, const std::string& FName, bool& Skip)>;
using TEndUnZipEvent = std::function<void(TObject* Sender, int FileIndex, const std::string& FName)>;
using TPromptForOverwrite = std::function<void(TObject* Sender, bool& OverWriteIt, int FileIndex, std::string& FName)>;
using TSkippingFile = std::function<void(TObject* Sender, TSkipReason Reason, int FileIndex)>;
using TBadPassword = std::function<void(TObject* Sender, int FileIndex, std::string& NewPassword)>;
using TBadCRC = std::function<void(TObject* Sender, int32_t CalcCRC, int32_t StoredCRC, int FileIndex)>;
using TIncompleteZip = std::function<void(TObject* Sender, TIncompleteZipMode& IncompleteMode)>;
using TGetNextDisk = std::function<void(TObject* Sender, int NextDisk, std::string& FName)>;

class TZipReader : public TObject {
 public:
  static constexpr int Version = 210;

  TZipReader();
  ~TZipReader() override;
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  // Properties.
  int ThisVersion() const { return FThisVersion; }
  void SetThisVersion(int) { FThisVersion = Version; }
  const std::string& ZipName() const { return FZipName; }
  virtual void SetZipName(const std::string& Value);
  const std::string& DestDir() const { return FDestDir; }
  void SetDestDir(const std::string& Value);
  const std::string& RootDir() const { return FRootDir; }
  void SetRootDir(const std::string& Value);
  TStringList& FilesList() { return FFilesList; }
  void SetFilesList(const TStringList& Value) { FFilesList.Assign(Value); }
  TZipSortMode SortMode = ByNone;
  bool RecreateDirs = false;
  TUZOverwriteMode OverwriteMode = Prompt;
  bool DoAll = false;
  TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
  bool KeepZipOpen = false;
  bool DoProcessMessages = true;
  bool RetainAttributes = true;

  TStartUnzipInfo OnStartUnZipInfo;
  TFilePercentDone OnFilePercentDone;
  TTotalPercentDone OnTotalPercentDone;
  TStartUnZipEvent OnStartUnZip;
  TEndUnZipEvent OnEndUnZip;
  TPromptForOverwrite OnPromptForOverwrite;
  TSkippingFile OnSkippingFile;
  TBadPassword OnBadPassword;
  TBadCRC OnBadCRC;
  TIncompleteZip OnInCompleteZip;
  TGetNextDisk OnGetNextDisk;

  // Public fields.
  std::string Password;
  virtual TMultiMode GetMultiMode() const { return FMultiMode; }
  virtual void SetMultiMode(TMultiMode Value) { FMultiMode = Value; }
  virtual bool GetCheckDiskLabels() const { return FCheckDiskLabels; }
  virtual void SetCheckDiskLabels(bool Value) { FCheckDiskLabels = Value; }
  int DiskCount = 1;
  int CurrentDisk = 0;  // 0-based volume that ArchiveStream stands on
  std::unique_ptr<TLFNFileStream> ArchiveStream;
  TDateTime ArchiveDate = 0;
  bool Rebuilt = false;  // the entry list came from the recovery scan
  // Names of central records left out because an entry before them starts at the same place.
  std::vector<std::string> RepeatedRecords;
  TEndCentral EndCentral;
  // Archive order, owning the entries; SortedEntries is Entries itself for ByNone.
  std::unique_ptr<TSortedZip> Entries;
  TSortedZip* SortedEntries = nullptr;
  TZipHeaderInfo WorkEntry;  // the entry being extracted
  bool CancelRequested = false;
  uint32_t RunningCrc = 0;
  DWORD WriteError = 0;  // the system's reason for the last srCannotWrite
  int NameTakenBy = -1;  // for the last srSameWindowsName, the entry written to its name before
  TZipKeys Keys;
  uint8_t LocalHeaderBuf[LocalHeaderBytes] = {};
  int64_t TotalBytes = 0;
  int64_t DoneBytes = 0;

  // Runs and archive.
  int UnZip();
  // The extraction run over the selected entries of Stream, the open archive; answers how many
  // of them count as extracted.
  int ExtractSelected(TStream* Stream);
  // Requires: a run of ExtractSelected is under way. Sets the run's Retry to extract again.
  void ExtractEntry(int Index);
  void RequestCancel() { CancelRequested = true; }
  void OpenArchive();
  void CloseArchive();
  void ClearArchive();
  void ApplySortMode(TZipSortMode Mode);
  void SetDiskCount(int N) { DiskCount = N; }

  // Entries, by index into the sorted view.
  int GetEntryCount() const;
  std::string GetEntryName(int Index) const;
  TDateTime GetEntryDateTime(int Index) const;
  std::string GetEntryComment(int Index);
  void SetEntryComment(int Index, const std::string& Comment);
  std::string GetArchiveComment();
  void SetArchiveComment(const std::string& Comment);

  // Directory and volumes.
  void ReadDirectory();
  bool ScanLocalHeaders();
  // DiskNumber is 1-based; answers the new ArchiveStream.
  TStream* SwitchDisk(int DiskNumber);
  bool CheckDiskLabel(int DiskNumber);
  void ContinueOnNextDisk(TZipHeaderInfo& Entry, TStream*& Stream);

  // CRC register and cipher.
  void UpdateCrc(const void* Buffer, uint32_t Count) { RunningCrc = Crc32Update(RunningCrc, Buffer, Count); }
  void InitKeys(const std::string& Key) { Keys.Init(Key); }
  void DecryptBuffer(void* Buffer, uint32_t Count) { Keys.DecryptBuffer(Buffer, Count); }
  // Reads and decrypts the 12-byte header, lowers WorkEntry's CompressedSize by 12 and answers
  // the check byte; "Premature end of file reached" when fewer than 12 bytes are left.
  uint8_t DecryptHeader(const std::string& Key, TStream& Stream);

  // The date and time of an open file, as the directory read records it.
  static TDateTime FileDate(TLFNFileStream& Stream);

 protected:
  // The system's answers about a volume, replaceable where a test has no removable drive.
  virtual UINT DriveType(const std::string& Root) const;
  virtual std::string VolumeLabel(const std::string& Root) const;

 private:
  TZipHeaderInfo& CheckedEntry(int Index) const;
  void FreeEntries();
  TMultiMode VolumeMode() const;
  void ReadCentralRecords();
  std::string ReadCommentAt(int64_t Position, int Length);

  TExtractState* FRun = nullptr;  // the extraction run under way
  int64_t FOffsetShift = 0;        // added to every offset the directory records
  std::string FRunDestDir;         // DestDir in full, taken before the run makes it current
  std::unique_ptr<TSortedZip> FView;  // SortedEntries when it is a list of its own
  int FThisVersion = Version;
  std::string FZipName;
  std::string FDestDir;
  std::string FRootDir;
  TStringList FFilesList;
  TMultiMode FMultiMode = mmNone;
  bool FCheckDiskLabels = true;
};
