// Reading TAR archives: TTarArchive walks an archive header by header, with the header data
// records and sparse maps before an entry applied, and copies an entry's data out.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarHeader.h"

struct TTarPendingHeader;

// Reads the archive through a read-ahead buffer, so that headers and small entries cost no file
// call of their own; positions are 64-bit. Seeks only move the position: the archive is moved
// to when bytes outside the buffer are wanted.
class TArchiveInput : public TStream {
 public:
  explicit TArchiveInput(TStream& Archive);
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t) override {}

 private:
  int32_t ReadArchive(void* Buffer, int32_t Count);

  TStream& FArchive;
  std::vector<uint8_t> FBuffer;
  int64_t FBufferStart = 0;  // archive position of the buffer's first byte
  size_t FFilled = 0;
  int64_t FPosition = 0;
  int64_t FArchivePosition;  // where the archive stands
};

class TTarArchive {
 public:
  // Opens FileName with the platform's open Mode; EFOpenError when it cannot be opened.
  TTarArchive(const std::string& FileName, uint16_t Mode);
  // Reads Stream, which the caller keeps alive and owns.
  explicit TTarArchive(TStream& Stream);

  void Reset();
  // Skips the rest of the current entry and decodes the next one into DirRec, with the long
  // name and the pax records before it applied (path, linkpath, size, the GNU sparse forms);
  // false at the end of the archive. ETarError when a header is damaged, its data would run past
  // the end of the archive, or the archive is cut inside a header. A sparse entry's Size is the
  // file's full size.
  bool FindNext(TTarDirRec& DirRec);
  // Requires: FindNext answered true. Copies the entry's data and moves to the next record.
  void ReadFileToStream(TStream& Dest);
  // Requires: FindNext answered true. Whether the entry's data are pieces with holes between them.
  bool IsSparse() const { return FSparseMap.has_value(); }
  void ReadFile(const std::string& FileName);
  void ReadFile(const std::wstring& FileName);
  // Moves to Pos when it lies inside the archive; otherwise nothing happens.
  void SetFilePos(int64_t Pos);

 private:
  void ReadRecord(char* Record);
  bool AtEnd(int64_t Pos);
  void ReadGnuSparseMap(const char* Record, int64_t HeaderPos, std::vector<TSparsePiece>& Map);
  int64_t ReadSparseMapFromData(int64_t HeaderPos, int64_t DataBytes, std::vector<TSparsePiece>& Map);
  std::vector<TSparsePiece> PaxSparseMap(const TTarPendingHeader& Pending, int64_t HeaderPos);
  void UseSparseMap(std::vector<TSparsePiece> Map, int64_t RealSize, int64_t HeaderPos, TTarDirRec& DirRec);
  void CopyData(TStream& Dest, int64_t Bytes);
  std::string ReadHeaderData(int64_t Size);
  void SkipForward(int64_t Bytes);

  std::unique_ptr<TStream> FOwnedStream;
  int64_t FArchiveBytes = 0;
  TArchiveInput FStream;
  // Data bytes of the last decoded entry between the position and its padding.
  int64_t FBytesToSkip = 0;
  std::string FEntryName;
  // The current entry's pieces when it is sparse, and the file's full size.
  std::optional<std::vector<TSparsePiece>> FSparseMap;
  int64_t FSparseRealSize = 0;
  std::vector<char> FChunk;  // reused for every entry's data
};
