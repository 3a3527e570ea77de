// The options dialog of a ZIP pack, which also receives the engine's events during the run: it
// carries the host's callback and the cancel flag.
#pragma once
#include <string>

#include "CustomForm.h"
#include "MessagePump.h"
#include "PlugIntf.h"

class TObject;
class TZipHeaderInfo;
class TZipWriter;

class TZIPOptionsDialog : public TForm {
 public:
  TZIPOptionsDialog();

  TProgressProc Progress = nullptr;
  std::string ProgressCaption;
  std::string CurrentFile;  // the file the engine is adding
  std::string ArchiveName;
  bool Cancelled = false;  // its address goes to the host's callback during the run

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

  // The engine's events: before each file, and after each block read.
  void HandleStartZip(TObject* Sender, const std::string& FName, TZipHeaderInfo& ZipHeader, bool& Skip);
  void HandleTotalPercentDone(TObject* Sender, int Percent);

 private:
  // False, after a message box naming the fault, when the dialog may not close with these settings.
  bool SettingsAccepted() const;

  TMessagePump FPump;
};
