// TZipReader's extraction run: which entries are selected, and for each one where it goes, the
// password check, the overwrite rule, the decoder, its date and attributes and the CRC check.
#include <windows.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "FileTools.h"
#include "FileUtils.h"
#include "Forms.h"
#include "LongPaths.h"
#include "SafePath.h"
#include "ScopeExit.h"
#include "WriteAside.h"
#include "ZipExtract.h"
#include "ZipExtractAhead.h"
#include "ZipInflate.h"
#include "ZipLegacy.h"
#include "ZipMatch.h"
#include "ZipReader.h"

namespace {

// An extracted file is only written front to back: a large buffer saves the system a call
// for every 16000-byte block of output. A smaller entry takes a buffer of its own size (a
// large one would cost a fresh mapping and its page faults for every file), which its output
// passes by when it comes in one block.
constexpr int32_t ExtractedFileBufferBytes = 256 * 1024;

int32_t FileBufferBytes(const TZipHeaderInfo& Entry) {
  return std::clamp<int32_t>(Entry.UncompressedSize, 1, ExtractedFileBufferBytes);
}

// Only these attribute bits are taken from an entry; the rest (Unix modes, directory,
// reparse) would give the file properties the archive must not decide.
constexpr DWORD AppliedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool MatchesFilesList(TZipReader& Reader, const TZipHeaderInfo& Entry) {
  TStringList& Masks = Reader.FilesList();
  for (int I = 0; I < Masks.Count(); ++I) {
    const std::string& Mask = Masks[I];
    const std::string Name = Mask.find('\\') != std::string::npos ? Entry.FullName() : Entry.FileName();
    if (WildcardMatch(Mask, Name)) return true;
  }
  return false;
}

// The entry's folder and name as files are made under them: the wide name when the ANSI code
// page cannot hold it, so that names differing only beyond it stay apart.
std::wstring WideDirectory(const TZipHeaderInfo& Entry) {
  if (Entry.WideName.empty()) return AnsiToWide(Entry.Directory());
  const size_t Slash = Entry.WideName.rfind(L'\\');
  return Slash == std::wstring::npos ? std::wstring() : Entry.WideName.substr(0, Slash + 1);
}

std::wstring WideFileName(const TZipHeaderInfo& Entry) {
  if (Entry.WideName.empty()) return AnsiToWide(Entry.FileName());
  return Entry.WideName.substr(Entry.WideName.rfind(L'\\') + 1);
}

// The stored folder as it goes below the destination: RootDir, a drive, leading backslashes
// and "." and ".." components taken away, so that it stays inside.
std::wstring RelativeFolder(const TZipReader& Reader, const TZipHeaderInfo& Entry) {
  std::wstring Dir = WideDirectory(Entry);
  const std::wstring Root = AnsiToWide(Reader.RootDir());
  if (!Root.empty() && PathKey(Dir.substr(0, Root.size())) == PathKey(Root)) Dir.erase(0, Root.size());
  // A drive only as a whole component ("C:\x"): "a:b\x" is a folder named "a:b".
  if (Dir.size() >= 3 && Dir[1] == L':' && Dir[2] == L'\\') Dir.erase(0, 2);
  std::wstring Result;
  size_t Start = 0;
  while (Start < Dir.size()) {
    size_t End = Dir.find_first_of(L"\\/", Start);
    if (End == std::wstring::npos) End = Dir.size();
    const std::wstring Component = Dir.substr(Start, End - Start);
    if (!Component.empty() && Component != L"." && Component != L"..") Result += Component + L'\\';
    Start = End + 1;
  }
  return Result;
}

// RelativeFolder of the work entry, taken over from the entry before it when both are stored in
// the same folder: the entries of a folder mostly come one after another.
const std::wstring& EntryFolder(const TZipReader& Reader, TExtractState& Run) {
  const TZipHeaderInfo& Entry = Reader.WorkEntry;
  // A name beyond the code page has a folder of its own, which its ANSI form does not tell.
  const bool Plain = Entry.WideName.empty();
  if (!Plain || Run.FolderOf != Entry.Directory()) {
    Run.Folder = Reader.RecreateDirs ? RelativeFolder(Reader, Entry) : std::wstring();
    Run.FolderOf = Plain ? std::optional(Entry.Directory()) : std::nullopt;
  }
  return Run.Folder;
}

// The selected entries that a worker may inflate ahead of the run, in its order: deflated and
// not encrypted, in an archive of one volume, small enough to be held in memory.
std::vector<TInflateJob> InflateJobs(const TZipReader& Reader) {
  std::vector<TInflateJob> Jobs;
  if (Reader.EndCentral.ThisDisk != 0) return Jobs;
  for (int I = 0; I < Reader.GetEntryCount(); ++I) {
    const TZipHeaderInfo& Entry = *Reader.SortedEntries->Entry(I);
    if (!Entry.Selected || Entry.FileName().empty() || Entry.CompressionMethod != 8 || Entry.IsEncrypted()) continue;
    if (Entry.CompressedSize <= 0 || Entry.CompressedSize > TInflateAhead::LargestEntryBytes) continue;
    if (Entry.UncompressedSize < 0 || Entry.UncompressedSize > TInflateAhead::LargestEntryBytes) continue;
    Jobs.push_back({I, static_cast<uint32_t>(Entry.RelativeOffset), Entry.CompressedSize, Entry.UncompressedSize});
  }
  return Jobs;
}

// Where something starts on a volume: an entry's local header, or the central directory.
uint64_t StartKey(uint16_t Disk, uint32_t Offset) { return uint64_t(Disk) << 32 | Offset; }

uint64_t CentralStartOf(const TZipReader& Reader) {
  return StartKey(Reader.EndCentral.CentralStartDisk, Reader.EndCentral.CentralOffset);
}

// Every entry's start and the central directory's, sorted: the next start bounds what an entry
// may honestly hold.
std::vector<uint64_t> StartsOf(const TZipReader& Reader) {
  std::vector<uint64_t> Starts;
  for (int I = 0; I < Reader.GetEntryCount(); ++I) {
    const TZipHeaderInfo& Entry = *Reader.Entries->Entry(I);
    Starts.push_back(StartKey(Entry.DiskNumberStart, static_cast<uint32_t>(Entry.RelativeOffset)));
  }
  Starts.push_back(CentralStartOf(Reader));
  std::sort(Starts.begin(), Starts.end());
  return Starts;
}

// Reads the work entry's local header and moves to its data; the reason when the entry must be
// passed by: no local header where the directory says, or a header and data that run into the
// next entry's (entries sharing their data would write far more than the archive holds) or
// past the end of a single-volume archive.
std::optional<TSkipReason> ReadLocalHeader(TZipReader& Reader, TExtractState& Run) {
  const TZipHeaderInfo& Entry = Reader.WorkEntry;
  if (Reader.EndCentral.ThisDisk != 0 && Entry.DiskNumberStart != Reader.CurrentDisk)
    UseVolume(Run, Reader.SwitchDisk(Entry.DiskNumberStart + 1));
  const uint32_t Start = static_cast<uint32_t>(Entry.RelativeOffset);
  // An offset beyond the volume is no position to go to.
  if (int64_t(Start) + LocalHeaderBytes > VolumeBytes(Run)) return srBadLocalHeader;
  Run.InStream->SetPosition(Start);
  if (Run.InStream->Read(Reader.LocalHeaderBuf, LocalHeaderBytes) != LocalHeaderBytes ||
      GetLE32(Reader.LocalHeaderBuf) != LocalHeaderSignature)
    return srBadLocalHeader;
  // The central directory's sizes and flags rule; only the lengths to skip are taken.
  const int Lengths = GetLE16(Reader.LocalHeaderBuf + 26) + GetLE16(Reader.LocalHeaderBuf + 28);
  const int64_t End = int64_t(Start) + LocalHeaderBytes + Lengths + Entry.CompressedSize;
  const auto Next = std::upper_bound(Run.Starts.begin(), Run.Starts.end(), StartKey(Entry.DiskNumberStart, Start));
  if (Next != Run.Starts.end() && *Next >> 32 == Entry.DiskNumberStart && End > int64_t(*Next & 0xFFFFFFFF))
    return *Next == Run.CentralStart ? srBadLocalHeader : srOverlapping;
  if (Reader.EndCentral.ThisDisk == 0 && End > VolumeBytes(Run)) return srBadLocalHeader;
  Run.InStream->Seek(Lengths, soCurrent);
  Run.DataStart = LocalDataStart(Start, Reader.LocalHeaderBuf);
  return std::nullopt;
}

// Passes an entry by before any of its data is read; the run's end names it.
void PassBy(TZipReader& Reader, TExtractState& Run, TSkipReason Reason, int Index) {
  if (Reader.OnSkippingFile) Reader.OnSkippingFile(&Reader, Reason, Index);
  --Run.ExtractCount;
}

void Skip(TZipReader& Reader, TExtractState& Run, TSkipReason Reason, int Index) {
  if (Reader.OnSkippingFile) Reader.OnSkippingFile(&Reader, Reason, Index);
  SkipEntryData(Run);
}

// False when the entry is passed by for a password that does not fit.
bool CheckPassword(TZipReader& Reader, TExtractState& Run, int Index) {
  TZipHeaderInfo& Entry = Reader.WorkEntry;
  const uint8_t Expected = ExpectedCheckByte(Entry.Flags, Entry.FileDateTime, Entry.Crc32);
  for (;;) {
    if (Reader.DecryptHeader(Reader.Password, *Run.InStream) == Expected) return true;
    std::string NewPassword = Reader.Password;
    if (Reader.OnBadPassword) Reader.OnBadPassword(&Reader, Index, NewPassword);
    if (NewPassword == Reader.Password) {
      Skip(Reader, Run, srBadPassword, Index);
      return false;
    }
    Reader.Password = NewPassword;
    Run.InStream->Seek(-EncryptionHeaderBytes, soCurrent);
    Entry.CompressedSize += EncryptionHeaderBytes;
  }
}

// False when an existing target is to stay. The handler sees Target, the ANSI form of Wide,
// and may rename it; Wide then follows.
bool MayWrite(TZipReader& Reader, TExtractState& Run, int Index, std::wstring& Wide, std::string& Target) {
  if (Reader.OverwriteMode == Always || !Run.Folders.MayExist(Wide) || !FileExistsW(Wide)) return true;
  bool OverWriteIt = false;
  if (Reader.OverwriteMode == Prompt) {
    if (Reader.OnPromptForOverwrite)
      Reader.OnPromptForOverwrite(&Reader, OverWriteIt, Index, Target);
    else
      OverWriteIt = Application.ShowMessageBox("Replace existing file " + Reader.GetEntryName(Index) + "?",
                                               "File Exists Alert", MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  if (!OverWriteIt) Skip(Reader, Run, srNoOverwrite, Index);
  if (OverWriteIt && Target != WideToAnsi(Wide)) Wide = AnsiToWide(Target);
  return OverWriteIt;
}

// Methods 0 to 6 and 8; anything else (deflate64, bzip2, LZMA, the AES marker 99) is refused
// before its password is asked for, which could never fit.
bool IsKnownMethod(uint16_t Method) { return Method <= 6 || Method == 8; }

// The path of Entry below the destination as the archive gives it, before the path check.
std::wstring PathBelowDestination(const TZipReader& Reader, const TZipHeaderInfo& Entry) {
  return (Reader.RecreateDirs ? RelativeFolder(Reader, Entry) : std::wstring()) + WideFileName(Entry);
}

// True when an entry of another path was written to Target's Windows name before (a name that
// differs in case, or in characters that both became "_"): the work entry would take the place
// of that entry's file. One path written twice is left to the overwrite rule.
bool NameTakenByAnother(TZipReader& Reader, const TExtractState& Run, const std::wstring& Target) {
  const int Before = Reader.NameTakenBy = Run.Folders.WrittenBefore(Target);
  if (Before < 0) return false;
  const std::wstring Earlier = PathBelowDestination(Reader, *Reader.SortedEntries->Entry(Before));
  return Earlier != PathBelowDestination(Reader, Reader.WorkEntry) &&
         PathKey(Run.Paths->Check(Earlier).Path) == PathKey(Target);
}

// Why a name with this verdict of the path check is not written; nothing when it is.
std::optional<TSkipReason> NameRefusal(TEntryVerdict Verdict) {
  if (Verdict == TEntryVerdict::Accepted) return std::nullopt;
  return Verdict == TEntryVerdict::TooLong ? srNameTooLong : srUnsafeName;
}

// Why the work entry, whose name was checked, cannot be extracted at all; nothing when it can.
// No box for a method: the run's end names it, and a box for each entry would stop an
// unattended run.
std::optional<TSkipReason> Unextractable(const TZipReader& Reader, TEntryVerdict NameVerdict) {
  const TZipHeaderInfo& Entry = Reader.WorkEntry;
  if (const std::optional<TSkipReason> Refusal = NameRefusal(NameVerdict)) return Refusal;
  if (!IsKnownMethod(Entry.CompressionMethod)) return srUnknownMethod;
  // Found by the recovery scan, an entry whose sizes follow its data has only zeros for them.
  const bool SizesUnknown = Reader.Rebuilt && Entry.HasDescriptor() && Entry.CompressedSize == 0;
  if (Entry.CompressedSize < 0 || Entry.UncompressedSize < 0 || SizesUnknown) return srTooLarge;
  // Encrypted data starts with its 12-byte header.
  if (Entry.IsEncrypted() && Entry.CompressedSize < EncryptionHeaderBytes) return srDamaged;
  return std::nullopt;
}

// Takes the work entry's output from the worker that inflated it ahead, where it did so from
// the data this run reads: its blocks go out as the run's own decoding writes them. False when
// the run decodes the entry itself.
bool TakeInflated(TZipReader& Reader, TExtractState& Run, int Index) {
  const std::unique_ptr<TInflatedEntry> Entry = Run.Ahead ? Run.Ahead->Take(Index) : nullptr;
  if (!Entry || !Entry->Decoded || Entry->DataStart != Run.DataStart) return false;
  PutDecoded(Run, Entry->Data.data(), Entry->Data.size());
  Reader.RunningCrc = Entry->Crc;
  Reader.WorkEntry.CompressedSize = Entry->Unread;
  return true;
}

// Requires: the method is known. False when the decoder found the data damaged.
bool Decode(TZipReader& Reader, TExtractState& Run, int Index) {
  if (TakeInflated(Reader, Run, Index)) return true;
  switch (Reader.WorkEntry.CompressionMethod) {
    case 0:
      CopyStored(Run);
      break;
    case 1:
      Unshrink(Run);
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      Unreduce(Run);
      break;
    case 6:
      Explode(Run);
      break;
    case 8:
      return Inflate(Run) == 0;
  }
  return true;
}

void StartEntryOutput(TZipReader& Reader, TExtractState& Run) {
  StartEntryData(Run, Reader.WorkEntry.CompressedSize, Reader.WorkEntry.UncompressedSize);
  Reader.RunningCrc = 0xFFFFFFFF;
}

// The attributes the file is given: 0 leaves those of a new file, which are all that an entry
// asks for when it has none of these bits (made where they do not exist) or the archive bit
// alone. Setting attributes costs a small file a good part of its time under some systems.
DWORD EntryAttributes(const TZipReader& Reader) {
  if (!Reader.RetainAttributes) return 0;
  const DWORD Attributes = Reader.WorkEntry.ExternalAttributes & AppliedAttributes;
  return Attributes == FILE_ATTRIBUTE_ARCHIVE ? 0 : Attributes;
}

// Names the entry as left out, for the system's reason Error.
void CannotWrite(TZipReader& Reader, TExtractState& Run, DWORD Error, int Index) {
  Reader.WriteError = Error;
  PassBy(Reader, Run, srCannotWrite, Index);
}

// Whether the file holds what the header declares: data that decoded without damage, of the
// declared size and CRC-32 (a CRC of 0 fits an empty file).
bool IsIntact(TZipReader& Reader, const TExtractState& Run, bool Decoded) {
  const TZipHeaderInfo& Entry = Reader.WorkEntry;
  Reader.RunningCrc = ~Reader.RunningCrc;
  return Decoded && Run.EntryDone == Entry.UncompressedSize && Reader.RunningCrc == Entry.Crc32;
}

// A file that did not come out intact does not take its target's place: a wrong password may
// be asked again for a retry, any other mismatch names the entry as damaged.
void ReportDamaged(TZipReader& Reader, TExtractState& Run, int Index) {
  const TZipHeaderInfo& Entry = Reader.WorkEntry;
  if (Entry.IsEncrypted()) {
    std::string NewPassword = Reader.Password;
    if (Reader.OnBadPassword) Reader.OnBadPassword(&Reader, Index, NewPassword);
    if (NewPassword != Reader.Password) {
      Reader.Password = NewPassword;
      Run.Retry = true;
    } else if (Reader.OnSkippingFile) {
      Reader.OnSkippingFile(&Reader, srBadPassword, Index);
    }
  } else if (Reader.OnBadCRC) {
    Reader.OnBadCRC(&Reader, static_cast<int32_t>(Reader.RunningCrc), static_cast<int32_t>(Entry.Crc32), Index);
  }
  if (!Run.Retry) --Run.ExtractCount;
}

}  // namespace

int TZipReader::UnZip() {
  CancelRequested = false;
  if (DestDir() == "?") return 0;
  OpenArchive();
  const int Result = ExtractSelected(ArchiveStream.get());
  CloseArchive();
  return Result;
}

int TZipReader::ExtractSelected(TStream* Stream) {
  // An empty destination would put every entry below the root of the current drive.
  if (DestDir().empty()) throw EFatalUnzipError("No destination folder is set to extract to");
  TExtractState Run;
  Run.Owner = this;
  UseVolume(Run, Stream);
  Run.InBuf.resize(ExtractBufferBytes + 1);
  Run.OutBuf.resize(ExtractBufferBytes + 1);
  Run.Window.resize(ExtractWindowBytes);
  TScopeExit RunScope([this, Saved = std::exchange(FRun, &Run)] { FRun = Saved; });
  // Taken in full first: once the destination is current, a relative name would mean another.
  // A drive root is kept as "C:", whose own full form would be that drive's current folder.
  std::string RunDestDir = RemoveBackslashNotRoot(ExpandFileName(IncludeTrailingPathDelimiter(DestDir())));
  TScopeExit DestScope([this, Saved = std::exchange(FRunDestDir, std::move(RunDestDir))] { FRunDestDir = Saved; });
  Run.Folders.Require(AnsiToWide(FRunDestDir));
  Run.Paths.emplace(AnsiToWide(FRunDestDir));
  TCurrentDirScope CurrentDir;
  // Every entry is written by its full path: a destination too deep to be the current folder
  // (which takes fewer than MAX_PATH characters) is still one to extract into.
  if (FRunDestDir.size() < MAX_PATH - 1) SetCurDir(FRunDestDir);
  // A spanned archive is visited in archive order (volume, then offset); the view comes back.
  const bool Reordered = EndCentral.ThisDisk != 0 && SortMode != ByNone;
  const TZipSortMode SavedOrder = SortMode;
  if (Reordered) ApplySortMode(ByNone);
  TScopeExit ArchiveOrder([this, Reordered, SavedOrder] {
    if (Reordered) ApplySortMode(SavedOrder);
  });

  Run.Starts = StartsOf(*this);
  Run.CentralStart = CentralStartOf(*this);
  TotalBytes = 0;
  DoneBytes = 0;
  Run.ExtractCount = GetEntryCount();
  for (int I = 0; I < GetEntryCount(); ++I) {
    TZipHeaderInfo& Entry = *SortedEntries->Entry(I);
    Entry.Selected = DoAll;
    if (Entry.FileName().empty() && !RecreateDirs) {
      Entry.Selected = false;
      --Run.ExtractCount;
      continue;
    }
    if (!Entry.Selected) Entry.Selected = MatchesFilesList(*this, Entry);
    if (Entry.Selected)
      TotalBytes += Entry.UncompressedSize;
    else
      --Run.ExtractCount;
  }
  bool StopNow = false;
  if (OnStartUnZipInfo) OnStartUnZipInfo(this, Run.ExtractCount, TotalBytes, StopNow);
  if (Run.ExtractCount > 0 && !StopNow) {
    // Stopped and waited for before the run's state goes.
    const std::unique_ptr<TInflateAhead> Ahead =
        Stream == ArchiveStream.get() ? TInflateAhead::Start(ArchiveStream->GetHandle(), InflateJobs(*this)) : nullptr;
    TScopeExit AheadScope([&Run, Saved = std::exchange(Run.Ahead, Ahead.get())] { Run.Ahead = Saved; });
    for (int I = 0; I < GetEntryCount(); ++I) {
      if (!SortedEntries->Entry(I)->Selected) continue;
      do
        ExtractEntry(I);
      while (Run.Retry && !CancelRequested);
      if (CancelRequested) break;
    }
  }
  return Run.ExtractCount;
}

void TZipReader::ExtractEntry(int Index) {
  TExtractState& Run = *FRun;
  Run.Retry = false;
  WorkEntry.Assign(*SortedEntries->Entry(Index));
  if (WorkEntry.FullName().empty()) return PassBy(*this, Run, srEmptyName, Index);
  const bool IsFolder = WorkEntry.FileName().empty();
  if (!IsFolder)
    if (const std::optional<TSkipReason> Bad = ReadLocalHeader(*this, Run)) return PassBy(*this, Run, *Bad, Index);

  // Paths are made wide; the handlers see their ANSI form.
  const std::wstring& Folder = EntryFolder(*this, Run);
  if (IsFolder) {
    // The stored folder may come to nothing, which is the destination itself.
    const TEntryPath Target =
        Folder.empty() ? TEntryPath{TEntryVerdict::Accepted, AnsiToWide(FRunDestDir)} : Run.Paths->Check(Folder);
    if (const std::optional<TSkipReason> Refusal = NameRefusal(Target.Verdict)) return PassBy(*this, Run, *Refusal, Index);
    Run.Folders.Require(Target.Path);
    bool Skip = false;
    if (OnStartUnZip) OnStartUnZip(this, Index, IncludeTrailingPathDelimiter(WideToAnsi(Target.Path)), Skip);
    return;
  }
  TEntryPath Checked = Run.Paths->Check(Folder + WideFileName(WorkEntry));
  if (const std::optional<TSkipReason> Why = Unextractable(*this, Checked.Verdict))
    return PassBy(*this, Run, *Why, Index);
  std::wstring Wide = std::move(Checked.Path);
  if (NameTakenByAnother(*this, Run, Wide)) return PassBy(*this, Run, srSameWindowsName, Index);
  std::string Target = WideToAnsi(Wide);
  Run.Folders.RequireFolderOf(Wide);

  if (WorkEntry.IsEncrypted() && !CheckPassword(*this, Run, Index)) return;
  if (!MayWrite(*this, Run, Index, Wide, Target)) return;
  bool Skip = false;
  if (OnStartUnZip) OnStartUnZip(this, Index, Target, Skip);
  if (Skip) return;

  DWORD Error = 0;
  TFileHandle Created;
  std::optional<std::wstring> Made = CreateFileBeside(Wide, L"~zip", Created, Error);
  if (!Made) return CannotWrite(*this, Run, Error, Index);
  TFileBeside Output(std::move(*Made));
  bool Intact;
  DWORD RenameError = 0;
  try {
    TLFNFileStream OutFile(std::move(Created), Output.Path(), FileBufferBytes(WorkEntry));
    Run.Folders.Written(Wide, Index);
    TScopeExit OutScope([&Run, Saved = std::exchange(Run.OutFile, &OutFile)] { Run.OutFile = Saved; });
    StartEntryOutput(*this, Run);
    const bool Decoded = Decode(*this, Run, Index);
    OutFile.Flush();
    Intact = IsIntact(*this, Run, Decoded);
    // Date, attributes and name go through the handle that wrote the file: each call by name
    // would open it again and cost a small entry more than its data.
    if (Intact) {
      SetDosTimeAndAttributes(OutFile.GetHandle(), WorkEntry.FileDateTime, Run.Zone, EntryAttributes(*this));
      RenameError = Output.PutInPlace(OutFile.GetHandle(), Wide);
    }
    OutFile.Close();
  } catch (const EWriteError& Failure) {
    // A full disk costs this entry only: the next one may be small enough, and the run names it.
    // A write that takes fewer bytes than given, with no error of its own, has run out of room.
    return CannotWrite(*this, Run, Failure.ErrorCode ? Failure.ErrorCode : DWORD(ERROR_DISK_FULL), Index);
  }
  if (RenameError) return CannotWrite(*this, Run, RenameError, Index);
  if (!Intact) return ReportDamaged(*this, Run, Index);
  if (OnEndUnZip) OnEndUnZip(this, Index, Target);
}
