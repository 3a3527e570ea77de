// The archive operation: the entry's template expanded, the list file written, the archiver run
// under the wait window.
#include "ArcProcess.h"

#include <optional>

#include "ArcList.h"
#include "ArcTools.h"
#include "Classes.h"
#include "CmdTemplate.h"
#include "EntryGuard.h"
#include "FileTools.h"
#include "SysTools.h"
#include "TempFile.h"
#include "WaitDlg.h"

namespace {
// Only a template that names the list file (%%L in either case) gets one.
bool NamesListFile(const std::string& Template) { return HasSubStr(AnsiUpperCase(Template), "%%L"); }

// With an M form, a folder stands for every file in it; with an S form, short names are written.
void RewriteForListFile(const std::string& Template, TStringList& Files) {
  bool ShortNames = HasSubStr(Template, "%%LS");
  if (!HasSubStr(Template, "%%LM") && !HasSubStr(Template, "%%LSM")) return;
  for (int I = 0; I < Files.Count(); ++I) {
    const std::string& Entry = Files[I];
    if (IsDirectory(Entry))
      Files.SetString(I, AddBackslash(ShortNames ? GetShortPath(Entry) : Entry) + "*.*");
    else if (ShortNames)
      Files.SetString(I, GetShortPath(Entry));
  }
}

// The list file may have lost the entry since registration; nothing runs then.
TCustomArc ReadListedArc(int N) {
  TCustomArc Arc;
  if (!ReadArc(N, Arc))
    throw Exception("The archiver " + IntToStr(N) + " is no longer listed in " + ArcListFileName());
  return Arc;
}

// prCancelled when the user stopped the archiver from the wait window; what it wrote stays.
int RunUnderWaitWindow(const std::string& CmdLine) {
  TWaitDialog Wait;
  Wait.HoldFocus = true;
  Wait.Show();
  TArchiverEnd End = RunAndWait(CmdLine, [&] { return Wait.StopConfirmed(); });
  Wait.HoldFocus = false;
  Wait.Hide();
  return End == TArchiverEnd::Stopped ? prCancelled : prOk;
}

int Pack(int N, const char* Target, const char* FileList, const std::string& TempDir) {
  TCustomArc Arc = ReadListedArc(N);
  TStringList Files;
  MultiSzToList(FileList, Files);
  if (Files.Count() == 0) return prNone;
  std::string RelPath = ExtractFileDir(RemoveBackslash(Files[0]));
  // The operation's own list file, deleted when it ends.
  std::optional<TTempFile> ListFile;
  if (NamesListFile(Arc.PackAllCmd)) ListFile.emplace(TempDir, "tuskor");
  // The search for the variable that writes the list regards case: %%l names the file only.
  if (HasSubStr(Arc.PackAllCmd, "%%L")) {
    RewriteForListFile(Arc.PackAllCmd, Files);
    Files.SaveToFile(ListFile->Path());
  }
  return RunUnderWaitWindow(BuildCommandLine(
      Arc.PackAllCmd, {Target, "", "", RelPath, TempDir, ListFile ? ListFile->Path() : "", &Files}));
}

int Unpack(int N, const char* Source, const char* Target, const std::string& TempDir) {
  TCustomArc Arc = ReadListedArc(N);
  std::optional<TTempFile> ListFile;
  if (NamesListFile(Arc.UnPackAllCmd)) ListFile.emplace(TempDir, "tuskor");
  return RunUnderWaitWindow(BuildCommandLine(
      Arc.UnPackAllCmd, {Source, Target, "", "", TempDir, ListFile ? ListFile->Path() : "", nullptr}));
}
}  // namespace

int __stdcall ProcessArchive(PPlugInInfo Info, HWND Wnd, uint32_t Flags, uint32_t, const char* Source,
                             const char* Target, const char* FileList, uint32_t, TProgressProc) {
  return GuardEntry([&] {
    TOwnerWindowScope OwnerGuard(Wnd);
    if ((Flags & opPack) == opPack) return Pack(Info->PlugInData, Target, FileList, GetTempDir());
    if ((Flags & opUnpack) == opUnpack) return Unpack(Info->PlugInData, Source, Target, GetTempDir());
    return prNone;
  });
}
