// CRC-32 against zlib's crc32 on the same buffers, and the directory read and the recovery scan
// of archives with many entries, with entries per second. Prints one line per figure.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchTable.h"
#include "ZipReader.h"

namespace {

template <typename TWork>
double SecondsOf(TWork& Work) {
  const double Start = Seconds();
  Work();
  return Seconds() - Start;
}

// GB/s of each work over Bytes bytes: the median of rounds that run them in turn, so that all
// see the same load of a shared machine.
template <typename... TWork>
std::array<double, sizeof...(TWork)> Rates(size_t Bytes, TWork... Work) {
  constexpr int Rounds = 7;
  std::array<std::vector<double>, sizeof...(TWork)> Times;
  for (int Round = 0; Round < Rounds; ++Round) {
    size_t Which = 0;
    (Times[Which++].push_back(SecondsOf(Work)), ...);
  }
  std::array<double, sizeof...(TWork)> Result;
  for (size_t I = 0; I < Times.size(); ++I) {
    std::sort(Times[I].begin(), Times[I].end());
    Result[I] = double(Bytes) / Times[I][Rounds / 2] / 1e9;
  }
  return Result;
}

void BenchCrc() {
  std::vector<uint8_t> Buffer(64 << 20);
  uint32_t Seed = 12345;
  for (auto& B : Buffer) B = static_cast<uint8_t>((Seed = Seed * 1103515245 + 12345) >> 16);
  uint32_t Ours = 0, Table = 0;
  uLong Theirs = 0;
  // The engine feeds the CRC in blocks of 16000 bytes (extraction) or 64001 (packing).
  for (size_t Block : {size_t(16000), Buffer.size()}) {
    const auto InBlocks = [&](auto Step) {
      for (size_t At = 0; At < Buffer.size(); At += Block) Step(Buffer.data() + At, std::min(Block, Buffer.size() - At));
    };
    const auto [OursRate, TableRate, ZlibRate] = Rates(
        Buffer.size(),
        [&] {
          Ours = 0xFFFFFFFF;
          InBlocks([&](const uint8_t* P, size_t N) { Ours = Crc32Update(Ours, P, N); });
          Ours ^= 0xFFFFFFFF;
        },
        [&] {
          Table = 0xFFFFFFFF;
          InBlocks([&](const uint8_t* P, size_t N) { Table = Crc32UpdateTable(Table, P, N); });
          Table ^= 0xFFFFFFFF;
        },
        [&] {
          Theirs = crc32(0, nullptr, 0);
          InBlocks([&](const uint8_t* P, size_t N) { Theirs = crc32(Theirs, P, static_cast<uInt>(N)); });
        });
    const bool Same = Ours == Theirs && Table == Theirs;
    std::printf("crc32 %zu-byte blocks: ours %.2f GB/s (folding %s), table path %.2f GB/s, zlib %.2f GB/s%s\n", Block,
                OursRate,
                Crc32WideFoldingAvailable() ? "256-bit" : Crc32FoldingAvailable() ? "128-bit" : "off", TableRate, ZlibRate,
                Same ? "" : "  MISMATCH");
    const std::string Blocks = Block == Buffer.size() ? "one 64 MB block" : std::to_string(Block) + "-byte blocks";
    TableRow("CRC-32, " + Blocks + (Same ? "" : " MISMATCH"),
             Figure(OursRate, "GB/s", 2), "zlib " + Figure(ZlibRate, "GB/s", 2), OursRate / ZlibRate, ">= 2.55");
  }
}

std::string LE16(uint16_t V) { return {char(V), char(V >> 8)}; }
std::string LE32(uint32_t V) { return LE16(uint16_t(V)) + LE16(uint16_t(V >> 16)); }

// An archive of Count stored entries of one byte each: local headers, central directory, end.
std::string ManyEntries(int Count) {
  std::string Locals, Central;
  for (int I = 0; I < Count; ++I) {
    const std::string Name = "dir" + std::to_string(I % 97) + "/file" + std::to_string(I) + ".txt";
    const std::string Fixed = LE16(20) + LE16(0) + LE16(0) + LE32(0x5A3B6C21) + LE32(0xE8B7BE43) + LE32(1) + LE32(1) +
                              LE16(uint16_t(Name.size()));
    Central += LE32(0x02014B50) + LE16(20) + Fixed + LE16(0) + LE16(0) + LE16(0) + LE16(0) + LE32(0x20) +
               LE32(uint32_t(Locals.size())) + Name;
    Locals += LE32(0x04034B50) + Fixed + LE16(0) + Name + "a";
  }
  return Locals + Central + LE32(0x06054B50) + LE16(0) + LE16(0) + LE16(uint16_t(Count)) + LE16(uint16_t(Count)) +
         LE32(uint32_t(Central.size())) + LE32(uint32_t(Locals.size())) + LE16(0);
}

void WriteFileBytes(const std::string& Name, const std::string& Bytes) {
  TFileStream File(Name, fmCreate);
  File.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
}

void BenchDirectory() {
  char Temp[MAX_PATH];
  GetTempPathA(sizeof(Temp), Temp);
  const std::string Path = std::string(Temp) + "zipbench-" + std::to_string(GetCurrentProcessId()) + ".zip";
  // 65535 is the most the end record counts without the 64-bit records.
  for (int Count : {10000, 60000}) {
    const std::string Archive = ManyEntries(Count);
    for (bool Cut : {false, true}) {
      WriteFileBytes(Path, Cut ? Archive.substr(0, Archive.find("PK\x01\x02")) : Archive);
      TZipReader Reader;
      Reader.IncompleteZipMode = izAssumeBad;
      Reader.DoProcessMessages = false;
      Reader.SetZipName(Path);
      const double Start = Seconds();
      Reader.OpenArchive();
      const double Took = Seconds() - Start;
      std::printf("%s of %d entries: %.3f s, %.0f entries/s%s\n", Cut ? "recovery scan" : "directory read", Count,
                  Took, Reader.GetEntryCount() / Took, Reader.GetEntryCount() == Count ? "" : "  WRONG COUNT");
    }
  }
  DeleteFileA(Path.c_str());
}

}  // namespace

int main() {
  BenchCrc();
  BenchDirectory();
  return 0;
}
