#include "ZipTestWriter.h"

#include "TestSupport.h"
#include "ZipTestArchives.h"

bool TStoringWriter::ZipOneFile(const std::string& FileName) {
  CurrentFile = FileName;
  PendingEntry = std::make_unique<TZipHeaderInfo>();
  CurrentEntry = PendingEntry.get();
  if (!FileExists(FileName)) return false;
  const std::string Data = ReadWholeFile(FileName);
  TZipHeaderInfo& Entry = *CurrentEntry;
  Entry.SetFileName(ExtractFileName(FileName));
  Entry.CompressionMethod = 0;
  Entry.FileDateTime = 0x5A3B6C21;
  Entry.Crc32 = CrcOfText(Data);
  Entry.CompressedSize = Entry.UncompressedSize = static_cast<int32_t>(Data.size());
  Entry.DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
  const bool Volumes = GetMultiMode() != mmNone;
  if (Volumes && GetVolumeSpaceLeft() <= Entry.LocalSize()) {
    NextVolume();
    Entry.DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
  }
  bool Skip = false;
  if (OnStartZip) OnStartZip(this, FileName, Entry, Skip);
  if (Skip) return false;
  Entry.WriteLocal(*OutStream);
  if (!Volumes) {
    OutStream->WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    return true;
  }
  OpenFileTemp();
  FileTempStream->WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  CopyToVolumes();
  CloseFileTemp();
  return true;
}

int64_t TStoringWriter::DriveFreeBytes(uint8_t Drive) const {
  LastDriveAsked = Drive;
  return FakeDrives ? FreeBytes : TZipWriter::DriveFreeBytes(Drive);
}

void TStoringWriter::LabelVolume(const std::string& Root, const std::string& NewLabel) const {
  LabelledRoot = Root;
  Label = NewLabel;
}
