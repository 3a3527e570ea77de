#include "CabHeader.h"

#include <algorithm>
#include <cstring>

#include "CabConsts.h"
#include "CabIntf.h"
#include "SysUtils.h"
#include "ZipInflateCheck.h"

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

bool TCabHeader::ContinuesFromPrev() const { return Flags & cfhdrPREV_CABINET; }
bool TCabHeader::ContinuesIntoNext() const { return Flags & cfhdrNEXT_CABINET; }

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
  Header.CabinetSize = Get32(Fixed + 8);
  Header.FilesOffset = Get32(Fixed + 16);
  Header.FolderCount = Get16(Fixed + 26);
  Header.FileCount = Get16(Fixed + 28);
  Header.Flags = Get16(Fixed + 30);
  Header.SetID = Get16(Fixed + 32);
  Header.CabinetNo = Get16(Fixed + 34);
  if (Header.Flags & cfhdrRESERVE_PRESENT) {
    uint8_t Reserve[4];  // cbCFHeader (2), cbCFFolder (1), cbCFData (1)
    ReadExact(Stream, Reserve, 4, CabName);
    Header.FolderReserve = Reserve[2];
    Header.DataReserve = Reserve[3];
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
    Header.Folders.push_back({Get32(Folder), Get16(Folder + 4), Get16(Folder + 6)});
    Stream.Seek(Header.FolderReserve, soCurrent);
  }
  Header.FoldersEnd = Stream.Position();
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
    File.FolderOffset = Get32(Fixed + 4);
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

namespace {
constexpr uint32_t MaxBlockData = 32768, MaxBlockCompressed = 32768 + 6144;
constexpr int BlockFixedBytes = 8;  // csum (4), cbData (2), cbUncomp (2)

bool InFolder(uint16_t FolderNo) { return FolderNo < ifoldCONTINUED_FROM_PREV; }

// The folder's uncompressed bytes in this cabinet, after its data blocks are found to lie within
// the cabinet's size and the format's limits; a fault otherwise. A block cut short by the end of
// a file shorter than the cabinet's size ends the walk (Cut): the library reports a cut cabinet
// itself, and the files before the cut come out. The folder's MSZIP blocks are added to MsZip,
// to be decoded once every folder's blocks are known to lie inside the cabinet.
std::string FolderDataFault(TStream& Stream, const TCabHeader& Header, size_t Index, uint64_t& Bytes, bool& Cut,
                            std::vector<TMsZipBlock>& MsZip, TCabSplitParts& Parts) {
  const TCabFolder& Folder = Header.Folders[Index];
  const bool IsMsZip = (Folder.Compression & 0x000F) == tcompTYPE_MSZIP;
  // A block split between two cabinets holds part of a stream in each: it is not checked. The
  // blocks after it take their history partly from the cabinet before.
  const bool ContinuesFromPrev = Header.ContinuesFromPrev() && Index == 0;
  int64_t Size = Stream.Size();
  int64_t Limit = std::min<int64_t>(Size, Header.CabinetSize);
  bool FileCut = Size < Header.CabinetSize;
  bool ContinuesIntoNext = Header.ContinuesIntoNext() && Index + 1 == Header.Folders.size();
  int64_t At = Folder.DataOffset;
  Bytes = 0;
  Cut = false;
  if ((Folder.BlockCount > 0 && (At < Header.FoldersEnd || At >= Limit)) || At > Limit)
    return Format("the data of folder %u lies outside the cabinet", unsigned(Index));
  auto Outside = [&](unsigned Block) {
    Cut = FileCut;
    return Cut ? std::string() : Format("data block %u of folder %u lies outside the cabinet", Block, unsigned(Index));
  };
  for (unsigned Block = 0; Block < Folder.BlockCount; ++Block) {
    uint8_t Fixed[BlockFixedBytes];
    Stream.SetPosition(At);
    if (At + BlockFixedBytes + Header.DataReserve > Limit || Stream.Read(Fixed, BlockFixedBytes) != BlockFixedBytes)
      return Outside(Block);
    uint16_t Compressed = Get16(Fixed + 4), Uncompressed = Get16(Fixed + 6);
    bool Last = Block + 1 == Folder.BlockCount;
    if (Compressed > MaxBlockCompressed || Uncompressed > MaxBlockData || (Uncompressed == 0 && !(Last && ContinuesIntoNext)))
      return Format("data block %u of folder %u has sizes beyond the format's limits", Block, unsigned(Index));
    const int64_t Data = At + BlockFixedBytes + Header.DataReserve;
    At = Data + Compressed;
    Bytes += Uncompressed;
    if (At > Limit) return Outside(Block);
    // A last block of no bytes goes on in the next cabinet; the first one of a folder that goes
    // on from the cabinet before may be the rest of such a block or a whole one, which only the
    // cabinet before tells.
    const bool Begun = Last && ContinuesIntoNext && Uncompressed == 0, Ended = Block == 0 && ContinuesFromPrev;
    if (IsMsZip && !Begun && !Ended)
      MsZip.push_back({Index, Block, Data - BlockFixedBytes - Header.DataReserve, Data, Compressed, Uncompressed,
                       ContinuesFromPrev});
    if (IsMsZip && Begun) Parts.Begun = {Data, Compressed, Uncompressed};
    if (IsMsZip && Ended) Parts.Ended = {Data, Compressed, Uncompressed};
  }
  return "";
}
}  // namespace

