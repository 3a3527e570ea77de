// The ZIP records as this engine reads and writes them (local header, central record, end
// record), the entry and end-record objects, the sorted entry list and the engine's enums.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Classes.h"
#include "SysUtils.h"
#include "ZipCntn.h"

PLATFORM_EXCEPTION(EFatalUnzipError, Exception);
PLATFORM_EXCEPTION(EUserCanceled, Exception);

enum TZipSortMode : uint8_t {
  ByName,
  ByFileName,
  ByDirectoryName,
  ByDate,
  ByCompressedSize,
  ByUnCompressedSize,
  ByRate,
  ByNone
};
enum TUZOverwriteMode : uint8_t { Prompt, Always, Never };
enum TIncompleteZipMode : uint8_t { izAssumeMulti, izAssumeBad };
enum TMultiMode : uint8_t { mmNone, mmSpan, mmBlocks };
// srUnsafeName: the entry's name would leave the target or is no Windows name; srNameTooLong: a
// name in its path is longer than a Windows name may be; srSameWindowsName: an entry of another
// path was written to its Windows name before, as the reader's NameTakenBy says; srTooLarge: a
// size of 2 GB or more, or one that the recovery scan could not learn, which the engine cannot
// extract; srBadLocalHeader: no local header where the directory says, or data running past
// the end of the entries; srOverlapping: its header and data run into another entry's; srEmptyName:
// it has no name to be written under; srDamaged: its sizes cannot hold its data; srCannotWrite: its
// file could not be made or written whole, for the system's reason in the reader's WriteError.
enum TSkipReason : uint8_t {
  srBadPassword,
  srNoOverwrite,
  srUnsafeName,
  srTooLarge,
  srUnknownMethod,
  srBadLocalHeader,
  srOverlapping,
  srEmptyName,
  srDamaged,
  srCannotWrite,
  srNameTooLong,
  srSameWindowsName
};

constexpr uint32_t LocalHeaderSignature = 0x04034B50;
constexpr uint32_t CentralHeaderSignature = 0x02014B50;
constexpr uint32_t EndCentralSignature = 0x06054B50;
constexpr int LocalHeaderBytes = 30;
constexpr int CentralHeaderBytes = 46;
constexpr int EndCentralBytes = 22;
// The recovery scan's assumption about a data descriptor that follows an entry's data.
constexpr int DataDescriptorBytes = 16;

constexpr uint16_t EncryptedFlag = 0x0001;
constexpr uint16_t DescriptorFlag = 0x0008;
constexpr uint16_t Utf8NameFlag = 0x0800;
// The host system byte of "version made by".
constexpr uint8_t NtfsHost = 11;

// Little-endian fields of the records.
inline uint16_t GetLE16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }
inline uint32_t GetLE32(const uint8_t* P) { return GetLE16(P) | uint32_t(GetLE16(P + 2)) << 16; }

class TZipHeaderInfo;
// Replaces Stream by the next volume's, positioned at its start.
using TNextDiskProc = std::function<void(TZipHeaderInfo& Entry, TStream*& Stream)>;

// One archive entry. Names are held in the ANSI code page with backslashes, split into the
// folder part (ending with a backslash when not empty) and the file name.
class TZipHeaderInfo : public TObject {
 public:
  uint16_t VersionMadeBy;
  uint16_t VersionNeeded;
  uint16_t Flags;
  uint16_t CompressionMethod;
  uint32_t FileDateTime;  // DOS time in the low word, date in the high word
  uint32_t Crc32;
  int32_t CompressedSize;  // encryption header included
  int32_t UncompressedSize;
  uint16_t FileNameLength;  // == Directory.size() + FileName.size(), kept by the two setters
  uint16_t ExtraFieldLength;
  uint16_t FileCommentLength;
  uint16_t DiskNumberStart;
  uint16_t InternalAttributes;
  uint32_t ExternalAttributes;
  int32_t RelativeOffset;
  int32_t CentralOffset;  // where the central record was read; 0 when there was none
  // The comment's bytes once loaded; empty while FileCommentLength is 0 or not loaded yet.
  std::optional<std::string> FileComment;
  bool Selected;
  // The full name with backslashes when it was stored as UTF-8 with characters that the ANSI
  // code page lacks (Directory and FileName then hold '?' for them); empty otherwise. Files are
  // created under this name, and it is what is written back.
  std::wstring WideName;

  TZipHeaderInfo() { Clear(); }
  void Clear();
  void Assign(const TZipHeaderInfo& Source);

