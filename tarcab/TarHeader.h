// One TAR header record: TTarDirRec is an entry as a header holds it, written into a record and
// read out of it; the reader (TarReader) and the writer (TarWriter) share it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
int64_t ParseOctalN(std::string_view Text);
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
// Builds DirRec's header record and writes it, after a pax extended header with the whole name
// in UTF-8 when the name fields cannot hold it, it is not plain ASCII, or Utf8Name gives it
// (DirRec's name then holds it in the ANSI code page); ETarError naming the entry when its link
// name, size or time does not fit the header.
void WriteTarHeader(TStream& Stream, const TTarDirRec& DirRec, const std::string& Utf8Name = "");

// Where a header record keeps its type flag.
constexpr int TarTypeFlagOffset = 156;
// The pax extended header's type flag: records for the entry after it.
constexpr char TarPaxHeaderFlag = 'x';
using TTarRecord = char[TarRecordBytes];
// The entry that a header record describes, alone: ChecksumValid says whether the record's
// checksum holds, and a Size of -1 a size field that is no number.
void DecodeTarHeader(const TTarRecord& Record, TTarDirRec& DirRec);

// Reads until Count bytes arrived or the stream has no more; answers how many arrived.
int32_t ReadUpTo(TStream& Stream, void* Buffer, int32_t Count);
