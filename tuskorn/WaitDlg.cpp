// The wait window, built from the form description WaitDialog.
#include "WaitDlg.h"

#include <utility>

#include "ScopeExit.h"

TWaitDialog::TWaitDialog() {
  Publish("FormDeactivate", &TWaitDialog::FormDeactivate);
  Publish("FormCloseQuery", &TWaitDialog::FormCloseQuery);
  Publish("FormKeyDown", &TWaitDialog::FormKeyDown);
  Load("WaitDialog");
}

void TWaitDialog::FormDeactivate(TComponent*) {
  if (HoldFocus) Activate();
}

// The operation hides and frees the window itself; a request to close it asks to stop the archiver.
void TWaitDialog::FormCloseQuery(TComponent*, bool& CanClose) {
  CanClose = false;
  AskToStop();
}

void TWaitDialog::FormKeyDown(TComponent*, WORD& Key, TShiftState) {
  if (Key != VK_ESCAPE) return;
  Key = 0;
  AskToStop();
}

// The question is the wait window's own, so that it stays above it; meanwhile the window does not
// take the focus back from it.
void TWaitDialog::AskToStop() {
  if (FAsking || FStopConfirmed) return;
  FAsking = true;
  bool Held = std::exchange(HoldFocus, false);
  TScopeExit Restore([&] {
    HoldFocus = Held;
    FAsking = false;
  });
  FStopConfirmed = MessageBoxA(Handle(),
                               "Stop the archiver?\n\nWhat it has written so far stays as it is; "
                               "an archive it was writing may be incomplete.",
                               "Processing...", MB_YESNO | MB_ICONQUESTION) == IDYES;
}
