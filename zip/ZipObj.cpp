// The ZIP records byte for byte, the entry and end-record objects, and the entry order.
#include "ZipObj.h"

#include <algorithm>
#include <vector>
#include <windows.h>

#include "DateUtils.h"
#include "LongPaths.h"
#include "ZipCrc.h"
#include "ZipLib.h"

namespace {

// Collects a record's little-endian fields in file order.
class TRecordWriter {
 public:
  TRecordWriter& U16(uint16_t V) {
    FBytes.push_back(static_cast<uint8_t>(V));
    FBytes.push_back(static_cast<uint8_t>(V >> 8));
    return *this;
  }
  TRecordWriter& U32(uint32_t V) { return U16(static_cast<uint16_t>(V)).U16(static_cast<uint16_t>(V >> 16)); }
  TRecordWriter& Bytes(const std::string& S) {
    FBytes.insert(FBytes.end(), S.begin(), S.end());
    return *this;
  }
  void WriteTo(TStream& Stream) const {
    Stream.WriteBuffer(FBytes.data(), static_cast<int32_t>(FBytes.size()));
  }

 private:
  std::vector<uint8_t> FBytes;
};

std::string Replaced(std::string S, char From, char To) {
  std::replace(S.begin(), S.end(), From, To);
  return S;
}

// Reads Count bytes at the position; false when fewer arrive.
bool ReadBytes(TStream& Stream, std::string& Bytes, int Count) {
  Bytes.resize(Count);
  return Count == 0 || Stream.Read(Bytes.data(), Count) == Count;
}

}  // namespace

std::string StoredNameToMemory(const std::string& Stored, uint16_t Flags, std::wstring* Wide) {
  const std::string Name = Replaced(Stored, '/', '\\');
  // Taken to wide characters once, so that no name is folded into a lookalike of the ANSI page.
  const std::wstring AsWide = (Flags & Utf8NameFlag) ? Utf8ToWide(Name) : OemToWide(Name);
  if (std::optional<std::string> Exact = WideToAnsiExact(AsWide)) return *Exact;
  if (Wide) *Wide = AsWide;
  return WideToAnsi(AsWide);
}

std::optional<std::string> UnicodeExtraText(const std::string& Extra, uint16_t Id, const std::string& Stored) {
  // Each field: its id, its length, then version 1, the CRC-32 of the stored text and the text.
  for (size_t P = 0; P + 4 <= Extra.size();) {
    const auto* Field = reinterpret_cast<const uint8_t*>(Extra.data() + P);
    const uint16_t Length = GetLE16(Field + 2);
    if (P + 4 + Length > Extra.size()) break;
    if (GetLE16(Field) == Id && Length >= 5 && Field[4] == 1 &&
        GetLE32(Field + 5) == ~Crc32Update(0xFFFFFFFF, Stored.data(), Stored.size()))
      return Extra.substr(P + 9, Length - 5);
    P += 4 + Length;
  }
  return std::nullopt;
}

std::string ReadableStoredName(const std::string& Stored, const std::string& Extra, uint16_t VersionMadeBy,
                               uint16_t& Flags) {
  if (Flags & Utf8NameFlag) return Stored;
  if (std::optional<std::string> Unicode = UnicodeExtraText(Extra, UnicodePathExtraId, Stored)) {
    Flags |= Utf8NameFlag;
    return *Unicode;
  }
  // Unix hosts store names as their file system has them, which is UTF-8 now.
  if (VersionMadeBy >> 8 == UnixHost && IsValidUtf8(Stored) && !IsPlainAscii(Stored)) Flags |= Utf8NameFlag;
  return Stored;
}

std::string MemoryNameToStored(const std::string& Name, uint16_t Flags) {
  std::string Stored = Replaced(Name, '\\', '/');
  return (Flags & Utf8NameFlag) ? WideToUtf8(AnsiToWide(Stored)) : AnsiToOem(Stored);
}

