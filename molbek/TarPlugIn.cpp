// The TAR plug-in's archive operation: packs the host's selection into a new archive, or unpacks
// a whole archive into a folder, reporting progress after each file.
#include "TarPlugIn.h"

#include <string_view>
#include <unordered_map>
#include <vector>
#include <windows.h>
#include <winioctl.h>

#include "DateUtils.h"
#include "EntryGuard.h"
#include "FileTools.h"
#include "Forms.h"
#include "Handles.h"
#include "HostProgress.h"
#include "LeftOutEntries.h"
#include "LongPaths.h"
#include "MessagePump.h"
#include "OwnArchive.h"
#include "SafePath.h"
#include "SysTools.h"
#include "TarReader.h"
#include "TarWriter.h"
#include "WriteAside.h"

namespace {
const char* const PackCaption = "TAR Packing...";
const char* const UnpackCaption = "TAR Unpacking...";

int Pack(HWND Wnd, const std::string& Target, const char* FileList, TProgressProc Proc) {
  TStringList Files;
  MultiSzToList(FileList, Files);
  if (Files.Count() == 0) return prOk;
  TOwnerWindowScope Owner(Wnd);
  THostProgress Progress(Proc, PackCaption);
  Progress.Report(0, Files[0], ExtractFileDir(Files[0]), ExtractFileDir(Target));
  bool Completed = true;
  const bool Existed = FileExists(Target);
  // Expanded before the archive exists, so that its temporary file is not listed either. A file
  // whose path the ANSI code page cannot hold is listed by its short names and packed by its own.
  TWideNames WideNames;
  ExpandFolders(Files, -1, &WideNames);
  TOwnArchive(Target).LeaveOut(Files);
  // Written beside the target, so a failed pack leaves an existing file of that name alone.
  TWriteAside Output(Target, "tar");
  try {
    TTarWriter Writer(Output.Path(), fmCreate);
    TMessagePump Pump;
    Pump.Pump();
    for (int I = 0; I < Files.Count(); ++I) {
      if (const auto Wide = WideNames.find(Files[I]); Wide != WideNames.end())
        Writer.AddFile(Wide->second);
      else
        Writer.AddFile(Files[I], "");
      Progress.ReportStep(CalcPercent(Files.Count(), I), Files[I], ExtractFileDir(Files[I]), Target);
      Pump.PumpIfDue();
      if (Progress.Cancelled()) {
        Completed = false;
        break;
      }
    }
    Pump.Pump();
    // A cancelled pack still ends as a complete archive of the files added so far, which
    // takes the place of no file that the user had.
    Writer.Finish();
  } catch (const EWriteError& Failure) {
    throw EWriteError(Output.ForUser(Failure.what()), Failure.ErrorCode);
  }
  if (Completed || !Existed) Output.Replace();
  Progress.Report(100, "", "", "");
  return Completed ? prOk : prCancelled;
}

// The first pass: every entry's header position, up to the end or to damage, whose message is
// kept so that the entries before it are still extracted.
struct TArchiveIndex {
  std::vector<int64_t> Positions;
  std::optional<std::string> Damage;
};

TArchiveIndex IndexEntries(TTarArchive& Archive) {
  TArchiveIndex Index;
  Archive.Reset();
  TTarDirRec DirRec;
  try {
    while (Archive.FindNext(DirRec)) Index.Positions.push_back(DirRec.HeaderPos);
  } catch (const ETarError& E) {
    Index.Damage = E.what();
  }
  return Index;
}

bool IsFolderEntry(const TTarDirRec& DirRec) {
  return DirRec.FileType == tftDirectory || DirRec.FileType == tftDirDump ||
         (!DirRec.Name.empty() && DirRec.Name.back() == '/');
}

// Entries that are files elsewhere but have no form here: devices and FIFOs.
bool HasNoWindowsForm(const TTarDirRec& DirRec) {
  return DirRec.FileType == tftCharFile || DirRec.FileType == tftBlockFile || DirRec.FileType == tftFifoFile;
}

// "./" and the like: the target folder itself.
bool IsTopFolder(const std::string& Name) { return Name.find_first_not_of("./\\") == std::string::npos; }

// A path as the archive means it: "a//./b", "a\\b" and "a/c/../b" are "a/b"; a ".." above the
// top stays, and so stays refused. Two entries of one path are the same file.
// Whether Path is in that form already: no "\\", and no empty, "." or ".." part.
bool IsArchivePathForm(std::string_view Path) {
  if (Path.find('\\') != std::string_view::npos) return false;
  for (size_t Start = 0;;) {
    const size_t End = std::min(Path.find('/', Start), Path.size());
    const std::string_view Part = Path.substr(Start, End - Start);
    if (Part.empty() || Part == "." || Part == "..") return false;
    if (End == Path.size()) return true;
    Start = End + 1;
  }
}

std::string ArchivePath(const std::string& Path) {
  // Most names are: they need no walk.
  if (IsArchivePathForm(Path)) return Path;
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (size_t End; Start <= Path.size(); Start = End + 1) {
    End = std::min(Path.find_first_of("/\\", Start), Path.size());
    std::string Part = Path.substr(Start, End - Start);
    if (Part == ".." && (Parts.empty() || Parts.back() == ".."))
      Parts.push_back(Part);
    else if (Part == "..")
      Parts.pop_back();
    else if (!Part.empty() && Part != ".")
      Parts.push_back(Part);
  }
  std::string Result;
  for (const std::string& Part : Parts) Result += (Result.empty() ? "" : "/") + Part;
  return Result;
}

// Where a symbolic link's target lies as an entry name: relative to the link's folder.
std::string SymbolicLinkTarget(const std::string& LinkEntry, const std::string& Target) {
  if (!Target.empty() && (Target[0] == '/' || Target[0] == '\\')) return Target;
  return ArchivePath(LinkEntry.substr(0, LinkEntry.find_last_of("/\\") + 1) + Target);
}

// The holes of a sparse file then take no room; on a volume without sparse files the system
// fills them with zeros.
void MarkSparse(HANDLE File) {
  DWORD Returned = 0;
  DeviceIoControl(File, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &Returned, nullptr);
}

// One unpack run: where entries go, which files it has written (by the entry that wrote each:
// the targets a link may copy, and names another entry may not take), and what it left out.
class TUnpackRun {
 public:
  // Count: the archive's entries, each of which may write a file.
  TUnpackRun(TTarArchive& Archive, const std::string& Target, int Count)
      : FArchive(Archive), FPaths(AnsiToWide(Target)) {
    FWritten.reserve(static_cast<size_t>(Count));
  }

