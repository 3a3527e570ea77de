// The ZIP plug-in's archive operation: packs files into an archive after the options dialog, or
// unpacks an archive into a folder, with a writer component, reporting progress and asking for
// a password when an entry's does not fit.
#include "ZipPlugIn.h"

#include <functional>

#include "EntryGuard.h"
#include "FileTools.h"
#include "FileUtils.h"
#include "Forms.h"
#include "PasswordDlg.h"
#include "StdCtrls.h"
#include "SysTools.h"
#include "ZIPOptionsDlg.h"
#include "ZipWriter.h"

namespace {
const char* const UnpackCaption = "ZIP Unpacking...";

// Entries that the run left out for damage or an unsafe name; a user's refusal is not one.
class TLeftOut {
 public:
  explicit TLeftOut(TZipReader& Reader) : FReader(Reader) {
    Reader.OnBadCRC = [this](TObject*, int32_t, int32_t, int Index) { Add(Index); };
    Reader.OnSkippingFile = [this](TObject*, TSkipReason Reason, int Index) {
      if (Reason == srUnsafeName || Reason == srTooLarge || Reason == srUnknownMethod) Add(Index);
    };
  }
  // Raises the failure that names them, when there are any; Listed is the count of entries
  // that the end record promised.
  void Check(const std::string& Archive, int Listed) const {
    const int Read = FReader.GetEntryCount();
    // A rebuilt list has nothing to be measured against.
    const bool Short = !FReader.Rebuilt && Read < Listed;
    if (FNames.empty() && !Short && !FReader.Rebuilt) return;
    std::string Message;
    if (Short)
      Message = "The directory of " + Archive + " is damaged: it ends after " + IntToStr(Read) + " of its " +
                IntToStr(Listed) + " entries, and the others were not extracted.";
    if (FReader.Rebuilt)
      Message = "The directory of " + Archive + " is missing or damaged: " + IntToStr(Read) +
                " entries were found by their own headers, and any after the damage are missing.";
    if (!FNames.empty()) {
      if (!Message.empty()) Message += "\n";
      Message += (FCount == 1 ? "1 entry of " + Archive + " was" : IntToStr(FCount) + " entries of " + Archive + " were") +
                 " not extracted (damaged, a method that cannot be read, or a name that cannot be written below the "
                 "target folder):" + FNames;
      if (FCount > MaxNamed) Message += "\n...";
    }
    throw Exception(Message);
  }

