// TZipWriter's packing run: the output opened, stored entries kept, listed files added, the
// central directory written, and the finish that puts the result in place or removes it.
#include <algorithm>
#include <exception>
#include <windows.h>

#include "ScopeExit.h"
#include "ZipWriter.h"

struct TZipWriter::TRunState {
  bool RunOk = false;
  int AddedCount = 0;
  std::unique_ptr<TStringList> DisposeList;
  TZipSortMode SavedSortMode = ByNone;
  bool SavedKeepZipOpen = false;
};

namespace {

constexpr uint32_t DataDescriptorSignature = 0x08074B50;

}  // namespace

int TZipWriter::BuildArchive() {
  TRunState Run;
  CurrentDisk = 0;
  Run.SavedSortMode = SortMode;
  Run.SavedKeepZipOpen = KeepZipOpen;
  // Gives back the reader's settings that a run overrides, whatever way the run ends.
  TScopeExit Settings([this, &Run] {
    SortMode = Run.SavedSortMode;
    KeepZipOpen = Run.SavedKeepZipOpen;
    NewByName.reset();
    NewEndCentral.reset();
    CloseArchive();
  });
  KeepZipOpen = true;
  ApplySortMode(ByNone);
  TempVolumes.clear();
  Updating = false;
  FailedItem.clear();

  bool Succeeded = false;
  std::exception_ptr Failure;
  try {
    if (GetMultiMode() == mmSpan) VolumeSpace = GetDiskFree();
    if (GetMultiMode() == mmBlocks) VolumeSpace = MultiZipInfo().FirstBlockSize;
    if (Dispose) Run.DisposeList = std::make_unique<TStringList>();
    Updating = IsFilePresent(ZipName());
    if (Updating) {
      // The disks of a spanned update would have to be named before the old archive goes.
      if (GetMultiMode() == mmSpan) throw EInOutError("A spanned archive cannot be written over " + ZipName());
      OpenArchive();
      // A file of that name that holds no archive would be lost under the new one.
      if (!Entries) throw EInOutError(ZipName() + " is not a ZIP archive; it is left as it was");
      if (DiskCount > 1) throw EInOutError("An archive spread over volumes cannot be updated: " + ZipName());
    }
    if (FilesList().Count() > 0) ExpandFilesList();
    AllocDeflateBuffers();
    TempArchiveName = Updating ? NewTempArchiveName() : ZipName();
    if (Updating) TempVolumes.push_back(TempArchiveName);
    OpenOutput();
    Run.RunOk = true;
    if (Updating) ProcessExistingEntries(Run);
    if (FilesList().Count() > 0 && OnStartZipInfo) {
      bool StopNow = false;
      OnStartZipInfo(this, FilesList().Count(), TotalBytes, *NewEndCentral, StopNow);
      if (StopNow) throw EUserCanceled("User canceled Zip operation.");
    }
    const int Items = FilesList().Count();
    for (int I = 0; I < Items && Run.RunOk; ++I) {
      if (ZipOneFile(FilesList()[I]))
        AddNewEntry(Run, I);
      else
        FailRunAt(Run, FilesList()[I]);
    }
    WriteCentralDirectory();
    // A failed run leaves the output open: the finish removes what is being written.
    if (Run.RunOk) {
      OutStream->Close();
      OutStream.reset();
    }
    Succeeded = Run.RunOk;
  } catch (...) {
    Failure = std::current_exception();
  }
  FinishRun(Run, Succeeded);
  if (Failure) std::rethrow_exception(Failure);
  return Run.AddedCount;
}

// An item that could not be added ends the run without an archive.
void TZipWriter::FailRunAt(TRunState& Run, const std::string& Item) {
  Run.RunOk = false;
  FailedItem = Item;
  PendingEntry.reset();
  CurrentEntry = nullptr;
}

