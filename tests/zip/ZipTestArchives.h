// ZIP archives built from bytes in the tests, record by record, with every field spelled out.
#pragma once
#include <cstdint>
#include <string>

struct TEntrySpec {
  std::string Name;         // as stored: "/" separators, OEM or UTF-8 bytes
  std::string Data;         // the entry's bytes in the archive, as stored
  uint16_t Method = 0;
  uint16_t Flags = 0;
  uint32_t DosDateTime = 0x5A3B6C21;  // 2025-01-27 13:33:02
  uint32_t Crc = 0;                   // 0: the CRC of Data
  uint32_t UncompressedSize = UINT32_MAX;  // UINT32_MAX: Data's size
  std::string LocalExtra;
  std::string CentralExtra;
  std::string Comment;
  uint16_t VersionMadeBy = 0x031E;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 1;
  uint32_t ExternalAttributes = 0x81A40020;
};

std::string LE16(uint16_t V);
std::string LE32(uint32_t V);
uint32_t CrcOfText(const std::string& S);

// A stored entry of a file with only the archive attribute.
TEntrySpec Stored(const std::string& Name, const std::string& Data);

// A stored entry encrypted with Password: eleven filler bytes and the check byte that Flags asks
// for make the header; Data holds header and text encrypted.
TEntrySpec EncryptedEntry(const std::string& Name, const std::string& Plain, const std::string& Password,
                          uint16_t Flags = 1);

// RelativeOffset is the offset written into the central record.
std::string RawLocal(const TEntrySpec& Spec);
std::string RawCentral(const TEntrySpec& Spec, uint32_t RelativeOffset);
std::string RawEnd(uint16_t Entries, uint32_t CentralSize, uint32_t CentralOffset,
                   const std::string& Comment = {}, uint16_t ThisDisk = 0, uint16_t CentralStartDisk = 0);

// A whole single-volume archive: local headers with data, central directory, end record.
std::string RawArchive(const std::initializer_list<TEntrySpec>& Entries, const std::string& Comment = {});
