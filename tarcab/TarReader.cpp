// Reading TAR archives: header data records (long names, pax), sparse maps and entries' data.
#include "TarReader.h"

#include <algorithm>
#include <cstring>

// What the header-data records before an entry say about it. Names are kept as their bytes.
struct TTarPendingHeader {
  std::optional<std::string> Name, LinkName;
  std::optional<int64_t> Size;
  std::optional<double> MTimeSeconds;  // since 1970, fractions and times before it too
  // The pax sparse forms: 0.0 lists pieces one record each, 0.1 in one map record, 1.0 at the
  // start of the data.
  std::optional<std::string> SparseName;
  std::optional<int64_t> SparseRealSize;
  bool SparseMapInData = false;
  std::optional<std::vector<TSparsePiece>> SparseMap;
};

namespace {
using TRecord = TTarRecord;

// Records that only carry data for the header after them: GNU long name and long link name,
// pax extended and global headers, and the older extended header that means what 'x' means.
constexpr char GnuLongName = 'L', GnuLongLink = 'K', PaxHeader = TarPaxHeaderFlag, PaxGlobalHeader = 'g', SolarisHeader = 'X';
// A GNU sparse file: its map is in the header (and extension records after it), its data are the
// map's pieces one after the other.
constexpr char GnuSparse = 'S';
// Where the GNU sparse header keeps its map: four pieces of offset and size (12 bytes each),
// a flag for extension records, the file's full size. An extension record holds 21 pieces and
// its own flag.
constexpr int GnuSparseOffset = 386, GnuSparsePieces = 4, GnuIsExtendedOffset = 482, GnuRealSizeOffset = 483;
constexpr int GnuExtensionPieces = 21, GnuExtensionFlagOffset = 504, SparseNumberWidth = 12;
// Their data is read into memory, so it is held to a size no real name list needs.
constexpr int64_t MaxHeaderDataBytes = 1 << 20;
// An entry's data goes out in reads and writes of a megabyte, as the writer's output does: a
// large file costs a quarter of the calls of smaller pieces.
constexpr int32_t CopyChunkBytes = 1 << 20;
constexpr size_t InputBufferBytes = 64 * 1024;

bool HasDataRecords(TTarFileType Type) {
  return Type != tftLink && Type != tftSymbolicLink && Type != tftDirectory && Type != tftFifoFile &&
         Type != tftVolumeHeader;
}

// The end of an archive. A header whose name field is empty is none: it is an entry of its own
// (or damage), and what follows it is still the archive's.
bool IsZeroRecord(const TRecord& Record) {
  return Record[0] == '\0' && std::all_of(Record, Record + TarRecordBytes, [](char C) { return C == '\0'; });
}

bool IsHeaderData(char TypeFlag) {
  return TypeFlag == GnuLongName || TypeFlag == GnuLongLink || TypeFlag == PaxHeader || TypeFlag == PaxGlobalHeader;
}

[[noreturn]] void RaiseDamaged(int64_t HeaderPos, const std::string& Reason) {
  throw ETarError(Format("The TAR archive is damaged: the header at offset %lld %s", static_cast<long long>(HeaderPos),
                         Reason.c_str()));
}

// A decimal number of pax text: digits only.
std::optional<int64_t> ParseDecimal(const std::string& Text) {
  if (Text.empty() || Text.size() > 18) return std::nullopt;
  int64_t Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return std::nullopt;
    Value = Value * 10 + (C - '0');
  }
  return Value;
}

