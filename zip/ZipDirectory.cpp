// TZipReader's directory read (end record, central records, the recovery scan over the local
// headers) and the switch between the volumes of a spanned or split archive.
#include <cstdio>
#include <windows.h>

#include "Forms.h"
#include "ScopeExit.h"
#include "ZipReader.h"

namespace {

constexpr int ScanBytesPerMessageTurn = 10240;

// The first three characters of a path in upper case: a drive root when the second is a colon.
std::string DriveRootOf(const std::string& Path) { return AnsiUpperCase(Path.substr(0, 3)); }

constexpr uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr int Zip64LocatorBytes = 20;

// An end record that defers to ZIP64 records holds markers, not its directory: read as it
// stands it would lose entries without a word.
void RefuseZip64(TStream& Stream, const TEndCentral& End, const std::string& Name) {
  const bool Marked = End.TotalEntries == 0xFFFF || End.EntriesThisDisk == 0xFFFF || End.ThisDisk == 0xFFFF ||
                      End.CentralSize == 0xFFFFFFFF || End.CentralOffset == 0xFFFFFFFF;
  const int64_t Locator = int64_t(End.ZipCommentPos) - EndCentralBytes - Zip64LocatorBytes;
  if (!Marked || Locator < 0) return;
  uint8_t Signature[4];
  Stream.SetPosition(Locator);
  if (Stream.Read(Signature, 4) == 4 && GetLE32(Signature) == Zip64LocatorSignature)
    throw EFatalUnzipError(Name + " is in the ZIP64 form (which some programs write for small archives too), which cannot be read");
}

// True when a central record's signature stands at Offset.
bool IsCentralAt(TStream& Stream, int64_t Offset) {
  uint8_t Signature[4];
  if (Offset < 0 || Offset + CentralHeaderBytes > Stream.Size()) return false;
  Stream.SetPosition(Offset);
  return Stream.Read(Signature, 4) == 4 && GetLE32(Signature) == CentralHeaderSignature;
}

// How far the offsets of a single-volume archive are off: bytes put in front of it (a stub
// added without correcting them, junk before a download, another archive joined in front)
// move the directory from where the end record says. Where the end record's own position and
// the directory's size put a directory, the offsets are off by the difference; 0 otherwise.
int64_t OffsetShift(TStream& Stream, const TEndCentral& End) {
  if (End.ThisDisk != 0) return 0;
  const int64_t EndPosition = int64_t(End.ZipCommentPos) - EndCentralBytes;
  const int64_t Shift = EndPosition - (int64_t(End.CentralOffset) + End.CentralSize);
  return Shift != 0 && IsCentralAt(Stream, int64_t(End.CentralOffset) + Shift) ? Shift : 0;
}

}  // namespace

UINT TZipReader::DriveType(const std::string& Root) const { return GetDriveTypeA(Root.c_str()); }

std::string TZipReader::VolumeLabel(const std::string& Root) const { return GetVolLabel(Root); }

TMultiMode TZipReader::VolumeMode() const {
  if (EndCentral.ThisDisk == 0) return mmNone;
  const std::string Root = DriveRootOf(FZipName);
  return Root.size() >= 2 && Root[1] == ':' && DriveType(Root) == DRIVE_REMOVABLE ? mmSpan : mmBlocks;
}

