// The calling convention as the machine sees it: InitPlugInLib takes its record in EAX, every
// function reached through the records removes exactly its argument bytes, and all of them keep
// EBX, ESI, EDI and EBP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "PdlLibrary.h"
#include "TestSupport.h"

namespace {
// One call made by ProbeCall; the offsets are used by its assembly.
struct TProbe {
  void* Function;
  uint32_t Eax;
  uint32_t ArgCount;
  uint32_t Args[9];        // pushed last to first
  uint32_t Before[4];      // EBX, ESI, EDI, EBP loaded for the call
  uint32_t After[4];       // the same registers after it
  uint32_t BytesRemoved;   // ESP after the return minus ESP at the call
  uint32_t Result;         // EAX after the return
  uint32_t CallerEsp, ArgsEsp;
};
static_assert(offsetof(TProbe, Eax) == 4 && offsetof(TProbe, ArgCount) == 8 && offsetof(TProbe, Args) == 12);
static_assert(offsetof(TProbe, Before) == 48 && offsetof(TProbe, After) == 64);
static_assert(offsetof(TProbe, BytesRemoved) == 80 && offsetof(TProbe, Result) == 84);
static_assert(offsetof(TProbe, CallerEsp) == 88 && offsetof(TProbe, ArgsEsp) == 92);
}  // namespace

extern "C" TProbe Probe asm("PdlProbe");
extern "C" void ProbeCall() asm("PdlProbeCall");
TProbe Probe;