 private:
  static constexpr int MaxNamed = 10;
  void Add(int Index) {
    if (++FCount <= MaxNamed) FNames += "\n" + FReader.SortedEntries->Entry(Index)->FullName();
  }
  TZipReader& FReader;
  std::string FNames;
  int FCount = 0;
};

int Unpack(HWND Wnd, const std::string& Source, const std::string& Target, TProgressProc Progress) {
  // The host's answer to the first and last report is not read.
  bool CallCancel = false;
  if (Progress) Progress(0, UnpackCaption, Source.c_str(), Source.c_str(), Target.c_str(), &CallCancel);
  TOwnerWindowScope Owner(Wnd);
  bool Cancelled;
  {
    TPasswordDialog Dialog;
    Dialog.TargetDir = Target;
    Dialog.Progress = Progress;
    Dialog.ProgressCaption = "ZIP unpacking...";
    Dialog.ArchiveName = Source;
    UnpackCancelled = false;
    TZipWriter Zip;
    Zip.OnStartUnZip = std::bind_front(&TPasswordDialog::HandleStartUnZip, &Dialog);
    Zip.OnTotalPercentDone = std::bind_front(&TPasswordDialog::HandleTotalPercentDone, &Dialog);
    Zip.OnBadPassword = std::bind_front(&TPasswordDialog::HandleBadPassword, &Dialog);
    TLeftOut LeftOut(Zip);
    Zip.DoProcessMessages = true;
    Zip.SetZipName(Source);
    Zip.SetDestDir(Target);
    Zip.RecreateDirs = true;
    Zip.DoAll = true;
    // A cut or damaged archive gives what its local headers still hold; the end names the damage.
    Zip.IncompleteZipMode = izAssumeBad;
    Zip.UnZip();
    Cancelled = UnpackCancelled;
    // The engine reads no directory from what is no archive, and extracts nothing.
    if (!Zip.Entries) throw Exception(Source + " is not a ZIP archive, or it is damaged");
    if (Progress) Progress(100, UnpackCaption, Source.c_str(), Source.c_str(), Target.c_str(), &CallCancel);
    // A cancel is the user's choice; only a run that went to its end reports what it left out.
    if (!Cancelled) LeftOut.Check(Source, Zip.EndCentral.TotalEntries);
  }
  return Cancelled ? prCancelled : prOk;
}

const char* const PackCaption = "ZIP Packing...";

std::string ParentFolder(const std::string& Path) { return ExcludeTrailingPathDelimiter(ExtractFilePath(Path)); }

// The self-extractor stub beside the host program.
std::string SfxStubPath() { return ExtractFilePath(Application.ExeName()) + "Plugins\\zip.sfx"; }

struct TStamp {
  bool Exists = false;
  FILETIME Written = {};
  int64_t Size = 0;
};
TStamp StampOf(const std::string& Path) {
  TSearchRec Rec;
  TStamp Stamp;
  if (FindFirstMatch(Path, Rec)) Stamp = {true, Rec.LastWriteTime, Rec.Size};
  return Stamp;
}

// False when the host's cancel stopped the run. The engine may stop with its cancellation
// error; the host asked for it, so it is an answer, not a failure. The engine has removed what
// it wrote by then.
bool ZipUnlessCancelled(TZipWriter& Zip, const bool& Cancelled) {
  try {
    Zip.Zip();
  } catch (const EUserCanceled&) {
    if (!Cancelled) throw;
  }
  return !Cancelled;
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
  bool CallCancel = false;
  if (Progress) Progress(0, PackCaption, List[0].c_str(), ParentFolder(List[0]).c_str(), Target.c_str(), &CallCancel);
  std::string Missing;  // selected items gone from the disk, which the engine passes by
  std::string FailedItem;
  {
    TZipWriter Zip;
    Zip.OnNoSuchFile = [&](TObject*, const std::string& Name) { Missing += "\n" + Name; };
    Zip.OnStartZip = std::bind_front(&TZIPOptionsDialog::HandleStartZip, &Dialog);
    Zip.SetRootDir(ExtractFilePath(List[0]));
    Dialog.Progress = Progress;
    Dialog.ProgressCaption = PackCaption;
    Dialog.CurrentFile.clear();
    Dialog.ArchiveName = Target;
    Dialog.Cancelled = CallCancel;
    Zip.OnTotalPercentDone = std::bind_front(&TZIPOptionsDialog::HandleTotalPercentDone, &Dialog);
    Zip.SetZipName(Target);
    if (Dialog.Checked("cbRecurse")) ExpandFolders(List, -1, &Zip.WideNames);
    Dialog.Configure(Zip);
    Zip.SetFilesList(List);
    const bool Ran = ZipUnlessCancelled(Zip, Dialog.Cancelled);
    FailedItem = Zip.FailedItem;
    // Once cancelled, the self-extracting run would be ended by the start handler at once.
    if (Ran && FailedItem.empty() && Dialog.Checked("cbAddSFX")) {
      // The self-extracting run reports nothing; a program written anew is the sign.
      const std::string Program = ChangeFileExt(Target, ".EXE");
      const TStamp Before = StampOf(Program);
      Zip.CreateSfxArchive(Stub);
      const TStamp After = StampOf(Program);
      if (After.Exists && (!Before.Exists || CompareFileTime(&Before.Written, &After.Written) != 0 || Before.Size != After.Size))
        DeleteFileA(Target.c_str());
    }
  }
  if (Progress) Progress(100, PackCaption, "", "", "", &CallCancel);
  if (!FailedItem.empty() && !Dialog.Cancelled)
    throw Exception(Target + " was not written: " + FailedItem +
                    " could not be added (a folder without subfolders, a file that cannot be read, or a second file "
                    "of the same stored name)");
  if (!Missing.empty() && !Dialog.Cancelled)
    throw Exception("These selected items were not found and are not in " + Target + ":" + Missing);
  return Dialog.Cancelled ? prCancelled : prOk;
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
