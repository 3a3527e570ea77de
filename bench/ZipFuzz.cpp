// Mutation harness of the ZIP unpack: mutates seed archives and unpacks each mutant through the
// plug-in's entry in this one process, counting failures by message, dialogs by caption, writes
// outside the target, oversized output, hangs and crashes. A hang or a crash ends the process
// (exit 98 or 99) with the mutant kept as "current.zip"; bench/fuzz/zip-fuzz.sh starts it again.
// Usage: zipfuzz.exe MOLBEK.PDL WORK-FOLDER RANDOM-SEED SECONDS SEED.ZIP...
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "LongPaths.h"
#include "PdlLibrary.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

// Far beyond what any seed's unpack takes: only a run that makes no progress gets there.
constexpr ULONGLONG HangMilliseconds = 60000;
// Output beyond this from seeds of a few hundred KB is a bomb worth a look.
constexpr int64_t LargeOutputBytes = 64 * 1024 * 1024;
constexpr const char* Password = "secret";

std::string WorkFolder;
std::atomic<ULONGLONG> RunStarted{0};  // 0 between runs

std::string ReadFileBytes(const std::string& Path) { return ReadWholeFile(Path); }

void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  HANDLE File = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot write %s\n", Path.c_str());
    std::exit(2);
  }
  DWORD Written = 0;
  WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
  CloseHandle(File);
}

void AppendLine(const std::string& Path, const std::string& Line) {
  if (FILE* F = std::fopen(Path.c_str(), "ab")) {
    std::fprintf(F, "%s\n", Line.c_str());
    std::fclose(F);
  }
}

// Keeps the mutant that made a finding under Kind, and says what it was.
void KeepFinding(const std::string& Kind, const std::string& Mutant, const std::string& What) {
  static int Kept = 0;
  const std::string Name = WorkFolder + "\\" + Kind + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++Kept) + ".zip";
  WriteFileBytes(Name, Mutant);
  AppendLine(WorkFolder + "\\findings.txt", Kind + "\t" + Name + "\t" + What);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* Pointers) {
  char Line[128];
  std::snprintf(Line, sizeof(Line), "crash\t%08lX at %p", Pointers->ExceptionRecord->ExceptionCode,
                Pointers->ExceptionRecord->ExceptionAddress);
  AppendLine(WorkFolder + "\\events.txt", Line);
  ExitProcess(99);
}

// Ends the process when one unpack runs past the limit; the mutant is "current.zip".
DWORD WINAPI Watchdog(void*) {
  for (;;) {
    Sleep(1000);
    const ULONGLONG Started = RunStarted;
    if (Started != 0 && GetTickCount64() - Started > HangMilliseconds) {
      AppendLine(WorkFolder + "\\events.txt", "hang");
      ExitProcess(98);
    }
  }
}

std::map<std::string, int> Dialogs;  // caption and text -> times shown
CRITICAL_SECTION DialogLock;

// Answers the dialogs a run shows as an unattended user would: the password of the seeds, and
// "No" (or the only button) for every message box.
DWORD WINAPI DialogAnswerer(void*) {
  for (;;) {
    Sleep(20);
    EnumWindows(
        [](HWND W, LPARAM) WINAPI -> BOOL {
          DWORD Process = 0;
          GetWindowThreadProcessId(W, &Process);
          if (Process != GetCurrentProcessId() || !IsWindowVisible(W) || W == HostWindow()) return TRUE;
          const std::string Caption = WindowText(W);
          if (Caption == "Password") {
            HWND Edit = FindWindowExA(W, nullptr, "Edit", nullptr);
            if (!Edit) Edit = FindWindowExA(W, nullptr, "TEdit", nullptr);
            if (Edit) SendMessageA(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Password));
            ClickButton(W, "OK");
            // A modal loop waiting for messages sees the click's result only with the next one.
            PostMessageA(W, WM_NULL, 0, 0);
          } else if (WindowClass(W) == "#32770") {
            EnterCriticalSection(&DialogLock);
            ++Dialogs[Caption + ": " + DialogStaticText(W)];
            LeaveCriticalSection(&DialogLock);
            if (!ClickButton(W, "&No") && !ClickButton(W, "No") && !ClickButton(W, "OK")) PostMessageA(W, WM_CLOSE, 0, 0);
            PostMessageA(W, WM_NULL, 0, 0);
          }
          return TRUE;
        },
        0);
  }
}

