// pdlhost: the stand-in for the file manager. Loads a .pdl and plays the host's part from the
// command line: records, calls, file list, progress callback and its cancel flag.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DialogAnswers.h"
#include "HostPaths.h"
#include "HostWindow.h"
#include "LongPaths.h"
#include "PdlLibrary.h"
#include "Terminal.h"

#include <shellapi.h>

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
    "Answers to the plug-ins' dialogs (any of the first group accepts \"ZIP Options\"):\n"
    "  --accept              press OK in \"ZIP Options\", after the settings below\n"
    "  --level N             the compression level\n"
    "  --password TEXT       pack: \"Use password\" with TEXT; unpack: TEXT at every password prompt\n"
    "  --no-password         pack: no password; unpack: Cancel at the password prompt\n"
    "  --subfolders, --paths, --relative-paths, --short-names, --attributes, --sfx yes|no\n"
    "                        \"Process subdirectories\", \"Store paths\", \"Relative paths\",\n"
    "                        \"Store 8.3 names\", \"Store attributes\", \"Make SFX archive\"\n"
    "  --overwrite yes|no|all  the answer to every question whether to replace a file\n"
    "  --unattended          nobody sees the windows: a dialog without an answer ends the run\n"
    "Exit status: 0 done, 1 the plug-in answered no or cancelled, 2 the plug-in failed,\n"
    "3 the host could not make the call, 4 a dialog had no answer or refused it (the host\n"
    "cancelled it: \"result: the host cancelled a dialog\"), 5 the host crashed, 64 usage.\n";

enum TExitCode {
  exDone = 0,
  exRefused = 1,
  exPlugInFailed = 2,
  exHostError = 3,
  exUnanswered = 4,
  exCrashed = 5,
  exUsage = 64
};

// A box of the ZIP options dialog and the option that sets it, in the dialog's order: a box
// that the dialog ties to one before it ("Relative paths" to "Store paths") is set after it.
struct TBoxOption {
  const wchar_t* Option;
  const char* Box;
};
const TBoxOption BoxOptions[] = {
    {L"--subfolders", "Process subdirectories"}, {L"--paths", "Store paths"},
    {L"--relative-paths", "Relative paths"},     {L"--short-names", "Store 8.3 names"},
    {L"--attributes", "Store attributes"},       {L"--sfx", "Make SFX archive"},
};
constexpr size_t BoxCount = std::size(BoxOptions);

struct TOptions {
  int CancelAtPercent = -1;  // -1: never
  bool WithProgress = true;
  bool Unattended = false;
  bool Accept = false;
  std::optional<std::wstring> Level, Password;
  bool NoPassword = false;
  std::optional<bool> Boxes[BoxCount];
  std::vector<std::string> Overwrite;  // the buttons that answer the question, the first found
} Options;

// Set while a command runs; a dialog that could not be answered stops the run.
const TDialogAnswerer* Answerer = nullptr;

// Puts out text of the plug-ins (ANSI) formatted as printf does.
void Print(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  char Buffer[1024];
  const int Length = std::vsnprintf(Buffer, sizeof(Buffer), Format, Args);
  va_end(Args);
  PutText(stdout, AnsiToUtf8(std::string(Buffer, std::clamp(Length, 0, static_cast<int>(sizeof(Buffer)) - 1))));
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
  if ((Options.CancelAtPercent >= 0 && Position >= Options.CancelAtPercent) || !Answerer->Failure().empty()) {
    *Cancel = true;
    Line += "  (cancel requested)";
  }
  Line += '\n';
  PutText(stdout, AnsiToUtf8(Line));
  FlushProgressIfDue(Position);
}

void PrintText(const char* Label, const char* Field) {
  Print("  %-14s %.*s\n", Label, PlugInTextBytes, Field);
}

using TArgs = std::vector<std::wstring>;

