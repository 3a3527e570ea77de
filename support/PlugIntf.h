// The host plug-in interface: record layouts, function types, ids, flags and result codes.
// Types and constants only; both libraries and the host program include it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <windows.h>

constexpr int PlugInTextBytes = 261;
using TPlugInText = char[PlugInTextBytes];

struct TPlugInInfo;
using PPlugInInfo = TPlugInInfo*;

// Every function reached through a record is stdcall; InitPlugInLib takes its record in EAX.
using TGetPlugInInfo = int(__stdcall*)(uint32_t Index, PPlugInInfo Info);
using TGetPlugInFunc = void*(__stdcall*)(int32_t Id);
using TConfigureLib = int(__stdcall*)(HWND Wnd);
using TConfigurePlugIn = int(__stdcall*)(PPlugInInfo Info, HWND Wnd);
using TAboutPlugIn = int(__stdcall*)(PPlugInInfo Info, HWND Wnd);
using TProgressProc = void(__stdcall*)(int32_t Position, const char* Caption, const char* FileName,
                                       const char* FromName, const char* ToName, bool* Cancel);
using TProcessArchive = int(__stdcall*)(PPlugInInfo Info, HWND Wnd, uint32_t Flags, uint32_t Reserved1,
                                        const char* Source, const char* Target, const char* FileList,
                                        uint32_t Reserved2, TProgressProc Progress);
using TTestExtension = int(__stdcall*)(PPlugInInfo Info, uint32_t Reserved, const char* FileName);

struct TPlugInLibInfo {
  uint32_t HostHeader;
  TPlugInText LibName;
  int32_t MajorVersion;
  int32_t MinorVersion;
  int32_t PlugInCount;
  TPlugInText Copyright;
  TPlugInText Description;
  int32_t InfoCount;
  uint32_t LibFlags;
  TGetPlugInInfo GetPlugInInfo;
  void* Reserved;
  TConfigureLib ConfigureLib;
};
using PPlugInLibInfo = TPlugInLibInfo*;

struct TPlugInInfo {
  uint32_t HostHeader;
  TPlugInText Name;
  TPlugInText Description;
  int32_t PlugInKind;
  TPlugInText TypeName;
  TPlugInText HostText1;
  TPlugInText HostText2;
  TPlugInText Extension;
  int32_t Reserved;
  uint32_t Flags;
  uint32_t HostValue;
  int32_t PlugInData;
  TGetPlugInFunc GetPlugInFunc;
};

using TInitPlugInLib = void(__attribute__((regparm(1))) *)(PPlugInLibInfo Info);

// The host allocates these records; every offset is part of the contract.
static_assert(sizeof(void*) == 4, "the host interface is 32-bit");
static_assert(offsetof(TPlugInLibInfo, LibName) == 4);
static_assert(offsetof(TPlugInLibInfo, MajorVersion) == 268);
static_assert(offsetof(TPlugInLibInfo, MinorVersion) == 272);
static_assert(offsetof(TPlugInLibInfo, PlugInCount) == 276);
static_assert(offsetof(TPlugInLibInfo, Copyright) == 280);
static_assert(offsetof(TPlugInLibInfo, Description) == 541);
static_assert(offsetof(TPlugInLibInfo, InfoCount) == 804);
static_assert(offsetof(TPlugInLibInfo, LibFlags) == 808);
static_assert(offsetof(TPlugInLibInfo, GetPlugInInfo) == 812);
static_assert(offsetof(TPlugInLibInfo, Reserved) == 816);
static_assert(offsetof(TPlugInLibInfo, ConfigureLib) == 820);
static_assert(sizeof(TPlugInLibInfo) == 824);

static_assert(offsetof(TPlugInInfo, Name) == 4);
static_assert(offsetof(TPlugInInfo, Description) == 265);
static_assert(offsetof(TPlugInInfo, PlugInKind) == 528);
static_assert(offsetof(TPlugInInfo, TypeName) == 532);
static_assert(offsetof(TPlugInInfo, HostText1) == 793);
static_assert(offsetof(TPlugInInfo, HostText2) == 1054);
static_assert(offsetof(TPlugInInfo, Extension) == 1315);
static_assert(offsetof(TPlugInInfo, Reserved) == 1576);
static_assert(offsetof(TPlugInInfo, Flags) == 1580);
static_assert(offsetof(TPlugInInfo, HostValue) == 1584);
static_assert(offsetof(TPlugInInfo, PlugInData) == 1588);
static_assert(offsetof(TPlugInInfo, GetPlugInFunc) == 1592);
static_assert(sizeof(TPlugInInfo) == 1596);
static_assert(sizeof(bool) == 1, "the cancel flag is one byte");

// Function ids asked of TGetPlugInFunc.
constexpr int32_t pfConfigure = 1;
constexpr int32_t pfAbout = 2;
constexpr int32_t pfProcessArchive = 4;
constexpr int32_t pfTestExtension = 5;

// Operation flags, tested in this order.
constexpr uint32_t opPack = 0x80;
constexpr uint32_t opUnpack = 0x100;

// Result codes.
constexpr int prNone = 0;
constexpr int prNo = 1;
constexpr int prBadIndex = 2;
constexpr int prOk = 3;
constexpr int prCancelled = 8;
constexpr int prConfigChanged = 9;

constexpr uint32_t lfStandardArc = 0x18000;
constexpr uint32_t lfCustomArc = 0x8008;
constexpr uint32_t piStandardArc = 0x1099C;
constexpr uint32_t piCustomArc = 0x99C;
constexpr int32_t PlugInKindArchive = 3;

// A failure that ends an entry reaches the host as this structured exception. Its one argument
// is the address of the NUL-terminated message text, valid until the library's next entry.
constexpr DWORD PlugInFailureCode = 0xE0504C00;  // customer bit set, "PL"
