// molbek's export and registration: the ZIP, TAR and CAB plug-ins and their constant records.
#include "CabPlugIn.h"
#include "LibraryUnits.h"
#include "PlugText.h"
#include "TarPlugIn.h"
#include "ZipPlugIn.h"
#include "molcmn.h"

// Answers the host in two steps: InitPlugInLib fills the library record and leaves GetPlugInInfo
// in it, and that function fills one plug-in's record by index. This declaration precedes the
// definitions because a namespace-scope const without extern would have internal linkage.
extern const TStandardPlugIn ZipPlugIn, TarPlugIn, CabPlugIn;

const TStandardPlugIn ZipPlugIn = {"ZIP files Plugin", "ZIP files plug-in for Velgrane Tessivant", "ZIP Archive",
                                   "ZIP", "ZIP plugin for Velgrane Tessivant", ZipProcessArchive};
const TStandardPlugIn TarPlugIn = {"TAR Plugin", "TAR plug-in for Velgrane Tessivant", "TAR Archive", "TAR",
                                   "TAR plugin for Velgrane Tessivant", TarProcessArchive};
const TStandardPlugIn CabPlugIn = {"CAB Plugin", "CAB plug-in for Velgrane Tessivant", "Cabinet", "CAB",
                                   "CAB plugin for Velgrane Tessivant", CabProcessArchive};

// The record is a template argument, so each plug-in gets its own function that needs only Info.
constexpr auto ZipFillPlugInInfo = StandardFillPlugInInfo<ZipPlugIn>;
constexpr auto TarFillPlugInInfo = StandardFillPlugInInfo<TarPlugIn>;
constexpr auto CabFillPlugInInfo = StandardFillPlugInInfo<CabPlugIn>;

static int __stdcall GetPlugInInfo(uint32_t Index, PPlugInInfo Info) {
  return GuardEntry([&] {
    // Indexes start at 1: 0 and 4 both give prBadIndex.
    switch (Index) {
      case 1: return ZipFillPlugInInfo(Info);
      case 2: return TarFillPlugInInfo(Info);
      case 3: return CabFillPlugInInfo(Info);
      default: return prBadIndex;
    }
  });
}

// On 32-bit x86, regparm(1) takes Info in EAX, not on the stack.
extern "C" __attribute__((regparm(1))) void InitPlugInLib(PPlugInLibInfo Info) {
  GuardEntry([&] {
    InitSharedUnitsOnFirstEntry();
    WritePlugInText(Info->LibName, "molbek.pdl");
    Info->MajorVersion = 1;
    Info->MinorVersion = 0;
    // Must match the cases of GetPlugInInfo; a fourth plug-in changes both.
    Info->PlugInCount = 3;
    WritePlugInText(Info->Copyright, MolbekCopyright);
    Info->InfoCount = 3;
    Info->LibFlags = lfStandardArc;
    Info->GetPlugInInfo = GetPlugInInfo;
    Info->Reserved = nullptr;
    Info->ConfigureLib = nullptr;
  });
}
