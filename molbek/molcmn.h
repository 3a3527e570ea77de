// What molbek's three plug-ins share: their constant record values, About box, extension test
// and function getter, each instantiated once per plug-in.
#pragma once
#include <string>

#include "EntryGuard.h"
#include "PlugIntf.h"

extern const char* const MolbekCopyright;

struct TStandardPlugIn {
  const char* Name;
  const char* Description;
  const char* TypeName;
  const char* Extension;  // without the dot, upper case
  const char* AboutFirstLine;
  TProcessArchive ProcessArchive;
};

void FillStandardPlugInInfo(PPlugInInfo Info, const TStandardPlugIn& PlugIn, TGetPlugInFunc GetPlugInFunc);
int ShowStandardAbout(HWND Wnd, const TStandardPlugIn& PlugIn);
// prOk when the extension of FileName is PlugIn's, compared after upper-casing; else prNo.
int TestStandardExtension(const char* FileName, const TStandardPlugIn& PlugIn);

template <const TStandardPlugIn& PlugIn>
int __stdcall StandardAboutPlugIn(PPlugInInfo, HWND Wnd) {
  return GuardEntry([&] { return ShowStandardAbout(Wnd, PlugIn); });
}

template <const TStandardPlugIn& PlugIn>
int __stdcall StandardTestExtension(PPlugInInfo, uint32_t, const char* FileName) {
  return GuardEntry([&] { return TestStandardExtension(FileName, PlugIn); });
}

template <const TStandardPlugIn& PlugIn>
void* __stdcall StandardGetPlugInFunc(int32_t Id) {
  switch (Id) {
    case pfAbout: return reinterpret_cast<void*>(StandardAboutPlugIn<PlugIn>);
    case pfProcessArchive: return reinterpret_cast<void*>(PlugIn.ProcessArchive);
    case pfTestExtension: return reinterpret_cast<void*>(StandardTestExtension<PlugIn>);
    default: return nullptr;
  }
}

template <const TStandardPlugIn& PlugIn>
int StandardFillPlugInInfo(PPlugInInfo Info) {
  FillStandardPlugInInfo(Info, PlugIn, StandardGetPlugInFunc<PlugIn>);
  return prOk;
}
