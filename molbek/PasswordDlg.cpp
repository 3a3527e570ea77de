// The password dialog, built from the form description PasswordDialog, and its engine handler.
#include "PasswordDlg.h"

#include "Forms.h"
#include "ZipRunProgress.h"

TPasswordDialog::TPasswordDialog(THostProgress& Progress) : FProgress(Progress) { Load("PasswordDialog"); }

void TPasswordDialog::HandleBadPassword(TObject* Sender, int, std::string& NewPassword) {
  if (FProgress.Cancelled()) {
    StopZipRun(Sender);
    return;
  }
  // The edit keeps the last text typed, so a repeated prompt shows it masked.
  if (ShowModal() == mrOk) {
    NewPassword = FindComponent<TEdit>("edPaswd").Text();
  } else {
    FProgress.Cancel();
    StopZipRun(Sender);
  }
}