// Keeps the caller's registers, pushes the arguments, loads the known values, calls, records
// what came back, and returns on the stack it started with whatever the callee did to ESP.
asm(R"(
    .text
    .globl PdlProbeCall
PdlProbeCall:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, PdlProbe+88
    movl PdlProbe+8, %ecx
1:  jecxz 2f
    pushl PdlProbe+8(,%ecx,4)
    decl %ecx
    jmp 1b
2:  movl %esp, PdlProbe+92
    movl PdlProbe+48, %ebx
    movl PdlProbe+52, %esi
    movl PdlProbe+56, %edi
    movl PdlProbe+60, %ebp
    movl PdlProbe+4, %eax
    call *PdlProbe
    movl %eax, PdlProbe+84
    movl %ebx, PdlProbe+64
    movl %esi, PdlProbe+68
    movl %edi, PdlProbe+72
    movl %ebp, PdlProbe+76
    movl %esp, %eax
    subl PdlProbe+92, %eax
    movl %eax, PdlProbe+80
    movl PdlProbe+88, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace {
const char* const RegisterNames[4] = {"EBX", "ESI", "EDI", "EBP"};
constexpr uint32_t KnownRegisters[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};

using TArgs = std::vector<uint32_t>;
uint32_t Word(const void* Pointer) { return reinterpret_cast<uintptr_t>(Pointer); }

// Presses Cancel, or OK where there is none, on the first window the host window owns.
void CloseOwnedWindow(HWND Wnd) {
  if (!ClickButton(Wnd, "Cancel")) ClickButton(Wnd, "OK");
}

// Calls Function through the probe. False when the call ended with a failure passed to the host,
// so that nothing could be measured.
bool CallThroughProbe(void* Function, const TArgs& Args, uint32_t Eax, bool ShowsWindow) {
  Probe = TProbe{Function, Eax, static_cast<uint32_t>(Args.size()), {}, {}, {}, 0, 0, 0, 0};
  std::copy(Args.begin(), Args.end(), Probe.Args);
  std::copy(std::begin(KnownRegisters), std::end(KnownRegisters), Probe.Before);
  HWND Owner = HostWindow();
  std::unique_ptr<TWindowDriver> Closer;
  if (ShowsWindow)
    Closer = std::make_unique<TWindowDriver>([Owner](HWND W) { return GetWindow(W, GW_OWNER) == Owner; },
                                             CloseOwnedWindow);
  try {
    host::Guarded([] { ProbeCall(); });
  } catch (const EPlugInFailure& E) {
    std::printf("[  NOTE    ] not measured, the call failed: %s\n", E.what());
    return false;
  }
  return true;
}

void ExpectConvention(const std::string& What, uint32_t ArgumentBytes) {
  for (int R = 0; R < 4; ++R)
    EXPECT_EQ(Probe.After[R], KnownRegisters[R]) << What << " does not keep " << RegisterNames[R];
  EXPECT_EQ(Probe.BytesRemoved, ArgumentBytes) << What << " removes the wrong number of argument bytes";
}

struct TPlugInFunctionCase {
  const char* Name;
  int32_t Id;
  uint32_t ArgumentBytes;
  bool ShowsWindow;
  TArgs (*Arguments)(uint32_t Info, uint32_t Wnd);
};
// ProcessArchive gets Flags 0 (neither operation), so it has nothing to do.
const TPlugInFunctionCase PlugInFunctionCases[] = {
    {"ConfigurePlugIn", pfConfigure, 8, true, [](uint32_t Info, uint32_t Wnd) { return TArgs{Info, Wnd}; }},
    {"AboutPlugIn", pfAbout, 8, true, [](uint32_t Info, uint32_t Wnd) { return TArgs{Info, Wnd}; }},
    {"ProcessArchive", pfProcessArchive, 36, false,
     [](uint32_t Info, uint32_t Wnd) { return TArgs{Info, Wnd, 0, 0, Word(""), Word(""), Word("\0"), 0, 0}; }},
    {"TestExtension", pfTestExtension, 12, false,
     [](uint32_t Info, uint32_t) { return TArgs{Info, 0, Word("backup.zip")}; }},
};

const char* const LibraryNames[] = {"molbek.pdl", "tuskorn.pdl"};
}  // namespace

TEST(CallingConvention, InitPlugInLibTakesItsRecordInEaxAndKeepsRegisters) {
  for (const char* Name : LibraryNames) {
    TPdlLibrary Library(BuiltFile(Name));
    std::vector<unsigned char> Record(sizeof(TPlugInLibInfo), RecordSentinel);
    ASSERT_TRUE(CallThroughProbe(reinterpret_cast<void*>(Library.Init()), {}, Word(Record.data()), false));
    ExpectConvention(std::string(Name) + " InitPlugInLib", 0);
    EXPECT_STREQ(reinterpret_cast<TPlugInLibInfo*>(Record.data())->LibName, Name) << "the record came in EAX";
  }
}

TEST(CallingConvention, RecordFunctionsRemoveTheirArgumentBytesAndKeepRegisters) {
  uint32_t Wnd = Word(HostWindow());
  for (const char* Name : LibraryNames) {
    SCOPED_TRACE(Name);
    TPdlLibrary Library(BuiltFile(Name));
    TPlugInLibInfo* L = Library.Info();
    std::vector<unsigned char> Record(sizeof(TPlugInInfo), RecordSentinel);
    if (CallThroughProbe(reinterpret_cast<void*>(L->GetPlugInInfo), {1, Word(Record.data())}, 0, false))
      ExpectConvention("GetPlugInInfo", 8);
    if (L->ConfigureLib && CallThroughProbe(reinterpret_cast<void*>(L->ConfigureLib), {Wnd}, 0, true))
      ExpectConvention("ConfigureLib", 4);
    for (THostPlugIn& PlugIn : Library.QueryPlugIns()) {
      if (PlugIn.FillResult != prOk) continue;
      TPlugInInfo* Info = PlugIn.Info();
      SCOPED_TRACE(Info->Name);
      if (CallThroughProbe(reinterpret_cast<void*>(Info->GetPlugInFunc), {static_cast<uint32_t>(pfAbout)}, 0, false))
        ExpectConvention("GetPlugInFunc", 4);
      for (const TPlugInFunctionCase& C : PlugInFunctionCases) {
        void* Function = PlugIn.Function(C.Id);
        if (Function && CallThroughProbe(Function, C.Arguments(Word(Info), Wnd), 0, C.ShowsWindow))
          ExpectConvention(C.Name, C.ArgumentBytes);
      }
    }
  }
}
