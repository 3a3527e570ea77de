// tuskorn's export: registers one plug-in per configured archiver.
#include "EntryGuard.h"
#include "LibraryUnits.h"
#include "PlugText.h"

static int __stdcall GetPlugInInfo(uint32_t, PPlugInInfo) { return prBadIndex; }

extern "C" __attribute__((regparm(1))) void InitPlugInLib(PPlugInLibInfo Info) {
  GuardEntry([&] {
    InitSharedUnitsOnFirstEntry();
    WritePlugInText(Info->LibName, "tuskorn.pdl");
    Info->MajorVersion = 1;
    Info->MinorVersion = 0;
    Info->PlugInCount = 0;
    WritePlugInText(Info->Copyright, "Copyright (c) 2027 The tuskorn developers");
    WritePlugInText(Info->Description, "Custom archives");
    Info->InfoCount = 0;
    Info->LibFlags = lfCustomArc;
    Info->GetPlugInInfo = GetPlugInInfo;
    Info->Reserved = nullptr;
    Info->ConfigureLib = nullptr;
  });
}
