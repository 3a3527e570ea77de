// The ZIP options dialog, built from the form description ZIPOptionsDialog, and its handlers.
#include "ZIPOptionsDlg.h"

#include "Forms.h"
#include "StdCtrls.h"
#include "ZipWriter.h"

// Keeps the controls consistent while the user edits them, and copies their state into the engine
// afterwards. The constructor publishes the click handlers by name and then loads the form. OK
// ends the dialog with mrOk only when SettingsAccepted finds no fault; the pack calls Configure
// after that result, so Configure converts the level without checking it again.
TZIPOptionsDialog::TZIPOptionsDialog() {
  Publish("cbStorePathsClick", &TZIPOptionsDialog::cbStorePathsClick);
  Publish("cbRelativePathsClick", &TZIPOptionsDialog::cbRelativePathsClick);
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
  // Unticking the box disables the password edits but leaves their text, so the box decides, not
  // the text.
  Zip.Password = Checked("cbUsePassword") ? FindComponent<TEdit>("edPassword1").Text() : std::string();
  Zip.RetainAttributes = Checked("cbRetainAttributes");
}

void TZIPOptionsDialog::cbStorePathsClick(TComponent*) {
  // If SetChecked raises the other box's click, that handler finds its condition false, so the
  // pair cannot loop.
  if (!Checked("cbStorePaths")) FindComponent<TCheckBox>("cbRelativePaths").SetChecked(false);
}

void TZIPOptionsDialog::cbRelativePathsClick(TComponent*) {
  if (Checked("cbRelativePaths")) FindComponent<TCheckBox>("cbStorePaths").SetChecked(true);
}

void TZIPOptionsDialog::cbUsePasswordClick(TComponent*) {
  const bool Use = Checked("cbUsePassword");
  for (const char* Name : {"edPassword1", "edPassword2", "cbHidePassword", "Label4", "Label3"})
    FindComponent<TControl>(Name).SetEnabled(Use);
}

void TZIPOptionsDialog::cbHidePasswordClick(TComponent*) {
  // A masked password cannot be read back, so ticking the box shows a second edit to repeat it;
  // SettingsAccepted compares the two only in that case.
  const bool Hide = Checked("cbHidePassword");
  FindComponent<TControl>("edPassword2").SetVisible(Hide);
  FindComponent<TControl>("Label4").SetVisible(Hide);
  FindComponent<TEdit>("edPassword1").SetPasswordChar(Hide ? '*' : 0);
  FindComponent<TEdit>("edPassword2").SetPasswordChar(Hide ? '*' : 0);
}

bool TZIPOptionsDialog::SettingsAccepted() const {
  const char* Fault = nullptr;
  const std::string Password = FindComponent<TEdit>("edPassword1").Text();
  const std::string Level = FindComponent<TEdit>("edCompressionLevel").Text();
  // The digit test comes first and refuses signs and blanks. A number too large for an int becomes
  // the default 10 and fails as well, while "07" passes as 7.
  if (Level.empty() || Level.find_first_not_of("0123456789") != std::string::npos || StrToIntDef(Level, 10) > 9)
    Fault = "The compression level is a whole number from 0 to 9";
  else if (Checked("cbUsePassword") && Password.empty())
    Fault = "Type a password, or untick \"Use password\"";
  else if (Checked("cbUsePassword") && Checked("cbHidePassword") && Password != FindComponent<TEdit>("edPassword2").Text())
    Fault = "Passwords not coincidence";
  if (Fault) Application.ShowMessageBox(Fault, "Error", MB_ICONERROR | MB_OK);
  return !Fault;
}

void TZIPOptionsDialog::btOKClick(TComponent*) {
  if (SettingsAccepted()) SetModalResult(mrOk);
}
