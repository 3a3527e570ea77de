// The password dialog of a ZIP unpack, which the engine calls when the password does not fit an
// encrypted entry.
#pragma once
#include <string>

#include "CustomForm.h"
#include "HostProgress.h"

class TObject;

class TPasswordDialog : public TForm {
 public:
  // Progress is the running unpack's: a refused prompt cancels it, and once it is cancelled no
  // prompt comes.
  explicit TPasswordDialog(THostProgress& Progress);

  // The engine's event; NewPassword comes in as the one tried.
  void HandleBadPassword(TObject* Sender, int FileIndex, std::string& NewPassword);

 private:
  THostProgress& FProgress;
};
