// TZipWriter's packing run: the output opened, stored entries kept, listed files added, the
// central directory written, and the finish that puts the result in place or removes it.
#include <algorithm>
#include <deque>
#include <exception>
#include <unordered_map>
#include <windows.h>

#include "ScopeExit.h"
#include "ZipPackAhead.h"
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
// Kept bytes move in blocks of this size, with a progress report and a turn of the pump after each.
constexpr int64_t CopyBlockBytes = 65536;

void PutLE16(std::string& Record, size_t At, uint16_t Value) {
  Record[At] = static_cast<char>(Value);
  Record[At + 1] = static_cast<char>(Value >> 8);
}
void PutLE32(std::string& Record, size_t At, uint32_t Value) {
  PutLE16(Record, At, static_cast<uint16_t>(Value));
  PutLE16(Record, At + 2, static_cast<uint16_t>(Value >> 16));
}

}  // namespace

int TZipWriter::BuildArchive() {
  TRunState Run;
  CurrentDisk = 0;
  Run.SavedSortMode = SortMode;
  Run.SavedKeepZipOpen = KeepZipOpen;
  // Gives back the reader's settings that a run overrides, whatever way the run ends.
  TScopeExit Settings([this, &Run] {
    PackedNow = nullptr;
    SortMode = Run.SavedSortMode;
    KeepZipOpen = Run.SavedKeepZipOpen;
    NewByName.reset();
    NewEndCentral.reset();
    CloseArchive();
  });
  KeepZipOpen = true;
  ApplySortMode(ByNone);
  AsideFiles.clear();
  KeptCentral.clear();
  TempArchiveName.clear();
  Updating = false;
  FailedItem.clear();
  FailedReason.clear();
  TotalBytes = 0;
  DoneBytes = 0;
  TimeZone = TTimeZone();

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
      // Entries found by their local headers alone may be incomplete or misplaced; records left
      // out for starting where an earlier entry starts would be gone from the new archive.
      if (Rebuilt || !RepeatedRecords.empty())
        throw EInOutError("The directory of " + ZipName() +
                          " is missing or damaged, so it cannot be updated without losing entries; it is left as it was");
    }
    if (FilesList().Count() > 0) ExpandFilesList();
    CheckEntryCount();
    AllocDeflateBuffers();
    OpenOutput();
    Run.RunOk = true;
    if (Updating) ProcessExistingEntries(Run);
    if (FilesList().Count() > 0 && OnStartZipInfo) {
      bool StopNow = false;
      OnStartZipInfo(this, FilesList().Count(), TotalBytes, *NewEndCentral, StopNow);
      if (StopNow) throw EUserCanceled("User canceled Zip operation.");
    }
    const int Items = FilesList().Count();
    // Gone before the run's end, whatever way it ends: the workers stop after their present file.
    const std::unique_ptr<TPackAhead> Ahead = StartPackAhead();
    for (int I = 0; I < Items && Run.RunOk; ++I) {
      const std::unique_ptr<TPackedFile> Packed = Ahead ? Ahead->TakeNext() : nullptr;
      PackedNow = Packed.get();
      const bool Added = ZipOneFile(FilesList()[I]);
      PackedNow = nullptr;
      if (Added)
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
  } catch (const EWriteError& Write) {
    // The file being written is one of the run's own beside the archive: the user knows the archive.
    // A write that takes fewer bytes than given, with no error of its own, has run out of room.
    const DWORD Error = Write.ErrorCode ? Write.ErrorCode : DWORD(ERROR_DISK_FULL);
    Failure = std::make_exception_ptr(
        EWriteError(OutputTarget() + " could not be written: " + SysErrorMessage(Error), Error));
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

// Each stored entry is kept, or packed anew from its listed file at its old place; the listed
// files it matched leave FilesList.
void TZipWriter::ProcessExistingEntries(TRunState& Run) {
  // The listed files by their stored names, each name's files in list order: an entry takes the
  // first of its name that no entry before it has taken.
  std::unordered_map<std::string, std::deque<int>> Listed;
  const std::vector<std::string> Keys = ListMatchKeys();
  for (int I = 0; I < static_cast<int>(Keys.size()); ++I) Listed[Keys[I]].push_back(I);
  std::vector<bool> Matched(Keys.size());
  TScopeExit DropMatched([this, &Matched] {
    TStringList Rest;
    for (int I = 0; I < FilesList().Count(); ++I)
      if (!Matched[I]) Rest.AddObject(FilesList()[I], FilesList().Objects(I));
    FilesList().Assign(Rest);
  });
  // Every byte in front of the directory is copied, but those of the entries packed anew.
  TotalBytes += EndCentral.CentralOffset;
  for (int J = 0; J < GetEntryCount(); ++J) {
    TZipHeaderInfo& Stored = *Entries->Entry(J);
    if (Stored.HasComment() && !Stored.FileComment) GetEntryComment(J);
    const auto Match = Listed.find(EntryMatchKey(Stored));
    if (Match != Listed.end() && !Match->second.empty()) {
      const int Item = Match->second.front();
      Match->second.pop_front();
      Matched[Item] = true;
      const std::string FileName = FilesList()[Item];
      // MS-DOS times on both sides: newer means a later 2-second step.
      const bool PackAnew = ZipAction == zaReplace || GetEntryDateTime(J) < GetFileDateTime(FileName, TimeZone);
      if (PackAnew) {
        TotalBytes -= Stored.CompressedSize;
        if (!ZipOneFile(FileName)) {
          FailRunAt(Run, FileName);
          return;
        }
        AddNewEntry(Run, Item);
        continue;
      }
      // The file is not read: only the entry's copy is done.
      TotalBytes -= FListedBytes[FileName];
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

// The entry's bytes are copied as they stand: local header, data and descriptor. It now lies on
// the present volume, whatever the old archive said; with volumes it moves on to the next one
// by the rule for a packed file's header.
void TZipWriter::CopyExistingEntry() {
  TStream& In = *ArchiveStream;
  KeptCentral[CurrentEntry] = ReadCentralRecord(In, CurrentEntry->CentralOffset, CurrentEntry->FullName());
  In.SetPosition(CurrentEntry->RelativeOffset);
  uint8_t Local[LocalHeaderBytes];
  In.ReadBuffer(Local, LocalHeaderBytes);
  if (GetLE32(Local) != LocalHeaderSignature)
    throw EFatalUnzipError("No local header where the directory places " + CurrentEntry->FullName());
  const int HeaderBytes = LocalHeaderBytes + GetLE16(Local + 26) + GetLE16(Local + 28);
  CurrentEntry->ExtraFieldLength = GetLE16(Local + 28);
  int64_t DataBytes = CurrentEntry->CompressedSize;
  if (CurrentEntry->HasDescriptor()) {
    // The descriptor goes along, with or without its signature, so the entry stays as it was.
    uint8_t Signature[4] = {};
    In.SetPosition(CurrentEntry->RelativeOffset + HeaderBytes + DataBytes);
    const bool Signed = In.Read(Signature, 4) == 4 && GetLE32(Signature) == DataDescriptorSignature;
    DataBytes += Signed ? DataDescriptorBytes : DataDescriptorBytes - 4;
  }
  // A copy cut short by the end of the archive would fail with no word of why.
  if (CurrentEntry->RelativeOffset + HeaderBytes + DataBytes > In.Size())
    throw EFatalUnzipError("The data of " + CurrentEntry->FullName() + " runs past the end of " + ZipName() +
                           ", which is damaged; it is left as it was");
  In.SetPosition(CurrentEntry->RelativeOffset);
  const bool Volumes = GetMultiMode() != mmNone;
  if (Volumes && GetVolumeSpaceLeft() <= HeaderBytes) NextVolume();
  CurrentEntry->DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
  CurrentEntry->RelativeOffset = static_cast<int32_t>(OutStream->Position());
  if (!Volumes) return CopyKeptBytes(In, *OutStream, HeaderBytes + DataBytes);
  // With volumes a kept entry is spread over them like a file just packed.
  CopyKeptBytes(In, *OutStream, HeaderBytes);
  OpenFileTemp();
  CopyKeptBytes(In, *FileTempStream, DataBytes);
  CopyToVolumes();
  CloseFileTemp();
}

// The central record at Offset of the old archive, name, extra field and comment included.
std::string TZipWriter::ReadCentralRecord(TStream& In, int64_t Offset, const std::string& Name) {
  uint8_t Fixed[CentralHeaderBytes];
  In.SetPosition(Offset);
  In.ReadBuffer(Fixed, CentralHeaderBytes);
  if (GetLE32(Fixed) != CentralHeaderSignature) throw EFatalUnzipError("The central record of " + Name + " has gone");
  std::string Record(reinterpret_cast<const char*>(Fixed), CentralHeaderBytes);
  Record.resize(CentralHeaderBytes + GetLE16(Fixed + 28) + GetLE16(Fixed + 30) + GetLE16(Fixed + 32));
  In.ReadBuffer(Record.data() + CentralHeaderBytes, static_cast<int32_t>(Record.size()) - CentralHeaderBytes);
  return Record;
}

// Only the comment (which may have been changed), the disk and the offset differ from the old
// record of a kept entry.
std::string TZipWriter::KeptCentralRecord(const TZipHeaderInfo& Entry, const std::string& Old) {
  const auto* Fixed = reinterpret_cast<const uint8_t*>(Old.data());
  std::string Record = Old.substr(0, CentralHeaderBytes + GetLE16(Fixed + 28) + GetLE16(Fixed + 30));
  if (Entry.FileCommentLength != 0 && Entry.FileComment) Record += *Entry.FileComment;
  PutLE16(Record, 32, Entry.FileCommentLength);
  PutLE16(Record, 34, Entry.DiskNumberStart);
  PutLE32(Record, 42, static_cast<uint32_t>(Entry.RelativeOffset));
  return Record;
}

void TZipWriter::CopyKeptBytes(TStream& In, TStream& Out, int64_t Count) {
  std::vector<uint8_t> Block(static_cast<size_t>(std::min<int64_t>(Count, CopyBlockBytes)));
  while (Count > 0) {
    const auto N = static_cast<int32_t>(std::min<int64_t>(Count, CopyBlockBytes));
    In.ReadBuffer(Block.data(), N);
    Out.WriteBuffer(Block.data(), N);
    Count -= N;
    DoneBytes += N;
    if (OnTotalPercentDone) OnTotalPercentDone(this, TotalPercent(TotalBytes, DoneBytes));
    ServeMessages();
  }
}

void TZipWriter::ServeMessages() {
  if (!DoProcessMessages) return;
  Pump.PumpIfDue();
  if (CancelRequested) {
    CancelRequested = false;
    throw EUserCanceled("User Aborted Operation");
  }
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
    const auto Kept = KeptCentral.find(CurrentEntry);
    const bool IsKept = Kept != KeptCentral.end();
    const std::string Record = IsKept ? KeptCentralRecord(*CurrentEntry, Kept->second) : std::string();
    const int64_t RecordBytes = IsKept ? int64_t(Record.size()) : CurrentEntry->CentralSize();
    if (Volumes && GetVolumeSpaceLeft() < RecordBytes) {
      Total += OutStream->Position() - Start;
      Start = 0;
      NextVolume();
      if (I == 0) {
        End.CentralOffset = 0;
        End.CentralStartDisk = static_cast<uint16_t>(CurrentDisk);
      }
    }
    // The list becomes the new archive's directory, read by the next run without the file.
    CurrentEntry->CentralOffset = static_cast<int32_t>(OutStream->Position());
    if (IsKept)
      OutStream->WriteBuffer(Record.data(), static_cast<int32_t>(Record.size()));
    else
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
  KeptCentral.clear();
  if (!Succeeded) {
    NewEntries.reset();
    PendingEntry.reset();
    CurrentEntry = nullptr;
    // Spanned disks completed earlier stay; the one being written goes, and so does every file
    // written beside its target.
    if (WasWriting && GetMultiMode() == mmSpan && !TempArchiveName.empty()) DeleteFileA(TempArchiveName.c_str());
    AsideFiles.clear();
    ApplySortMode(Run.SavedSortMode);
    return;
  }

  // The volume mode as the run wrote; forgetting the old archive clears it.
  const bool Split = GetMultiMode() == mmBlocks && CurrentDisk > 0;
  const std::string FinalZipName = ZipName();
  // The old archive is closed before a new file takes its name: it may be the target itself.
  ArchiveStream.reset();
  PutOutputInPlace(OutputTarget());
  if (Updating && !MakingSfx) ClearArchive();
  if (Split && Updating && !MakingSfx) RemoveReplacedArchive(FinalZipName);
  // The reader's setter: comment changes of the old name are not written to the new one.
  if (!MakingSfx) TZipReader::SetZipName(Split ? VolumeFileName(FinalZipName, CurrentDisk + 1) : FinalZipName);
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

void TZipWriter::PutOutputInPlace(const std::string& Target) {
  // Whatever is not put in place goes with this list, also when a rename fails.
  const std::vector<std::unique_ptr<TWriteAside>> Files = std::move(AsideFiles);
  AsideFiles.clear();
  if (Files.size() == 1) return Files[0]->Replace(ExpandFileName(Target));
  for (size_t I = 0; I < Files.size(); ++I) Files[I]->Replace(VolumeFileName(ExpandFileName(Target), static_cast<int>(I) + 1));
}

// The single file that a split set was made from; a volume of the set may have its name.
void TZipWriter::RemoveReplacedArchive(const std::string& Archive) {
  const std::string Old = ExpandFileName(Archive);
  for (int N = 1; N <= CurrentDisk + 1; ++N)
    if (AnsiCompareText(VolumeFileName(Old, N), Old) == 0) return;
  if (!DeleteFileA(Old.c_str()))
    throw EInOutError("The split set is written, but the archive " + Old + " that it replaces could not be removed. " +
                      SysErrorMessage(GetLastError()));
}

void TZipWriter::DisposeFiles(const TStringList& DisposeList) {
  for (int I = 0; I < DisposeList.Count(); ++I) {
    bool Skip = false;
    if (OnDisposeFile) OnDisposeFile(this, DisposeList[I], Skip);
    if (!Skip) DeleteFileA(DisposeList[I].c_str());
  }
}
