// Calling a molbek plug-in's archive operation as the host does, recording its progress reports.
#pragma once
#include <string>
#include <vector>

#include "PlugIntf.h"

struct TReport {
  int Position;
  std::string Caption, FileName, FromName, ToName;
};
extern std::vector<TReport> Reports;
extern size_t CancelAtReport;  // 1-based; 0 never

void __stdcall RecordProgress(int32_t Position, const char* Caption, const char* FileName, const char* FromName,
                              const char* ToName, bool* Cancel);
// Clears Reports, then calls the operation of the plug-in named Type through the host's guard.
int RunPlugIn(const char* Type, uint32_t Flags, const std::string& Source, const std::string& Target,
              const std::vector<std::string>& Files = {}, TProgressProc Progress = RecordProgress);
std::vector<int> Positions();