// A pax time: seconds since 1970, with an optional sign and fraction.
std::optional<double> ParsePaxTime(const std::string& Text) {
  const size_t Sign = !Text.empty() && Text[0] == '-' ? 1 : 0;
  const size_t Point = std::min(Text.find('.'), Text.size());
  const std::string Fraction = Point < Text.size() ? Text.substr(Point + 1) : "0";
  std::optional<int64_t> Whole = ParseDecimal(Text.substr(Sign, Point - Sign));
  if (!Whole || Fraction.empty() || Fraction.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  double Seconds = double(*Whole) + std::stod("0." + Fraction.substr(0, 9));
  return Sign ? -Seconds : Seconds;
}

int64_t DecimalOrDamaged(const std::string& Text, int64_t HeaderPos, const char* What) {
  std::optional<int64_t> Value = ParseDecimal(Text);
  if (!Value) RaiseDamaged(HeaderPos, Format("has a bad pax %s", What));
  return *Value;
}

// "offset,size,offset,size,...": the GNU.sparse.map form.
std::vector<TSparsePiece> ParseSparseMapText(const std::string& Text, int64_t HeaderPos) {
  std::vector<int64_t> Numbers;
  for (size_t Pos = 0; Pos <= Text.size();) {
    size_t Comma = std::min(Text.find(',', Pos), Text.size());
    Numbers.push_back(DecimalOrDamaged(Text.substr(Pos, Comma - Pos), HeaderPos, "sparse map"));
    Pos = Comma + 1;
  }
  if (Numbers.size() % 2 != 0) RaiseDamaged(HeaderPos, "has a bad pax sparse map");
  std::vector<TSparsePiece> Map;
  for (size_t I = 0; I < Numbers.size(); I += 2) Map.push_back({Numbers[I], Numbers[I + 1]});
  return Map;
}

// Requires: Key and Value from one pax record of an extended header (not a global one).
void ApplyPaxEntryKey(const std::string& Key, const std::string& Value, int64_t HeaderPos, TTarPendingHeader& Pending) {
  if (Key == "size") Pending.Size = DecimalOrDamaged(Value, HeaderPos, "size");
  // A time that is no number leaves the header's own: nothing else of the entry depends on it.
  if (Key == "mtime") Pending.MTimeSeconds = ParsePaxTime(Value);
  if (Key == "GNU.sparse.name") Pending.SparseName = Value;
  if (Key == "GNU.sparse.size" || Key == "GNU.sparse.realsize")
    Pending.SparseRealSize = DecimalOrDamaged(Value, HeaderPos, "sparse size");
  if (Key == "GNU.sparse.major") Pending.SparseMapInData = Value == "1";
  if (Key == "GNU.sparse.map") Pending.SparseMap = ParseSparseMapText(Value, HeaderPos);
  if (Key == "GNU.sparse.offset") {
    if (!Pending.SparseMap) Pending.SparseMap.emplace();
    Pending.SparseMap->push_back({DecimalOrDamaged(Value, HeaderPos, "sparse offset"), -1});
  }
  if (Key == "GNU.sparse.numbytes") {
    if (!Pending.SparseMap || Pending.SparseMap->empty() || Pending.SparseMap->back().Bytes != -1)
      RaiseDamaged(HeaderPos, "has a pax sparse size without its offset");
    Pending.SparseMap->back().Bytes = DecimalOrDamaged(Value, HeaderPos, "sparse size");
  }
}

// pax records: "LENGTH key=value\n", LENGTH counting the whole record. An empty value cancels
// the key.
void ApplyPaxRecords(const std::string& Data, bool Global, int64_t HeaderPos, TTarPendingHeader& Pending) {
  size_t Pos = 0;
  while (Pos < Data.size() && Data[Pos] != '\0') {
    size_t Space = Data.find(' ', Pos);
    if (Space == std::string::npos || Space == Pos || Space - Pos > 7) RaiseDamaged(HeaderPos, "has a bad pax record");
    size_t Length = 0;
    for (size_t I = Pos; I < Space; ++I) {
      if (Data[I] < '0' || Data[I] > '9') RaiseDamaged(HeaderPos, "has a bad pax record");
      Length = Length * 10 + (Data[I] - '0');
    }
    if (Length <= Space - Pos + 1 || Length > Data.size() - Pos || Data[Pos + Length - 1] != '\n')
      RaiseDamaged(HeaderPos, "has a bad pax record");
    std::string KeyValue = Data.substr(Space + 1, Pos + Length - 1 - (Space + 1));
    size_t Equals = KeyValue.find('=');
    if (Equals == std::string::npos) RaiseDamaged(HeaderPos, "has a bad pax record");
    std::string Key = KeyValue.substr(0, Equals), Value = KeyValue.substr(Equals + 1);
    std::optional<std::string> Setting;
    if (!Value.empty()) Setting = Value;
    if (Key == "path") Pending.Name = Setting;
    if (Key == "linkpath") Pending.LinkName = Setting;
    if (!Global && !Value.empty()) ApplyPaxEntryKey(Key, Value, HeaderPos, Pending);
    Pos += Length;
  }
}

void ApplyHeaderData(char TypeFlag, const std::string& Data, int64_t HeaderPos, TTarPendingHeader& Pending) {
  std::string UpToNul = Data.substr(0, Data.find('\0'));
  if (TypeFlag == GnuLongName) Pending.Name = UpToNul;
  if (TypeFlag == GnuLongLink) Pending.LinkName = UpToNul;
  if (TypeFlag == PaxHeader || TypeFlag == PaxGlobalHeader)
    ApplyPaxRecords(Data, TypeFlag == PaxGlobalHeader, HeaderPos, Pending);
}

// Appends the pieces of a GNU sparse header or extension record; answers whether another
// extension record follows.
bool AppendGnuSparsePieces(const char* Record, int Offset, int Pieces, int FlagOffset, int64_t HeaderPos,
                           std::vector<TSparsePiece>& Map) {
  for (int I = 0; I < Pieces; ++I) {
    const char* Piece = Record + Offset + I * 2 * SparseNumberWidth;
    if (Piece[0] == '\0') break;
    std::optional<int64_t> Start = ParseTarNumber(Piece, SparseNumberWidth);
    std::optional<int64_t> Bytes = ParseTarNumber(Piece + SparseNumberWidth, SparseNumberWidth);
    if (!Start || !Bytes) RaiseDamaged(HeaderPos, "has a bad sparse map");
    Map.push_back({*Start, *Bytes});
  }
  return Record[FlagOffset] != '\0';
}

// The pieces must follow one another inside the file, and their bytes be the stored data.
void CheckSparseMap(const std::vector<TSparsePiece>& Map, int64_t RealSize, int64_t StoredBytes, int64_t HeaderPos) {
  int64_t End = 0, Sum = 0;
  for (const TSparsePiece& Piece : Map) {
    if (Piece.Offset < End || Piece.Bytes < 0 || Piece.Bytes > RealSize - Piece.Offset)
      RaiseDamaged(HeaderPos, "has a bad sparse map");
    End = Piece.Offset + Piece.Bytes;
    Sum += Piece.Bytes;
  }
  if (RealSize < 0 || Sum != StoredBytes) RaiseDamaged(HeaderPos, "has a sparse map that does not match its data");
}
}  // namespace

