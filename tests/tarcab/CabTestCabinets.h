// Small cabinets built from bytes, with stored data, for the cabinet tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TCabTestFile {
  std::string Name;
  std::string Data;
  uint16_t Date = 0x5A21;  // 2025-01-01
  uint16_t Time = 0x6000;  // 12:00:00
  uint16_t Attribs = 0x20;
};

struct TCabTestSet {
  std::string PrevCabinet, NextCabinet;  // empty: not in the header
  uint16_t SetID = 0;
  uint16_t CabinetNo = 0;
};

// One folder, stored, checksums 0.
std::string BuildStoredCabinet(const std::vector<TCabTestFile>& Files, const TCabTestSet& Set = {});

// One MSZIP block: its deflate stream (without the "CK" before it) and the bytes it stands for.
struct TCabTestBlock {
  std::string Deflated;
  uint16_t Uncompressed;
};
// A cabinet of a set whose one block is split with its neighbour.
struct TCabTestSplit {
  TCabTestSet Set = {};
  uint16_t FolderNo = 0;  // the file's: 0xFFFE goes on in the next cabinet, 0xFFFD from the one before
  uint32_t FileSize = 0;  // 0: the blocks' bytes
  bool Continues = false;  // the blocks go on with a stream begun before: no "CK" in front of them
};
// One folder of MSZIP Blocks holding the one file Name, checksums 0.
std::string BuildMsZipCabinet(const std::string& Name, const std::vector<TCabTestBlock>& Blocks,
                              const TCabTestSplit& Split = {});

// One folder of MSZIP Blocks holding Files one after the other, each of the given size.
struct TCabTestEntry {
  std::string Name;
  uint32_t Size;
};
std::string BuildMsZipCabinet(const std::vector<TCabTestEntry>& Files, const std::vector<TCabTestBlock>& Blocks);

// Bytes that no compressor shrinks, the same for the same seed.
std::string Incompressible(size_t Bytes, uint32_t Seed = 1);
