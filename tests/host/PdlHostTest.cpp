// pdlhost.exe driven as a user would: started as a process of its own, its output read through
// pipes, its windows found on the display and answered.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "Handles.h"
#include "LongPaths.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
struct TRun {
  DWORD ExitCode = 0;
  std::string Out, Err;
};

struct TPipe {
  TKernelHandle Read, Write;
  TPipe() {
    // Both ends start out inheritable, because CreatePipe takes one setting for the two. The read
    // end loses it below, so that the child gets no reader of its own output.
    SECURITY_ATTRIBUTES Inherit{sizeof(Inherit), nullptr, TRUE};
    HANDLE R = nullptr, W = nullptr;
    CreatePipe(&R, &W, &Inherit, 0);
    Read.Reset(R);
    Write.Reset(W);
    SetHandleInformation(R, HANDLE_FLAG_INHERIT, 0);
  }
};

// ReadFile fails with a broken pipe once the last write handle is closed and the data is read,
// which is the normal end here. While any process still holds a write handle, the call waits.
std::string ReadToEnd(HANDLE Pipe) {
  std::string Text;
  char Buffer[4096];
  DWORD Count = 0;
  while (ReadFile(Pipe, Buffer, sizeof(Buffer), &Count, nullptr) && Count > 0) Text.append(Buffer, Count);
  return Text;
}

// Adds the quotes and escapes nothing, so Argument must hold no quote and must not end in a
// backslash, which would escape the closing one.
std::string Quoted(const std::string& Argument) { return "\"" + Argument + "\""; }

// Runs pdlhost.exe with Arguments (UTF-8); WhileRunning gets its process id while it runs. A run that
// has not ended a while after that is ended here, so that a test fails instead of hanging.
TRun RunPdlHost(const std::string& Arguments, const std::function<void(DWORD ProcessId)>& WhileRunning = {}) {
  TPipe Out, Err;
  SECURITY_ATTRIBUTES Inherit{sizeof(Inherit), nullptr, TRUE};
  // Standard input reads as empty, so the host cannot wait for the keyboard. The handle is
  // inheritable like the pipes' write ends, as handles passed with STARTF_USESTDHANDLES must be.
  TFileHandle Input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit, OPEN_EXISTING, 0,
                                nullptr));
  STARTUPINFOW Startup{};
  Startup.cb = sizeof(Startup);
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = Input.Get();
  Startup.hStdOutput = Out.Write.Get();
  Startup.hStdError = Err.Write.Get();
  PROCESS_INFORMATION Process{};
  std::string CommandLine = Quoted(BuiltFile("pdlhost.exe")) + " " + Arguments;
  // CreateProcessW may write into its command line, hence a writable buffer instead of a constant
  // string.
  std::wstring WideLine = Utf8ToWide(CommandLine);
  if (!CreateProcessW(nullptr, WideLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Process)) {
    ADD_FAILURE() << "cannot start " << CommandLine;
    return {};
  }
  TKernelHandle ProcessHandle(Process.hProcess), ThreadHandle(Process.hThread);
  // The child has its own copies by now, and these must go: a pipe ends when its last write handle
  // closes, so ReadToEnd would wait forever on handles held here.
  Out.Write.Reset();
  Err.Write.Reset();
  TRun Run;
  // stderr is drained on a thread of its own while this one serves the windows and waits. The
  // thread writes into Run, so it must be joined before Run is returned.
  std::thread ErrReader([&] { Run.Err = ReadToEnd(Err.Read.Get()); });
  if (WhileRunning) WhileRunning(Process.dwProcessId);
  // The 30 seconds begin after WhileRunning has returned. Ending the process also closes its write
  // ends, which lets both reads finish.
  if (WaitForSingleObject(ProcessHandle.Get(), 30000) == WAIT_TIMEOUT) {
    ADD_FAILURE() << "pdlhost did not end: " << Arguments;
    TerminateProcess(ProcessHandle.Get(), 99);
  }
  Run.Out = ReadToEnd(Out.Read.Get());
  ErrReader.join();
  GetExitCodeProcess(ProcessHandle.Get(), &Run.ExitCode);
  return Run;
}

std::string Molbek() { return Quoted(BuiltFile("molbek.pdl")); }

// Each line must appear in Text, in this order.
void ExpectLinesInOrder(const std::string& Text, std::initializer_list<const char*> Lines) {
  size_t Pos = 0;
  for (const char* Line : Lines) {
    // The line break is part of the search, so the printed line must end where Line does: "ZIP"
    // does not match "ZIPX". A miss leaves this function, but the calling test goes on.
    size_t Found = Text.find(std::string(Line) + "\r\n", Pos);
    ASSERT_NE(Found, std::string::npos) << "missing or out of order: " << Line << "\nin:\n" << Text;
    // One past the start of the match, so an equal line later in the list needs an occurrence of
    // its own: a "Functions" line listed three times must be printed three times.
    Pos = Found + 1;
  }
}
}  // namespace

TEST(PdlHost, ListPrintsTheLibraryAndEveryPlugInRecord) {
  TRun Run = RunPdlHost("list " + Molbek());
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  ExpectLinesInOrder(Run.Out, {"library", "  LibName        molbek.pdl", "  Version        1.0",
                               "  PlugInCount    3 (InfoCount 3)", "  LibFlags       0x18000", "  ConfigureLib   none",
                               "plug-in 1: prOk", "  Name           ZIP files Plugin", "  Extension      ZIP",
                               "  Flags          0x1099C", "  Functions      about process test-ext",
                               "plug-in 2: prOk", "  Name           TAR Plugin", "  TypeName       TAR Archive",
                               "  Functions      about process test-ext", "plug-in 3: prOk",
                               "  Name           CAB Plugin", "  TypeName       Cabinet", "  Extension      CAB",
                               "  Functions      about process test-ext"});
  EXPECT_EQ(Run.Out.find("Description    \r\n"), std::string::npos) << "molbek writes no library description";
}

