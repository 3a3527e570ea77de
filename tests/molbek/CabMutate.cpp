// Mutated cabinets through the CAB plug-in's unpack, many in one process: each case is a seed
// cabinet (or a set of them) with a few bytes changed, unpacked into a folder that already holds
// a file, which must come through byte for byte. A crash or a hang ends the process with its own
// exit status; CabMutate.sh records the case and starts again after it.
// Usage: cab_mutate SEEDS WORK FIRST END
//   SEEDS: one folder per seed, holding one cabinet or the cabinets of one set
//   WORK:  WORK\case is the current case, WORK\current its number, WORK\results.tsv the outcomes
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PdlLibrary.h"
#include "PlugInRun.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
constexpr UINT CrashStatus = 4, HangStatus = 3;
constexpr DWORD HangMs = 15000;

struct TSeed {
  std::string Name;                // its folder's name
  std::vector<std::string> Files;  // the cabinets' names, sorted
  std::vector<std::string> Data;
};

// A small, fixed generator: a case number gives the same mutation on every run.
class TRandom {
 public:
  explicit TRandom(uint64_t Seed) : FState(Seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 7;
    FState ^= FState << 17;
    return uint32_t(FState >> 16);
  }
  uint32_t Below(uint32_t N) { return N == 0 ? 0 : Next() % N; }

 private:
  uint64_t FState;
};

const uint32_t Interesting[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFD, 0xFFFE, 0xFFFF,
                                0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 36, 44, 8000, 32768, 38912};

void Put(std::string& Data, size_t At, uint32_t Value, int Bytes) {
  for (int I = 0; I < Bytes && At + I < Data.size(); ++I) Data[At + I] = char(Value >> (8 * I));
}

// One to four changes, most of them in the header and the tables that follow it.
void Mutate(std::string& Data, TRandom& R) {
  int Count = 1 + int(R.Below(4));
  for (int I = 0; I < Count && !Data.empty(); ++I) {
    size_t Head = std::min<size_t>(Data.size(), 1 + R.Below(2) * 255 + 64);
    switch (R.Below(7)) {
      case 0: Data[R.Below(uint32_t(Head))] ^= char(1 << R.Below(8)); break;
      case 1: Data[R.Below(uint32_t(Data.size()))] ^= char(1 + R.Below(255)); break;
      case 2: Put(Data, R.Below(uint32_t(Head)), Interesting[R.Below(std::size(Interesting))], 2); break;
      case 3: Put(Data, R.Below(uint32_t(Head)), Interesting[R.Below(std::size(Interesting))], 4); break;
      case 4: Data.resize(R.Below(uint32_t(Data.size()))); break;
      case 5: {
        size_t At = R.Below(uint32_t(Data.size()));
        for (size_t N = 1 + R.Below(64); N > 0 && At < Data.size(); --N) Data[At++] = char(R.Next());
        break;
      }
      default: Data.append(1 + R.Below(300), char(R.Next())); break;
    }
  }
}

std::vector<std::string> FilesIn(const std::string& Folder, bool Folders) {
  std::vector<std::string> Names;
  WIN32_FIND_DATAA Found;
  HANDLE Search = FindFirstFileA((Folder + "\\*").c_str(), &Found);
  if (Search == INVALID_HANDLE_VALUE) return Names;
  do {
    bool IsFolder = Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    std::string Name = Found.cFileName;
    if (Name != "." && Name != ".." && IsFolder == Folders) Names.push_back(Name);
  } while (FindNextFileA(Search, &Found));
  FindClose(Search);
  std::sort(Names.begin(), Names.end());
  return Names;
}

void WriteBytes(const std::string& Path, const std::string& Data) {
  FILE* F = fopen(Path.c_str(), "wb");
  if (!F) return;
  fwrite(Data.data(), 1, Data.size(), F);
  fclose(F);
}

std::vector<TSeed> LoadSeeds(const std::string& Folder) {
  std::vector<TSeed> Seeds;
  for (const std::string& Name : FilesIn(Folder, true)) {
    TSeed Seed{Name, FilesIn(Folder + "\\" + Name, false), {}};
    for (const std::string& File : Seed.Files) Seed.Data.push_back(ReadWholeFile(Folder + "\\" + Name + "\\" + File));
    if (!Seed.Files.empty()) Seeds.push_back(std::move(Seed));
  }
  return Seeds;
}

