// Writing texts into the host records' fixed-size fields.
#include "PlugText.h"

#include <algorithm>
#include <cstring>

void WritePlugInText(TPlugInText& Field, const std::string& Text) {
  size_t Length = std::min<size_t>(Text.size(), PlugInTextBytes - 1);
  std::memcpy(Field, Text.data(), Length);
  Field[Length] = '\0';
}

void FillPlugInRecord(PPlugInInfo Info, const TPlugInTexts& Texts, uint32_t Flags, TGetPlugInFunc GetPlugInFunc) {
  WritePlugInText(Info->Name, Texts.Name);
  WritePlugInText(Info->Description, Texts.Description);
  Info->PlugInKind = PlugInKindArchive;
  WritePlugInText(Info->TypeName, Texts.TypeName);
  WritePlugInText(Info->Extension, Texts.Extension);
  Info->Reserved = 0;
  Info->Flags = Flags;
  Info->GetPlugInFunc = GetPlugInFunc;
}