void TZipHeaderInfo::Clear() {
  VersionMadeBy = 20;
  VersionNeeded = 20;
  Flags = 0;
  CompressionMethod = 8;
  FileDateTime = 0;
  Crc32 = 0xFFFFFFFF;
  CompressedSize = 0;
  UncompressedSize = 0;
  FileNameLength = 0;
  ExtraFieldLength = 0;
  FileCommentLength = 0;
  DiskNumberStart = 0;
  InternalAttributes = 1;
  ExternalAttributes = 0x20;
  RelativeOffset = 0;
  CentralOffset = 0;
  FileComment.reset();
  Selected = false;
  FFileName.clear();
  FDirectory.clear();
  WideName.clear();
}

void TZipHeaderInfo::Assign(const TZipHeaderInfo& Source) {
  if (&Source == this) return;
  *this = Source;
}

void TZipHeaderInfo::SetFileName(const std::string& S) {
  if (S == FFileName) return;
  WideName.clear();
  FFileName = S;
  FileNameLength = static_cast<uint16_t>(FDirectory.size() + S.size());
}

void TZipHeaderInfo::SetDirectory(const std::string& S) {
  const std::string D = (S.empty() || S.back() == '\\') ? S : S + '\\';
  if (D == FDirectory) return;
  WideName.clear();
  FDirectory = D;
  FileNameLength = static_cast<uint16_t>(D.size() + FFileName.size());
}

void TZipHeaderInfo::SetWideName(const std::wstring& Name) {
  WideName = Name;
  Flags |= Utf8NameFlag;
  // Made on Windows NTFS, not MS-DOS: peers take an MS-DOS entry's name for OEM bytes whatever
  // its flag says. The attributes read the same for both.
  VersionMadeBy = static_cast<uint16_t>(NtfsHost << 8 | (VersionMadeBy & 0xFF));
  FileNameLength = static_cast<uint16_t>(StoredName().size());
}

void TZipHeaderInfo::SetFullName(const std::string& FullName) {
  // A colon ends no folder: "a:b" and "C:x" are names of their own, which the path check makes
  // "a_b" and "C_x", as TAR and CAB entries are; split at the colon they would land on "b" and
  // "x" unannounced.
  const size_t Split = FullName.rfind('\\');
  const size_t NameStart = Split == std::string::npos ? 0 : Split + 1;
  WideName.clear();
  FFileName.clear();
  FDirectory.clear();
  SetDirectory(FullName.substr(0, NameStart));
  SetFileName(FullName.substr(NameStart));
}

namespace {

// The fields from "version needed" to the uncompressed size, which both headers hold in the
// same order; P points at "version needed".
void SetSharedFields(TZipHeaderInfo& E, const uint8_t* P) {
  E.VersionNeeded = GetLE16(P);
  E.Flags = GetLE16(P + 2);
  E.CompressionMethod = GetLE16(P + 4);
  E.FileDateTime = GetLE32(P + 6);
  E.Crc32 = GetLE32(P + 10);
  E.CompressedSize = static_cast<int32_t>(GetLE32(P + 14));
  E.UncompressedSize = static_cast<int32_t>(GetLE32(P + 18));
}

void WriteSharedFields(TRecordWriter& Record, const TZipHeaderInfo& E) {
  Record.U16(E.VersionNeeded)
      .U16(E.Flags)
      .U16(E.CompressionMethod)
      .U32(E.FileDateTime)
      .U32(E.Crc32)
      .U32(E.CompressedSize)
      .U32(E.UncompressedSize);
}

}  // namespace

void TZipHeaderInfo::SetFromCentral(const uint8_t (&Raw)[CentralHeaderBytes],
                                    const std::string& FullName) {
  VersionMadeBy = GetLE16(Raw + 4);
  SetSharedFields(*this, Raw + 6);
  ExtraFieldLength = GetLE16(Raw + 30);
  FileCommentLength = GetLE16(Raw + 32);
  DiskNumberStart = GetLE16(Raw + 34);
  InternalAttributes = GetLE16(Raw + 36);
  ExternalAttributes = GetLE32(Raw + 38);
  RelativeOffset = static_cast<int32_t>(GetLE32(Raw + 42));
  CentralOffset = 0;
  SetFullName(FullName);
  FileComment.reset();
  Selected = false;
}

