// TZipWriter's output files: the archive or temporary file, the volumes of a spanned or split
// archive with their capacity and disk labels, and the per-file output spread over them.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <windows.h>

#include "TempFile.h"
#include "ZipWriter.h"

namespace {

// Files the run makes beside its target, and in the temporary folder, start with these letters.
constexpr char AsidePrefix[] = "ZWa";
constexpr char FileTempPrefix[] = "ZWy";
// The archive is written front to back but for the header of a large entry: few, large writes.
constexpr int32_t OutputBufferBytes = 256 * 1024;

}  // namespace

std::string VolumeFileName(const std::string& Name, int Number) {
  return ChangeFileExt(Name, Format(".%3.3d", Number));
}

int64_t TZipWriter::DriveFreeBytes(uint8_t Drive) const { return DiskFree(Drive); }

void TZipWriter::LabelVolume(const std::string& Root, const std::string& Label) const { SetVolLabel(Root, Label); }

void TZipWriter::OpenOutput() {
  // A spanned archive is written onto its disks as they come; it never replaces a file.
  if (GetMultiMode() == mmSpan) TempArchiveName = ZipName();
  StartVolume();
  if (MakingSfx) {
    SfxStub->SetPosition(0);
    OutStream->CopyFrom(*SfxStub, SfxStub->Size());
  } else if (Updating) {
    CopyOldStub();
  }
  NewByName = std::make_unique<TSortedZip>(TSortedObjectList::dupError);
  NewByName->SortMode = ByName;
  NewByName->OwnsObjects = false;
  NewEntries = std::make_unique<TSortedZip>(TSortedObjectList::dupError);
  NewEntries->SortMode = ByNone;
  // Growing step by step stops short of the lists' limit.
  NewByName->SetCapacity(PlannedEntries);
  NewEntries->SetCapacity(PlannedEntries);
  NewEndCentral = std::make_unique<TEndCentral>();
  if (Updating) {
    if (EndCentral.HasComment() && !EndCentral.ZipComment) GetArchiveComment();
    NewEndCentral->Assign(EndCentral);
    NewEndCentral->TotalEntries = 0;
    NewEndCentral->EntriesThisDisk = 0;
  }
}

// The bytes in front of the old archive's first entry (a self-extractor's program) stay in
// front; offsets count from the file's start, so the entries keep their distance from it.
void TZipWriter::CopyOldStub() {
  int64_t StubBytes = EndCentral.CentralOffset;
  for (int I = 0; I < Entries->Count(); ++I) StubBytes = std::min<int64_t>(StubBytes, Entries->Entry(I)->RelativeOffset);
  ArchiveStream->SetPosition(0);
  CopyKeptBytes(*ArchiveStream, *OutStream, StubBytes);
}

// Every file but a spanned disk is written beside its target under a name of its own, and gets
// the target's name (or its volume's) only once the run has succeeded.
void TZipWriter::StartVolume() {
  if (GetMultiMode() != mmSpan) {
    AsideFiles.push_back(std::make_unique<TWriteAside>(OutputTarget(), AsidePrefix));
    TempArchiveName = AsideFiles.back()->Path();
  }
  OutStream = std::make_unique<TLFNFileStream>(TempArchiveName, fmCreate, OutputBufferBytes);
  if (NewEndCentral) NewEndCentral->EntriesThisDisk = 0;
}

// Free space of 2 GB or more is taken as the largest capacity a volume can have.
int32_t TZipWriter::GetDiskFree() const {
  const std::string& Name = ZipName();
  uint8_t Drive = 0;
  if (Name.size() >= 2 && Name[1] == ':') Drive = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(Name[0])) - 'A' + 1);
  return static_cast<int32_t>(std::clamp<int64_t>(DriveFreeBytes(Drive), 0, INT32_MAX));
}

int32_t TZipWriter::GetVolumeSpaceLeft() const {
  return static_cast<int32_t>(VolumeSpace - (OutStream ? OutStream->Size() : 0));
}

void TZipWriter::NextVolume() {
  switch (GetMultiMode()) {
    case mmNone:
      return;
    case mmSpan: {
      const auto Refuse = [] { return EUserCanceled("User canceled Zip operation."); };
      if (!OnGetNextDisk) throw Refuse();
      OutStream->Close();
      OutStream.reset();
      WriteDiskLabel();
      std::string Name = TempArchiveName;
      OnGetNextDisk(this, CurrentDisk + 2, Name);
      if (Name.empty()) throw Refuse();
      TempArchiveName = Name;
      ++CurrentDisk;
      VolumeSpace = GetDiskFree();
      break;
    }
    case mmBlocks:
      OutStream->Close();
      OutStream.reset();
      ++CurrentDisk;
      VolumeSpace = MultiZipInfo().BlockSize;
      break;
  }
  StartVolume();
}

void TZipWriter::WriteDiskLabel() const {
  if (GetMultiMode() != mmSpan || !FMultiZipInfo->WriteDiskLabels || ZipName().empty()) return;
  const char Drive = static_cast<char>(std::toupper(static_cast<unsigned char>(ZipName()[0])));
  if (Drive != 'A' && Drive != 'B') return;
  LabelVolume(std::string(1, Drive) + ":\\", Format("PKBACK# %3.3d", CurrentDisk + 1));
}

// A volume without room is passed at once, so that no data is lost when a header has taken
// the last bytes; a fresh volume that takes nothing ends the run.
void TZipWriter::CopyToVolumes() {
  if (GetVolumeSpaceLeft() <= 0) NextVolume();
  FileTempStream->SetPosition(0);
  int64_t Remaining = FileTempStream->Size();
  const auto NextChunk = [&] { return static_cast<int32_t>(std::min<int64_t>(GetVolumeSpaceLeft(), Remaining)); };
  int32_t Chunk = Remaining == 0 ? 0 : NextChunk();
  while (Remaining > 0 && Chunk > 0) {
    OutStream->CopyFrom(*FileTempStream, Chunk);
    Remaining -= Chunk;
    if (Remaining > 0 || GetVolumeSpaceLeft() <= 0) NextVolume();
    Chunk = NextChunk();
  }
  if (Remaining > 0) throw EInOutError("No room on the volume " + TempArchiveName + " for the data of " + CurrentFile);
}

void TZipWriter::OpenFileTemp() {
  FileTempName = CreateUniqueTempFile(GetTempDir(), FileTempPrefix);
  FileTempStream = std::make_unique<TLFNFileStream>(FileTempName, fmCreate);
}

void TZipWriter::CloseFileTemp() {
  FileTempStream.reset();
  if (!FileTempName.empty()) DeleteFileA(FileTempName.c_str());
  FileTempName.clear();
}
