// The wait window: shown, always on top, while an archiver runs.
#pragma once
#include "CustomForm.h"

class TWaitDialog : public TForm {
 public:
  TWaitDialog();
  // While True the window takes the focus back whenever it loses it.
  bool HoldFocus = false;

 private:
  void FormDeactivate(TComponent* Sender);
  void FormCloseQuery(TComponent* Sender, bool& CanClose);
};
