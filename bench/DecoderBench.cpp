// Inflate beside zlib's inflate on the same streams, the older methods' decoders on the large
// members of the shared fixtures beside inflate on the same data deflated, and our deflate
// beside zlib's, each from a file to a file with the CRC-32 of the data; MB/s of plain data, and
// the peak working set, which must stay flat while the decoders and the compressor run.
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchTable.h"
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

// Seconds of one round of Work, repeated until it has produced at least MinBytes.
template <typename TWork>
double RoundSeconds(size_t OutputBytes, size_t MinBytes, TWork& Work) {
  const int Repeats = int(std::max<size_t>(1, MinBytes / std::max<size_t>(OutputBytes, 1)));
  const double Start = Seconds();
  for (int I = 0; I < Repeats; ++I) Work();
  return (Seconds() - Start) / Repeats;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

constexpr int Rounds = 7;

// MB/s of Ours and of Theirs from alternating rounds, the median of each: with the machine
// shared, both see the same load.
template <typename TOurs, typename TTheirs>
std::pair<double, double> Rates(size_t OutputBytes, TOurs Ours, TTheirs Theirs, size_t MinBytes = 64u << 20) {
  std::vector<double> A, B;
  for (int Round = 0; Round < Rounds; ++Round) {
    A.push_back(RoundSeconds(OutputBytes, MinBytes, Ours));
    B.push_back(RoundSeconds(OutputBytes, MinBytes, Theirs));
  }
  return {double(OutputBytes) / Median(A) / 1e6, double(OutputBytes) / Median(B) / 1e6};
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

// Inflate of Stream against Other, MB/s each.
template <typename TOther>
std::pair<double, double> InflateRates(const std::string& Stream, size_t PlainBytes, TOther Other) {
  TEntryData Entry(Stream, int32_t(PlainBytes));
  return Rates(PlainBytes, [&] { DecodeDiscarding(Entry); }, Other);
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

// Inflate beside zlib's on one corpus deflated by zlib at levels 1, 6 and 9.
void BenchInflate(const char* Name, const std::string& Plain) {
  for (int Level : {1, 6, 9}) {
    const std::string Stream = RawDeflate(Plain, Level);
    TEntryData Entry(Stream, int32_t(Plain.size()));
    const bool Same = DecodeDiscarding(Entry) == int64_t(Plain.size()) && Decode(Entry).Output == Plain &&
                      ZlibInflate(Stream) == Plain.size();
    const auto [Ours, Zlib] = InflateRates(Stream, Plain.size(), [&] { ZlibInflate(Stream); });
    std::printf("inflate %zu MB %s deflated at level %d: ours %.0f MB/s, zlib %.0f MB/s, ratio %.2f%s\n",
                Plain.size() >> 20, Name, Level, Ours, Zlib, Ours / Zlib, Same ? "" : "  MISMATCH");
    TableRow(std::string("in-process inflate, ") + Name + ", deflated at level " + std::to_string(Level) +
                 (Same ? "" : " MISMATCH"),
             Figure(Ours, "MB/s"), "zlib " + Figure(Zlib, "MB/s"), Ours / Zlib, ">= 2.00");
  }
}

// Text as files hold it: the file named on the command line, repeated to Bytes (a repeat lies
// beyond a match's reach, so it counts as new text).
std::string TextData(const char* Path, size_t Bytes) {
  const std::string Text = ReadFileBytes(Path);
  std::string Out;
  if (Text.empty()) return Out;
  while (Out.size() < Bytes) Out += Text;
  Out.resize(Bytes);
  return Out;
}

void BenchInflate(const char* TextPath) {
  BenchInflate("mixed", MixedData(100u << 20));
  if (TextPath != nullptr) BenchInflate("text", TextData(TextPath, 32u << 20));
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
    const std::string Deflated = RawDeflate(Check.Output, 6);
    TEntryData Inflated(Deflated, int32_t(Size));
    const auto [Ours, Inflate] = Rates(Size, [&] { DecodeDiscarding(Entry); }, [&] { DecodeDiscarding(Inflated); });
    std::printf("%-42s method %d, %zu bytes: %.0f MB/s, inflate %.0f MB/s, ratio %.2f%s%s\n",
                (std::string(Archive) + " " + M.Name).c_str(), M.Method, Size, Ours, Inflate, Ours / Inflate,
                Ours * 10 < Inflate ? "  SLOWER THAN A TENTH" : "", Check.Crc == M.Crc ? "" : "  CRC MISMATCH");
  }
  std::printf("peak working set: %zu KB before the older methods, %zu KB after\n", PeakBefore, PeakWorkingSetKB());
}

std::string TempFolder() {
  char Folder[MAX_PATH];
  GetTempPathA(MAX_PATH, Folder);
  return Folder;
}

// zlib's deflate with the work the rig does around ours: the source read from its file through
// the engine's file stream with the CRC-32 of each piece, the output written to a file of its own
// and read back.
size_t ZlibDeflateFile(const std::string& Source, int Level) {
  TTempFile Output(TempFolder(), "zfl");
  z_stream Z = {};
  deflateInit2(&Z, Level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  TLFNFileStream In(Source, fmOpenRead | fmShareDenyWrite);
  TLFNFileStream Out(Output.Path(), fmCreate);
  static Bytef Plain[32768], Packed[32768];
  uLong Crc = crc32(0, nullptr, 0);
  for (int Flush = Z_NO_FLUSH; Flush != Z_FINISH;) {
    const int32_t Read = In.Read(Plain, sizeof(Plain));
    Crc = crc32(Crc, Plain, uInt(Read));
    Flush = Read == 0 ? Z_FINISH : Z_NO_FLUSH;
    Z.next_in = Plain;
    Z.avail_in = uInt(Read);
    do {
      Z.next_out = Packed;
      Z.avail_out = sizeof(Packed);
      deflate(&Z, Flush);
      Out.WriteBuffer(Packed, int32_t(sizeof(Packed) - Z.avail_out));
    } while (Z.avail_out == 0);
  }
  deflateEnd(&Z);
  Out.Close();
  const size_t Bytes = ReadFileBytes(Output.Path()).size();
  return Crc == 0 && Bytes != 0 ? 0 : Bytes;  // keeps the CRC computed
}

// Ours beside zlib's at levels 1, 6 and 9 on one corpus, from file to file on both sides.
void BenchDeflate(const char* Name, const std::string& Plain) {
  TTempFile Source(TempFolder(), "dfb");
  {
    TLFNFileStream File(Source.Path(), fmCreate);
    File.WriteBuffer(Plain.data(), int32_t(Plain.size()));
    File.Close();
  }
  TDeflateRig Rig;
  // Ours alone first, from file to file as the writer runs it, so the peak is the compressor's.
  const size_t PeakBefore = PeakWorkingSetKB();
  for (int Level : {1, 6, 9}) Rig.Run(Source.Path(), Level);
  const size_t PeakAfter = PeakWorkingSetKB();
  for (int Level : {1, 6, 9}) {
    const TDeflated D = Rig.Run(Source.Path(), Level);
    const bool Same = D.Result == int32_t(D.Data.size()) &&
                      Decode(TEntryData(D.Data, int32_t(Plain.size()))).Output == Plain;
    const size_t ZlibBytes = ZlibDeflateFile(Source.Path(), Level);
    const auto [Ours, Zlib] = Rates(Plain.size(), [&] { Rig.Run(Source.Path(), Level); },
                                    [&] { ZlibDeflateFile(Source.Path(), Level); }, Plain.size());
    std::printf("deflate %zu MB %s at level %d: ours %.1f MB/s to %.2f%%, zlib %.1f MB/s to %.2f%%, speed ratio %.2f, "
                "size ratio %.4f%s\n",
                Plain.size() >> 20, Name, Level, Ours, 100.0 * double(D.Data.size()) / double(Plain.size()), Zlib,
                100.0 * double(ZlibBytes) / double(Plain.size()), Ours / Zlib, double(D.Data.size()) / double(ZlibBytes),
                Same ? "" : "  MISMATCH");
    const std::string Task = std::string("in-process deflate, ") + Name + ", level " + std::to_string(Level) + (Same ? "" : " MISMATCH");
    TableRow(Task, Figure(Ours, "MB/s", 1), "zlib " + Figure(Zlib, "MB/s", 1), Ours / Zlib, ">= 1.50");
    TableRow(Task + ", size", Figure(double(D.Data.size()), "B"), "zlib " + Figure(double(ZlibBytes), "B"),
             double(D.Data.size()) / double(ZlibBytes), "<= 1.005", 4);
  }
  std::printf("peak working set: %zu KB before the compressor, %zu KB after it\n", PeakBefore, PeakAfter);
}

void BenchDeflate(const char* TextPath) {
  BenchDeflate("mixed", MixedData(8u << 20));
  if (TextPath != nullptr) BenchDeflate("text", TextData(TextPath, 8u << 20));
}

}  // namespace

int main(int argc, char** argv) {
  // "inflate" or "deflate": those rows alone, for quick rounds while tuning; a last argument
  // names the text.
  const std::string Only = argc > 1 ? argv[1] : "";
  const bool InflateOnly = Only == "inflate", DeflateOnly = Only == "deflate";
  const char* TextPath = argc > (InflateOnly || DeflateOnly ? 2 : 1) ? argv[argc - 1] : nullptr;
  if (DeflateOnly) {
    BenchDeflate(TextPath);
    return 0;
  }
  if (InflateOnly) {
    BenchInflate(TextPath);
    return 0;
  }
  // The older methods first, so that the peak working set is theirs alone.
  BenchLegacy();
  BenchDeflate(TextPath);
  BenchInflate(TextPath);
  return 0;
}
