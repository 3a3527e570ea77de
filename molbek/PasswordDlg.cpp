// The password dialog, built from the form description PasswordDialog, and its engine handlers.
#include "PasswordDlg.h"

#include "Forms.h"
#include "ZipReader.h"

bool UnpackCancelled = false;

namespace {
void StopRun(TObject* Sender) { static_cast<TZipReader*>(Sender)->RequestCancel(); }
}  // namespace

TPasswordDialog::TPasswordDialog() { Load("PasswordDialog"); }

void TPasswordDialog::HandleStartUnZip(TObject* Sender, int, const std::string& FName, bool& Skip) {
  if (UnpackCancelled) {
    StopRun(Sender);
    Skip = true;
  }
  CurrentFile = FName;
}

void TPasswordDialog::HandleTotalPercentDone(TObject* Sender, int Percent) {
  // The closing 100 is the operation's own report.
  const int Position = Percent == 100 ? 99 : Percent;
  if (Progress)
    Progress(Position, ProgressCaption.c_str(), CurrentFile.c_str(), ArchiveName.c_str(), TargetDir.c_str(),
             &UnpackCancelled);
  // A turn of the loop costs as much as a block's output: at most one per pump interval.
  FPump.PumpIfDue();
  if (UnpackCancelled) StopRun(Sender);
}

void TPasswordDialog::HandleBadPassword(TObject* Sender, int, std::string& NewPassword) {
  if (UnpackCancelled) {
    StopRun(Sender);
    return;
  }
  // The edit keeps the last text typed, so a repeated prompt shows it masked.
  if (ShowModal() == mrOk) {
    NewPassword = FindComponent<TEdit>("edPaswd").Text();
  } else {
    UnpackCancelled = true;
    StopRun(Sender);
  }
}