int List(TPdlLibrary& Library, const TArgs&) {
  TPlugInLibInfo* L = Library.Info();
  Print("library\n");
  PrintText("LibName", L->LibName);
  Print("  %-14s %d.%d\n", "Version", L->MajorVersion, L->MinorVersion);
  Print("  %-14s %d (InfoCount %d)\n", "PlugInCount", L->PlugInCount, L->InfoCount);
  PrintText("Copyright", L->Copyright);
  if (static_cast<unsigned char>(L->Description[0]) != RecordSentinel) PrintText("Description", L->Description);
  Print("  %-14s 0x%X\n  %-14s %s\n", "LibFlags", L->LibFlags, "ConfigureLib", L->ConfigureLib ? "yes" : "none");
  int Index = 1;
  for (THostPlugIn& PlugIn : Library.QueryPlugIns()) {
    Print("plug-in %d: %s\n", Index++, ResultName(PlugIn.FillResult));
    if (PlugIn.FillResult != prOk) continue;
    TPlugInInfo* I = PlugIn.Info();
    PrintText("Name", I->Name);
    PrintText("Description", I->Description);
    PrintText("TypeName", I->TypeName);
    PrintText("Extension", I->Extension);
    Print("  %-14s 0x%X\n  %-14s", "Flags", I->Flags, "Functions");
    static const struct {
      int32_t Id;
      const char* Name;
    } Ids[] = {{pfConfigure, "configure"}, {pfAbout, "about"}, {pfProcessArchive, "process"}, {pfTestExtension, "test-ext"}};
    for (const auto& Id : Ids)
      if (PlugIn.Function(Id.Id)) Print(" %s", Id.Name);
    Print("\n");
  }
  return exDone;
}

// A plug-in answers a dialog that the host cancelled as it would a user's Cancel; that answer is
// no result of the run, which the host ended.
int Report(int Result) {
  if (!Answerer->Failure().empty()) {
    Print("result: the host cancelled a dialog (the plug-in's answer to that: %s, %d)\n", ResultName(Result), Result);
    return exUnanswered;
  }
  Print("result: %s (%d)\n", ResultName(Result), Result);
  return Result == prOk || Result == prNone || Result == prConfigChanged ? exDone : exRefused;
}

template <typename TFunction>
TFunction RequireFunction(THostPlugIn& PlugIn, int32_t Id) {
  auto F = reinterpret_cast<TFunction>(PlugIn.Function(Id));
  if (!F) throw std::runtime_error(std::string("the plug-in ") + PlugIn.Info()->Name + " has no such function");
  return F;
}

int About(TPdlLibrary& Library, const TArgs& Args) {
  THostPlugIn PlugIn = Library.FindPlugIn(WideToAnsi(Args[0]));
  auto F = RequireFunction<TAboutPlugIn>(PlugIn, pfAbout);
  return Report(host::Guarded([&] { return F(PlugIn.Info(), HostWindow()); }));
}

int TestExtension(TPdlLibrary& Library, const TArgs& Args) {
  const std::string Name = WideToAnsi(Args[0]);
  for (THostPlugIn& PlugIn : Library.QueryPlugIns()) {
    if (PlugIn.FillResult != prOk) continue;
    auto F = RequireFunction<TTestExtension>(PlugIn, pfTestExtension);
    int Result = host::Guarded([&] { return F(PlugIn.Info(), 0, Name.c_str()); });
    Print("%-24s %s\n", PlugIn.Info()->Name, ResultName(Result));
  }
  return exDone;
}

// Args: TYPE ARCHIVE and, for packing, the paths to pack; for unpacking, the target folder.
// The selected items' own names go into the archive; the rest only name files and folders.
int Process(TPdlLibrary& Library, uint32_t Flags, const TArgs& Args) {
  THostPlugIn PlugIn = Library.FindPlugIn(WideToAnsi(Args[0]));
  auto F = RequireFunction<TProcessArchive>(PlugIn, pfProcessArchive);
  std::string Archive = PlugInPath(WindowsPath(Args[1]), TNameUse::Location);
  const TNameUse PathUse = Flags == opPack ? TNameUse::StoredName : TNameUse::Location;
  std::vector<std::string> Paths;
  for (size_t I = 2; I < Args.size(); ++I) Paths.push_back(PlugInPath(WindowsPath(Args[I]), PathUse));
  std::string FileList = MakeFileList(Flags == opPack ? Paths : std::vector<std::string>{});
  std::string Target = Flags == opPack ? Archive : Paths.at(0);
  return Report(host::Guarded([&] {
    return F(PlugIn.Info(), HostWindow(), Flags, 0, Archive.c_str(), Target.c_str(), FileList.c_str(), 0,
             Options.WithProgress ? ShowProgress : nullptr);
  }));
}

