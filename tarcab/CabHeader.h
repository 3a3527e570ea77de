// The fixed header of a cabinet file and what follows it up to the file table: the set's
// neighbour names and the folder entries. Every field is bounded as it is read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"

constexpr int CabNameBytes = 256;  // a name in a cabinet, with its terminating 0

struct TCabHeader {
  uint32_t FilesOffset = 0;  // coffFiles
  uint16_t FolderCount = 0;
  uint16_t FileCount = 0;
  uint16_t Flags = 0;
  uint16_t SetID = 0;
  uint16_t CabinetNo = 0;
  std::string PrevCabinet, PrevDisk, NextCabinet, NextDisk;  // empty when the flag is clear
  std::vector<uint16_t> FolderCompression;                   // typeCompress of each folder
};

// One CFFILE entry.
struct TCabFileEntry {
  std::string Name;  // the bytes the cabinet holds
  uint32_t Size = 0;
  uint16_t FolderNo = 0, Date = 0, Time = 0, Attribs = 0;
};

// Reads from the stream's start; raises Exception with SCabinetCutShort on a short file, with
// SInvalidCabinetFormat for a wrong signature, and Exception for a name of CabNameBytes or more.
void ReadCabinetHeader(TStream& Stream, const std::string& CabName, TCabHeader& Header);
// A name field up to its 0 byte, at most CabNameBytes - 1 characters.
std::string ReadCabinetName(TStream& Stream, const std::string& CabName);
// The file table that the header's offset points at, FileCount entries; raises as
// ReadCabinetHeader does, and Exception with SStreamSeekFailed when the offset cannot be reached.
std::vector<TCabFileEntry> ReadCabinetFiles(TStream& Stream, const TCabHeader& Header, const std::string& CabName);
