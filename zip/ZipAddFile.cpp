// Adding one file to the archive being written: its entry (attributes, date, stored name), the
// optional encryption header, the compressed data and the local header patched afterwards.
#include <algorithm>
#include <windows.h>

#include "DateUtils.h"
#include "FileUtils.h"
#include "LongPaths.h"
#include "ScopeExit.h"
#include "ZipCrypt.h"
#include "ZipDeflate.h"
#include "ZipPackAhead.h"
#include "ZipWriter.h"

namespace {

constexpr int CrcBlockBytes = 64001;
// An entry larger than this goes to the archive as it is made, its header patched afterwards.
constexpr int64_t HeldEntryBytes = 1 << 20;

// The most that deflate can write for Bytes of input: stored blocks of at least 4 KB, each with
// 5 bytes of framing, and the final bits.
int64_t MaxDeflatedBytes(int64_t Bytes) { return Bytes + Bytes / 4096 * 5 + 1024; }

}  // namespace

bool TZipWriter::ZipOneFile(const std::string& FileName) {
  FileBytesRead = 0;
  CurrentFile = FileName;
  FailedReason.clear();
  PendingEntry = std::make_unique<TZipHeaderInfo>();
  CurrentEntry = PendingEntry.get();
  std::string FName;
  bool Added = false;
  {
    // The per-file streams go whatever way adding the file ends.
    TScopeExit Streams([this] {
      CloseFileTemp();
      InStream.reset();
    });
    const TPackedFile* Packed = PackedNow && PackedNow->Taken ? PackedNow : nullptr;
    TOpenFileFacts Facts;
    if (Packed) {
      Facts = Packed->Facts;
    } else {
      // One open answers for the file: a missing file or a folder does not open, and the
      // handle tells the attributes, date and size without a look-up by name.
      try {
        InStream = std::make_unique<TLFNFileStream>(FileName, fmOpenRead | fmShareDenyNone);
      } catch (const EStreamError& Failure) {
        // A folder does not open as a file; only then is it looked up.
        FailedReason = FolderExistsW(AnsiToWide(FileName)) ? "it is a folder"
                       : Failure.ErrorCode                 ? SysErrorMessage(Failure.ErrorCode)
                                                           : Failure.what();
        return false;
      }
      if (!GetOpenFileFacts(InStream->GetHandle(), Facts)) {
        FailedReason = SysErrorMessage(GetLastError());
        return false;
      }
      if (Facts.Attributes & FILE_ATTRIBUTE_DIRECTORY) {
        FailedReason = "it is a folder";
        return false;
      }
    }
    FName = NameFormOf(FileName);
    Added = AddFileData(FName, Facts, Packed);
  }
  if (Added && OnEndZip)
    OnEndZip(this, FName, CurrentEntry->UncompressedSize, CurrentEntry->CompressedSize,
             static_cast<int>(OutStream->Size()));
  return Added;
}

bool TZipWriter::AddFileData(const std::string& FName, const TOpenFileFacts& Facts, const TPackedFile* Packed) {
  TZipHeaderInfo& Entry = *CurrentEntry;
  Entry.ExternalAttributes = Facts.Attributes;
  Entry.FileDateTime = TimeZone.DosTimeOf(Facts.LastWriteTime);
  // The stream refuses a file of 2 GB or more, by its name; a worker takes only small ones.
  if (!Packed) InStream->CheckBelowLimit(Facts.Size);
  Entry.UncompressedSize = static_cast<int32_t>(Facts.Size);
  Entry.SetFileName(ExtractFileName(FName));
  Entry.RelativeOffset = static_cast<int32_t>(OutStream->Position());
  Entry.InternalAttributes = 2;
  Entry.DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
  if (StorePaths()) Entry.SetDirectory(StoredPathOf(FName));
  if (const std::wstring Wide = WideStoredNameOf(FName); !Wide.empty())
    Entry.SetWideName(Wide);
  else if (!OemHolds(Entry.FullName()))  // in OEM bytes it would come back as another name
    Entry.SetWideName(AnsiToWide(Entry.FullName()));
  if (IsDuplicateName(Entry)) {
    TotalBytes -= Entry.UncompressedSize;
    FailedReason = "another file has the same stored name";
    return false;
  }
  CheckArchiveRoom(FName);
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
    FailedReason = "its start event passed it by";
    return false;
  }
  // Without volumes the entry is held in memory while it is small, so that its final local
  // header goes out with it instead of by a seek back into the archive.
  HeldEntry.SetSize(0);
  Holding = !Volumes;
  WriteLocalHeader(Entry);
  if ((Packed ? WritePacked(*Packed) : CompressInput(FName)) < 0) return false;
  if (!Password.empty()) {
    Entry.Flags |= EncryptedFlag;
    Entry.CompressedSize += EncryptionHeaderBytes;
  }
  if (Holding) {
    WriteLocalHeader(Entry);
    ReleaseHeldEntry();
    return true;
  }
  const int64_t End = OutStream->Position();
  OutStream->SetPosition(Entry.RelativeOffset);
  Entry.WriteLocal(*OutStream);
  if (Volumes) CopyToVolumes();
  else OutStream->SetPosition(End);
  return true;
}

