// One TAR header record: its layout, and an entry's fields written into it and read out of it.
#include "TarHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "LongPaths.h"

const char* const TarFileTypeNames[TarFileTypeCount] = {
    "Regular",  "Link",       "Symbolic Link", "Char File", "Block File",   "Directory",
    "FIFO File", "Contiguous", "Dir Dump",      "Multivol",  "Volume Header"};

namespace {
// Header record layout: offset and width of each field.
struct TField {
  int Offset, Width;
};
constexpr TField fName{0, 100}, fMode{100, 8}, fUID{108, 8}, fGID{116, 8}, fSize{124, 12}, fMTime{136, 12},
    fChecksum{148, 8}, fLinkName{157, 100}, fMagic{257, 8}, fUserName{265, 32}, fGroupName{297, 32},
    fDevMajor{329, 8}, fDevMinor{337, 8}, fPrefix{345, 155};
// "ustar", NUL and version "00": the POSIX magic, which alone says that the prefix field is used.
constexpr char PosixMagic[8] = {'u', 's', 't', 'a', 'r', '\0', '0', '0'};
constexpr int PosixMagicBytes = 6;

// Values that the 11-digit fields hold.
constexpr int64_t OctalField11Limit = int64_t(1) << 33;

// Type characters by TTarFileType.
constexpr char TypeFlags[TarFileTypeCount] = {'0', '1', '2', '3', '4', '5', '6', '7', 'D', 'M', 'V'};

// Mode bits of TTarPermission and TTarSpecialBit, by ordinal.
constexpr uint32_t PermissionModeBits[] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
constexpr uint32_t SpecialModeBits[] = {04000, 02000, 01000};

using TRecord = TTarRecord;

char* FieldOf(TRecord& Record, TField Field) { return Record + Field.Offset; }
const char* FieldOf(const TRecord& Record, TField Field) { return Record + Field.Offset; }

// A field's text: up to its first NUL, at most its width.
std::string_view ViewOf(const char* Field, int Width) { return std::string_view(Field, strnlen(Field, Width)); }
std::string_view ViewOf(const TRecord& Record, TField Field) { return ViewOf(FieldOf(Record, Field), Field.Width); }
// Into the text's own buffer: a walk over many headers decodes into one record.
void AssignText(std::string& Text, const TRecord& Record, TField Field) { Text.assign(ViewOf(Record, Field)); }

// Blanks, then the value's octal digits right-aligned; the last digit is always written, and
// digits that do not fit are lost.
void WriteDigits(char* Field, int Digits, uint64_t Value) {
  std::memset(Field, ' ', Digits);
  for (int I = Digits - 1; I >= 0; --I) {
    Field[I] = static_cast<char>('0' + (Value & 7));
    Value >>= 3;
    if (Value == 0) break;
  }
}

void WriteText(TRecord& Record, TField Field, const std::string& Text) {
  std::memcpy(FieldOf(Record, Field), Text.data(), std::min<size_t>(Text.size(), Field.Width));
}

uint32_t ModeOf(const TTarDirRec& DirRec) {
  uint32_t Mode = 0;
  for (int P = tpOwnerRead; P <= tpOtherExec; ++P)
    if (DirRec.Permissions.Contains(TTarPermission(P))) Mode |= PermissionModeBits[P];
  for (int S = tsbSetUID; S <= tsbSticky; ++S)
    if (DirRec.SpecialBits.Contains(TTarSpecialBit(S))) Mode |= SpecialModeBits[S];
  return Mode;
}

void DecodeMode(uint32_t Mode, TTarDirRec& DirRec) {
  for (int P = tpOwnerRead; P <= tpOtherExec; ++P)
    if (Mode & PermissionModeBits[P]) DirRec.Permissions.Include(TTarPermission(P));
  for (int S = tsbSetUID; S <= tsbSticky; ++S)
    if (Mode & SpecialModeBits[S]) DirRec.SpecialBits.Include(TTarSpecialBit(S));
}

TTarFileType FileTypeOf(char TypeFlag) {
  const char* Found = std::find(TypeFlags + 1, TypeFlags + TarFileTypeCount, TypeFlag);
  return Found == TypeFlags + TarFileTypeCount ? tftRegular : TTarFileType(Found - TypeFlags);
}

[[noreturn]] void RaiseTooLarge(const std::string& What, const std::string& Name) {
  throw ETarError("The " + What + " of \"" + Name + "\" does not fit in a TAR header");
}

// A name of more than 100 characters goes into the prefix and name fields, split at the last
// "/" whose left part fits the prefix; nothing when no split fits.
std::optional<size_t> PrefixSplit(const std::string& Name) {
  size_t Slash = Name.rfind('/', fPrefix.Width);
  if (Slash == std::string::npos || Slash == 0 || Name.size() - Slash - 1 > size_t(fName.Width) ||
      Slash + 1 == Name.size())
    return std::nullopt;
  return Slash;
}

// Requires: the name fits the name fields (FitsNameFields), the link name its field.
void WriteNameFields(TRecord& Record, const TTarDirRec& DirRec, const std::string& Magic) {
  WriteText(Record, fLinkName, DirRec.LinkName);
  if (DirRec.Name.size() <= size_t(fName.Width)) {
    WriteText(Record, fName, DirRec.Name);
    WriteText(Record, fMagic, Magic + "        ");
    return;
  }
  const size_t Slash = PrefixSplit(DirRec.Name).value();
  WriteText(Record, fPrefix, DirRec.Name.substr(0, Slash));
  WriteText(Record, fName, DirRec.Name.substr(Slash + 1));
  std::memcpy(FieldOf(Record, fMagic), PosixMagic, sizeof(PosixMagic));
}

// Seconds since 1970, negative before it.
int64_t UnixTimeOf(const TTarDirRec& DirRec) {
  double Seconds = std::nearbyint((DirRec.DateTime - UnixDateDelta) * SecsPerDay);
  if (!(Seconds > -double(OctalField11Limit) && Seconds < double(OctalField11Limit)))
    RaiseTooLarge("modification time", DirRec.Name);
  return static_cast<int64_t>(Seconds);
}

// A time before 1970 has no octal form: it takes the base-256 one (two's complement, big-endian,
// the first byte 0xFF), which the other writers use for it and every reader of theirs takes.
void WriteTime(char* Field, int64_t Seconds) {
  if (Seconds >= 0) return WriteOctal64(Field, static_cast<uint64_t>(Seconds));
  Field[0] = '\xff';
  for (int I = 11; I >= 1; --I, Seconds >>= 8) Field[I] = static_cast<char>(Seconds & 0xFF);
}

// The sum over the record with the checksum field as blanks, its bytes taken unsigned and, as
// some old writers did, signed.
struct TChecksums {
  int64_t Unsigned = 0, Signed = 0;
};
TChecksums SumRecord(const TRecord& Record) {
  // Four bytes a turn: their values in two 16-bit lanes each of Low and High, their top bits in
  // the four 8-bit lanes of Top; the 128 turns of a record overflow none of them.
  static_assert(fChecksum.Offset % 4 == 0 && fChecksum.Width % 4 == 0 && TarRecordBytes / 4 * 0xFF <= 0xFFFF);
  uint32_t Low = 0, High = 0, Top = 0;
  for (int I = 0; I < TarRecordBytes; I += 4) {
    uint32_t Word;
    std::memcpy(&Word, Record + I, sizeof(Word));
    if (I >= fChecksum.Offset && I < fChecksum.Offset + fChecksum.Width) Word = 0x20202020;
    Low += Word & 0x00FF00FF;
    High += (Word >> 8) & 0x00FF00FF;
    Top += (Word >> 7) & 0x01010101;
  }
  const int64_t Unsigned = (Low & 0xFFFF) + (Low >> 16) + (High & 0xFFFF) + (High >> 16);
  const int64_t TopBits = (Top & 0xFF) + ((Top >> 8) & 0xFF) + ((Top >> 16) & 0xFF) + (Top >> 24);
  // A byte from 0x80 up counts 256 less in the signed sum.
  return {Unsigned, Unsigned - 256 * TopBits};
}

bool UsesPosixPrefix(const TRecord& Record) {
  return std::memcmp(FieldOf(Record, fMagic), PosixMagic, PosixMagicBytes) == 0;
}
}  // namespace

