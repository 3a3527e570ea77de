/*
 * Runs a molbek plug-in's archive operation under the host's guard and leaves its progress reports
 * in a global list, which is emptied at the start of a run, while CancelAtReport stays as the test
 * set it.
 */
#include "PlugInRun.h"

#include "HostWindow.h"
#include "MolbekLibrary.h"
#include "PdlLibrary.h"

std::vector<TReport> Reports;
size_t CancelAtReport = 0;

void __stdcall RecordProgress(int32_t Position, const char* Caption, const char* FileName, const char* FromName,
                              const char* ToName, bool* Cancel) {
  Reports.push_back({Position, Caption, FileName, FromName, ToName});
  // The report just added is counted, so the first call compares 1, and a CancelAtReport of 0
  // matches no call.
  if (Reports.size() == CancelAtReport) *Cancel = true;
}

int RunPlugIn(const char* Type, uint32_t Flags, const std::string& Source, const std::string& Target,
              const std::vector<std::string>& Files, TProgressProc Progress) {
  Reports.clear();
  THostPlugIn PlugIn = Molbek().FindPlugIn(Type);
  auto Process = reinterpret_cast<TProcessArchive>(PlugIn.Function(pfProcessArchive));
  std::string FileList = MakeFileList(Files);
  return host::Guarded([&] {
    return Process(PlugIn.Info(), HostWindow(), Flags, 0, Source.c_str(), Target.c_str(), FileList.c_str(), 0,
                   Progress);
  });
}

std::vector<int> Positions() {
  std::vector<int> Result;
  for (const TReport& R : Reports) Result.push_back(R.Position);
  return Result;
}