int Pack(TPdlLibrary& Library, const TArgs& Args) { return Process(Library, opPack, Args); }
int Unpack(TPdlLibrary& Library, const TArgs& Args) { return Process(Library, opUnpack, Args); }

int Configure(TPdlLibrary& Library, const TArgs& Args) {
  if (Args.empty()) {
    TConfigureLib F = Library.Info()->ConfigureLib;
    if (!F) throw std::runtime_error("the library has no configuration");
    return Report(host::Guarded([&] { return F(HostWindow()); }));
  }
  THostPlugIn PlugIn = Library.FindPlugIn(WideToAnsi(Args[0]));
  auto F = RequireFunction<TConfigurePlugIn>(PlugIn, pfConfigure);
  return Report(host::Guarded([&] { return F(PlugIn.Info(), HostWindow()); }));
}

struct TCommand {
  const char* Name;
  size_t MinArgs, MaxArgs;  // after LIBRARY
  int (*Run)(TPdlLibrary& Library, const TArgs& Args);
};
const TCommand Commands[] = {
    {"list", 0, 0, List},         {"about", 1, 1, About},   {"test-ext", 1, 1, TestExtension},
    {"pack", 3, SIZE_MAX, Pack}, {"unpack", 3, 3, Unpack}, {"configure", 0, 1, Configure},
};

std::optional<bool> YesNo(const std::wstring& Word) {
  if (Word == L"yes") return true;
  if (Word == L"no") return false;
  return std::nullopt;
}

std::vector<std::string> OverwriteButtons(const std::wstring& Word) {
  if (Word == L"yes") return {"Yes"};
  if (Word == L"no") return {"No"};
  // A question without a button for all is answered yes each time it comes.
  if (Word == L"all") return {"Yes to All", "Yes"};
  return {};
}

// Takes the option at Args[I] (and its value) out of Args; false when it is malformed.
bool TakeOption(TArgs& Args, size_t I) {
  const std::wstring Name = Args[I];
  const std::wstring* Value = I + 1 < Args.size() ? &Args[I + 1] : nullptr;
  size_t Taken = 1;
  if (Name == L"--no-progress") {
    Options.WithProgress = false;
  } else if (Name == L"--unattended") {
    Options.Unattended = true;
  } else if (Name == L"--accept") {
    Options.Accept = true;
  } else if (Name == L"--no-password") {
    Options.NoPassword = Options.Accept = true;
  } else if (!Value) {
    return false;
  } else if (Name == L"--cancel-at") {
    wchar_t* End = nullptr;
    const long Percent = std::wcstol(Value->c_str(), &End, 10);
    if (Value->empty() || *End || Percent < 0 || Percent > 100) return false;
    Options.CancelAtPercent = static_cast<int>(Percent);
    Taken = 2;
  } else if (Name == L"--level" || Name == L"--password") {
    (Name == L"--level" ? Options.Level : Options.Password) = *Value;
    Options.Accept = true;
    Taken = 2;
  } else if (Name == L"--overwrite") {
    Options.Overwrite = OverwriteButtons(*Value);
    if (Options.Overwrite.empty()) return false;
    Taken = 2;
  } else {
    auto Box = std::find_if(std::begin(BoxOptions), std::end(BoxOptions), [&](const TBoxOption& B) { return Name == B.Option; });
    if (Box == std::end(BoxOptions) || !YesNo(*Value)) return false;
    Options.Boxes[Box - std::begin(BoxOptions)] = YesNo(*Value);
    Options.Accept = true;
    Taken = 2;
  }
  Args.erase(Args.begin() + I, Args.begin() + I + Taken);
  return true;
}

// Takes the options out of Args; false when one is malformed.
bool TakeOptions(TArgs& Args) {
  for (size_t I = 0; I < Args.size();) {
    if (!Args[I].starts_with(L"--")) {
      ++I;
    } else if (!TakeOption(Args, I)) {
      return false;
    }
  }
  return !(Options.Password && Options.NoPassword);
}

TDialogStep Step(TDialogStep::TKind Kind, std::vector<std::string> Names, std::wstring Text = {}, bool Checked = false) {
  return {Kind, std::move(Names), std::move(Text), Checked};
}

