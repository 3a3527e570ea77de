// Adding one file to the archive being written: its entry (attributes, date, stored name), the
// optional encryption header, the compressed data and the local header patched afterwards.
#include <windows.h>

#include "DateUtils.h"
#include "FileUtils.h"
#include "LongPaths.h"
#include "ZipCrypt.h"
#include "ZipDeflate.h"
#include "ZipWriter.h"

namespace {

constexpr int CrcBlockBytes = 64001;

// The local MS-DOS date and time of an open file; 0 when the system cannot tell it.
uint32_t DosDateOf(HANDLE File) {
  FILETIME Written;
  return GetLastWriteTime(File, Written) ? DosTimeOfFileTime(Written) : 0;
}

// The per-file streams go whatever way adding the file ends.
class TFileStreamsScope {
 public:
  explicit TFileStreamsScope(TZipWriter& Writer) : FWriter(Writer) {}
  ~TFileStreamsScope() {
    FWriter.CloseFileTemp();
    FWriter.InStream.reset();
  }
  TFileStreamsScope(const TFileStreamsScope&) = delete;
  TFileStreamsScope& operator=(const TFileStreamsScope&) = delete;

 private:
  TZipWriter& FWriter;
};

}  // namespace

bool TZipWriter::ZipOneFile(const std::string& FileName) {
  FileBytesRead = 0;
  CurrentFile = FileName;
  PendingEntry = std::make_unique<TZipHeaderInfo>();
  CurrentEntry = PendingEntry.get();
  if (!FileExists(FileName)) return false;
  // The wide call also reaches a path longer than MAX_PATH.
  CurrentEntry->ExternalAttributes = FileAttributesW(AnsiToWide(FileName));
  const std::string FName = NameFormOf(FileName);
  bool Added = false;
  {
    TFileStreamsScope Streams(*this);
    try {
      InStream = std::make_unique<TLFNFileStream>(FileName, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError&) {
      return false;
    }
    Added = AddFileData(FName);
  }
  if (Added && OnEndZip)
    OnEndZip(this, FName, CurrentEntry->UncompressedSize, CurrentEntry->CompressedSize,
             static_cast<int>(OutStream->Size()));
  return Added;
}

bool TZipWriter::AddFileData(const std::string& FName) {
  TZipHeaderInfo& Entry = *CurrentEntry;
  Entry.FileDateTime = DosDateOf(InStream->GetHandle());
  Entry.UncompressedSize = static_cast<int32_t>(InStream->Size());
  Entry.SetFileName(ExtractFileName(FName));
  Entry.RelativeOffset = static_cast<int32_t>(OutStream->Position());
  Entry.InternalAttributes = 2;
  Entry.DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
  if (StorePaths()) Entry.SetDirectory(StoredPathOf(FName));
  if (const std::wstring Wide = WideStoredNameOf(FName); !Wide.empty()) Entry.SetWideName(Wide);
  if (IsDuplicateName(Entry)) {
    TotalBytes -= Entry.UncompressedSize;
    return false;
  }
  const bool Volumes = GetMultiMode() != mmNone;
  if (Volumes) {
    if (GetVolumeSpaceLeft() <= Entry.LocalSize()) {
      NextVolume();
      Entry.DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
    }
    OpenFileTemp();
  }
  bool Skip = false;
  if (OnStartZip) OnStartZip(this, FName, Entry, Skip);
  if (Skip) {
    TotalBytes -= Entry.UncompressedSize;
    return false;
  }
  Entry.WriteLocal(*OutStream);
  if (!Password.empty()) {
    ComputeFileCrc();
    Entry.Crc32 = ~RunningCrc;
    WriteEncryptionHeader(Password);
  }
  RunningCrc = 0xFFFFFFFF;
  const int32_t Packed = Deflate(*this);
  if (Packed < 0) return false;
  Entry.CompressedSize = Packed;
  const int64_t End = OutStream->Position();
  OutStream->SetPosition(Entry.RelativeOffset);
  Entry.Crc32 = ~RunningCrc;
  if (!Password.empty()) {
    Entry.Flags |= EncryptedFlag;
    Entry.CompressedSize += EncryptionHeaderBytes;
  }
  Entry.WriteLocal(*OutStream);
  if (Volumes) CopyToVolumes();
  else OutStream->SetPosition(End);
  return true;
}

// A name already in the new archive: the handler sees that entry through the reader's
// accessors, which look at the new list for the time of the call.
bool TZipWriter::IsDuplicateName(const TZipHeaderInfo& Entry) {
  int Index = 0;
  if (!NewByName->Search(&Entry, Index)) return false;
  if (OnSkippingFile) {
    TSortedZip* SavedView = SortedEntries;
    std::swap(Entries, NewByName);
    SortedEntries = Entries.get();
    struct TRestore {
      TZipWriter& W;
      TSortedZip* View;
      ~TRestore() {
        std::swap(W.Entries, W.NewByName);
        W.SortedEntries = View;
      }
    } Restore{*this, SavedView};
    OnSkippingFile(this, srNoOverwrite, Index);
  }
  return true;
}

void TZipWriter::ComputeFileCrc() {
  RunningCrc = 0xFFFFFFFF;
  std::vector<uint8_t> Block(CrcBlockBytes);
  for (int32_t N; (N = InStream->Read(Block.data(), CrcBlockBytes)) > 0;) UpdateCrc(Block.data(), uint32_t(N));
  InStream->SetPosition(0);
}

void TZipWriter::WriteEncryptionHeader(const std::string& Key) {
  uint8_t Header[EncryptionHeaderBytes];
  MakeEncryptionHeader(Keys, Key, CurrentEntry->Crc32, Header);
  TStream& Out = GetMultiMode() != mmNone ? *FileTempStream : *OutStream;
  Out.WriteBuffer(Header, EncryptionHeaderBytes);
}