  // Writes the entry that FindNext just decoded, unless it must not or cannot be written;
  // answers the path it stands for in the progress report.
  std::string Extract(const TTarDirRec& DirRec) {
    // A volume label names the archive, whatever its text: no file stands for it.
    if (DirRec.FileType == tftVolumeHeader) return DirRec.Name;
    // The tail of a file whose start lies in another volume: under the file's name it would pass
    // for the whole file.
    if (DirRec.FileType == tftMultivol)
      return LeaveOut(DirRec, "it is the rest of a file begun in an earlier volume, which this archive does not hold");
    TEntryPath Output = FPaths.Check(TarNameToWide(DirRec.Name));
    if (Output.Verdict == TEntryVerdict::ParentStep) return LeaveOut(DirRec, "its path leads out of the target folder");
    // The target folder itself is there already.
    if (IsFolderEntry(DirRec) && IsTopFolder(DirRec.Name)) return DirRec.Name;
    if (Output.Verdict == TEntryVerdict::Refused) return LeaveOut(DirRec, "no Windows name can stand for it");
    if (Output.Verdict == TEntryVerdict::TooLong) return LeaveOut(DirRec, NameTooLongReason);
    if (IsFolderEntry(DirRec)) {
      int Error = FolderExistsW(Output.Path) ? 0 : CreateFolderTree(Output.Path);
      if (Error != 0) return LeaveOut(DirRec, SysErrorMessage(Error));
    } else if (DirRec.FileType == tftLink) {
      CopyLinkTarget(DirRec, DirRec.LinkName, Output.Path);
    } else if (DirRec.FileType == tftSymbolicLink) {
      CopyLinkTarget(DirRec, SymbolicLinkTarget(DirRec.Name, DirRec.LinkName), Output.Path);
    } else if (HasNoWindowsForm(DirRec)) {
      return LeaveOut(DirRec, std::string("a ") + TarFileTypeNames[DirRec.FileType] + " has no Windows form");
    } else {
      WriteFile(DirRec, Output.Path);
    }
    return WideToAnsi(Output.Path);
  }

  const TLeftOutEntries& LeftOut() const { return FLeftOut; }

