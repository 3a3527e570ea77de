// A packing run whose files are compressed ahead on worker threads writes what one thread
// writes: each entry's data and fields as the file compressed alone, the progress reports in the
// same order, and the same end when a file fails or the run is cancelled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Handles.h"
#include "TestSupport.h"
#include "ZipPackAhead.h"
#include "ZipWriter.h"

namespace {

// A little of everything a worker meets: empty, one byte, text, incompressible (stored), and a
// file too large for a worker, which the run compresses itself between the others.
std::vector<std::string> MixedFiles(const TScratchDir& Dir) {
  std::string Random;
  uint32_t Seed = 7;
  for (int I = 0; I < 70000; ++I) Random += char((Seed = Seed * 1103515245 + 12345) >> 24);
  std::string Text;
  for (int I = 0; Text.size() < 200000; ++I) Text += "line " + std::to_string(I % 977) + " of the text\n";
  std::string Large;
  while (Large.size() <= size_t(TPackAhead::LargestFileBytes)) Large += Text;
  std::vector<std::string> Files = {Dir.WriteFile("empty.txt", ""), Dir.WriteFile("one.txt", "x"),
                                    Dir.WriteFile("text.txt", Text), Dir.WriteFile("random.bin", Random),
                                    Dir.WriteFile("large.txt", Large)};
  for (int I = 0; I < 40; ++I) Files.push_back(Dir.WriteFile("small" + std::to_string(I) + ".txt", Text.substr(I * 97, I * 31)));
  return Files;
}

struct TEntryData {
  uint16_t Method, Flags, InternalAttributes;
  uint32_t Crc;
  int32_t CompressedSize, UncompressedSize;
  std::string Data;
  bool operator==(const TEntryData&) const = default;
};

std::vector<TEntryData> ArchiveEntries(const std::string& Archive) {
  const std::string Bytes = ReadWholeFile(Archive);
  TZipReader Reader;
  Reader.SetZipName(Archive);
  Reader.OpenArchive();
  std::vector<TEntryData> Entries;
  for (int I = 0; I < Reader.GetEntryCount(); ++I) {
    const TZipHeaderInfo& E = *Reader.Entries->Entry(I);
    Entries.push_back({E.CompressionMethod, E.Flags, E.InternalAttributes, E.Crc32, E.CompressedSize, E.UncompressedSize,
                       Bytes.substr(E.RelativeOffset + E.LocalSize(), E.CompressedSize)});
  }
  return Entries;
}

// Each file compressed on its own by the writer's step for one file.
std::vector<TEntryData> AloneEntries(const TScratchDir& Dir, const std::vector<std::string>& Files, int Level) {
  std::vector<TEntryData> Entries;
  TZipWriter Writer;
  Writer.DoProcessMessages = false;
  Writer.PackLevel = Level;
  for (const std::string& File : Files) {
    TZipHeaderInfo Entry;
    Entry.InternalAttributes = 2;
    Writer.CompressFile(File, Dir / "alone.bin", Entry);
    const std::string Data = ReadWholeFile(Dir / "alone.bin");
    Entries.push_back({Entry.CompressionMethod, Entry.Flags, Entry.InternalAttributes, Entry.Crc32,
                       int32_t(Data.size()), Entry.UncompressedSize, Data});
  }
  return Entries;
}

// What the events of a run report, in order.
std::vector<std::string> Reports(TZipWriter& Writer) {
  std::vector<std::string> Seen;
  Writer.OnStartZip = [&](TObject*, const std::string& Name, TZipHeaderInfo&, bool&) { Seen.push_back("start " + Name); };
  Writer.OnFilePercentDone = [&](TObject*, int Percent) { Seen.push_back("file " + std::to_string(Percent)); };
  Writer.OnTotalPercentDone = [&](TObject*, int Percent) { Seen.push_back("total " + std::to_string(Percent)); };
  Writer.OnEndZip = [&](TObject*, const std::string& Name, int, int, int) { Seen.push_back("end " + Name); };
  Writer.Zip();
  return Seen;
}

}  // namespace

TEST(ZipPackAhead, EntriesHoldWhatEachFileCompressedAloneGives) {
  if (TPackAhead::WorkersHere() == 0) GTEST_SKIP() << "this machine runs the packing run on one thread only";
  TScratchDir Dir;
  const std::vector<std::string> Files = MixedFiles(Dir);
  for (const int Level : {1, 6, 9}) {
    SCOPED_TRACE("level " + std::to_string(Level));
    DeleteFileA((Dir / "a.zip").c_str());
    TZipWriter Writer;
    Writer.DoProcessMessages = false;
    Writer.PackLevel = Level;
    Writer.SetZipName(Dir / "a.zip");
    for (const std::string& File : Files) Writer.FilesList().Add(File);
    ASSERT_EQ(Writer.Zip(), int(Files.size()));
    const std::vector<TEntryData> Packed = ArchiveEntries(Dir / "a.zip");
    const std::vector<TEntryData> Alone = AloneEntries(Dir, Files, Level);
    ASSERT_EQ(Packed.size(), Alone.size());
    for (size_t I = 0; I < Packed.size(); ++I) EXPECT_TRUE(Packed[I] == Alone[I]) << Files[I];
  }
}

TEST(ZipPackAhead, ProgressReportsComeInTheOrderOfARunOnOneThread) {
  TScratchDir Dir;
  const std::vector<std::string> Files = MixedFiles(Dir);
  // A password keeps the run on its own thread; its reports are those of the same files.
  std::vector<std::string> Seen[2];
  for (const bool Password : {false, true}) {
    DeleteFileA((Dir / "a.zip").c_str());
    TZipWriter Writer;
    Writer.DoProcessMessages = false;
    Writer.PackLevel = 6;
    if (Password) Writer.Password = "secret";
    Writer.SetZipName(Dir / "a.zip");
    for (const std::string& File : Files) Writer.FilesList().Add(File);
    Seen[Password] = Reports(Writer);
  }
  EXPECT_EQ(Seen[0], Seen[1]);
  EXPECT_EQ(Seen[0].back(), "end " + Files.back());
}

TEST(ZipPackAhead, AFailureOrACancelEndsTheRunAtTheFileItStrikes) {
  struct TEndCase {
    const char* Name;
    bool Cancel;  // else a file held open without sharing cannot be read
  };
  const TEndCase Cases[] = {{"a cancel", true}, {"a file that cannot be read", false}};
  for (const TEndCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScratchDir Dir;
    const std::vector<std::string> Files = MixedFiles(Dir);
    const std::string Struck = Files[20];
    TFileHandle Locked(C.Cancel ? INVALID_HANDLE_VALUE
                                : CreateFileA(Struck.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    TZipWriter Writer;
    Writer.DoProcessMessages = false;
    Writer.SetZipName(Dir / "a.zip");
    for (const std::string& File : Files) Writer.FilesList().Add(File);
    std::vector<std::string> Started;
    Writer.OnStartZip = [&](TObject*, const std::string& Name, TZipHeaderInfo&, bool&) { Started.push_back(Name); };
    Writer.OnTotalPercentDone = [&](TObject* Sender, int) {
      if (C.Cancel && Started.back() == Struck) static_cast<TZipReader*>(Sender)->RequestCancel();
    };
    // The files before it count as added, though the run leaves no archive.
    EXPECT_EQ(Writer.Zip(), 20);
    EXPECT_EQ(Writer.FailedItem, Struck);
    EXPECT_EQ(Started.back(), C.Cancel ? Struck : Files[19]);
    EXPECT_FALSE(FileExists(Dir / "a.zip"));
    EXPECT_FALSE(Writer.RunUnderWay());
  }
}
