// Files of the ZIP engine: the buffered file stream, and the file, path and volume helpers.
#include "ZipLib.h"

TLFNFileStream::TLFNFileStream(const std::string& FileName, uint16_t Mode)
    : TOwnedFile{std::make_unique<TFileStream>(FileName, Mode)}, TS_BufferStream(*File, FileName) {}

void TLFNFileStream::Close() {
  if (!File) return;
  Flush();
  DetachInner();
  File.reset();
}

HANDLE TLFNFileStream::GetHandle() const {
  CheckOpen();
  return File->Handle();
}
