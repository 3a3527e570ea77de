// The TAR plug-in's archive operation: packs the host's selection into a new archive, or unpacks
// a whole archive into a folder, reporting progress after each file.
#include "TarPlugIn.h"

#include <set>
#include <vector>

#include "EntryGuard.h"
#include "FileTools.h"
#include "Forms.h"
#include "SafePath.h"
#include "SysTools.h"
#include "TarFiles.h"

namespace {
const char* const PackCaption = "TAR Packing...";
const char* const UnpackCaption = "TAR Unpacking...";

// The host's callback with the cancel flag whose address it gets; no reports without one.
class TProgress {
 public:
  explicit TProgress(TProgressProc Proc) : FProc(Proc) {}
  void Report(int Position, const char* Caption, const std::string& FileName, const std::string& FromName,
              const std::string& ToName) {
    if (FProc) FProc(Position, Caption, FileName.c_str(), FromName.c_str(), ToName.c_str(), &FCancel);
  }
  bool CancelRequested() const { return FCancel; }

 private:
  TProgressProc FProc;
  bool FCancel = false;
};

int Pack(HWND Wnd, const std::string& Target, const char* FileList, TProgress& Progress) {
  TStringList Files;
  MultiSzToList(FileList, Files);
  if (Files.Count() == 0) return prOk;
  TOwnerWindowScope Owner(Wnd);
  Progress.Report(0, PackCaption, Files[0], ExtractFileDir(Files[0]), ExtractFileDir(Target));
  bool Completed = true;
  {
    TTarWriter Writer(Target, fmCreate);
    ExpandFolders(Files, -1);
    for (int I = 0; I < Files.Count(); ++I) {
      Application.ProcessMessages();
      Writer.AddFile(Files[I], "");
      Progress.Report(CalcPercent(Files.Count(), I), PackCaption, Files[I], ExtractFileDir(Files[I]), Target);
      Application.ProcessMessages();
      if (Progress.CancelRequested()) {
        Completed = false;
        break;
      }
    }
    // A cancelled pack still ends as a complete archive of the files added so far.
    Writer.Finish();
  }
  Progress.Report(100, PackCaption, "", "", "");
  return Completed ? prOk : prCancelled;
}

std::vector<int64_t> ListHeaderPositions(TTarArchive& Archive) {
  std::vector<int64_t> Positions;
  Archive.Reset();
  TTarDirRec DirRec;
  while (Archive.FindNext(DirRec)) Positions.push_back(DirRec.HeaderPos);
  return Positions;
}

bool IsFolderEntry(const TTarDirRec& DirRec) {
  return DirRec.FileType == tftDirectory || DirRec.FileType == tftDirDump ||
         (!DirRec.Name.empty() && DirRec.Name.back() == '/');
}

// Entries that are files elsewhere but nothing that can be written here: links, devices, FIFOs
// and the volume label.
bool IsSkippedEntry(const TTarDirRec& DirRec) {
  return DirRec.FileType == tftSymbolicLink || DirRec.FileType == tftCharFile || DirRec.FileType == tftBlockFile ||
         DirRec.FileType == tftFifoFile || DirRec.FileType == tftVolumeHeader;
}

void CreateParentFolder(const std::string& Path) {
  std::string Folder = ExtractFileDir(Path);
  if (!IsDirectory(Folder)) CreateDirTree(Folder, nullptr);
}

void CopyExtractedFile(const std::string& Source, const std::string& Dest) {
  TFileStream From(Source, fmOpenRead | fmShareDenyWrite);
  TFileStream To(Dest, fmCreate);
  To.CopyFrom(From, From.Size());
}

// One unpack run: where entries go, and which files it has written (the targets a hard link
// may copy).
class TUnpackRun {
 public:
  TUnpackRun(TTarArchive& Archive, const std::string& Target) : FArchive(Archive), FTargetDir(AddBackslash(Target)) {}

  // Writes the entry that FindNext just decoded, unless it must not be written; answers the
  // path it stands for in the progress report.
  std::string Extract(const TTarDirRec& DirRec) {
    std::optional<std::string> Output = CheckEntryPath(FTargetDir, DirRec.Name);
    if (!Output) return DirRec.Name;
    if (IsFolderEntry(DirRec)) {
      if (!IsDirectory(*Output)) CreateDirTree(*Output, nullptr);
    } else if (DirRec.FileType == tftLink) {
      ExtractHardLink(DirRec, *Output);
    } else if (!IsSkippedEntry(DirRec)) {
      CreateParentFolder(*Output);
      FArchive.ReadFile(*Output);
      FWritten.insert(AnsiUpperCase(*Output));
    }
    return *Output;
  }

 private:
  void ExtractHardLink(const TTarDirRec& DirRec, const std::string& Output) {
    std::optional<std::string> LinkTarget = CheckEntryPath(FTargetDir, DirRec.LinkName);
    if (!LinkTarget || SameText(*LinkTarget, Output) || !FWritten.contains(AnsiUpperCase(*LinkTarget))) return;
    CreateParentFolder(Output);
    CopyExtractedFile(*LinkTarget, Output);
    FWritten.insert(AnsiUpperCase(Output));
  }

  TTarArchive& FArchive;
  std::string FTargetDir;
  std::set<std::string> FWritten;
};

int Unpack(const std::string& Source, const std::string& Target, TProgress& Progress) {
  Progress.Report(0, UnpackCaption, Source, Source, Target);
  TTarArchive Archive(Source, fmOpenRead | fmShareDenyWrite);
  std::vector<int64_t> Positions = ListHeaderPositions(Archive);
  int Count = static_cast<int>(Positions.size());
  TUnpackRun Run(Archive, Target);
  TTarDirRec DirRec;
  for (int I = 0; I < Count; ++I) {
    Archive.Reset();
    Archive.SetFilePos(Positions[I]);
    Archive.FindNext(DirRec);
    std::string Output = Run.Extract(DirRec);
    Progress.Report(CalcPercent(Count, I + 1), UnpackCaption, Output, Target, Source);
    Application.ProcessMessages();
    if (Progress.CancelRequested()) return prCancelled;
  }
  return prOk;
}

std::string TextOf(const char* P) { return P ? P : ""; }
}  // namespace

int __stdcall TarProcessArchive(PPlugInInfo, HWND Wnd, uint32_t Flags, uint32_t, const char* Source,
                                 const char* Target, const char* FileList, uint32_t, TProgressProc Progress) {
  return GuardEntry([&] {
    TProgress Reporter(Progress);
    if ((Flags & opPack) == opPack) return Pack(Wnd, TextOf(Target), FileList, Reporter);
    if ((Flags & opUnpack) == opUnpack) return Unpack(TextOf(Source), TextOf(Target), Reporter);
    return prOk;
  });
}
