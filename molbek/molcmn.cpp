// What molbek's three plug-ins share: their constant record values, About box and extension test.
#include "molcmn.h"

#include "PlugText.h"
#include "SysUtils.h"

// Serves the three plug-ins with common functions that take a TStandardPlugIn, whose texts fill
// the host's record, open the About box and give the extension to match.
const char* const MolbekCopyright = "Copyright (c) 2027 The molbek developers";

void FillStandardPlugInInfo(PPlugInInfo Info, const TStandardPlugIn& PlugIn, TGetPlugInFunc GetPlugInFunc) {
  FillPlugInRecord(Info, {PlugIn.Name, PlugIn.Description, PlugIn.TypeName, PlugIn.Extension}, piStandardArc,
                   GetPlugInFunc);
}

int ShowStandardAbout(HWND Wnd, const TStandardPlugIn& PlugIn) {
  std::string Text = std::string(PlugIn.AboutFirstLine) + "\r\n\r\nVelgrane Project.\r\n" + MolbekCopyright;
  MessageBoxA(Wnd, Text.c_str(), "Velgrane Tessivant Standart archive operations Plug-In", MB_ICONINFORMATION | MB_OK);
  return prOk;
}

int TestStandardExtension(const char* FileName, const TStandardPlugIn& PlugIn) {
  // Only the file's side is upper-cased, so the record's Extension must be in capitals: "a.zip"
  // gives ".ZIP" and matches "ZIP".
  return AnsiUpperCase(ExtractFileExt(FileName)) == std::string(".") + PlugIn.Extension ? prOk : prNo;
}