void TZipReader::ReadDirectory() {
  // Positions and sizes are 32-bit: the stream itself refuses files of 2 GB or more.
  ArchiveDate = FileDate(*ArchiveStream);
  FreeEntries();
  Rebuilt = false;

  bool Recover = false;
  bool HaveRecords = false;
  if (EndCentral.Locate(*ArchiveStream)) {
    RefuseZip64(*ArchiveStream, EndCentral, FZipName);
    CurrentDisk = EndCentral.ThisDisk;
    SetMultiMode(VolumeMode());
    if (EndCentral.CentralStartDisk != CurrentDisk) SwitchDisk(EndCentral.CentralStartDisk + 1);
    FOffsetShift = OffsetShift(*ArchiveStream, EndCentral);
    EndCentral.CentralOffset = static_cast<uint32_t>(EndCentral.CentralOffset + FOffsetShift);
    // An end record alone is an archive with nothing in it.
    const bool Empty = EndCentral.TotalEntries == 0 && EndCentral.CentralSize == 0;
    HaveRecords = Empty || IsCentralAt(*ArchiveStream, EndCentral.CentralOffset);
    if (HaveRecords) {
      ArchiveStream->SetPosition(EndCentral.CentralOffset);
      if (EndCentral.TotalEntries > MaxListItems)
        throw EFatalUnzipError(FZipName + " holds more entries than can be read (" + IntToStr(MaxListItems) + ")");
      Entries = std::make_unique<TSortedZip>(TSortedObjectList::dupError);
      // Growing step by step stops short of the list's limit.
      Entries->SetCapacity(EndCentral.TotalEntries);
      SortedEntries = Entries.get();
    } else {
      Recover = true;
    }
  } else {
    TIncompleteZipMode Mode = IncompleteZipMode;
    if (OnInCompleteZip) OnInCompleteZip(this, Mode);
    IncompleteZipMode = Mode;
    if (IncompleteZipMode == izAssumeBad)
      Recover = true;
    else
      Application.ShowMessageBox("Incomplete Zip File", "UnZip error", MB_ICONERROR | MB_OK);
  }

  if (Recover) {
    // The hourglass until the scan ends, however it ends, then the default cursor.
    Screen.SetCursor(crHourGlass);
    TScopeExit DefaultCursor([] { Screen.SetCursor(crDefault); });
    HaveRecords = ScanLocalHeaders();
    if (!HaveRecords) {
      ApplySortMode(SortMode);
      return;
    }
  }
  if (HaveRecords) ReadCentralRecords();
  DiskCount = EndCentral.ThisDisk + 1;
  CurrentDisk = EndCentral.ThisDisk;
  ApplySortMode(SortMode);
}

// Requires: ArchiveStream stands at the first central record; Entries exists.
void TZipReader::ReadCentralRecords() {
  TNextDiskProc NextDisk;
  if (!Rebuilt && GetMultiMode() != mmNone)
    NextDisk = [this](TZipHeaderInfo& Entry, TStream*& Stream) { ContinueOnNextDisk(Entry, Stream); };
  const bool MultiVolume = EndCentral.ThisDisk != 0;
  // A count that came out too low must not hide the records after it: on one volume they are
  // read while they last.
  for (int Read = 0; Read < EndCentral.TotalEntries || (!MultiVolume && Read < MaxListItems); ++Read) {
    auto Entry = std::make_unique<TZipHeaderInfo>();
    TStream* Stream = ArchiveStream.get();
    if (!Entry->ReadCentral(Stream, NextDisk)) break;
    if (Rebuilt) {
      // Offsets that were not corrected for bytes put in front can meet another entry's
      // header: only a record of the same name describes the scanned entry.
      const int Scanned = Entries->IndexOf(Entry.get());
      if (Scanned >= 0 && Entries->Entry(Scanned)->FullName() == Entry->FullName())
        Entries->Entry(Scanned)->Assign(*Entry);
      continue;
    }
    Entry->RelativeOffset = static_cast<int32_t>(Entry->RelativeOffset + FOffsetShift);
    if (Entries->IndexOf(Entry.get()) >= 0) {
      // A second record of one local header would write its data again under another name.
      RepeatedRecords.push_back(Entry->FullName());
      continue;
    }
    TZipHeaderInfo& Added = *Entry;
    Entries->AddOwned(Entry);
    if (MultiVolume && Added.HasComment()) {
      // The comment was stepped over: read it back from behind the name and the extra field.
      const int64_t Next = ArchiveStream->Position();
      Added.FileComment = ReadCommentAt(Next - Added.FileCommentLength, Added.FileCommentLength);
    }
  }
  if (MultiVolume && EndCentral.HasComment()) {
    if (CurrentDisk != EndCentral.ThisDisk) SwitchDisk(EndCentral.ThisDisk + 1);
    EndCentral.ZipComment = ReadCommentAt(EndCentral.ZipCommentPos, EndCentral.ZipCommentLength);
  }
}