void TZipWriter::WriteLocalHeader(TZipHeaderInfo& Entry) {
  if (!Holding) return Entry.WriteLocal(*OutStream);
  // The header opens the held entry, which goes to the archive where the archive stands now.
  const int64_t Offset = OutStream->Position();
  HeldEntry.SetPosition(0);
  Entry.WriteLocal(HeldEntry);
  Entry.RelativeOffset = static_cast<int32_t>(Offset);
}

void TZipWriter::ReleaseHeldEntry() {
  const std::vector<uint8_t>& Bytes = HeldEntry.Bytes();
  OutStream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  HeldEntry.SetSize(0);
  Holding = false;
}

TStream& TZipWriter::DataOutput() {
  if (GetMultiMode() != mmNone) return *FileTempStream;
  return Holding ? static_cast<TStream&>(HeldEntry) : *OutStream;
}

int64_t TZipWriter::CompressInput(const std::string& FName) {
  TZipHeaderInfo& Entry = *CurrentEntry;
  int64_t FirstPassBytes = 0;
  if (!Password.empty()) {
    // The header holds part of the CRC, so the file is read once before it is compressed.
    FirstPassBytes = ComputeFileCrc();
    Entry.Crc32 = ~RunningCrc;
    WriteEncryptionHeader(Password);
  }
  RunningCrc = 0xFFFFFFFF;
  FileBytesRead = 0;
  FileBytesWritten = 0;
  const int64_t Result = Deflate(*this);
  if (Result < 0) return Result;
  if (!Password.empty() && (~RunningCrc != Entry.Crc32 || FileBytesRead != FirstPassBytes))
    throw EInOutError(FName + " changed while it was packed: its two readings differ, and the encryption header "
                      "would not match its data");
  // What was read, which a file that changes while it is packed may make other than its size.
  Entry.UncompressedSize = static_cast<int32_t>(FileBytesRead);
  Entry.Crc32 = ~RunningCrc;
  // Within the bound that CheckArchiveRoom allowed for.
  Entry.CompressedSize = static_cast<int32_t>(FileBytesWritten);
  return Result;
}

std::unique_ptr<TPackAhead> TZipWriter::StartPackAhead() {
  const unsigned Workers = TPackAhead::WorkersHere();
  // With a password each file's header needs its CRC first, and with volumes its data goes
  // through a temporary file: such runs compress each file at its turn.
  if (Workers == 0 || FilesList().Count() < 2 || !Password.empty() || GetMultiMode() != mmNone) return nullptr;
  std::vector<std::string> Files;
  for (int I = 0; I < FilesList().Count(); ++I) Files.push_back(FilesList()[I]);
  return std::make_unique<TPackAhead>(std::move(Files), PackLevel, Workers);
}

