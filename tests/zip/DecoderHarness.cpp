// The extraction state of one entry over memory: the reader's refill, bit readers and output
// routines at work, its archive a memory stream, its target a stream that records each write.
#include "DecoderHarness.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Classes.h"
#include "SharedFixtures.h"
#include "ZipInflate.h"
#include "ZipLegacy.h"
#include "ZipReader.h"

namespace {

class TRecordingStream : public TMemoryStream {
 public:
  int32_t Write(const void* Buffer, int32_t Count) override {
    Writes.push_back(Count);
    return TMemoryStream::Write(Buffer, Count);
  }
  std::vector<int> Writes;
};

uint32_t Le(const std::string& S, size_t At, int Bytes) {
  uint32_t V = 0;
  std::memcpy(&V, S.data() + At, Bytes);
  return V;
}

}  // namespace

TDecodeRun RunDecoder(const TDecoder& Decoder, const TEntryData& Entry) {
  TMemoryStream Archive;
  TStream& In = Entry.Source != nullptr ? *Entry.Source : Archive;
  if (Entry.Source == nullptr) Archive.Write(Entry.Data.data(), int32_t(std::min(Entry.ArchiveBytes, Entry.Data.size())));
  In.SetPosition(0);
  TRecordingStream Out;
  TZipReader Reader;
  Reader.DoProcessMessages = false;
  Reader.WorkEntry.CompressedSize = int32_t(Entry.Data.size());
  Reader.WorkEntry.UncompressedSize = Entry.UncompressedSize;
  Reader.WorkEntry.CompressionMethod = Entry.Method;
  Reader.WorkEntry.Flags = Entry.Password.empty() ? Entry.Flags : Entry.Flags | EncryptedFlag;
  if (!Entry.Password.empty()) Reader.DecryptHeader(Entry.Password, In);
  Reader.RunningCrc = 0xFFFFFFFF;
  if (!Entry.NextVolume.empty()) {
    Reader.EndCentral.ThisDisk = 1;
    Reader.OnGetNextDisk = [&](TObject*, int, std::string& Name) { Name = Entry.NextVolume; };
  }

  TExtractState State;
  State.Owner = &Reader;
  State.InStream = &In;
  State.OutFile = Entry.Target != nullptr ? Entry.Target : &Out;
  State.InBuf.assign(ExtractBufferBytes + 1, 0);
  State.OutBuf.assign(ExtractBufferBytes + 1, 0);
  // Left from an earlier entry: no decoder may rely on a clean window.
  State.Window.assign(ExtractWindowBytes, 0xA5);
  State.InLeft = Reader.WorkEntry.CompressedSize;
  State.OutLeft = Entry.UncompressedSize;
  Decoder(State);

  TDecodeRun Run;
  Run.Output.assign(reinterpret_cast<const char*>(Out.Bytes().data()), Out.Bytes().size());
  Run.Writes = Out.Writes;
  Run.Crc = ~Reader.RunningCrc;
  Run.InLeft = State.InLeft;
  return Run;
}

TDecodeRun Decode(const TEntryData& Entry) {
  return RunDecoder(
      [&](TExtractState& State) {
        if (Entry.Method == 1) Unshrink(State);
        else if (Entry.Method >= 2 && Entry.Method <= 5) Unreduce(State);
        else if (Entry.Method == 6) Explode(State);
        else Inflate(State);
      },
      Entry);
}

std::string LegacyFixturePath(const std::string& Relative) { return SharedFixturePath("zip-legacy/" + Relative); }

std::string ReadFileBytes(const std::string& Path) {
  TMemoryStream File;
  try {
    File.LoadFromFile(Path);
  } catch (const Exception&) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(File.Bytes().data()), File.Bytes().size());
}

std::map<std::string, TMember> ReadMembers(const std::string& Archive) {
  std::map<std::string, TMember> Members;
  const size_t End = Archive.rfind("PK\x05\x06");
  if (End == std::string::npos) return Members;
  size_t Pos = Le(Archive, End + 16, 4);
  for (uint32_t I = 0, Count = Le(Archive, End + 10, 2); I < Count; ++I) {
    TMember M;
    M.Flags = uint16_t(Le(Archive, Pos + 8, 2));
    M.Method = uint16_t(Le(Archive, Pos + 10, 2));
    M.Crc = Le(Archive, Pos + 16, 4);
    const uint32_t Compressed = Le(Archive, Pos + 20, 4);
    M.UncompressedSize = int32_t(Le(Archive, Pos + 24, 4));
    const uint32_t NameBytes = Le(Archive, Pos + 28, 2);
    const uint32_t Local = Le(Archive, Pos + 42, 4);
    M.Name = Archive.substr(Pos + 46, NameBytes);
    const size_t Data = Local + 30 + Le(Archive, Local + 26, 2) + Le(Archive, Local + 28, 2);
    M.Data = Archive.substr(Data, Compressed);
    Pos += 46 + NameBytes + Le(Archive, Pos + 30, 2) + Le(Archive, Pos + 32, 2);
    Members[M.Name] = M;
  }
  return Members;
}

TEntryData EntryOf(const TMember& M, const std::string& Password) {
  TEntryData Entry(M.Data, M.UncompressedSize);
  Entry.Method = M.Method;
  Entry.Flags = uint16_t(M.Flags & ~EncryptedFlag);
  Entry.Password = Password;
  return Entry;
}

std::vector<TLegacyFixture> ReadLegacyManifest() {
  std::istringstream Lines(ReadFileBytes(LegacyFixturePath("MANIFEST.tsv")));
  std::vector<TLegacyFixture> Rows;
  std::string Line;
  std::getline(Lines, Line);  // the column names
  while (std::getline(Lines, Line)) {
    std::vector<std::string> Fields;
    std::istringstream Cells(Line);
    for (std::string Cell; std::getline(Cells, Cell, '\t');) Fields.push_back(Cell);
    if (Fields.size() < 9) continue;
    TLegacyFixture Row;
    Row.File = Fields[0];
    Row.Member = Fields[1];
    Row.Method = Fields[2];
    Row.Size = std::stoi(Fields[3]);
    Row.Crc = uint32_t(std::stoul(Fields[4], nullptr, 16));
    Row.Password = Fields[7];
    Row.Expected = Fields[8];
    Rows.push_back(Row);
  }
  return Rows;
}
