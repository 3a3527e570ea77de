#include "CabHeader.h"

#include <algorithm>
#include <cstring>

#include "CabConsts.h"
#include "SysUtils.h"

namespace {
constexpr uint16_t cfhdrPREV_CABINET = 0x0001, cfhdrNEXT_CABINET = 0x0002, cfhdrRESERVE_PRESENT = 0x0004;
constexpr int HeaderBytes = 36, FolderFixedBytes = 8, FileFixedBytes = 16;

uint16_t Get16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }
uint32_t Get32(const uint8_t* P) { return Get16(P) | uint32_t(Get16(P + 2)) << 16; }

void SeekExact(TStream& Stream, int64_t Pos) {
  Stream.SetPosition(Pos);
  if (Stream.Position() != Pos) throw Exception(SStreamSeekFailed);
}

// The cabinet's records end before the header says they do.
[[noreturn]] void RaiseCutShort(const std::string& CabName) { throw Exception(Format(SCabinetCutShort, CabName.c_str())); }

void ReadExact(TStream& Stream, void* Buffer, int32_t Count, const std::string& CabName) {
  if (Stream.Read(Buffer, Count) != Count) RaiseCutShort(CabName);
}
}  // namespace

std::string ReadCabinetName(TStream& Stream, const std::string& CabName) {
  std::string Name;
  for (;;) {
    char C;
    ReadExact(Stream, &C, 1, CabName);
    if (C == 0) return Name;
    if (Name.size() + 1 >= CabNameBytes) throw Exception(Format(SCabinetNameTooLong, CabName.c_str()));
    Name += C;
  }
}

void ReadCabinetHeader(TStream& Stream, const std::string& CabName, TCabHeader& Header) {
  uint8_t Fixed[HeaderBytes];
  Stream.SetPosition(0);
  ReadExact(Stream, Fixed, HeaderBytes, CabName);
  if (std::memcmp(Fixed, "MSCF", 4) != 0) throw Exception(SInvalidCabinetFormat);
  Header = {};
  Header.FilesOffset = Get32(Fixed + 16);
  Header.FolderCount = Get16(Fixed + 26);
  Header.FileCount = Get16(Fixed + 28);
  Header.Flags = Get16(Fixed + 30);
  Header.SetID = Get16(Fixed + 32);
  Header.CabinetNo = Get16(Fixed + 34);
  uint8_t FolderReserve = 0;
  if (Header.Flags & cfhdrRESERVE_PRESENT) {
    uint8_t Reserve[4];  // cbCFHeader (2), cbCFFolder (1), cbCFData (1)
    ReadExact(Stream, Reserve, 4, CabName);
    FolderReserve = Reserve[2];
    Stream.Seek(Get16(Reserve), soCurrent);
  }
  if (Header.Flags & cfhdrPREV_CABINET) {
    Header.PrevCabinet = ReadCabinetName(Stream, CabName);
    Header.PrevDisk = ReadCabinetName(Stream, CabName);
  }
  if (Header.Flags & cfhdrNEXT_CABINET) {
    Header.NextCabinet = ReadCabinetName(Stream, CabName);
    Header.NextDisk = ReadCabinetName(Stream, CabName);
  }
  for (int I = 0; I < Header.FolderCount; ++I) {
    uint8_t Folder[FolderFixedBytes];  // coffCabStart (4), cCFData (2), typeCompress (2)
    ReadExact(Stream, Folder, FolderFixedBytes, CabName);
    Header.FolderCompression.push_back(Get16(Folder + 6));
    Stream.Seek(FolderReserve, soCurrent);
  }
}

std::vector<TCabFileEntry> ReadCabinetFiles(TStream& Stream, const TCabHeader& Header, const std::string& CabName) {
  if (Header.FilesOffset > Stream.Size()) RaiseCutShort(CabName);
  SeekExact(Stream, Header.FilesOffset);
  // The table is read in one piece, as far as the longest table of FileCount entries can reach,
  // and taken apart in memory.
  int64_t Reach = std::min<int64_t>(int64_t(Header.FileCount) * (FileFixedBytes + CabNameBytes),
                                    Stream.Size() - Header.FilesOffset);
  std::string Table(size_t(std::max<int64_t>(Reach, 0)), '\0');
  ReadExact(Stream, Table.data(), int32_t(Table.size()), CabName);
  const char* At = Table.data();
  const char* End = At + Table.size();
  std::vector<TCabFileEntry> Files(Header.FileCount);
  for (TCabFileEntry& File : Files) {
    if (End - At < FileFixedBytes) RaiseCutShort(CabName);
    // cbFile (4), uoffFolderStart (4), iFolder, date, time, attribs (2 each), then the name
    const uint8_t* Fixed = reinterpret_cast<const uint8_t*>(At);
    File.Size = Get32(Fixed);
    File.FolderNo = Get16(Fixed + 8);
    File.Date = Get16(Fixed + 10);
    File.Time = Get16(Fixed + 12);
    File.Attribs = Get16(Fixed + 14);
    At += FileFixedBytes;
    size_t Room = std::min<size_t>(End - At, CabNameBytes);
    const char* Zero = static_cast<const char*>(std::memchr(At, 0, Room));
    if (!Zero && Room == CabNameBytes) throw Exception(Format(SCabinetNameTooLong, CabName.c_str()));
    if (!Zero) RaiseCutShort(CabName);
    File.Name.assign(At, Zero);
    At = Zero + 1;
  }
  return Files;
}
