// Writing texts into the host records' fixed-size fields.
#pragma once
#include <string>

#include "PlugIntf.h"

// Writes Text and its NUL, cut to the field's 260 characters; bytes after the NUL stay as they were.
void WritePlugInText(TPlugInText& Field, const std::string& Text);