// The mutations: random bytes and bits, the fields of the records found by their signatures set
// to edge values, and cuts, insertions and copies of whole ranges.
class TMutator {
 public:
  explicit TMutator(uint32_t Seed) : FRandom(Seed) {}

  std::string Mutate(std::string Bytes) {
    const int Steps = 1 + Below(4);
    for (int I = 0; I < Steps && !Bytes.empty(); ++I) Step(Bytes);
    return Bytes;
  }

 private:
  uint32_t Below(uint32_t N) { return N == 0 ? 0 : FRandom() % N; }

  static constexpr uint32_t EdgeValues[] = {0,          1,          2,          0x7F,       0x80,      0xFF,
                                            0x100,      0x7FFF,     0x8000,     0xFFFF,     0x10000,   0x7FFFFFFF,
                                            0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0x04034B50, 0x02014B50};

  uint32_t EdgeValue() { return EdgeValues[Below(sizeof(EdgeValues) / sizeof(EdgeValues[0]))]; }

  static void Put(std::string& Bytes, size_t At, uint32_t Value, int Width) {
    for (int I = 0; I < Width && At + I < Bytes.size(); ++I) Bytes[At + I] = static_cast<char>(Value >> (8 * I));
  }

  // Positions of the records of one kind.
  static std::vector<size_t> Records(const std::string& Bytes, char Kind1, char Kind2) {
    std::vector<size_t> Found;
    const char Signature[4] = {'P', 'K', Kind1, Kind2};
    for (size_t P = Bytes.find(Signature, 0, 4); P != std::string::npos; P = Bytes.find(Signature, P + 1, 4))
      Found.push_back(P);
    return Found;
  }

  // A field of a local header, central record or end record: sizes, offsets, lengths, method, flags.
  void MutateField(std::string& Bytes) {
    struct TField {
      int Offset, Width;
    };
    static const TField LocalFields[] = {{6, 2}, {8, 2}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}};
    static const TField CentralFields[] = {{4, 2},  {8, 2},  {10, 2}, {16, 4}, {20, 4}, {24, 4},
                                           {28, 2}, {30, 2}, {32, 2}, {34, 2}, {38, 4}, {42, 4}};
    static const TField EndFields[] = {{4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}, {20, 2}};
    const uint32_t Kind = Below(3);
    const std::vector<size_t> At = Kind == 0 ? Records(Bytes, 3, 4) : Kind == 1 ? Records(Bytes, 1, 2)
                                                                                : Records(Bytes, 5, 6);
    if (At.empty()) return;
    const size_t Record = At[Below(static_cast<uint32_t>(At.size()))];
    const TField Field = Kind == 0   ? LocalFields[Below(std::size(LocalFields))]
                         : Kind == 1 ? CentralFields[Below(std::size(CentralFields))]
                                     : EndFields[Below(std::size(EndFields))];
    uint32_t Value = EdgeValue();
    // Small moves of a value are as telling as edge values.
    if (Below(2) == 0 && Record + Field.Offset + Field.Width <= Bytes.size()) {
      uint32_t Old = 0;
      for (int I = 0; I < Field.Width; ++I) Old |= uint32_t(uint8_t(Bytes[Record + Field.Offset + I])) << (8 * I);
      Value = Old + static_cast<uint32_t>(static_cast<int>(Below(65)) - 32);
    }
    Put(Bytes, Record + Field.Offset, Value, Field.Width);
  }

  // Characters that names must be safe against, put into a stored name.
  void MutateName(std::string& Bytes) {
    const bool Central = Below(2) == 0;
    const std::vector<size_t> At = Central ? Records(Bytes, 1, 2) : Records(Bytes, 3, 4);
    if (At.empty()) return;
    const size_t Record = At[Below(static_cast<uint32_t>(At.size()))];
    const size_t NameAt = Record + (Central ? 46 : 30);
    const size_t LengthAt = Record + (Central ? 28 : 26);
    if (LengthAt + 2 > Bytes.size()) return;
    const uint32_t Length = uint8_t(Bytes[LengthAt]) | uint8_t(Bytes[LengthAt + 1]) << 8;
    if (Length == 0 || NameAt + Length > Bytes.size()) return;
    static const char* const Pieces[] = {"../", "..\\", "/", "\\", ":", "C:", "\\\\", "*", "?", ".", " ",
                                         "\x01", "con", "\xC3\xA9", "\xE2\x82", "//"};
    const std::string Piece = Pieces[Below(std::size(Pieces))];
    const size_t P = NameAt + Below(Length);
    Bytes.replace(P, std::min(Piece.size(), NameAt + Length - P), Piece.substr(0, NameAt + Length - P));
  }

  void Step(std::string& Bytes) {
    const size_t Size = Bytes.size();
    switch (Below(9)) {
      case 0:
        Bytes[Below(Size)] ^= static_cast<char>(1 << Below(8));
        break;
      case 1:
        Bytes[Below(Size)] = static_cast<char>(EdgeValue());
        break;
      case 2:
      case 3:
        MutateField(Bytes);
        break;
      case 4:
        MutateName(Bytes);
        break;
      case 5:
        Bytes.resize(Below(Size));
        break;
      case 6: {
        const size_t At = Below(Size), Count = 1 + Below(64);
        std::string Inserted;
        for (size_t I = 0; I < Count; ++I) Inserted += static_cast<char>(Below(256));
        Bytes.insert(At, Inserted);
        break;
      }
      case 7: {
        const size_t At = Below(Size);
        Bytes.erase(At, 1 + Below(64));
        break;
      }
      case 8: {
        // A range copied elsewhere: records met twice, data that points into other data.
        const size_t From = Below(Size), Count = 1 + Below(static_cast<uint32_t>(std::min<size_t>(Size - From, 4096)));
        Bytes.insert(Below(Size), Bytes.substr(From, Count));
        break;
      }
    }
  }

  std::mt19937 FRandom;
};

