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
  uint32_t Crc = 0;         // of the output, as the run's check computes it
  int32_t InLeft = 0;       // compressed bytes not taken; below 0 the decoder read filler
};

using TDecoder = std::function<void(TExtractState&)>;

struct TEntryData {
  std::string Data;  // as stored, with the encryption header of an encrypted entry
  int32_t UncompressedSize = 0;
  std::string Password;  // not empty: Data is encrypted
  // The archive holds only the first ArchiveBytes bytes of Data (fewer than its size: the
  // archive ends inside the entry).
  size_t ArchiveBytes = std::string::npos;
};

TDecodeRun RunDecoder(const TDecoder& Decoder, const TEntryData& Entry);
