// The options dialog of a ZIP pack, which also receives the engine's events during the run: it
// carries the host's progress callback with its cancel flag.
#pragma once
#include <string>

#include "CustomForm.h"
#include "HostProgress.h"
#include "MessagePump.h"

class TObject;
class TZipHeaderInfo;
class TZipWriter;

class TZIPOptionsDialog : public TForm {
 public:
  TZIPOptionsDialog();

  THostProgress Progress{nullptr, ""};
  std::string CurrentFile;  // the file the engine is adding
  std::string ArchiveName;

  bool Checked(const char* Box) const;
  // The engine configured from the controls, in the order the settings couple.
  void Configure(TZipWriter& Zip) const;

  // Form handlers.
  void cbUsePasswordClick(TComponent* Sender);
  void cbHidePasswordClick(TComponent* Sender);
  void btOKClick(TComponent* Sender);

  // The engine's events: before each file, and after each block read.
  void HandleStartZip(TObject* Sender, const std::string& FName, TZipHeaderInfo& ZipHeader, bool& Skip);
  void HandleTotalPercentDone(TObject* Sender, int Percent);

 private:
  TMessagePump FPump;
};
