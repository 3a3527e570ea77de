// The ZIP plug-in's pack, with the options dialog.
#include "ZipPlugInPack.h"

#include <functional>

#include "FileTools.h"
#include "FileUtils.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "SysTools.h"
#include "ZIPOptionsDlg.h"
#include "ZipRunProgress.h"
#include "ZipWriter.h"

namespace {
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
}  // namespace

int PackZipArchive(HWND Wnd, const std::string& Target, const char* FileList, TProgressProc Progress) {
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
  std::string FailedItem, FailedReason;
  {
    TZipWriter Zip;
    Zip.OnNoSuchFile = [&](TObject*, const std::string& Name) { Missing += "\n" + Name; };
    Zip.OnStartZip = [&Run](TObject* Sender, const std::string& Name, TZipHeaderInfo&, bool& Skip) {
      Run.StartFile(Sender, Name, Skip);
    };
    Zip.SetRootDir(ExtractFilePath(List[0]));
    Zip.OnTotalPercentDone = std::bind_front(&TZipRunProgress::PercentDone, &Run);
    Zip.SetZipName(Target);
    if (Dialog.Checked("cbRecurse")) ExpandFolders(List, -1, &Zip.WideNames, &Zip.ListedSizes);
    Dialog.Configure(Zip);
    Zip.SetFilesList(List);
    const bool Fresh = !FileExists(Target);
    const bool Ran = ZipUnlessCancelled(Zip, Run.Host);
    FailedItem = Zip.FailedItem;
    FailedReason = Zip.FailedReason;
    // A new archive that holds nothing of the selection is no result of it.
    if (Ran && Fresh && !Missing.empty() && Zip.GetEntryCount() == 0 && !DeleteFileA(Target.c_str()))
      throw Exception("Nothing of the selection was found, and the empty archive " + Target + " could not be removed");
    // Once cancelled, the self-extracting run would be ended by the start handler at once.
    if (Ran && FailedItem.empty() && FileExists(Target) && Dialog.Checked("cbAddSFX")) {
      const std::string Program = ChangeFileExt(Target, ".EXE");
      if (Zip.CreateSfxArchive(Stub))
        RemoveArchiveBesideProgram(Target, Program);
      else if (!Run.Host.Cancelled())
        throw Exception(Program + " was not written: " + Zip.FailedItem + " could not be added (" + Zip.FailedReason +
                        "); " + Target + " is kept");
    }
  }
  // A cancel at the closing report comes after the archive is in place.
  const bool Cancelled = Run.Host.Cancelled();
  Run.Host.Report(100, "", "", "");
  if (!FailedItem.empty() && !Cancelled)
    throw Exception(Target + " was not written: " + FailedItem + " could not be added (" + FailedReason + ")");
  if (!Missing.empty() && !Cancelled)
    throw Exception("These selected items were not found and are not in " + Target + ":" + Missing);
  return Cancelled ? prCancelled : prOk;
}
