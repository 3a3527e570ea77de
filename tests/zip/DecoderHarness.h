// Runs one of the extraction state's decoders over an entry's bytes in memory, as the
// extraction run would, and keeps what it writes to the target.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZipExtract.h"

struct TDecodeRun {
  std::string Output;       // every byte written to the target
  std::vector<int> Writes;  // the size of each write, in order
  int32_t InLeft = 0;       // compressed bytes not taken; below 0 the decoder read filler
};

using TDecoder = std::function<void(TExtractState&)>;

// Data is the entry's compressed data; the archive holds only its first ArchiveBytes bytes
// (fewer than Data's size: the archive ends inside the entry).
TDecodeRun RunDecoder(const TDecoder& Decoder, const std::string& Data, int32_t UncompressedSize,
                      size_t ArchiveBytes = std::string::npos);