void TZipHeaderInfo::SetFromLocal(const uint8_t (&Raw)[LocalHeaderBytes], const std::string& FullName) {
  SetSharedFields(*this, Raw + 4);
  ExtraFieldLength = GetLE16(Raw + 28);
  VersionMadeBy = 0;
  FileCommentLength = 0;
  DiskNumberStart = 0;
  InternalAttributes = 0;
  ExternalAttributes = 0;
  RelativeOffset = 0;
  CentralOffset = 0;
  SetFullName(FullName);
  FileComment.reset();
  Selected = false;
}

std::string TZipHeaderInfo::StoredName() const {
  // A name kept wide goes back from its wide form: the ANSI one lacks some of its characters.
  std::string Stored = WideName.empty()              ? MemoryNameToStored(FullName(), Flags)
                       : (Flags & Utf8NameFlag) ? Replaced(WideToUtf8(WideName), '\\', '/')
                                                : Replaced(WideToOem(WideName), '\\', '/');
  Stored.resize(std::min<size_t>(Stored.size(), 0xFFFF));
  return Stored;
}

void TZipHeaderInfo::WriteLocal(TStream& Stream) {
  RelativeOffset = static_cast<int32_t>(Stream.Position());
  const std::string Name = StoredName();
  TRecordWriter Record;
  WriteSharedFields(Record.U32(LocalHeaderSignature), *this);
  Record.U16(static_cast<uint16_t>(Name.size()))
      .U16(ExtraFieldLength)
      .Bytes(Name)
      .WriteTo(Stream);
}

void TZipHeaderInfo::WriteCentral(TStream& Stream) const {
  const std::string Name = StoredName();
  TRecordWriter Record;
  WriteSharedFields(Record.U32(CentralHeaderSignature).U16(VersionMadeBy), *this);
  Record.U16(static_cast<uint16_t>(Name.size()))
      .U16(0)  // the central record never carries an extra field
      .U16(FileCommentLength)
      .U16(DiskNumberStart)
      .U16(InternalAttributes)
      .U32(ExternalAttributes)
      .U32(RelativeOffset)
      .Bytes(Name)
      .Bytes(FileCommentLength != 0 && FileComment ? *FileComment : std::string())
      .WriteTo(Stream);
}

bool TZipHeaderInfo::ReadLocal(TStream& Stream) {
  const int64_t Start = Stream.Position();
  uint8_t Raw[LocalHeaderBytes];
  std::string Name, Extra;
  if (Stream.Read(Raw, LocalHeaderBytes) != LocalHeaderBytes || GetLE32(Raw) != LocalHeaderSignature ||
      !ReadBytes(Stream, Name, GetLE16(Raw + 26)) || !ReadBytes(Stream, Extra, GetLE16(Raw + 28))) {
    Stream.SetPosition(Start);
    return false;
  }
  // The caller goes on behind the name.
  Stream.Seek(-int64_t(Extra.size()), soCurrent);
  // A local header tells no host.
  uint16_t NameFlags = GetLE16(Raw + 6);
  Name = ReadableStoredName(Name, Extra, 0, NameFlags);
  std::wstring Wide;
  SetFromLocal(Raw, StoredNameToMemory(Name, NameFlags, &Wide));
  Flags = NameFlags;
  WideName = Wide;
  RelativeOffset = static_cast<int32_t>(Start);
  return true;
}

