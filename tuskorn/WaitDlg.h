// The wait window: shown, always on top, while an archiver runs. Esc, its close box and Alt+F4
// ask the user whether to stop the archiver.
#pragma once
#include "CustomForm.h"

class TWaitDialog : public TForm {
 public:
  TWaitDialog();
  // While True the window takes the focus back whenever it loses it.
  bool HoldFocus = false;
  // True once the user has answered yes to stopping the archiver.
  bool StopConfirmed() const { return FStopConfirmed; }

 private:
  void FormDeactivate(TComponent* Sender);
  void FormCloseQuery(TComponent* Sender, bool& CanClose);
  void FormKeyDown(TComponent* Sender, WORD& Key, TShiftState Shift);
  void AskToStop();

  bool FAsking = false;
  bool FStopConfirmed = false;
};