void DecodeTarHeader(const TTarRecord& Record, TTarDirRec& DirRec) {
  const std::string_view Prefix = ViewOf(Record, fPrefix);
  if (UsesPosixPrefix(Record) && !Prefix.empty()) {
    DirRec.Name.assign(Prefix);
    DirRec.Name += '/';
    DirRec.Name += ViewOf(Record, fName);
  } else {
    AssignText(DirRec.Name, Record, fName);
  }
  // -1 stands for a field that is no number: the caller marks the header damaged.
  DirRec.Size = ParseTarNumber(FieldOf(Record, fSize), fSize.Width).value_or(-1);
  int64_t MTime = ParseTarNumber(FieldOf(Record, fMTime), fMTime.Width)
                      .value_or(ParseOctal64(FieldOf(Record, fMTime), fMTime.Width));
  DirRec.DateTime = double(MTime) / SecsPerDay + UnixDateDelta;
  DecodeMode(static_cast<uint32_t>(ParseOctal(FieldOf(Record, fMode), fMode.Width)), DirRec);
  DirRec.FileType = FileTypeOf(Record[TarTypeFlagOffset]);
  AssignText(DirRec.LinkName, Record, fLinkName);
  DirRec.UID = ParseOctal(FieldOf(Record, fUID), fUID.Width);
  DirRec.GID = ParseOctal(FieldOf(Record, fGID), fGID.Width);
  AssignText(DirRec.UserName, Record, fUserName);
  AssignText(DirRec.GroupName, Record, fGroupName);
  TChecksums Sums = SumRecord(Record);
  int64_t Stored = ParseOctal64(FieldOf(Record, fChecksum), fChecksum.Width);
  DirRec.ChecksumValid = Stored == Sums.Unsigned || Stored == Sums.Signed;
  DirRec.Magic.assign(TrimmedView(ViewOf(Record, fMagic)));
  DirRec.DevMajor = ParseOctal(FieldOf(Record, fDevMajor), fDevMajor.Width);
  DirRec.DevMinor = ParseOctal(FieldOf(Record, fDevMinor), fDevMinor.Width);
}

