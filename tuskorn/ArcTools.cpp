// Short path names and running an archiver.
#include "ArcTools.h"

#include <cctype>
#include <vector>

#include "FileUtils.h"
#include "Forms.h"
#include "Handles.h"

namespace {
constexpr DWORD PumpIntervalMs = 100;

std::string SystemFolder(UINT(WINAPI* Query)(LPSTR, UINT)) {
  char Buffer[MAX_PATH + 1];
  UINT Length = Query(Buffer, sizeof(Buffer));
  return std::string(Buffer, Length < sizeof(Buffer) ? Length : 0);
}

std::string EnvironmentPath() {
  DWORD Length = GetEnvironmentVariableA("PATH", nullptr, 0);
  std::vector<char> Buffer(Length + 1);
  Length = GetEnvironmentVariableA("PATH", Buffer.data(), static_cast<DWORD>(Buffer.size()));
  return std::string(Buffer.data(), Length < Buffer.size() ? Length : 0);
}

// A drive letter with a colon and a backslash, or a share: the same folder whatever the current one.
bool IsAbsoluteFolder(const std::string& Folder) {
  if (Folder.rfind("\\\\", 0) == 0) return true;
  return Folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(Folder[0])) && Folder[1] == ':' &&
         (Folder[2] == '\\' || Folder[2] == '/');
}

// "." and every other relative or empty element would name the current folder or one below it.
std::string AbsoluteFoldersOfPath() {
  std::string Absolute;
  std::string Path = EnvironmentPath();
  for (size_t Start = 0; Start <= Path.size();) {
    size_t End = Path.find(';', Start);
    if (End == std::string::npos) End = Path.size();
    std::string Folder = Path.substr(Start, End - Start);
    if (IsAbsoluteFolder(Folder)) Absolute += ";" + Folder;
    Start = End + 1;
  }
  return Absolute;
}

// The host's folder first, then the system folders and PATH; the current folder is left out, so
// that a program lying there cannot stand in for the archiver.
std::string FindArchiver(const std::string& Program) {
  std::string Folders = ExcludeTrailingPathDelimiter(ExtractFilePath(Application.ExeName())) + ";" +
                        SystemFolder(GetSystemDirectoryA) + ";" + SystemFolder(GetWindowsDirectoryA) +
                        AbsoluteFoldersOfPath();
  char Found[MAX_PATH + 1];
  char* NamePart;
  DWORD Length = Program.empty() ? 0
                                 : SearchPathA(Folders.c_str(), Program.c_str(), ".exe", sizeof(Found), Found, &NamePart);
  if (Length == 0 || Length >= sizeof(Found))
    throw EArchiverError(Program.empty() ? std::string("The archiver command line names no program")
                                         : "The archiver program \"" + Program + "\" cannot be found");
  return std::string(Found, Length);
}

// The archiver with every process that it starts: ended together when the user stops it. Where
// the system refuses the job (an older one, whose host runs in a job of its own), the archiver
// alone is ended.
class TArchiverJob {
 public:
  explicit TArchiverJob(HANDLE Process) : FProcess(Process), FJob(CreateJobObjectA(nullptr, nullptr)) {
    if (FJob && !AssignProcessToJobObject(FJob.Get(), Process)) FJob.Reset();
  }

  // Returns once the processes have ended, or after EndWaitMs when one of them will not.
  void EndAll() {
    if (FJob)
      TerminateJobObject(FJob.Get(), StoppedExitCode);
    else
      TerminateProcess(FProcess, StoppedExitCode);
    WaitForSingleObject(FProcess, EndWaitMs);
    for (DWORD Waited = 0; Waited < EndWaitMs && ActiveProcesses() > 0; Waited += EndPollMs) Sleep(EndPollMs);
  }

 private:
  static constexpr UINT StoppedExitCode = 1;
  static constexpr DWORD EndWaitMs = 5000, EndPollMs = 10;

  DWORD ActiveProcesses() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION Info{};
    if (!FJob || !QueryInformationJobObject(FJob.Get(), JobObjectBasicAccountingInformation, &Info, sizeof(Info),
                                            nullptr))
      return 0;
    return Info.ActiveProcesses;
  }

  HANDLE FProcess;
  TKernelHandle FJob;
};
}  // namespace

std::string GetShortPath(const std::string& Path) {
  // A path that is not there, or one past MAX_PATH, stays whole.
  return Path.size() <= MAX_PATH && (FileExists(Path) || DirectoryExists(Path)) ? TPathNames().Of(Path) : Path;
}

std::string ArchiverProgram(const std::string& CmdLine) {
  size_t Start = CmdLine.find_first_not_of(" \t");
  if (Start == std::string::npos) return "";
  if (CmdLine[Start] == '"') {
    size_t End = CmdLine.find('"', Start + 1);
    return CmdLine.substr(Start + 1, End == std::string::npos ? std::string::npos : End - Start - 1);
  }
  size_t End = CmdLine.find_first_of(" \t", Start);
  return CmdLine.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

TArchiverEnd RunAndWait(const std::string& CmdLine, const std::function<bool()>& StopWanted) {
  std::string Program = FindArchiver(ArchiverProgram(CmdLine));
  STARTUPINFOA Startup{};
  Startup.cb = sizeof(Startup);
  Startup.dwFlags = STARTF_USESHOWWINDOW;
  Startup.wShowWindow = SW_SHOWNOACTIVATE;  // the archiver's window leaves the activation alone
  PROCESS_INFORMATION Started{};
  std::vector<char> Line(CmdLine.begin(), CmdLine.end());
  Line.push_back('\0');
  // Started suspended, so that it is in its job before it can start a process of its own.
  if (!CreateProcessA(Program.c_str(), Line.data(), nullptr, nullptr, FALSE,
                      CREATE_DEFAULT_ERROR_MODE | CREATE_SUSPENDED, nullptr, nullptr, &Startup, &Started))
    throw EArchiverError("The archiver \"" + Program + "\" cannot be started: " + SysErrorMessage(GetLastError()));
  TKernelHandle Process(Started.hProcess), Thread(Started.hThread);
  TArchiverJob Job(Process.Get());
  ResumeThread(Thread.Get());
  while (WaitForSingleObject(Process.Get(), PumpIntervalMs) == WAIT_TIMEOUT) {
    Application.ProcessMessages();
    if (StopWanted() && WaitForSingleObject(Process.Get(), 0) == WAIT_TIMEOUT) {
      Job.EndAll();
      return TArchiverEnd::Stopped;
    }
  }
  DWORD ExitCode = 0;
  if (!GetExitCodeProcess(Process.Get(), &ExitCode))
    throw EArchiverError("The exit code of the archiver \"" + Program + "\" cannot be read: " +
                         SysErrorMessage(GetLastError()));
  if (ExitCode != 0)
    throw EArchiverError("The archiver \"" + Program + "\" failed with exit code " + IntToStr(ExitCode));
  return TArchiverEnd::Finished;
}
