// The fixed header of a cabinet file and what follows it up to the file table: the set's
// neighbour names and the folder entries. Every field is bounded as it is read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"

constexpr int CabNameBytes = 256;  // a name in a cabinet, with its terminating 0

// One CFFOLDER entry.
struct TCabFolder {
  uint32_t DataOffset = 0;  // coffCabStart
  uint16_t BlockCount = 0;  // cCFData
  uint16_t Compression = 0;
};

struct TCabHeader {
  uint32_t CabinetSize = 0;  // cbCabinet
  uint32_t FilesOffset = 0;  // coffFiles
  int64_t FoldersEnd = 0;    // where the folder entries end
  uint16_t FolderCount = 0;
  uint16_t FileCount = 0;
  uint16_t Flags = 0;
  uint16_t SetID = 0;
  uint16_t CabinetNo = 0;
  uint8_t FolderReserve = 0, DataReserve = 0;                // cbCFFolder, cbCFData
  std::string PrevCabinet, PrevDisk, NextCabinet, NextDisk;  // empty when the flag is clear
  std::vector<TCabFolder> Folders;
  bool ContinuesFromPrev() const;
  bool ContinuesIntoNext() const;
};

// One CFFILE entry.
struct TCabFileEntry {
  std::string Name;  // the bytes the cabinet holds
  uint32_t Size = 0;
  uint32_t FolderOffset = 0;  // uoffFolderStart
  uint16_t FolderNo = 0, Date = 0, Time = 0, Attribs = 0;
};

// iFolder of a file that begins in an earlier cabinet, goes on into the next one, or both.
constexpr uint16_t ifoldCONTINUED_FROM_PREV = 0xFFFD, ifoldCONTINUED_TO_NEXT = 0xFFFE,
                   ifoldCONTINUED_PREV_AND_NEXT = 0xFFFF;

// Reads from the stream's start; raises Exception with SCabinetCutShort on a short file, with
// SInvalidCabinetFormat for a wrong signature, and Exception for a name of CabNameBytes or more.
void ReadCabinetHeader(TStream& Stream, const std::string& CabName, TCabHeader& Header);
// A name field up to its 0 byte, at most CabNameBytes - 1 characters.
std::string ReadCabinetName(TStream& Stream, const std::string& CabName);
// The file table that the header's offset points at, FileCount entries; raises as
// ReadCabinetHeader does, and Exception with SStreamSeekFailed when the offset cannot be reached.
std::vector<TCabFileEntry> ReadCabinetFiles(TStream& Stream, const TCabHeader& Header, const std::string& CabName);

// What in a cabinet's own records does not hold together, empty when nothing: a file's folder
// that the cabinet lacks, folder data beyond the file or the format's block limits, a file that
// reaches past its folder's data. The system library is not safe with such cabinets.
// Where the part of an MSZIP block split with a neighbour of the set lies; Data -1: none.
struct TCabBlockPart {
  int64_t Data = -1;
  uint16_t Compressed = 0, Uncompressed = 0;
};
struct TCabSplitParts {
  TCabBlockPart Begun;  // the last block, which goes on in the next cabinet
  TCabBlockPart Ended;  // the first block of a folder that goes on from the cabinet before
};
// Parts: where given, receives the parts of the blocks split with the neighbours.
std::string CabinetRecordsFault(TStream& Stream, const TCabHeader& Header, const std::vector<TCabFileEntry>& Files,
                                TCabSplitParts* Parts = nullptr);
// A cabinet's header and its file table, where it lies, and its split blocks.
struct TCabRecords {
  TCabHeader Header;
  std::vector<TCabFileEntry> Files;
  std::string Path;
  TCabSplitParts Parts;
  // The data, so far, of the block that its last block begins or goes on with.
  std::vector<uint8_t> SplitData;
};
// What makes Next no continuation of This's set, empty when nothing.
std::string CabinetSetFault(const TCabRecords& This, const TCabRecords& Next);
// The first MSZIP block of a cabinet whose folder goes on from the cabinet Before (nullptr: not
// at hand), joined with the part of it there, must give exactly its bytes; a fault otherwise,
// empty when it does or there is none. Keeps the part of a block that goes on in the next
// cabinet in Records.SplitData.
std::string SplitBlockFault(const TCabRecords* Before, TCabRecords& Records);
