// Writing texts into the host records' fixed-size fields.
#include "PlugText.h"

#include <algorithm>
#include <cstring>

void WritePlugInText(TPlugInText& Field, const std::string& Text) {
  size_t Length = std::min<size_t>(Text.size(), PlugInTextBytes - 1);
  std::memcpy(Field, Text.data(), Length);
  Field[Length] = '\0';
}
