// The ZIP options dialog, built from the form description ZIPOptionsDialog, and its handlers.
#include "ZIPOptionsDlg.h"

#include "Forms.h"
#include "StdCtrls.h"
#include "ZipWriter.h"

TZIPOptionsDialog::TZIPOptionsDialog() {
  Publish("cbUsePasswordClick", &TZIPOptionsDialog::cbUsePasswordClick);
  Publish("cbHidePasswordClick", &TZIPOptionsDialog::cbHidePasswordClick);
  Publish("btOKClick", &TZIPOptionsDialog::btOKClick);
  Load("ZIPOptionsDialog");
}

bool TZIPOptionsDialog::Checked(const char* Box) const { return FindComponent<TCheckBox>(Box).Checked(); }

void TZIPOptionsDialog::Configure(TZipWriter& Zip) const {
  Zip.PackLevel = StrToInt(FindComponent<TEdit>("edCompressionLevel").Text());
  Zip.Recurse = Checked("cbRecurse");
  // Written after StorePaths, RelativePaths turns StorePaths on again.
  Zip.SetStorePaths(Checked("cbStorePaths"));
  Zip.SetRelativePaths(Checked("cbRelativePaths"));
  Zip.Store83Names = Checked("cbStore83Names");
  Zip.RecreateDirs = Checked("cbRecreateDirs");
  Zip.DoProcessMessages = true;
  Zip.Password = Checked("cbUsePassword") ? FindComponent<TEdit>("edPassword1").Text() : std::string();
  Zip.RetainAttributes = Checked("cbRetainAttributes");
}

void TZIPOptionsDialog::cbUsePasswordClick(TComponent*) {
  const bool Use = Checked("cbUsePassword");
  for (const char* Name : {"edPassword1", "edPassword2", "cbHidePassword", "Label4", "Label3"})
    FindComponent<TControl>(Name).SetEnabled(Use);
}

void TZIPOptionsDialog::cbHidePasswordClick(TComponent*) {
  const bool Hide = Checked("cbHidePassword");
  FindComponent<TControl>("edPassword2").SetVisible(Hide);
  FindComponent<TControl>("Label4").SetVisible(Hide);
  FindComponent<TEdit>("edPassword1").SetPasswordChar(Hide ? '*' : 0);
  FindComponent<TEdit>("edPassword2").SetPasswordChar(Hide ? '*' : 0);
}

void TZIPOptionsDialog::btOKClick(TComponent*) {
  if (Checked("cbUsePassword") && Checked("cbHidePassword") &&
      FindComponent<TEdit>("edPassword1").Text() != FindComponent<TEdit>("edPassword2").Text()) {
    Application.ShowMessageBox("Passwords not coincidence", "Error", MB_ICONERROR | MB_OK);
    return;
  }
  SetModalResult(mrOk);
}
