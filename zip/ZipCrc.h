// CRC-32 of the ZIP format (reflected polynomial EDB88320h): the byte step of the table, and a
// block update that folds with carry-less multiplication where the processor has it (on
// 256-bit registers where it has that too).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// Entry i: the register after feeding byte i into a zero register.
extern const std::array<uint32_t, 256> Crc32Table;

inline uint32_t Crc32Byte(uint8_t B, uint32_t Crc) { return Crc32Table[(Crc ^ B) & 0xFF] ^ (Crc >> 8); }

// The register after Count bytes at Buffer. The register is kept as the records need it:
// start from FFFFFFFFh and invert after the last byte.
uint32_t Crc32Update(uint32_t Crc, const void* Buffer, size_t Count);

// The ways Crc32Update can take, for tests that compare them: byte tables, folding 128 bits at
// a time, and 256 bits at a time.
uint32_t Crc32UpdateTable(uint32_t Crc, const void* Buffer, size_t Count);
uint32_t Crc32UpdateFolded(uint32_t Crc, const void* Buffer, size_t Count);
uint32_t Crc32UpdateWide(uint32_t Crc, const void* Buffer, size_t Count);
bool Crc32FoldingAvailable();
bool Crc32WideFoldingAvailable();