TArchiveInput::TArchiveInput(TStream& Archive)
    : FArchive(Archive), FBuffer(InputBufferBytes), FArchivePosition(Archive.Position()) {}

int32_t TArchiveInput::ReadArchive(void* Buffer, int32_t Count) {
  if (FArchivePosition != FPosition) FArchivePosition = FArchive.Seek(FPosition, soBeginning);
  int32_t Got = FArchive.Read(Buffer, Count);
  FArchivePosition += Got;
  return Got;
}

int32_t TArchiveInput::Read(void* Buffer, int32_t Count) {
  auto* Bytes = static_cast<uint8_t*>(Buffer);
  int32_t Done = 0;
  while (Done < Count) {
    int64_t Offset = FPosition - FBufferStart;
    if (Offset >= 0 && Offset < static_cast<int64_t>(FFilled)) {
      int32_t Part = static_cast<int32_t>(std::min<int64_t>(Count - Done, static_cast<int64_t>(FFilled) - Offset));
      std::memcpy(Bytes + Done, FBuffer.data() + Offset, Part);
      FPosition += Part;
      Done += Part;
      continue;
    }
    // Large reads go straight to the caller's memory.
    if (static_cast<size_t>(Count - Done) >= FBuffer.size()) {
      int32_t Got = ReadArchive(Bytes + Done, Count - Done);
      FPosition += Got;
      return Done + Got;
    }
    FBufferStart = FPosition;
    FFilled = static_cast<size_t>(ReadArchive(FBuffer.data(), static_cast<int32_t>(FBuffer.size())));
    if (FFilled == 0) break;
  }
  return Done;
}

