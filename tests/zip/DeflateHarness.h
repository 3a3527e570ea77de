// Runs the compressor on one source as the writer's per-file step would, without an archive:
// the entry's data goes to a file of its own and is read back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "DecoderHarness.h"
#include "ZipWriter.h"

struct TDeflated {
  std::string Data;  // as the archive would hold it, with the encryption header with a password
  int64_t Result = 0;  // of Deflate
  uint16_t Method = 8, Flags = 0, InternalAttributes = 2;
  uint32_t Crc = 0;
  int32_t UncompressedSize = 0;
  std::string Password;
};

// The writer with the per-file state that a test of the compressor's parts sets by hand.
class TRigWriter : public TZipWriter {
 public:
  using TZipWriter::CurrentEntry;
  using TZipWriter::CurrentFile;
  using TZipWriter::OutStream;
};

// One writer object for any number of sources, as a packing run keeps it (and its buffers).
class TDeflateRig {
 public:
  TDeflateRig();
  ~TDeflateRig();
  TRigWriter Writer;  // DoProcessMessages off; set events or the flag before Run
  // Source: a file. Password: not empty, the data is encrypted behind a 12-byte header.
  TDeflated Run(const std::string& Source, int Level, const std::string& Password = "");
  // Plain written to a temporary file first.
  TDeflated RunBytes(const std::string& Plain, int Level, const std::string& Password = "");
};

// The entry of a result, for the decoder harness.
TEntryData EntryOf(const TDeflated& D);
