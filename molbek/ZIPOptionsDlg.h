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
  void cbUsePasswordClick(TComponent* Sender);
  void cbHidePasswordClick(TComponent* Sender);
  void btOKClick(TComponent* Sender);
};