// What the options say to the dialogs of molbek's plug-ins, each found by its caption.
std::vector<TDialogAnswer> DialogAnswers() {
  std::vector<TDialogAnswer> Answers;
  if (Options.Accept) {
    TDialogAnswer Zip{"ZIP Options", {}};
    if (Options.Level) Zip.Steps.push_back(Step(TDialogStep::SetEdit, {"Compression level:"}, *Options.Level));
    if (Options.Password || Options.NoPassword)
      Zip.Steps.push_back(Step(TDialogStep::SetBox, {"Use password"}, {}, Options.Password.has_value()));
    if (Options.Password) {
      Zip.Steps.push_back(Step(TDialogStep::SetEdit, {"Password:"}, *Options.Password));
      Zip.Steps.push_back(Step(TDialogStep::SetEditIfShown, {"Confirmation:"}, *Options.Password));
    }
    for (size_t I = 0; I < BoxCount; ++I)
      if (Options.Boxes[I]) Zip.Steps.push_back(Step(TDialogStep::SetBox, {BoxOptions[I].Box}, {}, *Options.Boxes[I]));
    Zip.Steps.push_back(Step(TDialogStep::CheckBoxes, {}));
    Zip.Steps.push_back(Step(TDialogStep::Press, {"OK"}));
    Answers.push_back(std::move(Zip));
  }
  if (Options.Password)
    Answers.push_back({"Password",
                       {Step(TDialogStep::SetEdit, {"Password:"}, *Options.Password), Step(TDialogStep::Press, {"OK"})}});
  if (Options.NoPassword) Answers.push_back({"Password", {Step(TDialogStep::Press, {"Cancel"})}});
  if (!Options.Overwrite.empty())
    Answers.push_back({"File Exists Alert", {Step(TDialogStep::Press, Options.Overwrite)}});
  return Answers;
}

int Run(const TArgs& Args) {
  const TArgs Rest(Args.begin() + 2, Args.end());
  for (const TCommand& Command : Commands) {
    if (WideToUtf8(Args[0]) != Command.Name) continue;
    if (Rest.size() < Command.MinArgs || Rest.size() > Command.MaxArgs) break;
    TPdlLibrary Library(PlugInPath(WindowsPath(Args[1]), TNameUse::Location));
    return Command.Run(Library, Rest);
  }
  return PutText(stderr, Usage), exUsage;
}

void PutError(const std::string& Utf8) {
  std::fflush(stdout);
  PutText(stderr, "pdlhost: " + Utf8 + "\n");
}

// Runs the command; a failure ends it with its message.
int RunReporting(const TArgs& Args) {
  try {
    return Run(Args);
  } catch (const EPlugInFailure& E) {
    PutError("the plug-in failed: " + AnsiToUtf8(E.what()));
    return exPlugInFailed;
  } catch (const EHostMessage& E) {
    PutError(E.what());
    return exHostError;
  } catch (const std::exception& E) {
    PutError(AnsiToUtf8(E.what()));
    return exHostError;
  }
}

// A crash inside a library ends the host with a message, never with a debugger's dialog.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* Pointers) {
  std::fflush(stdout);
  std::fprintf(stderr, "pdlhost: crashed: exception 0x%08lX at %p\n",
               static_cast<unsigned long>(Pointers->ExceptionRecord->ExceptionCode),
               Pointers->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  ExitProcess(exCrashed);
}

// The arguments as the shell gave them, in UTF-16: the ANSI ones lose what the code page lacks.
TArgs CommandLineArguments() {
  int Count = 0;
  LPWSTR* Words = CommandLineToArgvW(GetCommandLineW(), &Count);
  TArgs Args(Words + std::min(Count, 1), Words + Count);
  LocalFree(Words);
  return Args;
}
}  // namespace

int main() {
  SetUnhandledExceptionFilter(ReportCrash);
  TArgs Args = CommandLineArguments();
  if (!TakeOptions(Args) || Args.size() < 2) return PutText(stderr, Usage), exUsage;
  TDialogAnswerer Answers(DialogAnswers(), Options.Unattended);
  Answerer = &Answers;
  const int Status = RunReporting(Args);
  if (Answers.Failure().empty()) return Status;
  PutError(Answers.Failure());
  return exUnanswered;
}
