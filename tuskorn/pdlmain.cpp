// tuskorn's export and its host entries: one plug-in per archiver of the archiver list file.
#include <cstring>

#include "ArcCfgDlg.h"
#include "ArcList.h"
#include "ArcsCfgDlg.h"
#include "ArcProcess.h"
#include "EntryGuard.h"
#include "Forms.h"
#include "LibraryUnits.h"
#include "PlugText.h"

namespace {
const char* const Copyright = "Copyright (c) 2027 The tuskorn developers";

// The plug-in count, taken at registration only.
int ArcCount = 0;

// Confirmed or cancelled, the answer is the same.
int __stdcall ConfigurePlugIn(PPlugInInfo Info, HWND Wnd) {
  return GuardEntry([&] {
    TOwnerWindowScope Owner(Wnd);
    ConfigureArc(Info->PlugInData);
    return prOk;
  });
}

// The host registers the library again after a confirmed list: the plug-ins follow its rows.
int __stdcall ConfigureLib(HWND Wnd) {
  return GuardEntry([&] {
    TOwnerWindowScope Owner(Wnd);
    TArcsCfgDialog Dialog;
    return Dialog.ShowModal() == mrOk ? prConfigChanged : prNone;
  });
}

int __stdcall AboutPlugIn(PPlugInInfo, HWND Wnd) {
  return GuardEntry([&] {
    std::string Text =
        std::string("Archive files support plugin for Velgrane Tessivant\r\n\r\nVelgrane Project.\r\n") + Copyright;
    MessageBoxA(Wnd, Text.c_str(), "Velgrane Tessivant Custom archive operations Plug-In", MB_ICONINFORMATION | MB_OK);
    return prOk;
  });
}

int __stdcall TestExtension(PPlugInInfo Info, uint32_t, const char* FileName) {
  return GuardEntry([&] {
    TCustomArc Arc;
    if (!ReadArc(Info->PlugInData, Arc) || Arc.Extension.empty()) return prNo;
    std::string Wanted = Arc.Extension[0] == '.' ? Arc.Extension : "." + Arc.Extension;
    return AnsiUpperCase(ExtractFileExt(FileName)) == AnsiUpperCase(Wanted) ? prOk : prNo;
  });
}

void* __stdcall GetPlugInFunc(int32_t Id) {
  switch (Id) {
    case pfConfigure: return reinterpret_cast<void*>(ConfigurePlugIn);
    case pfAbout: return reinterpret_cast<void*>(AboutPlugIn);
    case pfProcessArchive: return reinterpret_cast<void*>(ProcessArchive);
    case pfTestExtension: return reinterpret_cast<void*>(TestExtension);
    default: return nullptr;
  }
}

int FillPlugInInfo(int Index, PPlugInInfo Info) {
  TCustomArc Arc;
  if (!ReadArc(Index, Arc)) return prNo;
  FillPlugInRecord(Info,
                   {Arc.Extension + " archive files Plugin",
                    Arc.Extension + " archive files plug-in for Velgrane Tessivant", Arc.Name, Arc.Extension},
                   piCustomArc, GetPlugInFunc);
  Info->PlugInData = Index;
  return prOk;
}

int __stdcall GetPlugInInfo(uint32_t Index, PPlugInInfo Info) {
  return GuardEntry([&] {
    if (Index < 1 || static_cast<int64_t>(Index) > ArcCount) return prBadIndex;
    return FillPlugInInfo(static_cast<int>(Index), Info);
  });
}
}  // namespace

extern "C" __attribute__((regparm(1))) void InitPlugInLib(PPlugInLibInfo Info) {
  GuardEntry([&] {
    InitSharedUnitsOnFirstEntry();
    ArcCount = GetArcCount();
    WritePlugInText(Info->LibName, "tuskorn.pdl");
    Info->MajorVersion = 1;
    Info->MinorVersion = 0;
    Info->PlugInCount = ArcCount;
    WritePlugInText(Info->Copyright, Copyright);
    std::memset(Info->Description, 0, sizeof(Info->Description));
    WritePlugInText(Info->Description, "Custom archives");
    Info->InfoCount = ArcCount;
    Info->LibFlags = lfCustomArc;
    Info->GetPlugInInfo = GetPlugInInfo;
    Info->Reserved = nullptr;
    Info->ConfigureLib = ConfigureLib;
  });
}
