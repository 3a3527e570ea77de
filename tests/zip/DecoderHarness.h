// Runs one of the extraction state's decoders over an entry's bytes in memory, as the
// extraction run would, and keeps what it writes to the target.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ZipExtract.h"

class TStream;

struct TDecodeRun {
  std::string Output;       // every byte written to the target
  std::vector<int> Writes;  // the size of each write, in order
  uint32_t Crc = 0;         // of the output, as the run's check computes it
  int32_t InLeft = 0;       // compressed bytes not taken; below 0 the decoder read filler
};

using TDecoder = std::function<void(TExtractState&)>;

struct TEntryData {
  explicit TEntryData(std::string Data = {}, int32_t UncompressedSize = 0)
      : Data(std::move(Data)), UncompressedSize(UncompressedSize) {}
  std::string Data;  // as stored, with the encryption header of an encrypted entry
  int32_t UncompressedSize;
  std::string Password;  // not empty: Data is encrypted
  // The archive holds only the first ArchiveBytes bytes of Data (fewer than its size: the
  // archive ends inside the entry).
  size_t ArchiveBytes = std::string::npos;
  // Set: the archive spans volumes, and this file (the next volume) holds the rest of Data
  // behind the first ArchiveBytes bytes.
  std::string NextVolume;
  uint16_t Method = 8;
  uint16_t Flags = 0;  // the encryption flag is added with a password
  TStream* Target = nullptr;  // set: the output goes there instead of into TDecodeRun
  TStream* Source = nullptr;  // set: the archive is read from its start, not from a copy of Data
};

TDecodeRun RunDecoder(const TDecoder& Decoder, const TEntryData& Entry);
// RunDecoder with the decoder of Entry's method (stored entries are not decoded here).
TDecodeRun Decode(const TEntryData& Entry);

// The shared fixtures of the older methods (independent encoders, each member verified by
// independent decoders); Relative uses "/".
std::string LegacyFixturePath(const std::string& Relative);
// A row of their MANIFEST.tsv: one member of one archive.
struct TLegacyFixture {
  std::string File, Member, Method, Password, Expected;  // Expected: the plain member's path
  uint32_t Crc = 0;
  int32_t Size = 0;
};
std::vector<TLegacyFixture> ReadLegacyManifest();
// A whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& Path);

// One member of an archive, found through its central record.
struct TMember {
  std::string Name;
  uint16_t Method = 0, Flags = 0;
  uint32_t Crc = 0;
  std::string Data;  // as stored
  int32_t UncompressedSize = 0;
};

// By name; empty when Archive has no end record.
std::map<std::string, TMember> ReadMembers(const std::string& Archive);
TEntryData EntryOf(const TMember& M, const std::string& Password = "");

// Writes fields least significant bit first, and Huffman codes most significant bit first.
class TBitWriter {
 public:
  TBitWriter& Put(uint32_t Value, int Bits) {
    for (int I = 0; I < Bits; ++I) PutBit((Value >> I) & 1);
    return *this;
  }
  TBitWriter& PutCode(uint32_t Code, int Bits) {
    for (int I = Bits - 1; I >= 0; --I) PutBit((Code >> I) & 1);
    return *this;
  }
  TBitWriter& AlignToByte() {
    while (FBits % 8 != 0) PutBit(0);
    return *this;
  }
  TBitWriter& Bytes(const std::string& S) {
    for (unsigned char C : S) Put(C, 8);
    return *this;
  }
  std::string Text() const { return FText; }

 private:
  void PutBit(uint32_t Bit) {
    if (FBits % 8 == 0) FText.push_back('\0');
    FText.back() = char(FText.back() | (Bit << (FBits % 8)));
    ++FBits;
  }
  std::string FText;
  int FBits = 0;
};
