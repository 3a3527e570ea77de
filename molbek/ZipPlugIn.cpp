// The ZIP plug-in's archive operation: packs files into an archive after the options dialog, or
// unpacks an archive into a folder, with a writer component, reporting progress and asking for
// a password when an entry's does not fit.
#include "ZipPlugIn.h"

#include <functional>

#include "EntryGuard.h"
#include "FileTools.h"
#include "FileUtils.h"
#include "Forms.h"
#include "LeftOutEntries.h"
#include "PasswordDlg.h"
#include "StdCtrls.h"
#include "SysTools.h"
#include "ZIPOptionsDlg.h"
#include "ZipRunProgress.h"
#include "ZipWriter.h"

namespace {
const char* const UnpackCaption = "ZIP Unpacking...";

// Why the run passed an entry by, as the user reads it; nullptr for a refusal the user made.
const char* SkipReasonText(TSkipReason Reason, const TZipHeaderInfo& Entry) {
  switch (Reason) {
    case srBadPassword: return "the password did not fit";
    case srNoOverwrite: return nullptr;
    case srUnsafeName: return "its name cannot be written below the target folder";
    case srTooLarge:
      return Entry.CompressedSize < 0 || Entry.UncompressedSize < 0
                 ? "it passes the 2 GiB limit of this plug-in"
                 : "its sizes follow its data, and the directory that would give them is missing";
    case srUnknownMethod: return "its method cannot be read";
    case srBadLocalHeader: return "its local header is missing or damaged, or its data runs past the end of the entries";
    case srOverlapping: return "its data overlaps another entry's (damaged, or made to fill the disk)";
    case srEmptyName: return "it has no name";
    case srDamaged: return "damaged: its sizes cannot hold its data";
  }
  return "passed by";
}

// Entries that the run left out, with the reason for each; a user's refusal is not one.
class TLeftOut {
 public:
  explicit TLeftOut(TZipReader& Reader) : FReader(Reader) {
    Reader.OnBadCRC = [this](TObject*, int32_t, int32_t, int Index) {
      Add(Index, "damaged: its data does not match its size and CRC");
    };
    Reader.OnSkippingFile = [this](TObject*, TSkipReason Reason, int Index) {
      const TZipHeaderInfo& Entry = *FReader.SortedEntries->Entry(Index);
      if (Reason == srUnknownMethod)
        Add(Index, CompressionMethodName(Entry.CompressionMethod) + ", which this plug-in does not read");
      else if (const char* Why = SkipReasonText(Reason, Entry))
        Add(Index, Why);
    };
  }
  // Raises the failure that names them, when there are any; Listed is the count of entries
  // that the end record promised.
  void Check(const std::string& Archive, int Listed) {
    for (const std::string& Name : FReader.RepeatedRecords)
      FEntries.Add(Name, "the directory lists it where an earlier entry starts: damaged");
    const int Read = FReader.GetEntryCount() + static_cast<int>(FReader.RepeatedRecords.size());
    // A rebuilt list has nothing to be measured against.
    const bool Short = !FReader.Rebuilt && Read < Listed;
    if (FEntries.Count() == 0 && !Short && !FReader.Rebuilt) return;
    std::string Message;
    if (Short)
      Message = "The directory of " + Archive + " is damaged: it ends after " + IntToStr(Read) + " of its " +
                IntToStr(Listed) + " entries, and the others were not extracted.";
    if (FReader.Rebuilt)
      Message = "The directory of " + Archive + " is missing or damaged: " + IntToStr(FReader.GetEntryCount()) +
                " entries were found by their own headers, and any after the damage are missing.";
    if (FEntries.Count() != 0) {
      if (!Message.empty()) Message += "\n";
      Message += FEntries.Message(Archive);
    }
    throw Exception(Message);
  }