// Each stored entry is kept, or packed anew from its listed file at its old place.
void TZipWriter::ProcessExistingEntries(TRunState& Run) {
  std::vector<std::string> Keys = ListMatchKeys();
  for (int J = 0; J < GetEntryCount(); ++J) {
    TZipHeaderInfo& Stored = *Entries->Entry(J);
    if (Stored.HasComment() && !Stored.FileComment) GetEntryComment(J);
    const auto Match = std::find(Keys.begin(), Keys.end(), EntryMatchKey(Stored));
    if (Match != Keys.end()) {
      const int Item = static_cast<int>(Match - Keys.begin());
      const std::string FileName = FilesList()[Item];
      // MS-DOS times on both sides: newer means a later 2-second step.
      const bool PackAnew = ZipAction == zaReplace || GetEntryDateTime(J) < GetFileDateTime(FileName);
      if (PackAnew) {
        if (!ZipOneFile(FileName)) {
          FailRunAt(Run, FileName);
          return;
        }
        AddNewEntry(Run, Item);
      }
      FilesList().Delete(Item);
      Keys.erase(Match);
      if (PackAnew) continue;
    }
    PendingEntry = std::make_unique<TZipHeaderInfo>();
    PendingEntry->Assign(Stored);
    CurrentEntry = PendingEntry.get();
    CopyExistingEntry();
    NewByName->Add(CurrentEntry);
    NewEntries->AddOwned(PendingEntry);
    ++NewEndCentral->TotalEntries;
  }
  CurrentEntry = nullptr;
}

// The entry now lies on the present volume, whatever the old archive said; with volumes it
// moves on to the next one by the rule for a packed file's header.
void TZipWriter::CopyExistingEntry() {
  TStream& In = *ArchiveStream;
  In.SetPosition(CurrentEntry->RelativeOffset);
  uint8_t Local[LocalHeaderBytes];
  In.ReadBuffer(Local, LocalHeaderBytes);
  if (GetLE32(Local) != LocalHeaderSignature)
    throw EFatalUnzipError("No local header where the directory places " + CurrentEntry->FullName());
  In.Seek(GetLE16(Local + 26), soCurrent);
  CurrentEntry->ExtraFieldLength = GetLE16(Local + 28);
  const bool Volumes = GetMultiMode() != mmNone;
  if (Volumes && GetVolumeSpaceLeft() <= CurrentEntry->LocalSize()) NextVolume();
  CurrentEntry->DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
  CurrentEntry->WriteLocal(*OutStream);
  int64_t Count = int64_t(CurrentEntry->ExtraFieldLength) + CurrentEntry->CompressedSize;
  if (CurrentEntry->HasDescriptor()) {
    // The descriptor goes along, with or without its signature, so the entry stays as it was.
    uint8_t Signature[4] = {};
    In.Seek(Count, soCurrent);
    const bool Signed = In.Read(Signature, 4) == 4 && GetLE32(Signature) == DataDescriptorSignature;
    In.Seek(-(Count + 4), soCurrent);
    Count += Signed ? DataDescriptorBytes : DataDescriptorBytes - 4;
  }
  if (!Volumes) {
    if (Count > 0) OutStream->CopyFrom(In, Count);
    return;
  }
  // With volumes a kept entry is spread over them like a file just packed.
  OpenFileTemp();
  if (Count > 0) FileTempStream->CopyFrom(In, Count);
  CopyToVolumes();
  CloseFileTemp();
}

void TZipWriter::AddNewEntry(TRunState& Run, int ItemIndex) {
  ++Run.AddedCount;
  ++NewEndCentral->TotalEntries;
  NewByName->Add(CurrentEntry);
  NewEntries->AddOwned(PendingEntry);
  if (Run.DisposeList) Run.DisposeList->Add(FilesList()[ItemIndex]);
}

