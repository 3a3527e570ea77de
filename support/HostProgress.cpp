// The host's progress callback for one operation.
#include "HostProgress.h"

#include <algorithm>

void THostProgress::Report(int Position, const std::string& FileName, const std::string& FromName,
                           const std::string& ToName) {
  if (FProc) FProc(Position, FCaption.c_str(), FileName.c_str(), FromName.c_str(), ToName.c_str(), &FCancel);
}

void THostProgress::ReportStep(int Position, const std::string& FileName, const std::string& FromName,
                               const std::string& ToName) {
  Report(std::min(Position, 99), FileName, FromName, ToName);
}
