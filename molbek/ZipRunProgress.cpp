// The ZIP engine's events during a pack or an unpack, as the host's progress reports.
#include "ZipRunProgress.h"

#include "SysUtils.h"
#include "ZipReader.h"

void StopZipRun(TObject* Sender) { static_cast<TZipReader*>(Sender)->RequestCancel(); }

TZipRunProgress::TZipRunProgress(TKind Kind, THostProgress Host, std::string ArchiveName, std::string TargetDir)
    : Host(std::move(Host)), FKind(Kind), FArchiveName(std::move(ArchiveName)), FTargetDir(std::move(TargetDir)) {}

void TZipRunProgress::StartFile(TObject* Sender, const std::string& FileName, bool& Skip) {
  if (Host.Cancelled()) {
    StopZipRun(Sender);
    Skip = true;
    return;
  }
  FCurrentFile = FileName;
}

void TZipRunProgress::PercentDone(TObject* Sender, int Percent) {
  if (FKind == TKind::Pack)
    Host.ReportStep(Percent, FCurrentFile, ExcludeTrailingPathDelimiter(ExtractFilePath(FCurrentFile)), FArchiveName);
  else
    Host.ReportStep(Percent, FCurrentFile, FArchiveName, FTargetDir);
  // A turn of the loop costs as much as a block's output: at most one per pump interval.
  FPump.PumpIfDue();
  if (Host.Cancelled()) StopZipRun(Sender);
}
