// The archiver list file through the platform's INI-file class.
#include "ArcList.h"

#include "FileTools.h"
#include "Forms.h"
#include "IniFiles.h"
#include "TempFile.h"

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
  if (!FileExists(FileName)) return 0;
  return TIniFile(FileName).ReadInteger(GeneralSection, CountKey, 0);
}

bool ReadArc(int N, TCustomArc& Arc) {
  std::string FileName = ArcListFileName();
  if (!FileExists(FileName) || GetArcCount() < N) return false;
  TIniFile Ini(FileName);
  for (const TArcKey& Key : ArcKeys) Arc.*Key.Field = Ini.ReadString(SectionOf(N), Key.Key, "");
  return true;
}

void WriteArc(int N, const TCustomArc& Arc) {
  TIniFile Ini(ArcListFileName());
  Ini.EraseSection(SectionOf(N));
  WriteArcSection(Ini, N, Arc);
}

// The list is written to a new file beside the old one, which then takes its place: a failed
// write leaves the old file as it was.
void WriteArcList(const std::vector<TCustomArc>& Rows) {
  std::string FileName = ArcListFileName();
  auto Check = [&](BOOL Done) {
    if (!Done) throw EIniFileException("Unable to write to " + FileName);
  };
  Check(DirectoryExists(ExtractFileDir(FileName)));
  // Replacing would not ask the file's own attribute.
  DWORD Attributes = GetFileAttributesA(FileName.c_str());
  Check(Attributes == INVALID_FILE_ATTRIBUTES || !(Attributes & FILE_ATTRIBUTE_READONLY));
  int OldCount = GetArcCount();
  TTempFile Draft(ExtractFileDir(FileName), "tsk");
  // Sections of others in the file are kept.
  if (FileExists(FileName)) Check(CopyFileA(FileName.c_str(), Draft.Path().c_str(), FALSE));
  SetFileAttributesA(Draft.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
  {
    TIniFile Ini(Draft.Path());
    for (int N = 1; N <= OldCount; ++N) Ini.EraseSection(SectionOf(N));
    Ini.EraseSection(GeneralSection);
    Ini.WriteInteger(GeneralSection, CountKey, static_cast<int>(Rows.size()));
    for (size_t I = 0; I < Rows.size(); ++I) WriteArcSection(Ini, static_cast<int>(I) + 1, Rows[I]);
  }
  Check(MoveFileExA(Draft.Path().c_str(), FileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}