// Names directly in Folder, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& Folder) {
  std::vector<std::wstring> Names;
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Folder + L"\\*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return Names;
  do {
    const std::wstring Name = Data.cFileName;
    if (Name != L"." && Name != L"..") Names.push_back(Name);
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  std::sort(Names.begin(), Names.end());
  return Names;
}

int64_t BytesBelow(const std::string& Root) {
  int64_t Total = 0;
  std::vector<std::wstring> Folders = {LongPathForm(AnsiToWide(Root))};
  for (size_t I = 0; I < Folders.size(); ++I) {
    WIN32_FIND_DATAW Data;
    HANDLE Find = FindFirstFileW((Folders[I] + L"\\*").c_str(), &Data);
    if (Find == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring Name = Data.cFileName;
      if (Name == L"." || Name == L"..") continue;
      if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        Folders.push_back(Folders[I] + L"\\" + Name);
      else
        Total += int64_t(Data.nFileSizeHigh) << 32 | Data.nFileSizeLow;
    } while (FindNextFileW(Find, &Data));
    FindClose(Find);
  }
  return Total;
}

std::string FirstLine(const std::string& Text) { return Text.substr(0, Text.find('\n')); }

// A failure message with the archive's own names taken out, so that alike ones count together.
std::string MessageKind(const std::string& Message, const std::string& Archive) {
  std::string Line = FirstLine(Message);
  for (size_t P; (P = Line.find(Archive)) != std::string::npos;) Line.replace(P, Archive.size(), "ARCHIVE");
  for (char& C : Line)
    if (C >= '0' && C <= '9') C = '#';
  return Line.substr(0, 160);
}

// The counts of this process, written out now and then so that a hang or a crash keeps them.
struct TTally {
  int Runs = 0, Escapes = 0, Large = 0;
  int64_t LargestOutput = 0;
  std::map<std::string, int> Results, Failures;

  // One line per count, summed over restarts by the script.
  void Write() const {
    std::string Summary = "runs\t" + std::to_string(Runs) + "\nescapes\t" + std::to_string(Escapes) + "\nlarge\t" +
                          std::to_string(Large) + "\nlargest-output\t" + std::to_string(LargestOutput) + "\n";
    for (const auto& [Name, Count] : Results) Summary += "result " + Name + "\t" + std::to_string(Count) + "\n";
    for (const auto& [Kind, Count] : Failures) Summary += "failure " + Kind + "\t" + std::to_string(Count) + "\n";
    EnterCriticalSection(&DialogLock);
    for (const auto& [Kind, Count] : Dialogs) {
      std::string OneLine = Kind;
      for (char& C : OneLine)
        if (C == '\n' || C == '\t' || C == '\r') C = ' ';
      Summary += "dialog " + OneLine + "\t" + std::to_string(Count) + "\n";
    }
    LeaveCriticalSection(&DialogLock);
    WriteFileBytes(WorkFolder + "\\summary-" + std::to_string(GetCurrentProcessId()) + ".txt", Summary);
  }
};

