/*
 * Builds cabinet files as byte strings in memory, so that tests can control each header field and
 * data block. Each builder gathers the file table and the data blocks in separate strings.
 * CabinetOf then puts the header and the single folder record in front, because the offsets
 * written there depend on the sizes of those strings. The set names have to be made before that,
 * since making them also sets the header flags. Checksums are written as 0.
 */
#include "CabTestCabinets.h"

namespace {
// Low byte first whatever the host's byte order: 0x1234 is appended as 34 12.
void Put16(std::string& Out, uint16_t V) {
  Out += char(V & 0xFF);
  Out += char(V >> 8);
}
void Put32(std::string& Out, uint32_t V) {
  Put16(Out, uint16_t(V & 0xFFFF));
  Put16(Out, uint16_t(V >> 16));
}
void PutString(std::string& Out, const std::string& S) {
  Out += S;
  Out += '\0';
}
constexpr uint32_t BlockBytes = 32768;

// FolderOffset counts uncompressed bytes from the start of the folder's data; it is not a position
// in the cabinet.
void PutFileEntry(std::string& Table, const TCabTestFile& F, uint32_t Size, uint32_t FolderOffset,
                  uint16_t FolderNo = 0) {
  Put32(Table, Size);          // cbFile
  Put32(Table, FolderOffset);  // uoffFolderStart
  Put16(Table, FolderNo);      // iFolder
  Put16(Table, F.Date);
  Put16(Table, F.Time);
  Put16(Table, F.Attribs);
  PutString(Table, F.Name);
}

// The stored size is taken from Data, including any "CK" the caller put in front. It goes into 16
// bits, so Data must stay below 65536 bytes.
void PutBlock(std::string& Blocks, const std::string& Data, uint16_t Uncompressed) {
  Put32(Blocks, 0);  // csum: none
  Put16(Blocks, uint16_t(Data.size()));
  Put16(Blocks, Uncompressed);
  Blocks += Data;
}

// The optional set names after the header, and the flags that announce them.
std::string SetStrings(const TCabTestSet& Set, uint16_t& Flags) {
  std::string Strings;
  if (!Set.PrevCabinet.empty()) {
    Flags |= 1;
    PutString(Strings, Set.PrevCabinet);
    PutString(Strings, "disk");
  }
  // The strings carry no tags, so a reader tells them apart by the flags and the order alone: the
  // previous pair comes first, then the next pair. With both present Flags gains 3.
  if (!Set.NextCabinet.empty()) {
    Flags |= 2;
    PutString(Strings, Set.NextCabinet);
    PutString(Strings, "disk");
  }
  return Strings;
}

// The header, its set names and one folder before the file table and the folder's blocks.
std::string CabinetOf(const std::string& Strings, uint16_t Flags, const TCabTestSet& Set, uint16_t FileCount,
                      const std::string& FileTable, const std::string& Blocks, uint16_t BlockCount, uint16_t Compression) {
  const uint32_t HeaderBytes = 36, FolderBytes = 8;
  // Without set names the file table starts at 36 + 0 + 8 = 44. One file named "a" takes 16 fixed
  // bytes and 2 for the name with its zero, so the data starts at 62.
  uint32_t FilesOffset = HeaderBytes + uint32_t(Strings.size()) + FolderBytes;
  uint32_t DataOffset = FilesOffset + uint32_t(FileTable.size());
  std::string Out = "MSCF";
  Put32(Out, 0);                                     // reserved1
  Put32(Out, DataOffset + uint32_t(Blocks.size()));  // cbCabinet
  Put32(Out, 0);                                     // reserved2
  Put32(Out, FilesOffset);                           // coffFiles
  Put32(Out, 0);                                     // reserved3
  Out += char(3);                                    // versionMinor
  Out += char(1);                                    // versionMajor
  Put16(Out, 1);                                     // cFolders
  Put16(Out, FileCount);                             // cFiles
  Put16(Out, Flags);
  Put16(Out, Set.SetID);
  Put16(Out, Set.CabinetNo);
  Out += Strings;
  Put32(Out, DataOffset);    // CFFOLDER coffCabStart
  Put16(Out, BlockCount);    // cCFData
  Put16(Out, Compression);   // typeCompress
  return Out + FileTable + Blocks;
}
}  // namespace

std::string BuildStoredCabinet(const std::vector<TCabTestFile>& Files, const TCabTestSet& Set) {
  uint16_t Flags = 0;
  const std::string Strings = SetStrings(Set, Flags);
  std::string FileTable, Data;
  uint32_t FolderOffset = 0;
  for (const TCabTestFile& F : Files) {
    PutFileEntry(FileTable, F, uint32_t(F.Data.size()), FolderOffset);
    Data += F.Data;
    FolderOffset += uint32_t(F.Data.size());
  }
  std::string Blocks;
  uint16_t BlockCount = 0;
  // The files' bytes are cut as one run, so a block may span several files. 70000 bytes give
  // blocks of 32768, 32768 and 4464; no data gives no block and a count of 0.
  for (size_t Pos = 0; Pos < Data.size(); Pos += BlockBytes, ++BlockCount) {
    std::string Block = Data.substr(Pos, BlockBytes);
    PutBlock(Blocks, Block, uint16_t(Block.size()));
  }
  return CabinetOf(Strings, Flags, Set, uint16_t(Files.size()), FileTable, Blocks, BlockCount, 0);
}

std::string BuildMsZipCabinet(const std::string& Name, const std::vector<TCabTestBlock>& Blocks,
                              const TCabTestSplit& Split) {
  std::string FileTable, Data;
  uint32_t Size = 0;
  for (const TCabTestBlock& B : Blocks) {
    PutBlock(Data, (Split.Continues ? "" : "CK") + B.Deflated, B.Uncompressed);
    Size += B.Uncompressed;
  }
  // A nonzero FileSize replaces the sum of the blocks, for a file whose remaining bytes lie in
  // another cabinet of the set.
  PutFileEntry(FileTable, {Name, ""}, Split.FileSize ? Split.FileSize : Size, 0, Split.FolderNo);
  uint16_t Flags = 0;
  const std::string Strings = SetStrings(Split.Set, Flags);
  return CabinetOf(Strings, Flags, Split.Set, 1, FileTable, Data, uint16_t(Blocks.size()), 1);
}

std::string BuildMsZipCabinet(const std::vector<TCabTestEntry>& Files, const std::vector<TCabTestBlock>& Blocks) {
  std::string FileTable, Data;
  uint32_t FolderOffset = 0;
  for (const TCabTestEntry& F : Files) {
    // Offsets come from the sizes the caller declares and are not compared with what the blocks
    // unpack to.
    PutFileEntry(FileTable, {F.Name, ""}, F.Size, FolderOffset);
    FolderOffset += F.Size;
  }
  for (const TCabTestBlock& B : Blocks) PutBlock(Data, "CK" + B.Deflated, B.Uncompressed);
  return CabinetOf("", 0, {}, uint16_t(Files.size()), FileTable, Data, uint16_t(Blocks.size()), 1);
}

std::string Incompressible(size_t Bytes, uint32_t Seed) {
  std::string S(Bytes, '\0');
  // The high bits are used because the low bits of such a generator repeat after short periods.
  // Seed 1 becomes 1103527590, whose shifted value is 131, so the first byte is 0x83.
  for (char& C : S) C = char((Seed = Seed * 1103515245 + 12345) >> 23);
  return S;
}
