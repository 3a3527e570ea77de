// The ZIP engine's events during a pack or an unpack, as the host's progress reports: the file in
// hand, the texts of each report, and the host's cancel, which stops the engine.
#pragma once
#include <string>

#include "HostProgress.h"
#include "MessagePump.h"

class TObject;

class TZipRunProgress {
 public:
  // A pack's reports name the folder of the file in hand and the archive; an unpack's name the
  // archive and the target folder.
  enum class TKind { Pack, Unpack };
  TZipRunProgress(TKind Kind, THostProgress Host, std::string ArchiveName, std::string TargetDir = "");

  // Its cancel flag is the run's: the host and a refused prompt set it.
  THostProgress Host;

  // The engine's events: before each file, and after each block. Once the run is cancelled the
  // engine is asked to stop and the file is passed by.
  void StartFile(TObject* Sender, const std::string& FileName, bool& Skip);
  void PercentDone(TObject* Sender, int Percent);

 private:
  TKind FKind;
  std::string FArchiveName;
  std::string FTargetDir;
  std::string FCurrentFile;
  TMessagePump FPump;
};

// Asks the engine that sent an event to stop.
void StopZipRun(TObject* Sender);
