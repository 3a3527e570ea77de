// The archiver list file through the platform's INI-file class.
#include "ArcList.h"

#include "FileTools.h"
#include "Forms.h"
#include "IniFiles.h"

namespace {
const char* const GeneralSection = "General";
const char* const CountKey = "Count";

// The nine keys, in the order of the record's fields.
struct TArcKey {
  const char* Key;
  std::string TCustomArc::*Field;
};
const TArcKey ArcKeys[] = {
    {"Extension", &TCustomArc::Extension},   {"Name", &TCustomArc::Name},
    {"PackAllCmd", &TCustomArc::PackAllCmd}, {"PackCmd", &TCustomArc::PackCmd},
    {"UnPackAllCmd", &TCustomArc::UnPackAllCmd}, {"UnPackCmd", &TCustomArc::UnPackCmd},
    {"UpdateCmd", &TCustomArc::UpdateCmd},   {"DeleteCmd", &TCustomArc::DeleteCmd},
    {"MoveCmd", &TCustomArc::MoveCmd},
};
// Writing puts Name before Extension.
constexpr int WriteOrder[] = {1, 0, 2, 3, 4, 5, 6, 7, 8};

std::string SectionOf(int N) { return "PlugIn" + IntToStr(N); }

// The profile functions drop the blanks around a value they read and then one pair of quotes; a
// value that has such a pair of its own gets one more, so that it reads back as written.
std::string ProfileText(const std::string& Value) {
  std::string Seen = Trim(Value);
  bool Quoted = Seen.size() >= 2 && (Seen.front() == '"' || Seen.front() == '\'') && Seen.back() == Seen.front();
  return Quoted ? Seen.front() + Value + Seen.front() : Value;
}

void WriteArcSection(TIniFile& Ini, int N, const TCustomArc& Arc) {
  std::string Section = SectionOf(N);
  for (int Index : WriteOrder) Ini.WriteString(Section, ArcKeys[Index].Key, ProfileText(Arc.*ArcKeys[Index].Field));
}
}  // namespace

std::string ArcListFileName() {
  return ExcludeTrailingPathDelimiter(ExtractFilePath(Application.ExeName())) + "\\PlugIns\\tuskorn.ini";
}

int GetArcCount() {
  std::string FileName = ArcListFileName();
  if (!IsFile(FileName)) return 0;
  return TIniFile(FileName).ReadInteger(GeneralSection, CountKey, 0);
}

bool ReadArc(int N, TCustomArc& Arc) {
  std::string FileName = ArcListFileName();
  if (!IsFile(FileName) || GetArcCount() < N) return false;
  TIniFile Ini(FileName);
  for (const TArcKey& Key : ArcKeys) Arc.*Key.Field = Ini.ReadString(SectionOf(N), Key.Key, "");
  return true;
}

void WriteArc(int N, const TCustomArc& Arc) {
  TIniFile Ini(ArcListFileName());
  Ini.EraseSection(SectionOf(N));
  WriteArcSection(Ini, N, Arc);
}

void WriteArcList(const std::vector<TCustomArc>& Rows) {
  int OldCount = GetArcCount();
  TIniFile Ini(ArcListFileName());
  for (int N = 1; N <= OldCount; ++N) Ini.EraseSection(SectionOf(N));
  Ini.EraseSection(GeneralSection);
  Ini.WriteInteger(GeneralSection, CountKey, static_cast<int>(Rows.size()));
  for (size_t I = 0; I < Rows.size(); ++I) WriteArcSection(Ini, static_cast<int>(I) + 1, Rows[I]);
  Ini.UpdateFile();
}