int64_t TArchiveInput::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Target = Origin == soCurrent ? FPosition + Offset : Offset;
  if (Origin == soEnd || Target < 0) {
    // The archive answers (or refuses) these at once.
    FArchivePosition = FArchive.Seek(Target, Origin == soEnd ? soEnd : soBeginning);
    Target = FArchivePosition;
  }
  FPosition = Target;
  return FPosition;
}

// The archive is opened so that others cannot write it: its size is taken once.
TTarArchive::TTarArchive(const std::string& FileName, uint16_t Mode)
    : FOwnedStream(std::make_unique<TFileStream>(FileName, Mode)),
      FArchiveBytes(FOwnedStream->Size()),
      FStream(*FOwnedStream) {
  Reset();
}

TTarArchive::TTarArchive(TStream& Stream) : FArchiveBytes(Stream.Size()), FStream(Stream) { Reset(); }

void TTarArchive::Reset() {
  FStream.SetPosition(0);
  FBytesToSkip = 0;
}

void TTarArchive::SetFilePos(int64_t Pos) {
  if (Pos < FArchiveBytes) FStream.SetPosition(Pos);
}

void TTarArchive::SkipForward(int64_t Bytes) {
  if (Bytes > 0) FStream.Seek(Bytes, soCurrent);
}

// Requires: at least one record remains after the position.
void TTarArchive::ReadRecord(char* Record) {
  if (ReadUpTo(FStream, Record, TarRecordBytes) != TarRecordBytes) throw EReadError("Stream read error");
}

std::string TTarArchive::ReadHeaderData(int64_t Size) {
  std::string Data(static_cast<size_t>(Size), '\0');
  if (ReadUpTo(FStream, Data.data(), static_cast<int32_t>(Size)) != Size) throw EReadError("Stream read error");
  SkipForward(TarRecordCount(Size) * TarRecordBytes - Size);
  return Data;
}

// Requires: the position is just after the header at HeaderPos, at the data of a pax 1.0 sparse
// file. Reads the map at the start of the data: its count, then offset and size of each piece,
// one decimal number a line, padded to whole records; answers how many bytes it took.
int64_t TTarArchive::ReadSparseMapFromData(int64_t HeaderPos, int64_t DataBytes, std::vector<TSparsePiece>& Map) {
  std::vector<int64_t> Numbers;
  size_t Wanted = 1;  // the count, then two numbers per piece
  std::string Line;
  int64_t Taken = 0;
  TRecord Record;
  while (Numbers.size() < Wanted) {
    if (Taken + TarRecordBytes > std::min(DataBytes, MaxHeaderDataBytes))
      RaiseDamaged(HeaderPos, "has a sparse map that runs past its data");
    ReadRecord(Record);
    Taken += TarRecordBytes;
    for (int I = 0; I < TarRecordBytes && Numbers.size() < Wanted; ++I) {
      if (Record[I] != '\n') {
        Line += Record[I];
        continue;
      }
      Numbers.push_back(DecimalOrDamaged(Line, HeaderPos, "sparse map"));
      Line.clear();
      if (Numbers.size() > 1) continue;
      if (Numbers[0] > MaxHeaderDataBytes) RaiseDamaged(HeaderPos, "has a bad sparse map");
      Wanted = 1 + 2 * static_cast<size_t>(Numbers[0]);
    }
  }
  for (size_t I = 1; I < Numbers.size(); I += 2) Map.push_back({Numbers[I], Numbers[I + 1]});
  return Taken;
}

