// The password dialog of a ZIP unpack, which also receives the engine's events during the run:
// it carries the host's callback and the texts of the progress reports.
#pragma once
#include <string>

#include "CustomForm.h"
#include "HostProgress.h"
#include "MessagePump.h"

class TObject;

class TPasswordDialog : public TForm {
 public:
  TPasswordDialog();

  // Its cancel flag is the running unpack's: the host and a refused prompt set it.
  THostProgress Progress{nullptr, ""};
  std::string CurrentFile;  // target of the entry being written
  std::string TargetDir;
  std::string ArchiveName;

  // The engine's events: before each entry, after each block written, and when the password
  // does not fit an encrypted entry (NewPassword comes in as the one tried).
  void HandleStartUnZip(TObject* Sender, int FileIndex, const std::string& FName, bool& Skip);
  void HandleTotalPercentDone(TObject* Sender, int Percent);
  void HandleBadPassword(TObject* Sender, int FileIndex, std::string& NewPassword);

 private:
  TMessagePump FPump;
};