constexpr int SummaryEveryRuns = 200;

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 6) {
    std::fprintf(stderr, "usage: zipfuzz MOLBEK.PDL WORK-FOLDER RANDOM-SEED SECONDS SEED.ZIP...\n");
    return 64;
  }
  WorkFolder = Argv[2];
  const uint32_t RandomSeed = static_cast<uint32_t>(std::strtoul(Argv[3], nullptr, 10));
  const ULONGLONG Seconds = std::strtoull(Argv[4], nullptr, 10);
  std::vector<std::string> Seeds;
  for (int I = 5; I < Argc; ++I) Seeds.push_back(ReadFileBytes(Argv[I]));

  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrash);
  InitializeCriticalSection(&DialogLock);
  TPdlLibrary Library(Argv[1]);
  THostPlugIn PlugIn = Library.FindPlugIn("ZIP");
  auto Process = reinterpret_cast<TProcessArchive>(PlugIn.Function(pfProcessArchive));
  HWND Host = HostWindow();
  CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
  CreateThread(nullptr, 0, DialogAnswerer, nullptr, 0, nullptr);

  // Three folders above the target, each of which must hold only what is named here; the
  // temporary folder and the drive root must stay as they were.
  const std::string Box = WorkFolder + "\\box";
  const std::string Mid = Box + "\\a", Inner = Mid + "\\b", Target = Inner + "\\out";
  const std::string Archive = Inner + "\\in.zip";
  RemoveTree(Box);
  CreateDirectoryA(Box.c_str(), nullptr);
  CreateDirectoryA(Mid.c_str(), nullptr);
  CreateDirectoryA(Inner.c_str(), nullptr);
  const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> Watched = {
      {AnsiToWide(Box), {L"a"}}, {AnsiToWide(Mid), {L"b"}}, {AnsiToWide(Inner), {L"in.zip", L"out"}}};
  const std::wstring DriveRoot = L"C:";
  const std::vector<std::wstring> RootBefore = NamesIn(DriveRoot);

  TMutator Mutator(RandomSeed);
  TTally Tally;
  const ULONGLONG End = GetTickCount64() + Seconds * 1000;
  while (GetTickCount64() < End) {
    const std::string Mutant = Mutator.Mutate(Seeds[Tally.Runs % Seeds.size()]);
    WriteFileBytes(WorkFolder + "\\current.zip", Mutant);
    WriteFileBytes(Archive, Mutant);
    RemoveTree(Target);
    ++Tally.Runs;
    RunStarted = GetTickCount64();
    try {
      const int Result = host::Guarded([&] {
        return Process(PlugIn.Info(), Host, opUnpack, 0, Archive.c_str(), Target.c_str(), "\0", 0, nullptr);
      });
      ++Tally.Results[ResultName(Result)];
    } catch (const EPlugInFailure& E) {
      ++Tally.Results["failure"];
      ++Tally.Failures[MessageKind(E.what(), Archive)];
    }
    RunStarted = 0;

    std::string Outside;
    for (const auto& [Folder, Expected] : Watched)
      for (const std::wstring& Name : NamesIn(Folder))
        if (std::find(Expected.begin(), Expected.end(), Name) == Expected.end())
          Outside += " " + WideToAnsi(Folder + L"\\" + Name);
    for (const std::wstring& Name : NamesIn(DriveRoot))
      if (!std::binary_search(RootBefore.begin(), RootBefore.end(), Name)) Outside += " C:\\" + WideToAnsi(Name);
    if (!Outside.empty()) {
      ++Tally.Escapes;
      KeepFinding("escape", Mutant, Outside);
      RemoveTree(Box);
      CreateDirectoryA(Box.c_str(), nullptr);
      CreateDirectoryA(Mid.c_str(), nullptr);
      CreateDirectoryA(Inner.c_str(), nullptr);
    }
    const int64_t Output = BytesBelow(Target);
    Tally.LargestOutput = std::max(Tally.LargestOutput, Output);
    if (Output > LargeOutputBytes) {
      ++Tally.Large;
      KeepFinding("large", Mutant, std::to_string(Output) + " bytes");
    }
    if (Tally.Runs % SummaryEveryRuns == 0) Tally.Write();
  }
  RemoveTree(Box);
  Tally.Write();
  ExitProcess(0);
}