// The map of a pax sparse file: from its records, or (1.0) from the start of its data, whose
// records it then takes out of what is left to copy.
std::vector<TSparsePiece> TTarArchive::PaxSparseMap(const TTarPendingHeader& Pending, int64_t HeaderPos) {
  std::vector<TSparsePiece> Map = Pending.SparseMap.value_or(std::vector<TSparsePiece>());
  if (Pending.SparseMapInData) FBytesToSkip -= ReadSparseMapFromData(HeaderPos, FBytesToSkip, Map);
  return Map;
}

// Requires: the position is just after the GNU sparse header Record at HeaderPos.
void TTarArchive::ReadGnuSparseMap(const char* Record, int64_t HeaderPos, std::vector<TSparsePiece>& Map) {
  bool More = AppendGnuSparsePieces(Record, GnuSparseOffset, GnuSparsePieces, GnuIsExtendedOffset, HeaderPos, Map);
  TRecord Extension;
  while (More) {
    if (FStream.Position() + TarRecordBytes > FArchiveBytes || Map.size() > size_t(MaxHeaderDataBytes))
      RaiseDamaged(HeaderPos, "is cut inside its sparse map");
    ReadRecord(Extension);
    More = AppendGnuSparsePieces(Extension, 0, GnuExtensionPieces, GnuExtensionFlagOffset, HeaderPos, Map);
  }
}

// A tail shorter than a record ends the walk only when it is zeros, as padding would be.
bool TTarArchive::AtEnd(int64_t Pos) {
  if (Pos + TarRecordBytes <= FArchiveBytes) return false;
  std::string Tail(static_cast<size_t>(std::max<int64_t>(FArchiveBytes - Pos, 0)), '\0');
  if (ReadUpTo(FStream, Tail.data(), static_cast<int32_t>(Tail.size())) != static_cast<int32_t>(Tail.size()))
    throw EReadError("Stream read error");
  if (Tail.find_first_not_of('\0') != std::string::npos) RaiseDamaged(Pos, "is cut short");
  return true;
}

