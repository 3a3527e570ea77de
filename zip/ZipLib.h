// Files of the ZIP engine: the buffered file stream, and the file, path and volume helpers.
#pragma once
#include <memory>
#include <string>

#include "ZipSStrm.h"

namespace ziplib_detail {
// Holds the file of a TLFNFileStream so that it outlives the buffer's final flush.
struct TOwnedFile {
  std::unique_ptr<TFileStream> File;
};
}  // namespace ziplib_detail

// Every file that the engine opens: a buffered stream over a platform file stream it owns.
class TLFNFileStream : private ziplib_detail::TOwnedFile, public TS_BufferStream {
 public:
  // The platform's open modes; EFOpenError or EFCreateError naming the file.
  TLFNFileStream(const std::string& FileName, uint16_t Mode);
  // Writes pending bytes and closes the file; EWriteError when they cannot all be written.
  // Every later call raises.
  void Close();
  HANDLE GetHandle() const;
  const std::string& FileName() const { return Name(); }
};
