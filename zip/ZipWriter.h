// The ZIP writer component: the reader plus the settings, events and output files of a packing
// run, the volume machinery for spanned and split archives, and the self-extracting frame.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "FileTools.h"
#include "FileUtils.h"
#include "LongPaths.h"
#include "MessagePump.h"
#include "WriteAside.h"
#include "ZipReader.h"

class TZipWriter;
struct TDeflateBuffers;
class TPackAhead;
struct TPackedFile;

enum TZipAction : uint8_t { zaUpdate, zaReplace, zaFreshen };

using TStartZipInfo = std::function<void(TObject* Sender, int NumFiles, int64_t TotalBytes,
                                         TEndCentral& EndCentralRecord, bool& StopNow)>;
using TStartZipEvent = std::function<void(TObject* Sender, const std::string& FName, TZipHeaderInfo& ZipHeader, bool& Skip)>;
using TEndZipFileEvent = std::function<void(TObject* Sender, const std::string& FName, int UncompressedSize,
                                            int CompressedSize, int CurrentZipSize)>;
using TDisposeEvent = std::function<void(TObject* Sender, const std::string& FName, bool& Skip)>;
using TDeleteEvent = std::function<void(TObject* Sender, const std::string& FName, bool& Skip)>;
using TNoSuchFileEvent = std::function<void(TObject* Sender, const std::string& FName)>;

// The volume settings of a writer.
class TMultiZipInfo : public TPersistent {
 public:
  static constexpr int32_t DefaultBlockSize = 1457600;
  int32_t BlockSize = DefaultBlockSize;       // capacity of every volume after the first
  int32_t FirstBlockSize = DefaultBlockSize;  // capacity of the first volume
  TMultiMode MultiMode = mmNone;
  bool CheckDiskLabels = true;
  bool WriteDiskLabels = true;  // spanning on drive A or B labels each disk with its number

  void Assign(const TPersistent& Source) override;

 protected:
  std::string ClassName() const override { return "TMultiZipInfo"; }
};

// Name with the extension of volume Number: DATA.ZIP and 2 give DATA.002.
std::string VolumeFileName(const std::string& Name, int Number);

class TZipWriter : public TZipReader {
 public:
  TZipWriter();
  ~TZipWriter() override;

  // Makes the reader's own copies of the volume settings match MultiZipInfo.
  void Loaded();

  // Published properties.
  int32_t PackLevel = 6;
  bool Recurse = false;
  bool Dispose = false;
  bool StorePaths() const { return FStorePaths; }
  void SetStorePaths(bool Value);
  bool RelativePaths() const { return FRelativePaths; }
  void SetRelativePaths(bool Value);
  bool StoreVolumes() const { return FStoreVolumes; }
  void SetStoreVolumes(bool Value);
  TZipAction ZipAction = zaUpdate;
  TMultiZipInfo& MultiZipInfo() { return *FMultiZipInfo; }
  void SetMultiZipInfo(const TMultiZipInfo& Value) { FMultiZipInfo->Assign(Value); }
  bool Store83Names = false;
  // Listed files whose names the ANSI code page cannot hold: they are listed under their short
  // names and stored under their own in UTF-8.
  TWideNames WideNames;
  // Files of FilesList that the caller's listing has just found, with their sizes: the run takes
  // them without looking each up again, and empties this.
  TFileSizes ListedSizes;

  TStartZipEvent OnStartZip;
  TStartZipInfo OnStartZipInfo;
  TEndZipFileEvent OnEndZip;
  TDisposeEvent OnDisposeFile;
  TDeleteEvent OnDeleteEntry;
  TNoSuchFileEvent OnNoSuchFile;
  // The item whose file could not be added, which ended the last run without an archive;
  // empty after a run that wrote one.
  std::string FailedItem;
  // Why FailedItem could not be added; empty when a cancel stopped it.
  std::string FailedReason;

  void SetZipName(const std::string& Value) override;
  TMultiMode GetMultiMode() const override { return FMultiZipInfo->MultiMode; }
  void SetMultiMode(TMultiMode Value) override;
  bool GetCheckDiskLabels() const override { return FMultiZipInfo->CheckDiskLabels; }
  void SetCheckDiskLabels(bool Value) override;

  // Builds a new archive or updates ZipName from FilesList; answers the number of files added.
  int Zip() { return BuildArchive(); }
  // Writes StubFile followed by the archive into ZipName with the extension ".EXE"; false when
  // the run ended without it (FailedItem names the file that stopped it).
  bool CreateSfxArchive(const std::string& StubFile);
  // True from the start of a run to its end: an output is open or a new directory is held.
  bool RunUnderWay() const { return OutStream || NewEntries || NewEndCentral || MakingSfx; }
  // The data of the file Source as a listed file's data is made, with PackLevel and Password
  // (its encryption header first), into the new file Output, with no archive around it. Entry
  // gets the method, flags, attributes, CRC and size; answers what Deflate answers. For the
  // compressor on its own (its tests and benches).
  int64_t CompressFile(const std::string& Source, const std::string& Output, TZipHeaderInfo& Entry);

