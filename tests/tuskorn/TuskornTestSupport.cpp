// What the tuskorn tests share.
#include "TuskornTestSupport.h"

#include <windows.h>

#include "SysUtils.h"

TArcListFile::TArcListFile() : FPath(BuildDir() + "\\PlugIns\\tuskorn.ini") {
  RemoveTree(BuildDir() + "\\PlugIns");
  CreateDirectoryA((BuildDir() + "\\PlugIns").c_str(), nullptr);
}

TArcListFile::~TArcListFile() { RemoveTree(BuildDir() + "\\PlugIns"); }

void TArcListFile::Write(const std::string& Content) const {
  HANDLE File = CreateFileA(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD Written = 0;
  WriteFile(File, Content.data(), static_cast<DWORD>(Content.size()), &Written, nullptr);
  // The profile functions keep a file they read until its write time changes, and two writes
  // may fall into one tick of the file system's clock: every write gets a time of its own.
  static ULONGLONG Stamp = 0;
  FILETIME Now;
  GetSystemTimeAsFileTime(&Now);
  ULONGLONG Time = std::max(Stamp + 10000000, (static_cast<ULONGLONG>(Now.dwHighDateTime) << 32) | Now.dwLowDateTime);
  Stamp = Time;
  FILETIME Unique{static_cast<DWORD>(Time), static_cast<DWORD>(Time >> 32)};
  SetFileTime(File, nullptr, nullptr, &Unique);
  CloseHandle(File);
}

void TArcListFile::WriteEntries(const std::vector<TCustomArc>& Entries) const {
  std::string Text = "[General]\r\nCount=" + std::to_string(Entries.size()) + "\r\n";
  for (size_t I = 0; I < Entries.size(); ++I) {
    const TCustomArc& E = Entries[I];
    Text += "[PlugIn" + std::to_string(I + 1) + "]\r\nExtension=" + E.Extension + "\r\nName=" + E.Name +
            "\r\nPackAllCmd=" + E.PackAllCmd + "\r\nPackCmd=" + E.PackCmd + "\r\nUnPackAllCmd=" + E.UnPackAllCmd +
            "\r\nUnPackCmd=" + E.UnPackCmd + "\r\nUpdateCmd=" + E.UpdateCmd + "\r\nDeleteCmd=" + E.DeleteCmd +
            "\r\nMoveCmd=" + E.MoveCmd + "\r\n";
  }
  Write(Text);
}

std::vector<std::string> TArcListFile::Sections() const {
  std::vector<std::string> Names;
  std::string Text = Content();
  for (size_t Pos = 0; Pos < Text.size();) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Pos, End - Pos);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.size() > 2 && Line.front() == '[' && Line.back() == ']') Names.push_back(Line.substr(1, Line.size() - 2));
    Pos = End + 1;
  }
  return Names;
}

TFakeArchiverRecord::TFakeArchiverRecord() { SetEnvironmentVariableA("FAKEARC_RECORD", FFolder.Path().c_str()); }

TFakeArchiverRecord::~TFakeArchiverRecord() { SetEnvironmentVariableA("FAKEARC_RECORD", nullptr); }

bool TFakeArchiverRecord::Ran() const {
  return FileExists(FFolder.Path() + "\\cmdline.txt");
}

bool TFakeArchiverRecord::WaitFor(const std::string& Name) const {
  std::string Path = FFolder.Path() + "\\" + Name;
  for (int Try = 0; Try < 400; ++Try, Sleep(25))
    if (FileExists(Path)) return true;
  return false;
}

std::vector<std::string> TFakeArchiverRecord::Args() const {
  std::vector<std::string> Args;
  std::string Text = Read("args.txt");
  for (size_t Pos = 0, End; (End = Text.find('\n', Pos)) != std::string::npos; Pos = End + 1)
    Args.push_back(Text.substr(Pos, End - Pos));
  return Args;
}

std::unique_ptr<TPdlLibrary> LoadTuskorn() { return std::make_unique<TPdlLibrary>(BuiltFile("tuskorn.pdl")); }

TCustomArc FakeArc(const std::string& PackAllCmd, const std::string& UnPackAllCmd) {
  TCustomArc Arc;
  Arc.Extension = "fak";
  Arc.Name = "Fake archive";
  Arc.PackAllCmd = PackAllCmd;
  Arc.UnPackAllCmd = UnPackAllCmd;
  return Arc;
}

std::string ShortName(const std::string& Path) {
  char Buffer[MAX_PATH + 1];
  DWORD Length = GetShortPathNameA(Path.c_str(), Buffer, sizeof(Buffer));
  return Length > 0 && Length < sizeof(Buffer) ? std::string(Buffer, Length) : Path;
}

std::string Fill(std::string Pattern, const TPlaceholders& Values) {
  for (size_t Open; (Open = Pattern.find('{')) != std::string::npos;) {
    size_t Close = Pattern.find('}', Open);
    Pattern.replace(Open, Close - Open + 1, Values.at(Pattern.substr(Open + 1, Close - Open - 1)));
  }
  return Pattern;
}
