// pdlhost: the stand-in for the file manager. Loads a .pdl and plays the host's part from the
// command line: records, calls, file list, progress callback and its cancel flag.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "PdlLibrary.h"

namespace {
const char* const Usage =
    "usage: pdlhost [OPTIONS] COMMAND LIBRARY [ARGS]\n"
    "  list LIBRARY                          the library record and every plug-in record\n"
    "  about LIBRARY TYPE                    show a plug-in's About box\n"
    "  test-ext LIBRARY NAME                 ask every plug-in whether NAME is its kind\n"
    "  pack LIBRARY TYPE ARCHIVE PATH...     pack files and folders into a new archive\n"
    "  unpack LIBRARY TYPE ARCHIVE FOLDER    unpack a whole archive into a folder\n"
    "  configure LIBRARY [TYPE]              the library's (or a plug-in's) configuration\n"
    "TYPE is a plug-in's type name, name or extension (ZIP, TAR, CAB, ...).\n"
    "Options for pack and unpack:\n"
    "  --cancel-at PERCENT   set the cancel flag once a report reaches PERCENT\n"
    "  --no-progress         pass no progress callback\n"
    "Exit status: 0 done, 1 the plug-in answered no or cancelled, 2 the plug-in failed,\n"
    "3 the host could not make the call, 64 usage.\n";

enum TExitCode { exDone = 0, exRefused = 1, exPlugInFailed = 2, exHostError = 3, exUsage = 64 };

struct TOptions {
  int CancelAtPercent = -1;  // -1: never
  bool WithProgress = true;
} Options;

// Unix paths (from a shell under Wine) become the Windows paths the libraries expect.
std::string WindowsPath(const std::string& Path) {
  if (!Path.empty() && Path[0] == '/') {
    using TDosName = WCHAR*(CDECL*)(const char*);
    auto ToDos = reinterpret_cast<TDosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (WCHAR* Wide = ToDos ? ToDos(Path.c_str()) : nullptr) {
      char Ansi[MAX_PATH * 2];
      int Length = WideCharToMultiByte(CP_ACP, 0, Wide, -1, Ansi, sizeof(Ansi), nullptr, nullptr);
      HeapFree(GetProcessHeap(), 0, Wide);
      if (Length > 0) return Ansi;
    }
  }
  char Full[MAX_PATH * 2];
  DWORD Length = GetFullPathNameA(Path.c_str(), sizeof(Full), Full, nullptr);
  return Length > 0 && Length < sizeof(Full) ? std::string(Full, Length) : Path;
}

void AppendLabelled(std::string& Line, const char* Label, const char* Text) {
  if (*Text) Line.append("  ").append(Label).append(": ").append(Text);
}

// A flush per report costs a write per file on long runs; a watcher sees the lines within 50 ms.
void FlushProgressIfDue(int32_t Position) {
  static ULONGLONG LastFlush = 0;
  const ULONGLONG Now = GetTickCount64();
  if (Position < 100 && Now - LastFlush < 50) return;
  std::fflush(stdout);
  LastFlush = Now;
}

// One line per report: a bar, the percentage, the caption and the texts that are not empty.
// Put out in one call: under Wine each stdio call costs as much as the whole line.
void __stdcall ShowProgress(int32_t Position, const char* Caption, const char* FileName, const char* FromName,
                            const char* ToName, bool* Cancel) {
  constexpr int BarWidth = 20;
  const int Filled = Position < 0 ? 0 : Position > 100 ? BarWidth : Position * BarWidth / 100;
  char Percent[16];
  std::snprintf(Percent, sizeof(Percent), "%3d%%", static_cast<int>(Position));
  std::string Line = "[" + std::string(Filled, '#') + std::string(BarWidth - Filled, '.') + "] " + Percent + "  " + Caption;
  AppendLabelled(Line, "file", FileName);
  AppendLabelled(Line, "from", FromName);
  AppendLabelled(Line, "to", ToName);
  if (Options.CancelAtPercent >= 0 && Position >= Options.CancelAtPercent) {
    *Cancel = true;
    Line += "  (cancel requested)";
  }
  Line += '\n';
  std::fputs(Line.c_str(), stdout);
  FlushProgressIfDue(Position);
}

void PrintText(const char* Label, const char* Field) {
  std::printf("  %-14s %.*s\n", Label, PlugInTextBytes, Field);
}

int List(TPdlLibrary& Library, const std::vector<std::string>&) {
  TPlugInLibInfo* L = Library.Info();
  std::printf("library\n");
  PrintText("LibName", L->LibName);
  std::printf("  %-14s %d.%d\n", "Version", L->MajorVersion, L->MinorVersion);
  std::printf("  %-14s %d (InfoCount %d)\n", "PlugInCount", L->PlugInCount, L->InfoCount);
  PrintText("Copyright", L->Copyright);
  if (static_cast<unsigned char>(L->Description[0]) != RecordSentinel) PrintText("Description", L->Description);
  std::printf("  %-14s 0x%X\n  %-14s %s\n", "LibFlags", L->LibFlags, "ConfigureLib", L->ConfigureLib ? "yes" : "none");
  int Index = 1;
  for (THostPlugIn& PlugIn : Library.QueryPlugIns()) {
    std::printf("plug-in %d: %s\n", Index++, ResultName(PlugIn.FillResult));
    if (PlugIn.FillResult != prOk) continue;
    TPlugInInfo* I = PlugIn.Info();
    PrintText("Name", I->Name);
    PrintText("Description", I->Description);
    PrintText("TypeName", I->TypeName);
    PrintText("Extension", I->Extension);
    std::printf("  %-14s 0x%X\n  %-14s", "Flags", I->Flags, "Functions");
    static const struct {
      int32_t Id;
      const char* Name;
    } Ids[] = {{pfConfigure, "configure"}, {pfAbout, "about"}, {pfProcessArchive, "process"}, {pfTestExtension, "test-ext"}};
    for (const auto& Id : Ids)
      if (PlugIn.Function(Id.Id)) std::printf(" %s", Id.Name);
    std::printf("\n");
  }
  return exDone;
}

int Report(int Result) {
  std::printf("result: %s (%d)\n", ResultName(Result), Result);
  return Result == prOk || Result == prNone || Result == prConfigChanged ? exDone : exRefused;
}

template <typename TFunction>
TFunction RequireFunction(THostPlugIn& PlugIn, int32_t Id) {
  auto F = reinterpret_cast<TFunction>(PlugIn.Function(Id));
  if (!F) throw std::runtime_error(std::string("the plug-in ") + PlugIn.Info()->Name + " has no such function");
  return F;
}

int About(TPdlLibrary& Library, const std::vector<std::string>& Args) {
  THostPlugIn PlugIn = Library.FindPlugIn(Args[0]);
  auto F = RequireFunction<TAboutPlugIn>(PlugIn, pfAbout);
  return Report(host::Guarded([&] { return F(PlugIn.Info(), HostWindow()); }));
}

int TestExtension(TPdlLibrary& Library, const std::vector<std::string>& Args) {
  for (THostPlugIn& PlugIn : Library.QueryPlugIns()) {
    if (PlugIn.FillResult != prOk) continue;
    auto F = RequireFunction<TTestExtension>(PlugIn, pfTestExtension);
    int Result = host::Guarded([&] { return F(PlugIn.Info(), 0, Args[0].c_str()); });
    std::printf("%-24s %s\n", PlugIn.Info()->Name, ResultName(Result));
  }
  return exDone;
}

// Args: TYPE ARCHIVE and, for packing, the paths to pack; for unpacking, the target folder.
int Process(TPdlLibrary& Library, uint32_t Flags, const std::vector<std::string>& Args) {
  THostPlugIn PlugIn = Library.FindPlugIn(Args[0]);
  auto F = RequireFunction<TProcessArchive>(PlugIn, pfProcessArchive);
  std::string Archive = WindowsPath(Args[1]);
  std::vector<std::string> Paths;
  for (size_t I = 2; I < Args.size(); ++I) Paths.push_back(WindowsPath(Args[I]));
  std::string FileList = MakeFileList(Flags == opPack ? Paths : std::vector<std::string>{});
  std::string Target = Flags == opPack ? Archive : Paths.at(0);
  return Report(host::Guarded([&] {
    return F(PlugIn.Info(), HostWindow(), Flags, 0, Archive.c_str(), Target.c_str(), FileList.c_str(), 0,
             Options.WithProgress ? ShowProgress : nullptr);
  }));
}

int Pack(TPdlLibrary& Library, const std::vector<std::string>& Args) { return Process(Library, opPack, Args); }
int Unpack(TPdlLibrary& Library, const std::vector<std::string>& Args) { return Process(Library, opUnpack, Args); }

int Configure(TPdlLibrary& Library, const std::vector<std::string>& Args) {
  if (Args.empty()) {
    TConfigureLib F = Library.Info()->ConfigureLib;
    if (!F) throw std::runtime_error("the library has no configuration");
    return Report(host::Guarded([&] { return F(HostWindow()); }));
  }
  THostPlugIn PlugIn = Library.FindPlugIn(Args[0]);
  auto F = RequireFunction<TConfigurePlugIn>(PlugIn, pfConfigure);
  return Report(host::Guarded([&] { return F(PlugIn.Info(), HostWindow()); }));
}

struct TCommand {
  const char* Name;
  size_t MinArgs, MaxArgs;  // after LIBRARY
  int (*Run)(TPdlLibrary& Library, const std::vector<std::string>& Args);
};
const TCommand Commands[] = {
    {"list", 0, 0, List},         {"about", 1, 1, About},   {"test-ext", 1, 1, TestExtension},
    {"pack", 3, SIZE_MAX, Pack}, {"unpack", 3, 3, Unpack}, {"configure", 0, 1, Configure},
};

// Takes the options out of Args; false when one is malformed.
bool TakeOptions(std::vector<std::string>& Args) {
  for (size_t I = 0; I < Args.size();) {
    if (Args[I] == "--cancel-at") {
      char* End = nullptr;
      long Percent = I + 1 < Args.size() ? std::strtol(Args[I + 1].c_str(), &End, 10) : -1;
      if (!End || *End || Percent < 0 || Percent > 100) return false;
      Options.CancelAtPercent = static_cast<int>(Percent);
      Args.erase(Args.begin() + I, Args.begin() + I + 2);
    } else if (Args[I] == "--no-progress") {
      Options.WithProgress = false;
      Args.erase(Args.begin() + I);
    } else {
      ++I;
    }
  }
  return true;
}

int Run(std::vector<std::string> Args) {
  if (!TakeOptions(Args) || Args.size() < 2) return std::fputs(Usage, stderr), exUsage;
  std::vector<std::string> Rest(Args.begin() + 2, Args.end());
  for (const TCommand& Command : Commands) {
    if (Args[0] != Command.Name) continue;
    if (Rest.size() < Command.MinArgs || Rest.size() > Command.MaxArgs) break;
    TPdlLibrary Library(WindowsPath(Args[1]));
    return Command.Run(Library, Rest);
  }
  return std::fputs(Usage, stderr), exUsage;
}

// A crash inside a library ends the host with a message, never with a debugger's dialog.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* Pointers) {
  std::fflush(stdout);
  std::fprintf(stderr, "pdlhost: crashed: exception 0x%08lX at %p\n",
               static_cast<unsigned long>(Pointers->ExceptionRecord->ExceptionCode),
               Pointers->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  ExitProcess(exPlugInFailed);
}
}  // namespace

int main(int argc, char** argv) {
  SetUnhandledExceptionFilter(ReportCrash);
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const EPlugInFailure& E) {
    std::fflush(stdout);
    std::fprintf(stderr, "pdlhost: the plug-in failed: %s\n", E.what());
    return exPlugInFailed;
  } catch (const std::exception& E) {
    std::fflush(stdout);
    std::fprintf(stderr, "pdlhost: %s\n", E.what());
    return exHostError;
  }
}