bool TZipHeaderInfo::ReadCentral(TStream*& Stream, const TNextDiskProc& NextDisk) {
  const int64_t Start = Stream->Position();
  uint8_t Raw[CentralHeaderBytes];
  int Got = std::max(0, Stream->Read(Raw, CentralHeaderBytes));
  const bool CutShort = Got == 0 || (Got < CentralHeaderBytes && Got >= 4 && GetLE32(Raw) == CentralHeaderSignature);
  if (CutShort && NextDisk) {
    NextDisk(*this, Stream);
    Got += std::max(0, Stream->Read(Raw + Got, CentralHeaderBytes - Got));
  }
  std::string Name, Extra;
  if (Got != CentralHeaderBytes || GetLE32(Raw) != CentralHeaderSignature ||
      !ReadBytes(*Stream, Name, GetLE16(Raw + 28)) || !ReadBytes(*Stream, Extra, GetLE16(Raw + 30))) {
    Stream->SetPosition(Start);
    return false;
  }
  Stream->Seek(GetLE16(Raw + 32), soCurrent);
  uint16_t NameFlags = GetLE16(Raw + 8);
  Name = ReadableStoredName(Name, Extra, GetLE16(Raw + 4), NameFlags);
  std::wstring Wide;
  SetFromCentral(Raw, StoredNameToMemory(Name, NameFlags, &Wide));
  // Flag bit 11 now says how the name is held, and how it is written back.
  Flags = NameFlags;
  WideName = Wide;
  CentralOffset = static_cast<int32_t>(Start);
  return true;
}

void TZipHeaderInfo::SetComment(std::optional<std::string> Comment) {
  if (Comment) {
    // A comment is text up to its first NUL, and its length must fit the record's field.
    Comment->resize(std::min({Comment->find('\0'), Comment->size(), size_t(0xFFFF)}));
    FileCommentLength = static_cast<uint16_t>(Comment->size());
  } else {
    FileCommentLength = 0;
  }
  FileComment = std::move(Comment);
}

void TEndCentral::Clear() {
  Signature = EndCentralSignature;
  ThisDisk = 0;
  CentralStartDisk = 0;
  EntriesThisDisk = 0;
  TotalEntries = 0;
  CentralSize = 0;
  CentralOffset = 0;
  ZipCommentLength = 0;
  ZipComment.reset();
  ZipCommentPos = 0;
  Modified = false;
}

void TEndCentral::Assign(const TEndCentral& Source) {
  if (&Source == this) return;
  const bool KeptModified = Modified;
  *this = Source;
  if (ZipComment) ZipCommentLength = static_cast<uint16_t>(ZipComment->size());
  Modified = KeptModified;
}

void TEndCentral::WriteTo(TStream& Stream) const {
  TRecordWriter()
      .U32(Signature)
      .U16(ThisDisk)
      .U16(CentralStartDisk)
      .U16(EntriesThisDisk)
      .U16(TotalEntries)
      .U32(CentralSize)
      .U32(CentralOffset)
      .U16(ZipCommentLength)
      .WriteTo(Stream);
  if (ZipCommentLength != 0 && ZipComment) Stream.WriteBuffer(ZipComment->data(), ZipCommentLength);
}

namespace {

// The record with the longest comment it can have.
constexpr int EndSearchWindowBytes = EndCentralBytes + 0xFFFF;

// A record candidate that fits where it stands: its comment runs exactly to the end of the
// file, and on a single volume its central directory lies before it.
bool IsConsistentEnd(const uint8_t* Record, int64_t RecordPos, int64_t Size) {
  if (RecordPos + EndCentralBytes + GetLE16(Record + 20) != Size) return false;
  const uint16_t ThisDisk = GetLE16(Record + 4), CentralStartDisk = GetLE16(Record + 6);
  if (ThisDisk != CentralStartDisk) return true;
  return int64_t(GetLE32(Record + 16)) + GetLE32(Record + 12) <= RecordPos;
}

}  // namespace

