// The deflate compressor's entry point: one file from the writer's InStream to its output.
#pragma once
#include <cstdint>

#include "ZipWriter.h"

// The compressor hands its output to TZipWriter::WriteOutput in pieces of at most this, stored
// blocks excepted.
constexpr uint16_t OutBufferBytes = 1024;

// Compresses what Zip.InStream delivers from its position to its end into Zip's output with
// method 8 (RFC 1951, raw). Answers the compressed bytes written (stored forms included), or -1
// when the lazy loop saw a cancel request.
// Requires: Zip.CurrentEntry is set, its InternalAttributes 2 and CompressionMethod 8; the
// buffers are allocated (AllocDeflateBuffers); RunningCrc and, with a password, Keys are set up.
int64_t Deflate(TZipWriter& Zip);
