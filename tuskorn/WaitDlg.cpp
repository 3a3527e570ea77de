// The wait window, built from the form description WaitDialog.
#include "WaitDlg.h"

TWaitDialog::TWaitDialog() {
  Publish("FormDeactivate", &TWaitDialog::FormDeactivate);
  Publish("FormCloseQuery", &TWaitDialog::FormCloseQuery);
  Load("WaitDialog");
}

void TWaitDialog::FormDeactivate(TComponent*) {
  if (HoldFocus) Activate();
}

// The operation hides and frees the window itself; the user cannot close it.
void TWaitDialog::FormCloseQuery(TComponent*, bool& CanClose) { CanClose = false; }
