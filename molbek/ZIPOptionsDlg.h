// The options dialog of a ZIP pack.
#pragma once
#include <string>

#include "CustomForm.h"

class TZipWriter;

class TZIPOptionsDialog : public TForm {
 public:
  TZIPOptionsDialog();

  bool Checked(const char* Box) const;
  // The engine configured from the controls, in the order the settings couple.
  void Configure(TZipWriter& Zip) const;

  // Form handlers.
  // "Store paths" and "Relative paths" couple as the engine's settings do.
  void cbStorePathsClick(TComponent* Sender);
  void cbRelativePathsClick(TComponent* Sender);
  void cbUsePasswordClick(TComponent* Sender);
  void cbHidePasswordClick(TComponent* Sender);
  void btOKClick(TComponent* Sender);

 private:
  // False, after a message box naming the fault, when the dialog may not close with these settings.
  bool SettingsAccepted() const;
};
