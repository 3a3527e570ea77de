// TAR archives: TTarWriter appends files to a new archive, TTarArchive walks an archive header by
// header and copies an entry's data out; TTarDirRec is one entry as a header holds it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes.h"
#include "DateUtils.h"
#include "FileUtils.h"

// Damaged archive data, or a file that a TAR header cannot describe.
PLATFORM_EXCEPTION(ETarError, Exception);

constexpr int TarRecordBytes = 512;

enum TTarPermission : uint8_t {
  tpOwnerRead, tpOwnerWrite, tpOwnerExec,
  tpGroupRead, tpGroupWrite, tpGroupExec,
  tpOtherRead, tpOtherWrite, tpOtherExec
};
enum TTarSpecialBit : uint8_t { tsbSetUID, tsbSetGID, tsbSticky };
enum TTarFileType : uint8_t {
  tftRegular, tftLink, tftSymbolicLink, tftCharFile, tftBlockFile, tftDirectory,
  tftFifoFile, tftContiguous, tftDirDump, tftMultivol, tftVolumeHeader
};
constexpr int TarFileTypeCount = tftVolumeHeader + 1;
extern const char* const TarFileTypeNames[TarFileTypeCount];

// A set of a small enumeration, one bit per member (bit = the member's ordinal).
template <typename TEnum, typename TBits>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<TEnum> Members) {
    for (TEnum M : Members) Include(M);
  }
  constexpr bool Contains(TEnum M) const { return (FBits >> M) & 1; }
  constexpr void Include(TEnum M) { FBits = static_cast<TBits>(FBits | (1u << M)); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool operator==(const TEnumSet&) const = default;

 private:
  TBits FBits = 0;
};
using TTarPermissions = TEnumSet<TTarPermission, uint16_t>;
using TTarSpecialBits = TEnumSet<TTarSpecialBit, uint8_t>;

constexpr TTarPermissions AllTarPermissions = {tpOwnerRead, tpOwnerWrite, tpOwnerExec, tpGroupRead, tpGroupWrite,
                                               tpGroupExec, tpOtherRead,  tpOtherWrite, tpOtherExec};

struct TTarDirRec {
  std::string Name;  // as stored; this system's writer uses forward slashes
  int64_t Size = 0;
  TDateTime DateTime = 0;  // modification time, UTC
  TTarPermissions Permissions;
  TTarFileType FileType = tftRegular;
  std::string LinkName;
  int32_t UID = 0;
  int32_t GID = 0;
  std::string UserName;
  std::string GroupName;
  bool ChecksumValid = false;
  TTarSpecialBits SpecialBits;
  std::string Magic;
  int32_t DevMajor = 0;
  int32_t DevMinor = 0;
  int64_t HeaderPos = 0;  // where the entry's first header record starts in the archive
};

// A piece of a sparse file's data: Bytes of the archive's data belong at Offset; the rest of
// the file is zeros.
struct TSparsePiece {
  int64_t Offset = 0;
  int64_t Bytes = 0;
};

// Entry names use forward slashes; nothing else of Path changes (a drive and its colon stay).
std::string ToTarName(const std::string& Path);
// Last-write time of FileName in UTC, 0 when there is no such file, it is a folder, or the time
// cannot be converted.
TDateTime FileDateUtc(const std::string& FileName);
TDateTime SearchRecDateUtc(const TSearchRec& SearchRec);
// The same for a file that is open.
TDateTime StreamDateUtc(const THandleStream& Stream);
void ClearDirRec(TTarDirRec& DirRec);

// Header fields.
std::string StrFromField(const char* Field, int Width);  // up to the first NUL, at most Width
int64_t ParseOctalN(const std::string& Text);
int32_t ParseOctal(const char* Field, int Width);
int64_t ParseOctal64(const char* Field, int Width);
// A numeric field read strictly: octal digits with only blanks and NULs around them, or a
// base-256 number (first byte 0x80, or 0xFF for a negative one); nothing for anything else.
std::optional<int64_t> ParseTarNumber(const char* Field, int Width);
// An entry name as Windows takes it: UTF-8 when it is valid UTF-8 and not plain ASCII (what
// other tar programs write), otherwise the ANSI code page (what this system writes).
std::wstring TarNameToWide(const std::string& Name);
void WriteOctalZ(char* Field, uint32_t Value);  // 8-byte field: 6 digits, blank, NUL
void WriteOctal64(char* Field, uint64_t Value);  // 12-byte field: 11 digits, blank
int64_t TarRecordCount(int64_t Size);
// Builds one header record from DirRec and writes it; ETarError naming the entry when its name,
// size or time does not fit the header.
void WriteTarHeader(TStream& Stream, const TTarDirRec& DirRec);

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

// Collects output for the archive and hands it over in large writes.
class TArchiveOutput : public TStream {
 public:
  TArchiveOutput(TStream& Archive, std::string ArchiveName);
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t) override {}
  // Reads up to Count bytes of Source straight into the output; answers how many arrived.
  int64_t WriteFrom(TStream& Source, int64_t Count);
  // EWriteError naming the archive when it takes fewer bytes than it is given (a full disk).
  void Flush();

 private:
  TStream& FArchive;
  std::string FArchiveName;
  std::vector<uint8_t> FBuffer;
  size_t FFilled = 0;
  int64_t FFlushedBytes = 0;
};

class TTarWriter {
 public:
  // Creates the archive FileName with the platform's Mode; EFCreateError when it cannot.
  TTarWriter(const std::string& FileName, uint16_t Mode);
  // Writes into Stream, which the caller keeps alive and owns.
  explicit TTarWriter(TStream& Stream);
  // Writes the end records unless Finish ran, or the writer is freed by a failure: an archive
  // whose writing failed must not look complete.
  ~TTarWriter() noexcept(false);
  TTarWriter(const TTarWriter&) = delete;
  TTarWriter& operator=(const TTarWriter&) = delete;

  // Appends FileName as a regular entry named TarName, or ToTarName(FileName) when it is empty.
  void AddFile(const std::string& FileName, const std::string& TarName = "");
  // Appends the rest of Stream as a regular entry; EReadError naming it when it ends early.
  void AddStream(TStream& Stream, const std::string& TarName, TDateTime FileDateUtc);
  // Writes the two end records and hands everything to the archive.
  void Finish();

  // Header defaults, copied into every header.
  TTarPermissions Permissions = AllTarPermissions;
  int32_t UID = 0;
  int32_t GID = 0;
  std::string UserName;
  std::string GroupName;
  TTarSpecialBits SpecialBits;
  std::string Magic = "ustar";

 private:
  std::unique_ptr<TStream> FOwnedStream;
  TArchiveOutput FOutput;
  bool FFinished = false;
  int FFailuresAtCreate;
};