std::string CabinetRecordsFault(TStream& Stream, const TCabHeader& Header, const std::vector<TCabFileEntry>& Files,
                                std::vector<TMsZipBlock>& MsZip, TCabSplitParts* Parts) {
  if (Header.FilesOffset >= Header.CabinetSize && !Files.empty()) return "its file table lies outside the cabinet";
  if (Header.FoldersEnd > Header.FilesOffset) return "its folder entries run into its file table";
  size_t Folders = Header.Folders.size();
  std::vector<uint64_t> FolderBytes(Folders);
  std::vector<char> FolderCut(Folders);
  MsZip.clear();
  TCabSplitParts Split;
  for (size_t I = 0; I < Folders; ++I) {
    bool Cut;
    if (std::string Fault = FolderDataFault(Stream, Header, I, FolderBytes[I], Cut, MsZip, Split); !Fault.empty())
      return Fault;
    FolderCut[I] = Cut;
  }
  if (Parts) *Parts = Split;
  for (const TCabFileEntry& File : Files) {
    bool FromPrev = File.FolderNo == ifoldCONTINUED_FROM_PREV || File.FolderNo == ifoldCONTINUED_PREV_AND_NEXT;
    bool ToNext = File.FolderNo == ifoldCONTINUED_TO_NEXT || File.FolderNo == ifoldCONTINUED_PREV_AND_NEXT;
    if ((InFolder(File.FolderNo) && File.FolderNo >= Folders) || (!InFolder(File.FolderNo) && Folders == 0) ||
        (FromPrev && !Header.ContinuesFromPrev()) || (ToNext && !Header.ContinuesIntoNext()))
      return Format("the folder of %s is not in the cabinet", File.Name.c_str());
    // A folder whose data lies wholly in this cabinet holds its files' data.
    if (!InFolder(File.FolderNo) || FolderCut[File.FolderNo]) continue;
    bool Split = (File.FolderNo == 0 && Header.ContinuesFromPrev()) ||
                 (File.FolderNo + 1u == Folders && Header.ContinuesIntoNext());
    if (!Split && uint64_t(File.FolderOffset) + File.Size > FolderBytes[File.FolderNo])
      return Format("%s reaches past the data of its folder", File.Name.c_str());
  }
  return "";
}