TEST(PdlHost, TestExtAsksEveryPlugIn) {
  // The extension is in mixed case, so the TAR plug-in has to match it regardless of case. prNo is
  // an answer and not a failure, which is why the exit code is still 0.
  TRun Run = RunPdlHost("test-ext " + Molbek() + " C:\\Backups\\Monday.Tar");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  ExpectLinesInOrder(Run.Out, {"ZIP files Plugin         prNo", "TAR Plugin               prOk",
                               "CAB Plugin               prNo"});
}

TEST(PdlHost, ZipPackShowsTheOptionsDialogOwnedByTheMainWindow) {
  TScratchDir Scratch;
  Scratch.WriteFile("in\\a.txt", "a");
  std::string OwnerCaption;
  TRun Run = RunPdlHost("pack " + Molbek() + " ZIP " + Quoted(Scratch / "out.zip") + " " + Quoted(Scratch / "in"),
                        [&](DWORD ProcessId) {
                          // Runs on the test's thread while the host is up. If the dialog does not
                          // come, OwnerCaption stays empty and the check below fails.
                          HWND Dialog = WaitForWindowOf(ProcessId, [](HWND W) { return WindowText(W) == "ZIP Options"; });
                          if (!Dialog) return;
                          OwnerCaption = WindowText(GetWindow(Dialog, GW_OWNER));
                          ClickButton(Dialog, "OK");
                        });
  EXPECT_EQ(OwnerCaption, "Velgrane Tessivant");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  EXPECT_TRUE(FileExists(Scratch / "out.zip"));
}

TEST(PdlHost, AboutShowsABoxOwnedByTheMainWindow) {
  std::string Caption, Text, OwnerCaption;
  DWORD OwnerProcess = 0, HostProcess = 0;
  TRun Run = RunPdlHost("about " + Molbek() + " TAR", [&](DWORD ProcessId) {
    HostProcess = ProcessId;
    HWND Box = WaitForWindowOf(ProcessId, [](HWND W) { return WindowClass(W) == "#32770"; });
    if (!Box) return;
    Caption = WindowText(Box);
    Text = DialogStaticText(Box);
    HWND Owner = GetWindow(Box, GW_OWNER);
    OwnerCaption = WindowText(Owner);
    // A caption alone could belong to a window of another process, so the owner's process is
    // compared with the host's too. It is read before the click, while the box still exists.
    GetWindowThreadProcessId(Owner, &OwnerProcess);
    ClickButton(Box, "OK");
  });
  EXPECT_EQ(Caption, "Velgrane Tessivant Standart archive operations Plug-In");
  EXPECT_EQ(Text.rfind("TAR plugin for Velgrane Tessivant\r\n", 0), 0u) << Text;
  EXPECT_EQ(OwnerCaption, "Velgrane Tessivant");
  EXPECT_EQ(OwnerProcess, HostProcess);
  EXPECT_EQ(Run.Out, "result: prOk (3)\r\n");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
}

// The command line is read in UTF-16: a folder that code page 1252 cannot name reaches the
// plug-in by its short form, and the selected item's own name as it is.
TEST(PdlHost, AFolderBeyondTheCodePageIsPassedByItsShortForm) {
  TScratchDir Scratch;
  const std::wstring Folder = AnsiToWide(Scratch.Path()) + L"\\\u03A9dir";
  ASSERT_EQ(CreateFolderTree(Folder + L"\\in"), 0);
  // WriteFile gets a narrow path here, which cannot name the folder, so the file is made outside
  // it and moved in by its wide name.
  Scratch.WriteFile("probe.txt", "data");
  ASSERT_TRUE(MoveFileLong(AnsiToWide(Scratch / "probe.txt"), Folder + L"\\in\\a.txt"));
  const std::string Utf8Folder = WideToUtf8(Folder);
  TRun Run = RunPdlHost("pack " + Molbek() + " TAR " + Quoted(Utf8Folder + "\\out.tar") + " " + Quoted(Utf8Folder + "\\in"));
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  EXPECT_TRUE(FileExistsW(Folder + L"\\out.tar"));
}

struct TFailureCase {
  const char* Name;
  std::string Arguments;
  DWORD ExitCode;
  const char* Message;  // the start of what stderr says
};

TEST(PdlHost, FailuresEndWithAClearMessageAndExitStatus) {
  TScratchDir Scratch;
  // Status 3 is expected for failures the host reports, 64 for a wrong command line and 5 for a
  // crash. crashing.pdl writes through a null pointer when it is initialised, which raises the
  // access violation 0xC0000005.
  const TFailureCase Cases[] = {
      {"library missing", "list " + Quoted(Scratch / "missing.pdl"), 3, "pdlhost: cannot load "},
      {"no such plug-in", "about " + Molbek() + " RAR", 3, "pdlhost: the library has no plug-in RAR"},
      {"unknown command", "frobnicate " + Molbek(), 64, "usage: pdlhost"},
      {"a crash in the library, not a failure it reports", "list " + Quoted(BuiltFile("crashing.pdl")), 5,
       "pdlhost: crashed: exception 0xC0000005"},
  };
  for (const TFailureCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRun Run = RunPdlHost(C.Arguments);
    EXPECT_EQ(Run.ExitCode, C.ExitCode);
    EXPECT_EQ(Run.Err.rfind(C.Message, 0), 0u) << Run.Err;
    EXPECT_EQ(Run.Out.find("result: prOk"), std::string::npos) << Run.Out;
  }
  EXPECT_FALSE(FileExists(Scratch / "out.zip"));
}
