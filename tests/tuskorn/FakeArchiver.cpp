// A stand-in archiver for the tests. Into the folder named by FAKEARC_RECORD it writes the command
// line it was given (cmdline.txt), its arguments one per line (args.txt), how it was asked to show
// its window (show.txt: flags and show state), and for an argument "@path" the path (listpath.txt)
// and a copy of that list file (list.txt), and its process id (pid.txt). With FAKEARC_HOLD set, it
// ends only once the event of that name is set, so that a test can look at the wait window
// meanwhile. With FAKEARC_HANG set, it hangs as an archiver that waits for an answer nobody gives:
// it writes "partial" into the file FAKEARC_LEAVE names, starts a copy of itself that never ends
// either (its process id in child.txt), and ends only after a minute, so that a test whose stop
// request goes unheard still comes to an end. It ends with the exit code FAKEARC_EXIT,
// 0 without it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string Environment(const char* Name) {
  char Buffer[MAX_PATH * 2];
  DWORD Length = GetEnvironmentVariableA(Name, Buffer, sizeof(Buffer));
  return Length > 0 && Length < sizeof(Buffer) ? std::string(Buffer, Length) : std::string();
}

std::string ReadFileBytes(const std::string& Path) {
  std::string Content;
  if (FILE* File = std::fopen(Path.c_str(), "rb")) {
    char Buffer[4096];
    for (size_t Read; (Read = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0;) Content.append(Buffer, Read);
    std::fclose(File);
  }
  return Content;
}

void WriteFileBytes(const std::string& Path, const std::string& Content) {
  if (FILE* File = std::fopen(Path.c_str(), "wb")) {
    std::fwrite(Content.data(), 1, Content.size(), File);
    std::fclose(File);
  }
}

const char* const HungChildArg = "--hung-child";

// Starts this program again as the hung archiver's child; its process id, 0 when it cannot.
DWORD StartHungChild() {
  char Self[MAX_PATH];
  GetModuleFileNameA(nullptr, Self, sizeof(Self));
  std::string Line = std::string("\"") + Self + "\" " + HungChildArg;
  STARTUPINFOA Startup{};
  Startup.cb = sizeof(Startup);
  PROCESS_INFORMATION Started{};
  if (!CreateProcessA(Self, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Started)) return 0;
  CloseHandle(Started.hThread);
  CloseHandle(Started.hProcess);
  return Started.dwProcessId;
}

constexpr DWORD HangMs = 60000;

void Hang(const std::string& Record) {
  std::string Leave = Environment("FAKEARC_LEAVE");
  if (!Leave.empty()) WriteFileBytes(Leave, "partial");
  DWORD Child = StartHungChild();
  if (!Record.empty()) WriteFileBytes(Record + "\\child.txt", std::to_string(Child));
  Sleep(HangMs);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == HungChildArg) {
    Sleep(HangMs);
    return 0;
  }
  std::string Record = Environment("FAKEARC_RECORD");
  if (!Record.empty()) {
    WriteFileBytes(Record + "\\pid.txt", std::to_string(GetCurrentProcessId()));
    WriteFileBytes(Record + "\\cmdline.txt", GetCommandLineA());
    std::string Args;
    for (int I = 1; I < argc; ++I) Args += std::string(argv[I]) + "\n";
    WriteFileBytes(Record + "\\args.txt", Args);
    STARTUPINFOA Startup{};
    Startup.cb = sizeof(Startup);
    GetStartupInfoA(&Startup);
    WriteFileBytes(Record + "\\show.txt",
                   std::to_string(Startup.dwFlags & STARTF_USESHOWWINDOW) + " " + std::to_string(Startup.wShowWindow));
    for (int I = 1; I < argc; ++I)
      if (argv[I][0] == '@') {
        WriteFileBytes(Record + "\\listpath.txt", argv[I] + 1);
        WriteFileBytes(Record + "\\list.txt", ReadFileBytes(argv[I] + 1));
      }
  }
  if (!Environment("FAKEARC_HANG").empty()) Hang(Record);
  std::string Hold = Environment("FAKEARC_HOLD");
  if (!Hold.empty())
    if (HANDLE Event = OpenEventA(SYNCHRONIZE, FALSE, Hold.c_str())) {
      WaitForSingleObject(Event, 60000);
      CloseHandle(Event);
    }
  return std::atoi(Environment("FAKEARC_EXIT").c_str());
}
