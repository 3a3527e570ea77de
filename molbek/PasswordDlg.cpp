// The password dialog of a ZIP unpack, built from the form description PasswordDialog.
#include "PasswordDlg.h"

#include "Forms.h"
#include "ZipReader.h"

bool UnpackCancelled = false;

namespace {
void StopEngine(TObject* Sender) {
  if (auto* Engine = dynamic_cast<TZipReader*>(Sender)) Engine->RequestCancel();
}
}  // namespace

TPasswordDialog::TPasswordDialog() { Load("PasswordDialog"); }

void TPasswordDialog::HandleStartUnZip(TObject* Sender, int, const std::string& FName, bool& Skip) {
  if (UnpackCancelled) {
    StopEngine(Sender);
    Skip = true;
  }
  CurrentFile = FName;
}

// The final 100 is the plug-in's own report once the run has ended.
void TPasswordDialog::HandleTotalPercentDone(TObject* Sender, int Percent) {
  int Position = Percent == 100 ? 99 : Percent;
  if (Progress)
    Progress(Position, ProgressCaption.c_str(), CurrentFile.c_str(), ArchiveName.c_str(), TargetDir.c_str(),
             &UnpackCancelled);
  Application.ProcessMessages();
  if (UnpackCancelled) StopEngine(Sender);
}

// The edit keeps its text from one prompt to the next, so a repeated prompt shows the last try.
void TPasswordDialog::HandleBadPassword(TObject* Sender, int, std::string& NewPassword) {
  if (!UnpackCancelled && ShowModal() == mrOk) {
    NewPassword = FindComponent<TEdit>("edPaswd").Text();
    return;
  }
  UnpackCancelled = true;
  StopEngine(Sender);
}