 private:
  void Add(int Index, const std::string& Reason) {
    const std::string Name = FReader.SortedEntries->Entry(Index)->FullName();
    FEntries.Add(Name.empty() ? "entry " + IntToStr(Index + 1) : Name, Reason);
  }
  TZipReader& FReader;
  TLeftOutEntries FEntries;
};

// The parts of a split set that the last one, Archive, needs: NAME.z01 to the one before it.
std::string SplitSetParts(const std::string& Archive, int Parts) {
  const std::string Base = ChangeFileExt(ExtractFileName(Archive), "");
  std::string First = Base + ".z01";
  if (Parts <= 2) return First;
  return First + " to " + Base + Format(".z%02d", Parts - 1);
}

int Unpack(HWND Wnd, const std::string& Source, const std::string& Target, TProgressProc Progress) {
  // The host's answer to the first and last report is not read.
  THostProgress Around(Progress, UnpackCaption);
  Around.Report(0, Source, Source, Target);
  TOwnerWindowScope Owner(Wnd);
  bool Cancelled;
  {
    TZipRunProgress Run(TZipRunProgress::TKind::Unpack, THostProgress(Progress, "ZIP unpacking..."), Source, Target);
    TPasswordDialog Dialog(Run.Host);
    TZipWriter Zip;
    Zip.OnStartUnZip = [&Run](TObject* Sender, int, const std::string& Name, bool& Skip) {
      Run.StartFile(Sender, Name, Skip);
    };
    Zip.OnTotalPercentDone = std::bind_front(&TZipRunProgress::PercentDone, &Run);
    Zip.OnBadPassword = std::bind_front(&TPasswordDialog::HandleBadPassword, &Dialog);
    TLeftOut LeftOut(Zip);
    // The parts before the last are other files, which this plug-in does not join.
    Zip.OnGetNextDisk = [&](TObject*, int, std::string&) {
      const int Parts = Zip.EndCentral.ThisDisk + 1;
      throw Exception(Source + " is the last part of a split set of " + IntToStr(Parts) +
                      " parts, which this plug-in does not join; the set also needs " + SplitSetParts(Source, Parts));
    };
    Zip.DoProcessMessages = true;
    Zip.SetZipName(Source);
    Zip.SetDestDir(Target);
    Zip.RecreateDirs = true;
    Zip.DoAll = true;
    // A cut or damaged archive gives what its local headers still hold; the end names the damage.
    Zip.IncompleteZipMode = izAssumeBad;
    Zip.UnZip();
    Cancelled = Run.Host.Cancelled();
    // The engine reads no directory from what is no archive, and extracts nothing.
    if (!Zip.Entries) throw Exception(Source + " is not a ZIP archive, or it is damaged");
    Around.Report(100, Source, Source, Target);
    // A cancel is the user's choice; only a run that went to its end reports what it left out.
    if (!Cancelled) LeftOut.Check(Source, Zip.EndCentral.TotalEntries);
  }
  return Cancelled ? prCancelled : prOk;
}

const char* const PackCaption = "ZIP Packing...";

std::string ParentFolder(const std::string& Path) { return ExcludeTrailingPathDelimiter(ExtractFilePath(Path)); }

// The self-extractor stub beside the host program.
std::string SfxStubPath() { return ExtractFilePath(Application.ExeName()) + "Plugins\\zip.sfx"; }

// The archive gives way to the self-extracting program, unless the two are one file (a target
// named x.exe).
void RemoveArchiveBesideProgram(const std::string& Archive, const std::string& Program) {
  if (AnsiCompareText(ExpandFileName(Archive), ExpandFileName(Program)) == 0) return;
  if (!DeleteFileA(Archive.c_str()))
    throw Exception(Program + " was written, but " + Archive + " could not be removed. " + SysErrorMessage(GetLastError()));
}

// False when the host's cancel stopped the run. The engine may stop with its cancellation
// error; the host asked for it, so it is an answer, not a failure. The engine has removed what
// it wrote by then.
bool ZipUnlessCancelled(TZipWriter& Zip, const THostProgress& Progress) {
  try {
    Zip.Zip();
  } catch (const EUserCanceled&) {
    if (!Progress.Cancelled()) throw;
  }
  return !Progress.Cancelled();
}

int Pack(HWND Wnd, const std::string& Target, const char* FileList, TProgressProc Progress) {
  TStringList List;
  MultiSzToList(FileList, List);
  if (List.Count() == 0) return prOk;
  TOwnerWindowScope Owner(Wnd);
  TZIPOptionsDialog Dialog;
  const std::string Stub = SfxStubPath();
  Dialog.FindComponent<TCheckBox>("cbAddSFX").SetEnabled(FileExists(Stub));
  if (Dialog.ShowModal() != mrOk) return prOk;
  TZipRunProgress Run(TZipRunProgress::TKind::Pack, THostProgress(Progress, PackCaption), Target);
  Run.Host.Report(0, List[0], ParentFolder(List[0]), Target);
  std::string Missing;  // selected items gone from the disk, which the engine passes by
  std::string FailedItem;
  {
    TZipWriter Zip;
    Zip.OnNoSuchFile = [&](TObject*, const std::string& Name) { Missing += "\n" + Name; };
    Zip.OnStartZip = [&Run](TObject* Sender, const std::string& Name, TZipHeaderInfo&, bool& Skip) {
      Run.StartFile(Sender, Name, Skip);
    };
    Zip.SetRootDir(ExtractFilePath(List[0]));
    Zip.OnTotalPercentDone = std::bind_front(&TZipRunProgress::PercentDone, &Run);
    Zip.SetZipName(Target);
    if (Dialog.Checked("cbRecurse")) ExpandFolders(List, -1, &Zip.WideNames);
    Dialog.Configure(Zip);
    Zip.SetFilesList(List);
    const bool Fresh = !FileExists(Target);
    const bool Ran = ZipUnlessCancelled(Zip, Run.Host);
    FailedItem = Zip.FailedItem;
    // A new archive that holds nothing of the selection is no result of it.
    if (Ran && Fresh && !Missing.empty() && Zip.GetEntryCount() == 0 && !DeleteFileA(Target.c_str()))
      throw Exception("Nothing of the selection was found, and the empty archive " + Target + " could not be removed");
    // Once cancelled, the self-extracting run would be ended by the start handler at once.
    if (Ran && FailedItem.empty() && FileExists(Target) && Dialog.Checked("cbAddSFX")) {
      const std::string Program = ChangeFileExt(Target, ".EXE");
      if (Zip.CreateSfxArchive(Stub))
        RemoveArchiveBesideProgram(Target, Program);
      else if (!Run.Host.Cancelled())
        throw Exception(Program + " was not written: " + Zip.FailedItem + " could not be added; " + Target + " is kept");
    }
  }
  Run.Host.Report(100, "", "", "");
  if (!FailedItem.empty() && !Run.Host.Cancelled())
    throw Exception(Target + " was not written: " + FailedItem +
                    " could not be added (a folder without subfolders, a file that cannot be read, or a second file "
                    "of the same stored name)");
  if (!Missing.empty() && !Run.Host.Cancelled())
    throw Exception("These selected items were not found and are not in " + Target + ":" + Missing);
  return Run.Host.Cancelled() ? prCancelled : prOk;
}

std::string TextOf(const char* P) { return P ? P : ""; }
}  // namespace

int __stdcall ZipProcessArchive(PPlugInInfo, HWND Wnd, uint32_t Flags, uint32_t, const char* Source,
                                const char* Target, const char* FileList, uint32_t, TProgressProc Progress) {
  return GuardEntry([&] {
    if ((Flags & opPack) == opPack) return Pack(Wnd, TextOf(Target), FileList, Progress);
    if ((Flags & opUnpack) == opUnpack) return Unpack(Wnd, TextOf(Source), TextOf(Target), Progress);
    return prOk;
  });
}
