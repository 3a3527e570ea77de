// OLE for the library's thread, the shell's clipboard formats and the shell's memory allocator.
#pragma once
#include <objidl.h>
#include <windows.h>

#include <array>

#include "Handles.h"

constexpr int ShellClipboardFormatCount = 7;
extern const char* const ShellClipboardFormatNames[ShellClipboardFormatCount];

// Building one only sets memory, so a library may hold one from load on; Start does the work,
// which must not run under the loader lock. Destroying it gives back what Start obtained.
class TDropSource {
 public:
  TDropSource() = default;
  ~TDropSource();
  TDropSource(const TDropSource&) = delete;
  TDropSource& operator=(const TDropSource&) = delete;

  // Initialises OLE for the calling thread, registers the formats and takes the allocator; once.
  void Start();
  // The identifiers in the order of ShellClipboardFormatNames; 0 before Start.
  const std::array<UINT, ShellClipboardFormatCount>& ClipboardFormats() const { return FClipboardFormats; }

 private:
  bool FStarted = false;
  // OLE is given back only by the library whose initialisation of it succeeded.
  bool FOleInitialized = false;
  std::array<UINT, ShellClipboardFormatCount> FClipboardFormats{};
  TInterfaceHandle<IMalloc> FShellMalloc;
};