  // Requires: every entry has been extracted.
  void CopyWaitingLinks() {
    for (const TWaitingLink& Link : FWaitingLinks)
      if (FWritten.contains(PathKey(Link.Target)))
        CopyLinkedFile(Link.DirRec, Link.Target, Link.Output);
      else
        LeaveOut(Link.DirRec, "its target \"" + Link.DirRec.LinkName + "\" is no file of the archive");
    FWaitingLinks.clear();
  }


 private:
  std::string LeaveOut(const TTarDirRec& DirRec, const std::string& Reason) {
    FLeftOut.Add(WideToAnsi(TarNameToWide(DirRec.Name)), Reason);
    return DirRec.Name;
  }

  // The entry's file is written beside its target and takes its name once complete, so an older
  // file of that name stays as it was when the entry cannot be written to its end. A file the
  // file system refuses (a folder in its place, a full disk) costs this entry only. It takes the
  // entry's time once its last byte is written. Paths that differ in the archive but not on
  // Windows (in case, or in characters no Windows name holds) would replace the file of the
  // one before: the later is left out.
  template <class TFill>
  void WriteBeside(const TTarDirRec& DirRec, const std::wstring& Path, TFill Fill) {
    // Taken now, and given back unless the file is written: one look-up per file.
    const auto [Written, Fresh] = FWritten.try_emplace(PathKey(Path), ArchivePath(DirRec.Name));
    if (!Fresh && Written->second != ArchivePath(DirRec.Name)) {
      LeaveOut(DirRec, SameWindowsNameReason(Written->second));
      return;
    }
    if (!WriteBesideOnce(DirRec, Path, Fill) && Fresh) FWritten.erase(Written);
  }

  // Whether the entry's file took its place.
  template <class TFill>
  bool WriteBesideOnce(const TTarDirRec& DirRec, const std::wstring& Path, TFill Fill) {
    DWORD Error = 0;
    std::optional<TFileBeside> Output;  // made before the handle, so deleted after it is closed
    TFileHandle Handle;
    std::optional<std::wstring> Made = CreateFileBeside(Path, L"~tar", Handle, Error);
    if (!Made) return LeaveOutFor(DirRec, Error);
    Output.emplace(std::move(*Made));
    try {
      THandleStream File(Handle.Get(), WideToAnsi(Path));
      Fill(Handle.Get(), File);
    } catch (const EWriteError& Failure) {
      // A write that takes fewer bytes than given, with no error of its own, has run out of room.
      return LeaveOutFor(DirRec, Failure.ErrorCode ? Failure.ErrorCode : DWORD(ERROR_DISK_FULL));
    }
    if (FILETIME Time; DateTimeToFileTime(DirRec.DateTime, Time)) SetFileTime(Handle.Get(), nullptr, nullptr, &Time);
    if (const DWORD Failure = Output->PutInPlace(Handle.Get(), Path)) return LeaveOutFor(DirRec, Failure);
    return true;
  }

  // False: the entry is left out.
  bool LeaveOutFor(const TTarDirRec& DirRec, DWORD Error) {
    LeaveOut(DirRec, SysErrorMessage(Error));
    return false;
  }

  void WriteFile(const TTarDirRec& DirRec, const std::wstring& Path) {
    if (!CreateParentFolder(DirRec, Path) || !RoomFor(DirRec, Path)) return;
    WriteBeside(DirRec, Path, [this](HANDLE Handle, TStream& File) {
      if (FArchive.IsSparse()) MarkSparse(Handle);
      FArchive.ReadFileToStream(File);
    });
  }

  // A size that the volume cannot hold, a sparse file's above all, would end in a cut file or
  // one far larger than the archive: it is refused before anything is written. An older file of
  // the entry's name gives no room back, since it stays until the new one is complete. The system
  // is asked again only when what this run wrote since may have used up what it said last.
  bool RoomFor(const TTarDirRec& DirRec, const std::wstring& Path) {
    if (DirRec.Size > FFreeBytes) FFreeBytes = FreeBytesW(FileDirW(Path)).value_or(INT64_MAX);
    if (DirRec.Size <= FFreeBytes) {
      FFreeBytes -= DirRec.Size;
      return true;
    }
    LeaveOut(DirRec, Format("its size of %lld bytes is more than the %lld bytes free on the target's volume",
                            static_cast<long long>(DirRec.Size), static_cast<long long>(FFreeBytes)));
    return false;
  }