void TZipWriter::WriteCentralDirectory() {
  TEndCentral& End = *NewEndCentral;
  const bool Volumes = GetMultiMode() != mmNone;
  End.CentralOffset = static_cast<uint32_t>(OutStream->Position());
  End.CentralStartDisk = static_cast<uint16_t>(CurrentDisk);
  End.EntriesThisDisk = 0;
  int64_t Total = 0;
  int64_t Start = End.CentralOffset;
  for (int I = 0; I < NewEntries->Count(); ++I) {
    CurrentEntry = NewEntries->Entry(I);
    if (Volumes && GetVolumeSpaceLeft() < CurrentEntry->CentralSize()) {
      Total += OutStream->Position() - Start;
      Start = 0;
      NextVolume();
      if (I == 0) {
        End.CentralOffset = 0;
        End.CentralStartDisk = static_cast<uint16_t>(CurrentDisk);
      }
    }
    CurrentEntry->WriteCentral(*OutStream);
    ++End.EntriesThisDisk;
  }
  End.CentralSize = static_cast<uint32_t>(Total + OutStream->Position() - Start);
  if (Volumes && GetVolumeSpaceLeft() < End.RecordSize()) NextVolume();
  End.ThisDisk = static_cast<uint16_t>(CurrentDisk);
  End.WriteTo(*OutStream);
  if (GetMultiMode() == mmSpan) WriteDiskLabel();
}

void TZipWriter::FinishRun(TRunState& Run, bool Succeeded) {
  const bool WasWriting = OutStream != nullptr;
  OutStream.reset();
  CloseFileTemp();
  InStream.reset();
  FreeDeflateBuffers();
  if (!Succeeded) {
    NewEntries.reset();
    PendingEntry.reset();
    CurrentEntry = nullptr;
    // Volumes completed earlier stay; what lies in the temporary folder is the run's own.
    if (WasWriting && !Updating && !TempArchiveName.empty()) DeleteFileA(TempArchiveName.c_str());
    for (const std::string& Temp : TempVolumes) DeleteFileA(Temp.c_str());
    TempVolumes.clear();
    ApplySortMode(Run.SavedSortMode);
    return;
  }

  // The volume mode as the run wrote; forgetting the old archive clears it.
  const bool Split = GetMultiMode() == mmBlocks && CurrentDisk > 0;
  const bool OneBlock = GetMultiMode() == mmBlocks && CurrentDisk == 0;
  const std::string FinalZipName = ZipName();
  const std::string Target = MakingSfx ? SfxName : FinalZipName;
  if (Updating && !MakingSfx) ClearArchive();
  if (!Updating && OneBlock) MoveFileA(TempArchiveName.c_str(), FinalZipName.c_str());
  // The reader's setter: comment changes of the old name are not written to the new one.
  if (!MakingSfx) TZipReader::SetZipName(Split ? VolumeFileName(FinalZipName, CurrentDisk + 1) : FinalZipName);
  if (Updating) {
    ArchiveStream.reset();  // the self-extracting file may be the archive itself
    CopyTempToArchive(Target);
  }
  if (Run.DisposeList) DisposeFiles(*Run.DisposeList);

  if (MakingSfx) {
    NewEntries.reset();
  } else {
    EndCentral.Assign(*NewEndCentral);
    Entries = std::move(NewEntries);
    if (FileExists(ZipName())) {
      TLFNFileStream Written(ZipName(), fmOpenRead | fmShareDenyNone);
      ArchiveDate = FileDate(Written);
    }
  }
  ApplySortMode(Run.SavedSortMode);
  SetDiskCount(CurrentDisk + 1);
}

void TZipWriter::CopyTempToArchive(const std::string& Target) {
  const bool Split = TempVolumes.size() > 1;
  for (size_t I = 0; I < TempVolumes.size(); ++I) {
    CopyFileBlocks(TempVolumes[I], Split ? VolumeFileName(Target, static_cast<int>(I) + 1) : Target);
    DeleteFileA(TempVolumes[I].c_str());
  }
  TempVolumes.clear();
}

void TZipWriter::DisposeFiles(const TStringList& DisposeList) {
  for (int I = 0; I < DisposeList.Count(); ++I) {
    bool Skip = false;
    if (OnDisposeFile) OnDisposeFile(this, DisposeList[I], Skip);
    if (!Skip) DeleteFileA(DisposeList[I].c_str());
  }
}