  // The compressor's buffers, for every file of a packing run (ZipDeflate); only Deflate uses them.
  void AllocDeflateBuffers();
  void FreeDeflateBuffers();
  friend int64_t Deflate(TZipWriter& Zip);

 protected:
  // Adds one file of FilesList to the output; false when it cannot be added.
  virtual bool ZipOneFile(const std::string& FileName);
  // The system's answers about a drive (1 = A, 0 the current one), replaceable where a test has
  // no removable disk.
  virtual int64_t DriveFreeBytes(uint8_t Drive) const;
  virtual void LabelVolume(const std::string& Root, const std::string& Label) const;

  // The steps and state that a ZipOneFile of a subclass places its file with.
  int32_t GetDiskFree() const;
  int32_t GetVolumeSpaceLeft() const;
  void NextVolume();
  void WriteDiskLabel() const;
  // Requires: the file's local header is in OutStream, its data in FileTempStream.
  void CopyToVolumes();
  // The per-file temporary output of a run with volumes, under a name of its own.
  void OpenFileTemp();
  void CloseFileTemp();
  std::unique_ptr<TLFNFileStream> OutStream;
  std::unique_ptr<TLFNFileStream> FileTempStream;
  std::string CurrentFile;
  TZipHeaderInfo* CurrentEntry = nullptr;
  std::unique_ptr<TZipHeaderInfo> PendingEntry;  // CurrentEntry while it is not in NewEntries yet

 private:
  // The compressor of one file reads its source and writes its output through the run, and
  // marks the entry it makes.
  friend class TDeflateState;
  // A worker compresses ahead through a writer of its own.
  friend class TPackAhead;
  struct TRunState;

  // The packing run.
  int BuildArchive();
  void CopyExistingEntry();
  static std::string ReadCentralRecord(TStream& In, int64_t Offset, const std::string& Name);
  static std::string KeptCentralRecord(const TZipHeaderInfo& Entry, const std::string& Old);
  // Count bytes of a kept entry from the old archive.
  void CopyKeptBytes(TStream& In, TStream& Out, int64_t Count);
  // With DoProcessMessages: the pump when it is due, and a cancel request as EUserCanceled.
  void ServeMessages();
  // Writes the 12-byte encryption header of CurrentEntry, whose Crc32 is final, and leaves the
  // keys ready for its data.
  void WriteEncryptionHeader(const std::string& Key);
  // The file the run writes: the archive, or the self-extracting file.
  const std::string& OutputTarget() const { return MakingSfx ? SfxName : ZipName(); }
  // Gives the files written beside Target their names: Target itself, or its volume names.
  void PutOutputInPlace(const std::string& Target);
  void OpenOutput();

  // Up to Size source bytes from InStream; keeps the CRC and fires the progress events.
  uint16_t ReadInput(uint8_t* Buf, uint16_t Size);
  // Size x Count bytes to the output, encrypted with a password; Buf stays unchanged. Pumps
  // messages and turns a cancel request into EUserCanceled.
  uint32_t WriteOutput(const uint8_t* Buf, uint32_t Size, uint32_t Count);
  uint8_t EncryptByte(uint8_t B);
  // The progress of N more bytes read of the present file.
  void ReportRead(int32_t N);