std::string ToTarName(const std::string& Path) {
  std::string Result = Path;
  std::replace(Result.begin(), Result.end(), '\\', '/');
  return Result;
}

TDateTime SearchRecDateUtc(const TSearchRec& SearchRec) {
  TDateTime Result;
  return FileTimeToDateTime(SearchRec.LastWriteTime, Result) ? Result : 0;
}

TDateTime StreamDateUtc(const THandleStream& Stream) {
  FILETIME Time;
  TDateTime Result;
  return GetLastWriteTime(Stream.Handle(), Time) && FileTimeToDateTime(Time, Result) ? Result : 0;
}

TDateTime FileDateUtc(const std::string& FileName) {
  TSearchRec Rec;
  if (!FindFirstMatch(FileName, Rec) || (Rec.Attr & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return SearchRecDateUtc(Rec);
}

void ClearDirRec(TTarDirRec& DirRec) {
  // The name keeps its buffer: a walk over many headers decodes into one record.
  std::string Name = std::move(DirRec.Name);
  Name.clear();
  DirRec = TTarDirRec();
  DirRec.Name = std::move(Name);
}

std::string StrFromField(const char* Field, int Width) { return std::string(ViewOf(Field, Width)); }

// Characters are not checked to be digits: each adds (code - 48) to the value shifted by 3.
int64_t ParseOctalN(std::string_view Text) {
  uint64_t Value = 0;
  for (char C : TrimmedView(Text)) {
    if (C == ' ') break;
    Value = (Value << 3) | static_cast<uint64_t>(static_cast<int64_t>(C - '0'));
  }
  return static_cast<int64_t>(Value);
}

std::optional<int64_t> ParseTarNumber(const char* Field, int Width) {
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Field);
  if (Bytes[0] == 0x80 || Bytes[0] == 0xFF) {
    // Base-256, big-endian, two's complement: 0xFF starts a negative value.
    uint64_t Value = Bytes[0] == 0xFF ? ~uint64_t(0) : 0;
    for (int I = 1; I < Width; ++I) {
      if (I < Width - 8 && Bytes[I] != (Bytes[0] == 0xFF ? 0xFF : 0)) return std::nullopt;
      Value = (Value << 8) | Bytes[I];
    }
    int64_t Signed = static_cast<int64_t>(Value);
    if ((Bytes[0] == 0x80) != (Signed >= 0)) return std::nullopt;
    return Signed;
  }
  int I = 0;
  while (I < Width && (Field[I] == ' ' || Field[I] == '\0')) ++I;
  uint64_t Value = 0;
  for (; I < Width && Field[I] >= '0' && Field[I] <= '7'; ++I) Value = (Value << 3) | uint64_t(Field[I] - '0');
  for (; I < Width; ++I)
    if (Field[I] != ' ' && Field[I] != '\0') return std::nullopt;
  return static_cast<int64_t>(Value);
}

std::wstring TarNameToWide(const std::string& Name) {
  // Plain ASCII first: it needs no call to the system to tell.
  return !IsPlainAscii(Name) && IsValidUtf8(Name) ? Utf8ToWide(Name) : AnsiToWide(Name);
}

int64_t ParseOctal64(const char* Field, int Width) { return ParseOctalN(ViewOf(Field, Width)); }

int32_t ParseOctal(const char* Field, int Width) { return static_cast<int32_t>(ParseOctal64(Field, Width)); }

void WriteOctalZ(char* Field, uint32_t Value) {
  WriteDigits(Field, 6, Value);
  Field[6] = ' ';
  Field[7] = '\0';
}

void WriteOctal64(char* Field, uint64_t Value) {
  WriteDigits(Field, 11, Value);
  Field[11] = ' ';
}

int64_t TarRecordCount(int64_t Size) { return Size <= 0 ? 0 : (Size - 1) / TarRecordBytes + 1; }

namespace {
bool FitsNameFields(const std::string& Name) { return Name.size() <= size_t(fName.Width) || PrefixSplit(Name); }

// One pax record, "LENGTH key=value\n", LENGTH counting the whole record, its own digits too.
std::string PaxRecordOf(const std::string& Key, const std::string& Value) {
  const std::string Body = " " + Key + "=" + Value + "\n";
  size_t Length = Body.size() + 1;
  while (std::to_string(Length).size() + Body.size() != Length) Length = std::to_string(Length).size() + Body.size();
  return std::to_string(Length) + Body;
}

// Requires: DirRec's name fits the name fields.
void WriteHeaderRecord(TStream& Stream, const TTarDirRec& DirRec, char TypeFlag) {
  TRecord Record = {};
  WriteNameFields(Record, DirRec, DirRec.Magic);
  WriteOctalZ(FieldOf(Record, fMode), ModeOf(DirRec));
  WriteOctalZ(FieldOf(Record, fUID), static_cast<uint32_t>(DirRec.UID));
  WriteOctalZ(FieldOf(Record, fGID), static_cast<uint32_t>(DirRec.GID));
  WriteOctal64(FieldOf(Record, fSize), static_cast<uint64_t>(DirRec.Size));
  WriteTime(FieldOf(Record, fMTime), UnixTimeOf(DirRec));
  WriteText(Record, fUserName, DirRec.UserName);
  WriteText(Record, fGroupName, DirRec.GroupName);
  WriteOctalZ(FieldOf(Record, fDevMajor), static_cast<uint32_t>(DirRec.DevMajor));
  WriteOctalZ(FieldOf(Record, fDevMinor), static_cast<uint32_t>(DirRec.DevMinor));
  Record[TarTypeFlagOffset] = TypeFlag;
  WriteOctalZ(FieldOf(Record, fChecksum), static_cast<uint32_t>(SumRecord(Record).Unsigned));
  Stream.WriteBuffer(Record, TarRecordBytes);
}
}  // namespace

void WriteTarHeader(TStream& Stream, const TTarDirRec& DirRec, const std::string& Utf8Name) {
  if (DirRec.Size < 0 || DirRec.Size >= OctalField11Limit) RaiseTooLarge("size", DirRec.Name);
  if (DirRec.LinkName.size() > size_t(fLinkName.Width)) RaiseTooLarge("link name", DirRec.Name);
  UnixTimeOf(DirRec);  // refused before anything is written
  const char TypeFlag = DirRec.FileType < TarFileTypeCount ? TypeFlags[DirRec.FileType] : '\0';
  const bool Fits = FitsNameFields(DirRec.Name);
  if (Utf8Name.empty() && Fits && IsPlainAscii(DirRec.Name)) return WriteHeaderRecord(Stream, DirRec, TypeFlag);
  // The whole name goes, in UTF-8, into a pax extended header before the entry's own, which keeps
  // the name in the ANSI code page, cut to 100 characters when the fields cannot hold it, for
  // readers without pax.
  const std::string Records = PaxRecordOf("path", Utf8Name.empty() ? WideToUtf8(AnsiToWide(DirRec.Name)) : Utf8Name);
  TTarDirRec Extended = DirRec;
  Extended.Name = "././@PaxHeader";
  Extended.Size = static_cast<int64_t>(Records.size());
  WriteHeaderRecord(Stream, Extended, TarPaxHeaderFlag);
  Stream.WriteBuffer(Records.data(), static_cast<int32_t>(Records.size()));
  static const char Zeros[TarRecordBytes] = {};
  Stream.WriteBuffer(Zeros, static_cast<int32_t>(TarRecordCount(Extended.Size) * TarRecordBytes - Extended.Size));
  TTarDirRec Cut = DirRec;
  if (!Fits) Cut.Name = DirRec.Name.substr(0, fName.Width);
  WriteHeaderRecord(Stream, Cut, TypeFlag);
}

int32_t ReadUpTo(TStream& Stream, void* Buffer, int32_t Count) {
  int32_t Done = 0;
  while (Done < Count) {
    int32_t Got = Stream.Read(static_cast<char*>(Buffer) + Done, Count - Done);
    if (Got <= 0) break;
    Done += Got;
  }
  return Done;
}
