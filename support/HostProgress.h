// The host's progress callback for one operation: its caption, the texts of each report, and the
// cancel flag whose address the host gets with every report.
#pragma once
#include <string>

#include "PlugIntf.h"

// Without a callback there are no reports, and nothing but Cancel sets the flag.
class THostProgress {
 public:
  THostProgress(TProgressProc Proc, std::string Caption) : FProc(Proc), FCaption(std::move(Caption)) {}

  // Position is a percentage: 0 opens the operation, 100 closes it.
  void Report(int Position, const std::string& FileName, const std::string& FromName, const std::string& ToName);
  // A report from inside the run passes 99 at most: 100 is the operation's own closing report.
  void ReportStep(int Position, const std::string& FileName, const std::string& FromName,
                  const std::string& ToName);
  bool Cancelled() const { return FCancel; }
  // The user said no to something the run asked: it stops as if the host had cancelled.
  void Cancel() { FCancel = true; }

 private:
  TProgressProc FProc;
  std::string FCaption;
  bool FCancel = false;
};