bool TTarArchive::FindNext(TTarDirRec& DirRec) {
  SkipForward(TarRecordCount(FBytesToSkip) * TarRecordBytes);
  FBytesToSkip = 0;
  FSparseMap.reset();
  TTarPendingHeader Pending;
  std::optional<int64_t> FirstHeaderPos;
  TRecord Record;
  for (;;) {
    int64_t Pos = FStream.Position();
    bool Ended = AtEnd(Pos);
    if (!Ended) ReadRecord(Record);
    if (Ended || IsZeroRecord(Record)) {
      if (FirstHeaderPos) RaiseDamaged(*FirstHeaderPos, "is not followed by its entry");
      return false;
    }
    ClearDirRec(DirRec);
    DecodeTarHeader(Record, DirRec);
    if (!DirRec.ChecksumValid) RaiseDamaged(Pos, "has a wrong checksum");
    if (DirRec.Size < 0) RaiseDamaged(Pos, "has a size field that is no number");
    if (!FirstHeaderPos) FirstHeaderPos = Pos;
    char TypeFlag = Record[TarTypeFlagOffset] == SolarisHeader ? PaxHeader : Record[TarTypeFlagOffset];
    std::vector<TSparsePiece> GnuMap;
    if (TypeFlag == GnuSparse) ReadGnuSparseMap(Record, Pos, GnuMap);
    int64_t BytesLeft = FArchiveBytes - FStream.Position();
    bool CarriesData = IsHeaderData(TypeFlag) || HasDataRecords(DirRec.FileType);
    if (!IsHeaderData(TypeFlag) && Pending.Size) DirRec.Size = *Pending.Size;
    if (CarriesData && TarRecordCount(DirRec.Size) > BytesLeft / TarRecordBytes) {
      const std::string& Named = !IsHeaderData(TypeFlag) && Pending.Name ? *Pending.Name : DirRec.Name;
      RaiseDamaged(Pos, Format("for \"%s\" claims %lld data bytes, more than the archive holds", Named.c_str(),
                               static_cast<long long>(DirRec.Size)));
    }
    if (!IsHeaderData(TypeFlag)) {
      if (Pending.Name) DirRec.Name = *Pending.Name;
      if (Pending.LinkName) DirRec.LinkName = *Pending.LinkName;
      if (Pending.MTimeSeconds) DirRec.DateTime = *Pending.MTimeSeconds / SecsPerDay + UnixDateDelta;
      DirRec.HeaderPos = *FirstHeaderPos;
      FBytesToSkip = CarriesData ? DirRec.Size : 0;
      if (TypeFlag == GnuSparse)
        UseSparseMap(std::move(GnuMap), ParseTarNumber(Record + GnuRealSizeOffset, SparseNumberWidth).value_or(-1), Pos,
                     DirRec);
      else if (Pending.SparseRealSize && CarriesData)
        UseSparseMap(PaxSparseMap(Pending, Pos), *Pending.SparseRealSize, Pos, DirRec);
      if (Pending.SparseRealSize && Pending.SparseName) DirRec.Name = *Pending.SparseName;
      FEntryName = DirRec.Name;
      return true;
    }
    if (DirRec.Size > MaxHeaderDataBytes) RaiseDamaged(Pos, "carries more name data than any name needs");
    ApplyHeaderData(TypeFlag, ReadHeaderData(DirRec.Size), Pos, Pending);
  }
}

// Requires: FBytesToSkip holds the entry's stored data bytes.
void TTarArchive::UseSparseMap(std::vector<TSparsePiece> Map, int64_t RealSize, int64_t HeaderPos, TTarDirRec& DirRec) {
  CheckSparseMap(Map, RealSize, FBytesToSkip, HeaderPos);
  FSparseMap = std::move(Map);
  FSparseRealSize = RealSize;
  DirRec.Size = RealSize;
}

// Copies Bytes of the archive's data into Dest at its position.
void TTarArchive::CopyData(TStream& Dest, int64_t Bytes) {
  FChunk.resize(CopyChunkBytes);
  for (int64_t Left = Bytes; Left > 0;) {
    int32_t Part = static_cast<int32_t>(std::min<int64_t>(Left, CopyChunkBytes));
    if (ReadUpTo(FStream, FChunk.data(), Part) != Part)
      throw EReadError("The TAR archive ends inside the data of \"" + FEntryName + "\"");
    Dest.WriteBuffer(FChunk.data(), Part);
    Left -= Part;
  }
}

void TTarArchive::ReadFileToStream(TStream& Dest) {
  if (FSparseMap) {
    // Holes are left to the seek: a file or memory stream fills them with zeros.
    int64_t Start = Dest.Position();
    for (const TSparsePiece& Piece : *FSparseMap) {
      Dest.SetPosition(Start + Piece.Offset);
      CopyData(Dest, Piece.Bytes);
    }
    if (Dest.Size() < Start + FSparseRealSize) Dest.SetSize(Start + FSparseRealSize);
    Dest.SetPosition(Start + FSparseRealSize);
    FSparseMap.reset();
  } else {
    CopyData(Dest, FBytesToSkip);
  }
  SkipForward(TarRecordCount(FBytesToSkip) * TarRecordBytes - FBytesToSkip);
  FBytesToSkip = 0;
}

void TTarArchive::ReadFile(const std::string& FileName) {
  TFileStream File(FileName, fmCreate);
  ReadFileToStream(File);
}

void TTarArchive::ReadFile(const std::wstring& FileName) {
  TFileStream File(FileName, fmCreate);
  ReadFileToStream(File);
}