std::string CabinetSetFault(const TCabRecords& ThisRecords, const TCabRecords& NextRecords) {
  const TCabHeader& This = ThisRecords.Header;
  const TCabHeader& Next = NextRecords.Header;
  if (!Next.ContinuesFromPrev() || Next.SetID != This.SetID || Next.CabinetNo != This.CabinetNo + 1u)
    return "it is not the next cabinet of the set";
  // The folder that goes on from one cabinet into the next is one stream of one method.
  if (Next.FolderReserve != This.FolderReserve || Next.DataReserve != This.DataReserve ||
      (This.ContinuesIntoNext() && !This.Folders.empty() && !Next.Folders.empty() &&
       This.Folders.back().Compression != Next.Folders.front().Compression))
    return "its records do not agree with the cabinet before it";
  // The files that the cabinet before lists as going on are those that go on from it here.
  auto ListedAs = [](const TCabRecords& Records, uint16_t Continued) {
    std::vector<const TCabFileEntry*> Files;
    for (const TCabFileEntry& File : Records.Files)
      if (File.FolderNo == Continued || File.FolderNo == ifoldCONTINUED_PREV_AND_NEXT) Files.push_back(&File);
    return Files;
  };
  std::vector<const TCabFileEntry*> GoingOn = ListedAs(ThisRecords, ifoldCONTINUED_TO_NEXT);
  std::vector<const TCabFileEntry*> GoneOn = ListedAs(NextRecords, ifoldCONTINUED_FROM_PREV);
  auto Same = [](const TCabFileEntry* A, const TCabFileEntry* B) {
    return A->Name == B->Name && A->Size == B->Size && A->FolderOffset == B->FolderOffset;
  };
  for (const TCabFileEntry* File : GoneOn)
    if (std::none_of(GoingOn.begin(), GoingOn.end(), [&](auto* Before) { return Same(Before, File); }))
      return Format("%s does not go on from the cabinet before it", File->Name.c_str());
  for (const TCabFileEntry* File : GoingOn)
    if (std::none_of(GoneOn.begin(), GoneOn.end(), [&](auto* After) { return Same(After, File); }))
      return Format("%s does not go on in it from the cabinet before it", File->Name.c_str());
  return "";
}

namespace {
// Appends Part of the cabinet at Path to Data; false when the cabinet does not hold it.
bool AppendPart(const std::string& Path, const TCabBlockPart& Part, std::vector<uint8_t>& Data) {
  TFileStream Stream(Path, fmOpenRead | fmShareDenyWrite);
  const size_t Start = Data.size();
  Data.resize(Start + Part.Compressed);
  Stream.SetPosition(Part.Data);
  return Stream.Read(Data.data() + Start, Part.Compressed) == Part.Compressed;
}
}  // namespace

std::string SplitBlockFault(const TCabRecords* Before, TCabRecords& Records) {
  const TCabBlockPart &Begun = Records.Parts.Begun, &Ended = Records.Parts.Ended;
  // The library goes on with the block here, whatever this cabinet's records say.
  if (Before && !Before->SplitData.empty() && Ended.Data < 0)
    return "the data block begun in the cabinet before does not go on in it";
  std::vector<uint8_t> Data = Before && Ended.Data >= 0 ? Before->SplitData : std::vector<uint8_t>();
  const char* const Fault = "its first data block, with the part in the cabinet before, does not decode to its %u bytes";
  if (Ended.Data >= 0 && !AppendPart(Records.Path, Ended, Data)) return Format(Fault, unsigned(Ended.Uncompressed));
  // A block that ends in a later cabinet is checked there.
  if (Ended.Data >= 0 && Ended.Data == Begun.Data) {
    Records.SplitData = std::move(Data);
    return "";
  }
  if (Ended.Data >= 0) {
    // Its history lies in the blocks before, which are checked with the cabinet before.
    TInflateCheck Check(true);
    Check.Reset(true);
    if (!MsZipDataHolds(Data, Ended.Uncompressed, Check)) return Format(Fault, unsigned(Ended.Uncompressed));
  }
  Records.SplitData.clear();
  if (Begun.Data >= 0 && !AppendPart(Records.Path, Begun, Records.SplitData))
    return "its last data block lies outside the cabinet";
  return "";
}
