// Inflate beside zlib's inflate on the same streams, the older methods' decoders on the large
// members of the shared fixtures beside inflate on the same data deflated, and our deflate
// beside zlib's; MB/s of plain data, and the peak working set, which must stay flat while the
// decoders and the compressor run.
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Classes.h"
#include "DecoderHarness.h"
#include "DeflateHarness.h"
#include "TempFile.h"

namespace {

// Takes what a decoder writes and keeps only its count, as a target file would take it.
class TDiscardStream : public TStream {
 public:
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t Count) override {
    Bytes += Count;
    return Count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return Bytes; }
  void SetSize(int64_t) override {}
  int64_t Bytes = 0;
};

// Reads a string in place, as a file would hand out its bytes: no copy of the whole stream
// before a decoder starts (zlib's side reads the string itself).
class TStringReadStream : public TStream {
 public:
  explicit TStringReadStream(const std::string& Data) : FData(Data) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    const int32_t N = int32_t(std::min<int64_t>(Count, int64_t(FData.size()) - FPos));
    std::memcpy(Buffer, FData.data() + FPos, N);
    FPos += N;
    return N;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    FPos = Offset + (Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : int64_t(FData.size()));
    return FPos;
  }
  void SetSize(int64_t) override {}

 private:
  const std::string& FData;
  int64_t FPos = 0;
};

// The best of a few rounds of Work, each repeated until it has produced at least 64 MB; MB/s.
template <typename TWork>
double Rate(size_t OutputBytes, TWork Work) {
  const int Repeats = int(std::max<size_t>(1, (64u << 20) / std::max<size_t>(OutputBytes, 1)));
  double Best = 1e9;
  for (int Round = 0; Round < 3; ++Round) {
    const double Start = Seconds();
    for (int I = 0; I < Repeats; ++I) Work();
    Best = std::min(Best, (Seconds() - Start) / Repeats);
  }
  return double(OutputBytes) / Best / 1e6;
}

std::string RawDeflate(const std::string& Data, int Level) {
  z_stream Z = {};
  deflateInit2(&Z, Level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string Out(deflateBound(&Z, uLong(Data.size())), '\0');
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  Z.avail_in = uInt(Data.size());
  Z.next_out = reinterpret_cast<Bytef*>(Out.data());
  Z.avail_out = uInt(Out.size());
  deflate(&Z, Z_FINISH);
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

// zlib's inflate into a 32 KB buffer that is reused, with the CRC-32 of what comes out, as an
// extraction does it (ours includes both).
size_t ZlibInflate(const std::string& Stream) {
  z_stream Z = {};
  inflateInit2(&Z, -15);
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Stream.data()));
  Z.avail_in = uInt(Stream.size());
  static Bytef Buffer[32768];
  int Result = Z_OK;
  uLong Crc = crc32(0, nullptr, 0);
  while (Result == Z_OK) {
    Z.next_out = Buffer;
    Z.avail_out = sizeof(Buffer);
    Result = inflate(&Z, Z_NO_FLUSH);
    Crc = crc32(Crc, Buffer, uInt(sizeof(Buffer) - Z.avail_out));
  }
  const size_t Out = Crc == 0 && Z.total_out != 0 ? 0 : Z.total_out;  // keeps the CRC computed
  inflateEnd(&Z);
  return Out;
}

// Decodes Entry into nothing; the bytes written.
int64_t DecodeDiscarding(TEntryData& Entry) {
  TStringReadStream Source(Entry.Data);
  TDiscardStream Sink;
  Entry.Source = &Source;
  Entry.Target = &Sink;
  Decode(Entry);
  Entry.Source = Entry.Target = nullptr;
  return Sink.Bytes;
}

double OurInflateRate(const std::string& Stream, size_t PlainBytes) {
  TEntryData Entry(Stream, int32_t(PlainBytes));
  return Rate(PlainBytes, [&] { DecodeDiscarding(Entry); });
}

size_t PeakWorkingSetKB() {
  PROCESS_MEMORY_COUNTERS Counters = {};
  GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof(Counters));
  return Counters.PeakWorkingSetSize / 1024;
}

// Text-like stretches and incompressible ones (as already-compressed files are), as files come.
std::string MixedData(size_t Bytes) {
  static const char* Words[] = {"window ", "block ", "the ", "of ", "length ", "distance ", "code\n", "inflate "};
  std::string Out;
  uint32_t Seed = 1951;
  auto Next = [&] { return (Seed = Seed * 1103515245 + 12345) >> 16; };
  while (Out.size() < Bytes) {
    if (Next() % 8 == 0) {
      for (int I = 0; I < 4096; ++I) Out.push_back(char(Next()));
    } else {
      for (int I = 0; I < 400; ++I) Out += Words[Next() % 8];
    }
  }
  Out.resize(Bytes);
  return Out;
}