void TZipWriter::CompressAhead(const std::string& Source, TPackedFile& Packed) {
  // The worker's writer holds nothing of this file afterwards, whatever way it ends.
  TScopeExit Scope([this] {
    CurrentEntry = nullptr;
    InStream.reset();
    ReadLog = nullptr;
    Holding = false;
    HeldEntry.SetSize(0);
  });
  try {
    InStream = std::make_unique<TLFNFileStream>(Source, fmOpenRead | fmShareDenyNone);
  } catch (const EStreamError&) {
    return;
  }
  if (!GetOpenFileFacts(InStream->GetHandle(), Packed.Facts) || (Packed.Facts.Attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      Packed.Facts.Size > TPackAhead::LargestFileBytes)
    return;
  TZipHeaderInfo Entry;
  Entry.InternalAttributes = 2;
  Entry.UncompressedSize = static_cast<int32_t>(Packed.Facts.Size);
  AllocDeflateBuffers();
  CurrentFile = Source;
  CurrentEntry = &Entry;
  ReadLog = &Packed.Reads;
  // Without an archive the whole entry stays held: its data alone.
  HeldEntry.SetSize(0);
  Holding = true;
  Packed.Result = CompressInput(Source);
  Packed.CompressionMethod = Entry.CompressionMethod;
  Packed.Flags = Entry.Flags;
  Packed.InternalAttributes = Entry.InternalAttributes;
  Packed.Crc32 = Entry.Crc32;
  Packed.Data = HeldEntry.Bytes();
  Packed.Taken = true;
}

int64_t TZipWriter::WritePacked(const TPackedFile& Packed) {
  TZipHeaderInfo& Entry = *CurrentEntry;
  FileBytesRead = 0;
  FileBytesWritten = 0;
  // The reads' reports come as the compression's own would; a cancel request ends the file as
  // the compressor ends it.
  for (const int32_t N : Packed.Reads) {
    ReportRead(N);
    if (CancelRequested) return -1;
  }
  Entry.CompressionMethod = Packed.CompressionMethod;
  Entry.Flags |= Packed.Flags;
  Entry.InternalAttributes = Packed.InternalAttributes;
  WriteOutput(Packed.Data.data(), 1, static_cast<uint32_t>(Packed.Data.size()));
  Entry.UncompressedSize = static_cast<int32_t>(FileBytesRead);
  Entry.Crc32 = Packed.Crc32;
  Entry.CompressedSize = static_cast<int32_t>(FileBytesWritten);
  return Packed.Result;
}

int64_t TZipWriter::CompressFile(const std::string& Source, const std::string& Output, TZipHeaderInfo& Entry) {
  // The writer holds nothing of this file afterwards, whatever way the compression ends.
  TScopeExit Scope([this] {
    CurrentEntry = nullptr;
    InStream.reset();
    OutStream.reset();
  });
  AllocDeflateBuffers();
  Holding = false;
  CurrentFile = Source;
  CurrentEntry = &Entry;
  InStream = std::make_unique<TLFNFileStream>(Source, fmOpenRead | fmShareDenyWrite);
  Entry.UncompressedSize = static_cast<int32_t>(InStream->Size());
  OutStream = std::make_unique<TLFNFileStream>(Output, fmCreate);
  const int64_t Result = CompressInput(Source);
  OutStream->Close();
  return Result;
}

// Checked before the entry is written: the offsets and sizes of an archive stay below 2 GB.
void TZipWriter::CheckArchiveRoom(const std::string& FName) {
  const TZipHeaderInfo& Entry = *CurrentEntry;
  const int64_t Bytes = (GetMultiMode() == mmNone ? OutStream->Position() : int64_t(0)) + Entry.LocalSize() +
                        EncryptionHeaderBytes + MaxDeflatedBytes(Entry.UncompressedSize);
  if (Bytes > MaxStreamBytes)
    throw EInOutError(FName + " cannot be added: with it the archive could reach 2 GB, and archives of 2 GB or more are "
                      "not supported");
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
    TScopeExit Restore([this, SavedView] {
      std::swap(Entries, NewByName);
      SortedEntries = SavedView;
    });
    OnSkippingFile(this, srNoOverwrite, Index);
  }
  return true;
}

int64_t TZipWriter::ComputeFileCrc() {
  RunningCrc = 0xFFFFFFFF;
  std::vector<uint8_t> Block(CrcBlockBytes);
  int64_t Bytes = 0;
  for (int32_t N; (N = InStream->Read(Block.data(), CrcBlockBytes)) > 0; Bytes += N) UpdateCrc(Block.data(), uint32_t(N));
  InStream->SetPosition(0);
  return Bytes;
}

void TZipWriter::WriteEncryptionHeader(const std::string& Key) {
  uint8_t Header[EncryptionHeaderBytes];
  MakeEncryptionHeader(Keys, Key, CurrentEntry->Crc32, Header);
  DataOutput().WriteBuffer(Header, EncryptionHeaderBytes);
}

uint16_t TZipWriter::ReadInput(uint8_t* Buf, uint16_t Size) {
  const int32_t N = InStream->Read(Buf, Size);
  if (N == 0) return 0;
  if (ReadLog) ReadLog->push_back(N);
  ReportRead(N);
  UpdateCrc(Buf, uint32_t(N));
  return uint16_t(N);
}

void TZipWriter::ReportRead(int32_t N) {
  FileBytesRead += N;
  if (OnFilePercentDone) OnFilePercentDone(this, PercentOf(CurrentEntry->UncompressedSize, static_cast<int>(FileBytesRead)));
  if (OnTotalPercentDone) {
    DoneBytes += N;
    OnTotalPercentDone(this, TotalPercent(TotalBytes, DoneBytes));
  }
}

uint32_t TZipWriter::WriteOutput(const uint8_t* Buf, uint32_t Size, uint32_t Count) {
  const uint32_t N = Size * Count;
  TStream& Out = DataOutput();
  uint32_t Result = 0;
  if (Password.empty()) {
    Result = uint32_t(Out.Write(Buf, int32_t(N)));
  } else {
    // Encrypted through a copy: Buf may be the window, whose plain bytes later matches use.
    uint8_t Cipher[OutBufferBytes];
    for (uint32_t Done = 0; Done < N;) {
      const uint32_t Piece = std::min<uint32_t>(N - Done, sizeof(Cipher));
      for (uint32_t I = 0; I < Piece; ++I) Cipher[I] = EncryptByte(Buf[Done + I]);
      Result += uint32_t(Out.Write(Cipher, int32_t(Piece)));
      Done += Piece;
    }
  }
  FileBytesWritten += Result;
  // A writer without an archive (a worker's) holds the whole entry.
  if (Holding && OutStream && HeldEntry.Size() > HeldEntryBytes) ReleaseHeldEntry();
  ServeMessages();
  return Result;
}

uint8_t TZipWriter::EncryptByte(uint8_t B) { return Keys.EncryptByte(B); }
