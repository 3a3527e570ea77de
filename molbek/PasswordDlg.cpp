// The password dialog, built from the form description PasswordDialog, and its engine handlers.
#include "PasswordDlg.h"

#include "Forms.h"
#include "ZipReader.h"

namespace {
void StopRun(TObject* Sender) { static_cast<TZipReader*>(Sender)->RequestCancel(); }
}  // namespace

TPasswordDialog::TPasswordDialog() { Load("PasswordDialog"); }

void TPasswordDialog::HandleStartUnZip(TObject* Sender, int, const std::string& FName, bool& Skip) {
  if (Progress.Cancelled()) {
    StopRun(Sender);
    Skip = true;
  }
  CurrentFile = FName;
}

void TPasswordDialog::HandleTotalPercentDone(TObject* Sender, int Percent) {
  Progress.ReportStep(Percent, CurrentFile, ArchiveName, TargetDir);
  // A turn of the loop costs as much as a block's output: at most one per pump interval.
  FPump.PumpIfDue();
  if (Progress.Cancelled()) StopRun(Sender);
}

void TPasswordDialog::HandleBadPassword(TObject* Sender, int, std::string& NewPassword) {
  if (Progress.Cancelled()) {
    StopRun(Sender);
    return;
  }
  // The edit keeps the last text typed, so a repeated prompt shows it masked.
  if (ShowModal() == mrOk) {
    NewPassword = FindComponent<TEdit>("edPaswd").Text();
  } else {
    Progress.Cancel();
    StopRun(Sender);
  }
}
