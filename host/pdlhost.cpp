// pdlhost: the stand-in for the file manager. Loads a .pdl and plays the host's part from the
// command line: records, calls, file list, progress callback and its cancel flag.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "PdlLibrary.h"

namespace {
const char* const Usage =
    "usage: pdlhost COMMAND LIBRARY [ARGS]\n"
    "  list LIBRARY                          the library record and every plug-in record\n"
    "  about LIBRARY TYPE                    show a plug-in's About box\n"
    "  test-ext LIBRARY NAME                 ask every plug-in whether NAME is its kind\n"
    "  pack LIBRARY TYPE ARCHIVE PATH...     pack files and folders into a new archive\n"
    "  unpack LIBRARY TYPE ARCHIVE FOLDER    unpack a whole archive into a folder\n"
    "  configure LIBRARY [TYPE]              the library's (or a plug-in's) configuration\n"
    "TYPE is a plug-in's type name, name or extension (ZIP, TAR, CAB, ...).\n"
    "pack and unpack take --cancel-at PERCENT (set the cancel flag once a report reaches it)\n"
    "and --no-progress (pass no progress callback).\n";

enum TExitCode { exDone = 0, exRefused = 1, exFailure = 2, exUsage = 64 };

// Unix paths (from a shell under Wine) become the Windows paths the libraries expect.
std::string WindowsPath(const std::string& Path) {
  if (!Path.empty() && Path[0] == '/') {
    using TDosName = WCHAR*(CDECL*)(const char*);
    auto ToDos = reinterpret_cast<TDosName>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name"));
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

int CancelAtPercent = -1;

void __stdcall ShowProgress(int32_t Position, const char* Caption, const char* FileName, const char* FromName,
                            const char* ToName, bool* Cancel) {
  constexpr int BarWidth = 20;
  int Filled = Position < 0 ? 0 : Position > 100 ? BarWidth : Position * BarWidth / 100;
  std::printf("[%.*s%.*s] %3d%% %s | %s | %s | %s\n", Filled, "####################", BarWidth - Filled,
              "....................", static_cast<int>(Position), Caption, FileName, FromName, ToName);
  std::fflush(stdout);
  if (CancelAtPercent >= 0 && Position >= CancelAtPercent && Cancel) *Cancel = true;
}

void PrintText(const char* Label, const char* Field) {
  std::printf("  %-14s %.*s\n", Label, PlugInTextBytes, Field);
}

bool HasFunction(THostPlugIn& PlugIn, int32_t Id) { return PlugIn.Function(Id) != nullptr; }

int List(TPdlLibrary& Library) {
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
    static const struct { int32_t Id; const char* Name; } Ids[] = {
        {pfConfigure, "configure"}, {pfAbout, "about"}, {pfProcessArchive, "process"}, {pfTestExtension, "test-ext"}};
    for (const auto& Id : Ids)
      if (HasFunction(PlugIn, Id.Id)) std::printf(" %s", Id.Name);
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

int About(TPdlLibrary& Library, const std::string& Type) {
  THostPlugIn PlugIn = Library.FindPlugIn(Type);
  auto F = RequireFunction<TAboutPlugIn>(PlugIn, pfAbout);
  return Report(host::Guarded([&] { return F(PlugIn.Info(), HostWindow()); }));
}

int TestExtension(TPdlLibrary& Library, const std::string& Name) {
  for (THostPlugIn& PlugIn : Library.QueryPlugIns()) {
    if (PlugIn.FillResult != prOk) continue;
    auto F = RequireFunction<TTestExtension>(PlugIn, pfTestExtension);
    int Result = host::Guarded([&] { return F(PlugIn.Info(), 0, Name.c_str()); });
    std::printf("%-24s %s\n", PlugIn.Info()->Name, ResultName(Result));
  }
  return exDone;
}

int Process(TPdlLibrary& Library, uint32_t Flags, const std::string& Type, const std::string& Archive,
            const std::vector<std::string>& Paths, bool WithProgress) {
  THostPlugIn PlugIn = Library.FindPlugIn(Type);
  auto F = RequireFunction<TProcessArchive>(PlugIn, pfProcessArchive);
  std::string FileList = MakeFileList(Flags == opPack ? Paths : std::vector<std::string>{});
  std::string Target = Flags == opPack ? Archive : Paths.at(0);
  return Report(host::Guarded([&] {
    return F(PlugIn.Info(), HostWindow(), Flags, 0, Archive.c_str(), Target.c_str(), FileList.c_str(), 0,
             WithProgress ? ShowProgress : nullptr);
  }));
}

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

int Run(std::vector<std::string> Args) {
  bool WithProgress = true;
  for (size_t I = 0; I < Args.size();) {
    if (Args[I] == "--cancel-at" && I + 1 < Args.size()) {
      CancelAtPercent = std::atoi(Args[I + 1].c_str());
      Args.erase(Args.begin() + I, Args.begin() + I + 2);
    } else if (Args[I] == "--no-progress") {
      WithProgress = false;
      Args.erase(Args.begin() + I);
    } else {
      ++I;
    }
  }
  if (Args.size() < 2) return std::fputs(Usage, stderr), exUsage;
  const std::string Command = Args[0];
  TPdlLibrary Library(WindowsPath(Args[1]));
  std::vector<std::string> Rest(Args.begin() + 2, Args.end());
  if (Command == "list" && Rest.empty()) return List(Library);
  if (Command == "about" && Rest.size() == 1) return About(Library, Rest[0]);
  if (Command == "test-ext" && Rest.size() == 1) return TestExtension(Library, Rest[0]);
  if (Command == "configure" && Rest.size() <= 1) return Configure(Library, Rest);
  bool Pack = Command == "pack" && Rest.size() >= 3, Unpack = Command == "unpack" && Rest.size() == 3;
  if (!Pack && !Unpack) return std::fputs(Usage, stderr), exUsage;
  std::vector<std::string> Paths;
  for (size_t I = 2; I < Rest.size(); ++I) Paths.push_back(WindowsPath(Rest[I]));
  return Process(Library, Pack ? opPack : opUnpack, Rest[0], WindowsPath(Rest[1]), Paths, WithProgress);
}
}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const EPlugInFailure& E) {
    std::fprintf(stderr, "pdlhost: the plug-in failed: %s\n", E.what());
    return exFailure;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "pdlhost: %s\n", E.what());
    return exUsage;
  }
}