void BenchInflate() {
  const std::string Plain = MixedData(100u << 20);
  for (int Level : {1, 6, 9}) {
    const std::string Stream = RawDeflate(Plain, Level);
    TEntryData Entry(Stream, int32_t(Plain.size()));
    const bool Same = DecodeDiscarding(Entry) == int64_t(Plain.size()) && Decode(Entry).Output == Plain &&
                      ZlibInflate(Stream) == Plain.size();
    const double Ours = OurInflateRate(Stream, Plain.size());
    const double Zlib = Rate(Plain.size(), [&] { ZlibInflate(Stream); });
    std::printf("inflate %zu MB deflated at level %d: ours %.0f MB/s, zlib %.0f MB/s, ratio %.2f%s\n",
                Plain.size() >> 20, Level, Ours, Zlib, Ours / Zlib, Same ? "" : "  MISMATCH");
  }
}

void BenchLegacy() {
  const char* Archives[] = {"hwzip-shrink.zip",          "zipada-shrink.zip",          "hwzip-reduce1.zip",
                            "hwzip-reduce2.zip",         "hwzip-reduce3.zip",          "hwzip-reduce4.zip",
                            "zipada-reduce4.zip",        "hwzip-implode-4k-2trees.zip", "hwzip-implode-4k-3trees.zip",
                            "hwzip-implode-8k-2trees.zip", "hwzip-implode-8k-3trees.zip", "commons-compress/lorem-ipsum-implode.zip"};
  const size_t PeakBefore = PeakWorkingSetKB();
  for (const char* Archive : Archives) {
    const auto Members = ReadMembers(ReadFileBytes(LegacyFixturePath(Archive)));
    const auto Largest = std::max_element(Members.begin(), Members.end(), [](const auto& A, const auto& B) {
      return A.second.UncompressedSize < B.second.UncompressedSize;
    });
    if (Largest == Members.end()) {
      std::printf("%s: not found under %s\n", Archive, LegacyFixturePath("").c_str());
      continue;
    }
    const TMember& M = Largest->second;
    TEntryData Entry = EntryOf(M);
    const TDecodeRun Check = Decode(Entry);
    const size_t Size = size_t(M.UncompressedSize);
    const double Ours = Rate(Size, [&] { DecodeDiscarding(Entry); });
    const double Inflate = OurInflateRate(RawDeflate(Check.Output, 6), Size);
    std::printf("%-42s method %d, %zu bytes: %.0f MB/s, inflate %.0f MB/s, ratio %.2f%s%s\n",
                (std::string(Archive) + " " + M.Name).c_str(), M.Method, Size, Ours, Inflate, Ours / Inflate,
                Ours * 10 < Inflate ? "  SLOWER THAN A TENTH" : "", Check.Crc == M.Crc ? "" : "  CRC MISMATCH");
  }
  std::printf("peak working set: %zu KB before the older methods, %zu KB after\n", PeakBefore, PeakWorkingSetKB());
}

void BenchDeflate() {
  const std::string Plain = MixedData(8u << 20);
  char Dir[MAX_PATH];
  GetTempPathA(MAX_PATH, Dir);
  TTempFile Source(Dir, "dfb");
  {
    TLFNFileStream File(Source.Path(), fmCreate);
    File.WriteBuffer(Plain.data(), int32_t(Plain.size()));
    File.Close();
  }
  TDeflateRig Rig;
  struct TRow {
    int Level;
    double Rate;
    size_t Bytes;
    bool Same;
  };
  std::vector<TRow> Rows;
  // Ours alone first, from file to file as the writer runs it, so the peak is the compressor's.
  const size_t PeakBefore = PeakWorkingSetKB();
  for (int Level : {1, 6, 9}) {
    TRow Row{Level, 0, 0, true};
    Row.Rate = Rate(Plain.size(), [&] {
      const TDeflated D = Rig.Run(Source.Path(), Level);
      Row.Bytes = D.Data.size();
      Row.Same = Row.Same && D.Result == int32_t(Row.Bytes);
    });
    Rows.push_back(Row);
  }
  const size_t PeakAfter = PeakWorkingSetKB();
  for (TRow& Row : Rows) {
    Row.Same = Row.Same && Decode(TEntryData(Rig.Run(Source.Path(), Row.Level).Data, int32_t(Plain.size()))).Output == Plain;
    size_t ZlibBytes = 0;
    const double Zlib = Rate(Plain.size(), [&] { ZlibBytes = RawDeflate(Plain, Row.Level).size(); });
    std::printf("deflate %zu MB at level %d: ours %.1f MB/s to %.1f%%, zlib %.1f MB/s to %.1f%%, speed ratio %.2f%s\n",
                Plain.size() >> 20, Row.Level, Row.Rate, 100.0 * double(Row.Bytes) / double(Plain.size()), Zlib,
                100.0 * double(ZlibBytes) / double(Plain.size()), Row.Rate / Zlib, Row.Same ? "" : "  MISMATCH");
  }
  std::printf("peak working set: %zu KB before the compressor, %zu KB after it\n", PeakBefore, PeakAfter);
}

}  // namespace

int main(int argc, char** argv) {
  // "inflate": that row alone, for quick rounds while tuning.
  if (argc > 1 && std::string(argv[1]) == "inflate") {
    BenchInflate();
    return 0;
  }
  // The older methods first, so that the peak working set is theirs alone.
  BenchLegacy();
  BenchDeflate();
  BenchInflate();
  return 0;
}