  void ProcessExistingEntries(TRunState& Run);
  void ExpandFilesList();
  // A listed item's size, from Listed when the caller found it, else from a search; none when
  // nothing of that name is on the disk.
  static std::optional<int64_t> ListedItemSize(const std::string& Item, const TFileSizes& Listed);
  // Keeps Item when it passes the freshen filter (a name of StoredKeys, the archive's entries'
  // match keys); adds its size to TotalBytes and keeps it in FListedBytes.
  bool TakeListedFile(const std::string& Item, int64_t Size, const std::unordered_set<std::string>& StoredKeys);
  // The stored name (folder part and name, backslashes) that a listed file would get.
  std::string StoredNameOf(const std::string& Item) const;
  // The folder part for FileName (short form already with Store83Names).
  std::string StoredPathOf(const std::string& FileName) const;
  // With Store83Names the short form of a path, else the path.
  std::string NameFormOf(const std::string& Path) const;
  // The stored name (backslashes) of a listed file in WideNames; empty for every other file,
  // and with Store83Names.
  std::wstring WideStoredNameOf(const std::string& Item) const;
  // The stored name of a listed file in the form stored names are matched in.
  std::string MatchKeyOf(const std::string& Item) const;
  // The stored names of FilesList's items, and of an entry, in the form they are matched in.
  std::vector<std::string> ListMatchKeys();
  // Refuses a run whose archive would hold more entries than the engine's lists, before any is written.
  void CheckEntryCount();
  static std::string EntryMatchKey(const TZipHeaderInfo& Entry);
  bool IsDuplicateName(const TZipHeaderInfo& Entry);
  void CheckArchiveRoom(const std::string& FName);
  // Answers the bytes read.
  int64_t ComputeFileCrc();
  // Packed: the file's data made ahead by a worker, or nullptr when the run compresses it.
  bool AddFileData(const std::string& FName, const TOpenFileFacts& Facts, const TPackedFile* Packed);
  // Workers for the files of FilesList, where the run can take their work; else nullptr.
  std::unique_ptr<TPackAhead> StartPackAhead();
  // A worker's side: Source compressed as CompressInput would, its data held and each read's
  // size kept in Packed.
  void CompressAhead(const std::string& Source, TPackedFile& Packed);
  // Writes what a worker made as CompressInput would have written it, with the same progress.
  int64_t WritePacked(const TPackedFile& Packed);
  // Where the present file's data goes: its held entry, the archive, or its temporary file.
  TStream& DataOutput();
  // The entry's local header at its place: the start of the held entry, or the archive's
  // position.
  void WriteLocalHeader(TZipHeaderInfo& Entry);
  // Writes the held entry to the archive, and holds no more of the present one.
  void ReleaseHeldEntry();
  // Requires: InStream is open on the file, CurrentEntry's local header written. Its data,
  // encryption header first with a password, goes to the output; the entry gets its CRC and
  // sizes. Answers what Deflate answers (below 0: the compressor saw a cancel request).
  int64_t CompressInput(const std::string& FName);
  void AddNewEntry(TRunState& Run, int ItemIndex);
  void FailRunAt(TRunState& Run, const std::string& Item);
  void WriteCentralDirectory();
  void FinishRun(TRunState& Run, bool Succeeded);
  void RemoveReplacedArchive(const std::string& Archive);
  void DisposeFiles(const TStringList& DisposeList);
  void StartVolume();
  void CopyOldStub();

  // Run state.
  TMessagePump Pump;
  TTimeZone TimeZone;  // read at the start of each run
  TMemoryStream HeldEntry;  // while Holding: the present entry's local header and data
  bool Holding = false;
  const TPackedFile* PackedNow = nullptr;  // the worker's result for the file being added
  std::vector<int32_t>* ReadLog = nullptr;  // a worker's: where ReadInput keeps each read's size
  int32_t VolumeSpace = 0;
  bool Updating = false;
  bool MakingSfx = false;
  std::unique_ptr<TLFNFileStream> SfxStub;
  std::unique_ptr<TLFNFileStream> InStream;
  std::unique_ptr<TSortedZip> NewByName;
  std::unique_ptr<TSortedZip> NewEntries;
  std::unique_ptr<TEndCentral> NewEndCentral;
  std::string TempArchiveName;  // the file being written: beside its target, or a spanned disk
  std::string FileTempName;
  int64_t FileBytesRead = 0;  // of the present file, by ReadInput; the stream stops it below 2 GB
  int64_t FileBytesWritten = 0;  // of the present file's data, by WriteOutput
  int PlannedEntries = 0;  // the most entries the run can write: listed files and kept entries
  std::string SfxName;
  // The files this run writes beside their targets, in order (several with split volumes);
  // a file not put in place is deleted with its owner.
  std::vector<std::unique_ptr<TWriteAside>> AsideFiles;
  // The old central records of the entries kept from the archive being updated.
  std::map<const TZipHeaderInfo*, std::string> KeptCentral;
  std::unique_ptr<TMultiZipInfo> FMultiZipInfo = std::make_unique<TMultiZipInfo>();
  // Deletes where the buffers' type is known, so that only the compressor's units know it.
  struct TDeflateBuffersDelete {
    void operator()(TDeflateBuffers* Buffers) const;
  };
  std::unique_ptr<TDeflateBuffers, TDeflateBuffersDelete> FDeflateBuffers;
  // One run's short names: each folder looked up once, not once per file.
  mutable TPathNames FShortNames;
  // The size that each listed file added to TotalBytes: an update that keeps the file's entry
  // takes it off again.
  TFileSizes FListedBytes;
  bool FStorePaths = false;
  bool FRelativePaths = false;
  bool FStoreVolumes = false;
};