volatile DWORD CaseStart = 0;  // tick count of the running case; 0 between cases

// Any of these in the library or the plug-in ends the process: the state after one is not to be
// trusted. The host's own failure code passes on to the host's handler.
LONG CALLBACK EndOnCrash(EXCEPTION_POINTERS* Pointers) {
  switch (Pointers->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_STACK_OVERFLOW:
    case 0xC0000374:  // heap corruption
      fprintf(stderr, "crash: exception %08lx at %p\n", Pointers->ExceptionRecord->ExceptionCode,
              Pointers->ExceptionRecord->ExceptionAddress);
      fflush(stderr);
      TerminateProcess(GetCurrentProcess(), CrashStatus);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

DWORD WINAPI Watch(void*) {
  for (;;) {
    Sleep(500);
    DWORD Start = CaseStart;
    // Signed: the start may be a tick ahead of the clock read here.
    if (Start != 0 && int32_t(GetTickCount() - Start) > int32_t(HangMs)) {
      fprintf(stderr, "hang\n");
      fflush(stderr);
      TerminateProcess(GetCurrentProcess(), HangStatus);
    }
  }
}

void __stdcall Quiet(int32_t, const char*, const char*, const char*, const char*, bool*) {}

std::string OneLine(std::string Text) {
  std::replace_if(Text.begin(), Text.end(), [](char C) { return C == '\n' || C == '\r' || C == '\t'; }, ' ');
  return Text.substr(0, 160);
}
}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 5) {
    fprintf(stderr, "usage: cab_mutate SEEDS WORK FIRST END\n");
    return 64;
  }
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  std::vector<TSeed> Seeds = LoadSeeds(Argv[1]);
  if (Seeds.empty()) {
    fprintf(stderr, "no seeds in %s\n", Argv[1]);
    return 64;
  }
  std::string Work = Argv[2];
  long First = atol(Argv[3]), End = atol(Argv[4]);
  AddVectoredExceptionHandler(0, EndOnCrash);
  CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr);
  FILE* Results = fopen((Work + "\\results.tsv").c_str(), "ab");
  std::string Case = Work + "\\case";
  for (long N = First; N < End; ++N) {
    TRandom R{uint64_t(N)};
    const TSeed& Seed = Seeds[R.Below(uint32_t(Seeds.size()))];
    size_t Mutated = R.Below(uint32_t(Seed.Files.size()));
    size_t Opened = R.Below(2) ? Mutated : 0;
    RemoveTree(Case);
    CreateDirectoryA(Case.c_str(), nullptr);
    CreateDirectoryA((Case + "\\out").c_str(), nullptr);
    for (size_t I = 0; I < Seed.Files.size(); ++I) {
      std::string Data = Seed.Data[I];
      if (I == Mutated) Mutate(Data, R);
      WriteBytes(Case + "\\" + Seed.Files[I], Data);
    }
    const std::string Older = "an older file that must stay";
    WriteBytes(Case + "\\out\\older.txt", Older);
    WriteBytes(Work + "\\current", IntToStr(int(N)) + "\t" + Seed.Name + "\t" + Seed.Files[Mutated] + "\n");
    std::string Outcome, Message;
    CaseStart = GetTickCount() | 1;
    try {
      int Result = RunPlugIn("CAB", opUnpack, Case + "\\" + Seed.Files[Opened], Case + "\\out", {}, Quiet);
      Outcome = Result == prOk ? "ok" : "result " + IntToStr(Result);
    } catch (const EPlugInFailure& E) {
      Outcome = "refused";
      Message = E.what();
    }
    CaseStart = 0;
    if (ReadWholeFile(Case + "\\out\\older.txt") != Older) Outcome = "older-file-changed";
    fprintf(Results, "%ld\t%s\t%s\t%s\t%s\n", N, Seed.Name.c_str(), Seed.Files[Mutated].c_str(), Outcome.c_str(),
            OneLine(Message).c_str());
    if (N % 100 == 0) fflush(Results);
  }
  fclose(Results);
  return 0;
}