  const std::string& FileName() const { return FFileName; }
  const std::string& Directory() const { return FDirectory; }
  std::string FullName() const { return FDirectory + FFileName; }
  void SetFileName(const std::string& S);
  void SetDirectory(const std::string& S);
  // The entry is stored under Name (backslashes) in UTF-8 with flag bit 11; Directory and
  // FileName keep their ANSI stand-ins. Set after them.
  void SetWideName(const std::wstring& Name);

  // Raw: the record's fixed bytes; FullName as it stands in memory (ANSI, backslashes).
  void SetFromCentral(const uint8_t (&Raw)[CentralHeaderBytes], const std::string& FullName);
  void SetFromLocal(const uint8_t (&Raw)[LocalHeaderBytes], const std::string& FullName);

  void WriteLocal(TStream& Stream);
  void WriteCentral(TStream& Stream) const;
  // False, with the position restored, when no complete record stands at the position.
  bool ReadLocal(TStream& Stream);
  bool ReadCentral(TStream*& Stream, const TNextDiskProc& NextDisk);

  bool HasComment() const { return FileCommentLength != 0; }
  // nullopt removes the comment.
  void SetComment(std::optional<std::string> Comment);
  bool IsEncrypted() const { return Flags & EncryptedFlag; }
  bool HasDescriptor() const { return Flags & DescriptorFlag; }
  int LocalSize() const { return LocalHeaderBytes + FileNameLength + ExtraFieldLength; }
  int CentralSize() const { return CentralHeaderBytes + FileNameLength + FileCommentLength; }

 private:
  void SetFullName(const std::string& FullName);
  std::string StoredName() const;

  std::string FFileName;
  std::string FDirectory;
};

// The end of central directory record and the archive comment.
class TEndCentral {
 public:
  uint32_t Signature;
  uint16_t ThisDisk;
  uint16_t CentralStartDisk;
  uint16_t EntriesThisDisk;
  uint16_t TotalEntries;
  uint32_t CentralSize;
  uint32_t CentralOffset;
  uint16_t ZipCommentLength;
  std::optional<std::string> ZipComment;
  int32_t ZipCommentPos;  // stream size minus ZipCommentLength
  bool Modified;

  TEndCentral() { Clear(); }
  void Clear();
  void Assign(const TEndCentral& Source);
  void WriteTo(TStream& Stream) const;
  // Finds the record in the last 22 + 65535 bytes of Stream (the record with the longest
  // comment); false leaves every field as it was.
  bool Locate(TStream& Stream);
  bool HasComment() const { return ZipCommentLength != 0; }
  int RecordSize() const { return EndCentralBytes + ZipCommentLength; }
};

// Names between the archive's bytes and memory: "/" and the OEM code page, or UTF-8 when the
// entry's flag bit 11 says so, against backslashes and the ANSI code page.
// Wide receives the whole name (backslashes) when it is UTF-8 with characters that the ANSI
// code page lacks; the ANSI form then has '?' for them.
std::string StoredNameToMemory(const std::string& Stored, uint16_t Flags, std::wstring* Wide = nullptr);
std::string MemoryNameToStored(const std::string& Name, uint16_t Flags);

constexpr uint16_t UnicodePathExtraId = 0x7075;
constexpr uint16_t UnicodeCommentExtraId = 0x6375;
constexpr uint8_t UnixHost = 3;  // the high byte of "version made by"
// The UTF-8 text of the extra field Id (a Unicode path or comment field) in Extra, when it
// was made from Stored (its CRC-32 matches); nothing otherwise.
std::optional<std::string> UnicodeExtraText(const std::string& Extra, uint16_t Id, const std::string& Stored);
// The name bytes to read, and in Flags whether they are UTF-8: the Unicode path field when it
// fits the stored name, a name that a Unix host stored as valid UTF-8, otherwise as stored.
std::string ReadableStoredName(const std::string& Stored, const std::string& Extra, uint16_t VersionMadeBy,
                               uint16_t& Flags);

// What a user knows a compression method by: "bzip2 (method 12)", "AES encryption".
std::string CompressionMethodName(uint16_t Method);

// Orders two entries as a sorted view of Mode lists them (negative: A first).
int CompareZipEntries(TZipSortMode Mode, const TZipHeaderInfo& A, const TZipHeaderInfo& B);

// The archive's entries, ordered by SortMode.
class TSortedZip : public TSortedObjectList {
 public:
  explicit TSortedZip(TDuplicates Duplicates) : TSortedObjectList(Duplicates) {}
  TZipSortMode SortMode = ByNone;
  TZipHeaderInfo* Entry(int Index) const { return GetAs<TZipHeaderInfo>(Index); }
  int Compare(const TObject* A, const TObject* B) const override {
    return CompareZipEntries(SortMode, *static_cast<const TZipHeaderInfo*>(A), *static_cast<const TZipHeaderInfo*>(B));
  }
};


