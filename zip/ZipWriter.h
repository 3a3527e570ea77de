// The ZIP writer component: the reader plus the settings, events and output files of a packing
// run, the volume machinery for spanned and split archives, and the self-extracting frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ZipReader.h"

class TZipWriter;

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

// A node of a fixed deflate tree: the code (bit-reversed) and its length in bits.
struct TStaticTreeNode {
  uint16_t Code;
  uint16_t Length;
};

// The fixed deflate tables, built once per writer by the first compression.
struct TStaticTrees {
  TStaticTreeNode LiteralTree[288];
  TStaticTreeNode DistanceTree[30];
  uint16_t BitLengthCount[16];
  int32_t DistanceBaseTable[30];
  uint8_t LengthCodeTable[256];
  uint8_t DistanceCodeTable[512];
  int32_t LengthBaseTable[29];
  bool Ready;
};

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

  TStartZipEvent OnStartZip;
  TStartZipInfo OnStartZipInfo;
  TEndZipFileEvent OnEndZip;
  TDisposeEvent OnDisposeFile;
  TDeleteEvent OnDeleteEntry;
  TNoSuchFileEvent OnNoSuchFile;

  void SetZipName(const std::string& Value) override;
  TMultiMode GetMultiMode() const override { return FMultiZipInfo->MultiMode; }
  void SetMultiMode(TMultiMode Value) override;
  bool GetCheckDiskLabels() const override { return FMultiZipInfo->CheckDiskLabels; }
  void SetCheckDiskLabels(bool Value) override;

  void ClearStaticTrees();

  // Run state.
  int32_t VolumeBytes = 0;
  int32_t VolumeSpace = 0;
  bool Updating = false;
  bool MakingSfx = false;
  std::unique_ptr<TLFNFileStream> SfxStub;
  std::unique_ptr<TLFNFileStream> OutStream;
  std::unique_ptr<TLFNFileStream> InStream;
  std::unique_ptr<TLFNFileStream> FileTempStream;
  std::string CurrentFile;
  std::unique_ptr<TSortedZip> NewByName;
  std::unique_ptr<TSortedZip> NewEntries;
  std::unique_ptr<TEndCentral> NewEndCentral;
  TZipHeaderInfo* CurrentEntry = nullptr;
  std::string TempArchiveName;
  std::string FileTempName;
  int32_t FileBytesRead = 0;
  std::string SfxName;
  TStaticTrees StaticTrees;

 private:
  std::unique_ptr<TMultiZipInfo> FMultiZipInfo = std::make_unique<TMultiZipInfo>();
  bool FStorePaths = false;
  bool FRelativePaths = false;
  bool FStoreVolumes = false;
};
