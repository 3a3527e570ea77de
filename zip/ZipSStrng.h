// A text handed to the system as a NUL-terminated pointer.
#pragma once
#include <string>

// Never nil: an empty S gives a pointer to an empty text.
inline const char* StrAsPChar(const std::string& S) { return S.c_str(); }