  bool CreateParentFolder(const TTarDirRec& DirRec, const std::wstring& Path) {
    // Entries come folder by folder: the folder of the entry before is there already.
    if (std::wstring_view(Path).substr(0, FileDirLength(Path)) == FLastFolder) return true;
    const std::wstring Folder = FileDirW(Path);
    int Error = FolderExistsW(Folder) ? 0 : CreateFolderTree(Folder);
    if (Error != 0) LeaveOut(DirRec, SysErrorMessage(Error));
    if (Error == 0) FLastFolder = Folder;
    return Error == 0;
  }

  // Links become copies of a file that this run writes below the target; one whose target comes
  // later in the archive waits for the end of the run.
  void CopyLinkTarget(const TTarDirRec& DirRec, const std::string& LinkTarget, const std::wstring& Output) {
    TEntryPath Target = FPaths.Check(TarNameToWide(LinkTarget));
    if (Target.Verdict == TEntryVerdict::Accepted && PathKey(Target.Path) == PathKey(Output)) return;
    if (Target.Verdict != TEntryVerdict::Accepted) {
      LeaveOut(DirRec, "its target \"" + DirRec.LinkName + "\" lies outside the target folder");
    } else if (FWritten.contains(PathKey(Target.Path))) {
      CopyLinkedFile(DirRec, Target.Path, Output);
    } else {
      FWaitingLinks.push_back({DirRec, Target.Path, Output});
    }
  }

  void CopyLinkedFile(const TTarDirRec& DirRec, const std::wstring& Source, const std::wstring& Output) {
    if (!CreateParentFolder(DirRec, Output)) return;
    WriteBeside(DirRec, Output, [&Source](HANDLE, TStream& To) {
      TFileStream From(Source, fmOpenRead | fmShareDenyWrite);
      To.CopyFrom(From, From.Size());
    });
  }

 private:
  struct TWaitingLink {
    TTarDirRec DirRec;
    std::wstring Target, Output;
  };

  TTarArchive& FArchive;
  TEntryPathChecker FPaths;
  std::unordered_map<std::wstring, std::string> FWritten;  // by PathKey: the entry's ArchivePath
  std::wstring FLastFolder;
  std::vector<TWaitingLink> FWaitingLinks;
  TLeftOutEntries FLeftOut;
  int64_t FFreeBytes = 0;  // what the volume had free by its last answer, less what was written since
};

int Unpack(const std::string& Source, const std::string& Target, TProgressProc Proc) {
  THostProgress Progress(Proc, UnpackCaption);
  Progress.Report(0, Source, Source, Target);
  TTarArchive Archive(Source, fmOpenRead | fmShareDenyWrite);
  TArchiveIndex Index = IndexEntries(Archive);
  int Count = static_cast<int>(Index.Positions.size());
  TUnpackRun Run(Archive, Target, Count);
  TTarDirRec DirRec;
  TMessagePump Pump;
  Pump.Pump();
  for (int I = 0; I < Count; ++I) {
    Archive.Reset();
    Archive.SetFilePos(Index.Positions[I]);
    Archive.FindNext(DirRec);
    std::string Output = Run.Extract(DirRec);
    // The last entry's report is the closing 100.
    Progress.Report(CalcPercent(Count, I + 1), Output, Target, Source);
    Pump.PumpIfDue();
    if (Progress.Cancelled()) return prCancelled;
  }
  Run.CopyWaitingLinks();
  Pump.Pump();
  std::string Failure = Index.Damage ? *Index.Damage + "; nothing from there on was extracted" : "";
  if (Run.LeftOut().Count() > 0) Failure += (Failure.empty() ? "" : "\n") + Run.LeftOut().Message(Source);
  if (!Failure.empty()) throw ETarError(Failure);
  return prOk;
}

std::string TextOf(const char* P) { return P ? P : ""; }
}  // namespace

int __stdcall TarProcessArchive(PPlugInInfo, HWND Wnd, uint32_t Flags, uint32_t, const char* Source,
                                 const char* Target, const char* FileList, uint32_t, TProgressProc Progress) {
  return GuardEntry([&] {
    if ((Flags & opPack) == opPack) return Pack(Wnd, TextOf(Target), FileList, Progress);
    if ((Flags & opUnpack) == opUnpack) return Unpack(TextOf(Source), TextOf(Target), Progress);
    return prOk;
  });
}