bool TEndCentral::Locate(TStream& Stream) {
  const int64_t Size = Stream.Size();
  if (Size < EndCentralBytes) return false;
  const int Window = static_cast<int>(std::min<int64_t>(Size, EndSearchWindowBytes));
  std::vector<uint8_t> Tail(Window);
  Stream.SetPosition(Size - Window);
  if (Stream.Read(Tail.data(), Window) != Window) return false;

  // Nearest the end first; a consistent record wins over a signature inside a comment.
  int Nearest = -1, Chosen = -1;
  for (int P = Window - EndCentralBytes; P >= 0 && Chosen < 0; --P) {
    if (Tail[P] != 'P' || GetLE32(&Tail[P]) != EndCentralSignature) continue;
    if (Nearest < 0) Nearest = P;
    if (IsConsistentEnd(&Tail[P], Size - Window + P, Size)) Chosen = P;
  }
  if (Chosen < 0) Chosen = Nearest;
  if (Chosen < 0) return false;

  const uint8_t* R = &Tail[Chosen];
  ThisDisk = GetLE16(R + 4);
  CentralStartDisk = GetLE16(R + 6);
  EntriesThisDisk = GetLE16(R + 8);
  TotalEntries = GetLE16(R + 10);
  CentralSize = GetLE32(R + 12);
  CentralOffset = GetLE32(R + 16);
  ZipCommentLength = GetLE16(R + 20);
  ZipCommentPos = static_cast<int32_t>(Size - ZipCommentLength);
  return true;
}

std::string CompressionMethodName(uint16_t Method) {
  // Method 99 marks an entry whose data is AES encrypted, whatever compresses it.
  if (Method == 99) return "AES encryption";
  struct TMethod {
    uint16_t Number;
    const char* Name;
  };
  static const TMethod Known[] = {{0, "stored"},     {1, "shrunk"},    {2, "reduced"},    {3, "reduced"},
                                  {4, "reduced"},    {5, "reduced"},   {6, "imploded"},   {8, "deflate"},
                                  {9, "deflate64"},  {10, "DCL implode"}, {12, "bzip2"},   {14, "LZMA"},
                                  {18, "TERSE"},     {19, "LZ77"},     {93, "Zstandard"}, {94, "MP3"},
                                  {95, "XZ"},        {96, "JPEG"},     {97, "WavPack"},   {98, "PPMd"}};
  const std::string Number = "method " + IntToStr(Method);
  for (const TMethod& M : Known)
    if (M.Number == Method) return std::string(M.Name) + " (" + Number + ")";
  return Number;
}

namespace {

TDateTime EntryDate(const TZipHeaderInfo& Entry) {
  TDateTime Result = 0;
  return DosDateTimeToDateTime(Entry.FileDateTime, Result) ? Result : 0;
}

// Modes that never answer "equal": B first when its key is larger.
int LargerFirst(bool BIsLarger) { return BIsLarger ? 1 : -1; }

}  // namespace

int CompareZipEntries(TZipSortMode Mode, const TZipHeaderInfo& A, const TZipHeaderInfo& B) {
  switch (Mode) {
    case ByName: return CompareTextOrdinal(A.FullName(), B.FullName());
    case ByFileName: return CompareTextOrdinal(A.FileName(), B.FileName());
    case ByDirectoryName: return CompareTextOrdinal(A.Directory(), B.Directory());
    case ByDate: return LargerFirst(EntryDate(B) > EntryDate(A));
    case ByCompressedSize: return LargerFirst(B.CompressedSize > A.CompressedSize);
    case ByUnCompressedSize: return LargerFirst(B.UncompressedSize > A.UncompressedSize);
    case ByRate:
      return PercentOf(B.UncompressedSize, B.CompressedSize) - PercentOf(A.UncompressedSize, A.CompressedSize);
    case ByNone:
      if (A.DiskNumberStart != B.DiskNumberStart) return A.DiskNumberStart - B.DiskNumberStart;
      return (A.RelativeOffset > B.RelativeOffset) - (A.RelativeOffset < B.RelativeOffset);
  }
  return -1;
}