bool TZipReader::ScanLocalHeaders() {
  Rebuilt = true;
  FreeEntries();
  TStream& Stream = *ArchiveStream;
  Stream.SetPosition(0);

  static const uint8_t Signature[4] = {'P', 'K', 3, 4};
  int Matched = 0;
  int Counted = 0;
  uint8_t B;
  while (Matched < 4) {
    if (Stream.Read(&B, 1) != 1) return false;
    if (B == Signature[Matched]) {
      ++Matched;
      continue;
    }
    // A byte that breaks a match may start the next one.
    Matched = B == 'P' ? 1 : 0;
    if (Matched == 0 && ++Counted % ScanBytesPerMessageTurn == 0 && DoProcessMessages) {
      Application.ProcessMessages();
      if (CancelRequested) {
        CancelRequested = false;
        throw EUserCanceled("User Aborted Operation");
      }
    }
  }
  Stream.Seek(-4, soCurrent);

  Entries = std::make_unique<TSortedZip>(TSortedObjectList::dupError);
  SortedEntries = Entries.get();
  for (;;) {
    auto Entry = std::make_unique<TZipHeaderInfo>();
    // A negative size would walk backwards and could loop: the walk ends before such a header,
    // as at any other damage, and the entries before it stay.
    if (!Entry->ReadLocal(Stream) || Entry->CompressedSize < 0) break;
    const int64_t Skip =
        int64_t(Entry->ExtraFieldLength) + Entry->CompressedSize + (Entry->HasDescriptor() ? DataDescriptorBytes : 0);
    Entries->AddOwned(Entry);
    // Data that runs past the end ends the walk; its entry is named when it is extracted.
    if (Stream.Position() + Skip > Stream.Size()) break;
    Stream.Seek(Skip, soCurrent);
  }
  EndCentral.ThisDisk = 0;
  EndCentral.CentralOffset = static_cast<uint32_t>(Stream.Position());
  EndCentral.TotalEntries = static_cast<uint16_t>(Entries->Count());
  CurrentDisk = 0;
  DiskCount = 1;
  return true;
}

TStream* TZipReader::SwitchDisk(int DiskNumber) {
  ArchiveStream.reset();
  std::string Name = FZipName;
  const auto Refuse = [] { return EUserCanceled("User canceled loading new disk."); };
  if (!OnGetNextDisk) throw Refuse();
  for (;;) {
    OnGetNextDisk(this, DiskNumber, Name);
    if (GetCheckDiskLabels() && !Name.empty() && !CheckDiskLabel(DiskNumber)) continue;
    if (Name.empty()) throw Refuse();
    if (FileExists(Name)) break;
  }
  ArchiveStream = std::make_unique<TLFNFileStream>(Name, fmOpenRead);
  CurrentDisk = DiskNumber - 1;
  ArchiveDate = FileDate(*ArchiveStream);
  FZipName = Name;
  return ArchiveStream.get();
}

bool TZipReader::CheckDiskLabel(int DiskNumber) {
  if (GetMultiMode() != mmSpan) return true;
  const std::string Label = VolumeLabel(DriveRootOf(FZipName)).substr(0, 11);
  char Expected[16];
  std::snprintf(Expected, sizeof(Expected), "%3.3d", DiskNumber);
  return Label.size() >= 3 && Label.substr(Label.size() - 3) == Expected;
}

void TZipReader::ContinueOnNextDisk(TZipHeaderInfo&, TStream*& Stream) {
  SwitchDisk(CurrentDisk + 2);
  Stream = ArchiveStream.get();
}
