// The engine's buffered stream. Its texts are loaded only when a stream error occurs.
#include "ZipSStrm.h"

#include "ZipStrRes.h"

std::string TS_BufferStream::ErrorText(TBufferText Which) const { return LoadTableString("S_Stream", Which); }
