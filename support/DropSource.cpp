// OLE for the library's thread, the shell's clipboard formats and the shell's memory allocator.
#include "DropSource.h"

#include <ole2.h>
#include <shlobj.h>

const char* const ShellClipboardFormatNames[ShellClipboardFormatCount] = {
    "FileContents",           "FileGroupDescriptor", "Shell IDList Array", "Preferred DropEffect",
    "UniformResourceLocator", "FileNameMap",         "FileNameMapW"};

TDropSource::~TDropSource() {
  FShellMalloc.Reset();
  if (FOleInitialized) OleUninitialize();
}

void TDropSource::Start() {
  if (FStarted) return;
  FStarted = true;
  FOleInitialized = SUCCEEDED(OleInitialize(nullptr));
  for (int I = 0; I < ShellClipboardFormatCount; ++I)
    FClipboardFormats[I] = RegisterClipboardFormatA(ShellClipboardFormatNames[I]);
  IMalloc* ShellMalloc = nullptr;
  if (SUCCEEDED(SHGetMalloc(&ShellMalloc))) FShellMalloc.Reset(ShellMalloc);
}
