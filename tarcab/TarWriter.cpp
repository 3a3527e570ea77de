// Writing TAR archives: entries' headers and data through one large buffer, and the end records.
#include "TarWriter.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "LongPaths.h"

namespace {
constexpr size_t OutputBufferBytes = 1 << 20;
}  // namespace

TArchiveOutput::TArchiveOutput(TStream& Archive, std::string ArchiveName)
    : FArchive(Archive), FArchiveName(std::move(ArchiveName)), FBuffer(OutputBufferBytes) {}

int64_t TArchiveOutput::WriteFrom(TStream& Source, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    if (FFilled == FBuffer.size()) Flush();
    int32_t Wanted = static_cast<int32_t>(std::min<int64_t>(Count - Done, FBuffer.size() - FFilled));
    int32_t Arrived = ReadUpTo(Source, FBuffer.data() + FFilled, Wanted);
    FFilled += Arrived;
    Done += Arrived;
    if (Arrived < Wanted) break;
  }
  return Done;
}

int32_t TArchiveOutput::Write(const void* Buffer, int32_t Count) {
  const char* Bytes = static_cast<const char*>(Buffer);
  for (int32_t Left = Count; Left > 0;) {
    if (FFilled == FBuffer.size()) Flush();
    size_t Part = std::min<size_t>(Left, FBuffer.size() - FFilled);
    std::memcpy(FBuffer.data() + FFilled, Bytes, Part);
    FFilled += Part;
    Bytes += Part;
    Left -= static_cast<int32_t>(Part);
  }
  return Count;
}

// Only answers the position: the output moves forward only.
int64_t TArchiveOutput::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Position = FFlushedBytes + static_cast<int64_t>(FFilled);
  if (Offset != 0 && !(Origin == soBeginning && Offset == Position))
    throw EStreamError("The TAR output cannot seek");
  return Position;
}

void TArchiveOutput::Flush() {
  if (FFilled == 0) return;
  if (FArchive.Write(FBuffer.data(), static_cast<int32_t>(FFilled)) != static_cast<int32_t>(FFilled))
    throw EWriteError("Cannot write to \"" + FArchiveName + "\"; the disk may be full");
  FFlushedBytes += static_cast<int64_t>(FFilled);
  FFilled = 0;
}

TTarWriter::TTarWriter(const std::string& FileName, uint16_t Mode)
    : FOwnedStream(std::make_unique<TFileStream>(FileName, Mode)),
      FOutput(*FOwnedStream, FileName),
      FFailuresAtCreate(std::uncaught_exceptions()) {}

TTarWriter::TTarWriter(TStream& Stream)
    : FOutput(Stream, "the TAR stream"), FFailuresAtCreate(std::uncaught_exceptions()) {}

TTarWriter::~TTarWriter() noexcept(false) {
  if (!FFinished && std::uncaught_exceptions() == FFailuresAtCreate) Finish();
}

namespace {
// The size of a file just opened, from its handle: a stream's size takes four seeks, each a call
// to the system.
int64_t BytesOfOpenFile(THandleStream& File) {
  LARGE_INTEGER Size;
  return GetFileSizeEx(File.Handle(), &Size) ? Size.QuadPart : File.Size();
}
}  // namespace

void TTarWriter::AddFile(const std::string& FileName, const std::string& TarName) {
  std::string Name = TarName.empty() ? ToTarName(FileName) : TarName;
  TFileStream Source(FileName, fmOpenRead | fmShareDenyWrite);
  // From the open file rather than a directory search: the same time, at a fraction of the cost.
  AddEntry(Source, BytesOfOpenFile(Source), Name, StreamDateUtc(Source), "");
}

void TTarWriter::AddFile(const std::wstring& FileName) {
  const std::string AnsiName = WideToAnsi(FileName);
  TFileStream Source(FileName, fmOpenRead | fmShareDenyWrite);
  AddEntry(Source, BytesOfOpenFile(Source), ToTarName(AnsiName), StreamDateUtc(Source),
           ToTarName(WideToUtf8(FileName)));
}

void TTarWriter::AddStream(TStream& Stream, const std::string& TarName, TDateTime FileDateUtc,
                           const std::string& Utf8Name) {
  AddEntry(Stream, Stream.Size() - Stream.Position(), TarName, FileDateUtc, Utf8Name);
}

void TTarWriter::AddEntry(TStream& Stream, int64_t Bytes, const std::string& TarName, TDateTime FileDateUtc,
                          const std::string& Utf8Name) {
  TTarDirRec DirRec;
  DirRec.Name = TarName;
  DirRec.Size = Bytes;
  DirRec.DateTime = FileDateUtc;
  DirRec.FileType = tftRegular;
  DirRec.ChecksumValid = true;
  DirRec.Permissions = Permissions;
  DirRec.UID = UID;
  DirRec.GID = GID;
  DirRec.UserName = UserName;
  DirRec.GroupName = GroupName;
  DirRec.SpecialBits = SpecialBits;
  DirRec.Magic = Magic;
  WriteTarHeader(FOutput, DirRec, Utf8Name);
  if (FOutput.WriteFrom(Stream, DirRec.Size) != DirRec.Size)
    throw EReadError(Format("Cannot read \"%s\": it ended before its %lld bytes", TarName.c_str(),
                            static_cast<long long>(DirRec.Size)));
  static const char Zeros[TarRecordBytes] = {};
  FOutput.WriteBuffer(Zeros, static_cast<int32_t>(TarRecordCount(DirRec.Size) * TarRecordBytes - DirRec.Size));
}

void TTarWriter::Finish() {
  // Two zero records, as the format asks; the reader stops at the first.
  static const char EndRecords[2 * TarRecordBytes] = {};
  // Tried once: a writer whose end records failed must not try again when it is freed.
  FFinished = true;
  FOutput.WriteBuffer(EndRecords, sizeof(EndRecords));
  FOutput.Flush();
}
