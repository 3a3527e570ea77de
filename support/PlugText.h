// Writing texts into the host records' fixed-size fields.
#pragma once
#include <string>

#include "PlugIntf.h"

// Writes Text and its NUL, cut to the field's 260 characters; bytes after the NUL stay as they were.
void WritePlugInText(TPlugInText& Field, const std::string& Text);

// The texts of a plug-in record that each library writes.
struct TPlugInTexts {
  std::string Name, Description, TypeName, Extension;
};

// Writes every field a library fills in a plug-in record but PlugInData, which only some keep.
void FillPlugInRecord(PPlugInInfo Info, const TPlugInTexts& Texts, uint32_t Flags, TGetPlugInFunc GetPlugInFunc);
