// The archiver list file, tuskorn.ini beside the host program: one entry per configured archiver.
// It is read and written at the moment of use, never cached.
#pragma once
#include <string>
#include <vector>

struct TCustomArc {
  std::string Extension;
  std::string Name;
  std::string PackAllCmd;
  std::string PackCmd;  // PackCmd and the fields after UnPackAllCmd are kept, never run
  std::string UnPackAllCmd;
  std::string UnPackCmd;
  std::string UpdateCmd;
  std::string DeleteCmd;
  std::string MoveCmd;
};

// The host program's folder followed by "\PlugIns\tuskorn.ini".
std::string ArcListFileName();
// "Count" of section "General"; 0 without the file or a number.
int GetArcCount();
// Entry N (1-based) into Arc; False, Arc unchanged, without the file or when N is above the count.
bool ReadArc(int N, TCustomArc& Arc);
// Replaces section PlugIn<N>, which moves to the end of the file; "General" stays as it is.
void WriteArc(int N, const TCustomArc& Arc);
// Replaces "General" and the entry sections by Rows, the first row becoming entry 1.
void WriteArcList(const std::vector<TCustomArc>& Rows);
