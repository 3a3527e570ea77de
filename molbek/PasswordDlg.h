// The password dialog of a ZIP unpack, which also receives the engine's events during the run:
// it carries the host's callback and the texts of the reports.
#pragma once
#include <string>

#include "CustomForm.h"
#include "PlugIntf.h"

class TObject;

// The cancel flag of the running unpack: set by the host through its address, or by a refused
// password prompt.
extern bool UnpackCancelled;

class TPasswordDialog : public TForm {
 public:
  TPasswordDialog();

  TProgressProc Progress = nullptr;
  std::string CurrentFile;
  std::string TargetDir;
  std::string ArchiveName;
  std::string ProgressCaption;

  // The engine's OnStartUnZip, OnTotalPercentDone and OnBadPassword; Sender is the engine.
  void HandleStartUnZip(TObject* Sender, int FileIndex, const std::string& FName, bool& Skip);
  void HandleTotalPercentDone(TObject* Sender, int Percent);
  // Asks the user; NewPassword stays as it came when the prompt is refused.
  void HandleBadPassword(TObject* Sender, int FileIndex, std::string& NewPassword);
};
