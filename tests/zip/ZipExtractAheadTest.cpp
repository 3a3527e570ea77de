// An extraction run whose entries are inflated ahead on a worker thread writes what one thread
// writes: the same files, the same reports in the same order, and the same end when entries are
// passed by, damaged, or the run is cancelled.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "ZipCrc.h"
#include "ZipExtractAhead.h"
#include "ZipReader.h"
#include "ZipWriter.h"

namespace {

std::string TextOf(size_t Bytes) {
  std::string Text;
  for (int I = 0; Text.size() < Bytes; ++I) Text += "line " + std::to_string(I % 977) + " of the text\n";
  return Text.substr(0, Bytes);
}

// A little of everything a worker meets: empty, one byte, one output block exactly and one byte
// more, text of many blocks, incompressible bytes, an entry too large for the worker (which the
// run inflates itself between the others), a folder, and more small entries than the worker
// holds ahead at once.
// Contents: each entry's file name and bytes.
std::string MixedArchive(const TScratchDir& Dir, std::map<std::string, std::string>& Contents) {
  std::string Random;
  uint32_t Seed = 7;
  for (int I = 0; I < 70000; ++I) Random += char((Seed = Seed * 1103515245 + 12345) >> 24);
  TZipWriter Writer;
  Writer.DoProcessMessages = false;
  Writer.SetZipName(Dir / "a.zip");
  const std::string Text = TextOf(200000);
  for (const auto& [Name, Data] : std::vector<std::pair<std::string, std::string>>{
           {"in\\empty.txt", ""},
           {"in\\one.txt", "x"},
           {"in\\block.txt", TextOf(16000)},
           {"in\\block1.txt", TextOf(16001)},
           {"in\\text.txt", Text},
           {"in\\random.bin", Random},
           {"in\\large.txt", TextOf(TInflateAhead::LargestEntryBytes + 1)}}) {
    Writer.FilesList().Add(Dir.WriteFile(Name, Data));
    Contents[Name.substr(Name.rfind('\\') + 1)] = Data;
  }
  for (int I = 0; I < 300; ++I) {
    const std::string Name = "small" + std::to_string(I) + ".txt";
    Contents[Name] = Text.substr(I * 97, I % 50 * 31);
    Writer.FilesList().Add(Dir.WriteFile("in\\d\\" + Name, Contents[Name]));
  }
  Writer.Zip();
  return Dir / "a.zip";
}

// A copy of Archive with a byte flipped in the middle of the data of each entry named.
std::string Damaged(const TScratchDir& Dir, const std::string& Archive, const std::vector<std::string>& Names) {
  std::string Bytes = ReadWholeFile(Archive);
  TZipReader Reader;
  Reader.SetZipName(Archive);
  Reader.OpenArchive();
  for (int I = 0; I < Reader.GetEntryCount(); ++I) {
    const TZipHeaderInfo& E = *Reader.Entries->Entry(I);
    for (const std::string& Name : Names)
      if (E.FileName() == Name) Bytes[E.RelativeOffset + E.LocalSize() + E.CompressedSize / 2] ^= 0x5A;
  }
  Reader.CloseArchive();
  return Dir.WriteFile("damaged.zip", Bytes);
}

// What a run reported, event by event, what it answered, and what it left in its folder.
struct TRunResult {
  std::vector<std::string> Events;
  int Extracted = 0;
  std::vector<std::string> Files;  // name, size and CRC of each
  bool operator==(const TRunResult&) const = default;
};

using TSetUp = std::function<void(TZipReader&)>;

// Extracts Archive into Out, after SetUp; on one thread when OneThread is set: a stream other
// than the reader's own keeps the run from inflating ahead.
TRunResult Extract(const std::string& Archive, const std::string& Out, const TSetUp& SetUp, bool OneThread) {
  RemoveTree(Out);
  TRunResult Result;
  TZipReader Reader;
  Reader.SetZipName(Archive);
  Reader.SetDestDir(Out);
  Reader.DoAll = true;
  Reader.RecreateDirs = true;
  Reader.DoProcessMessages = false;
  const auto Note = [&](const std::string& What, int I) { Result.Events.push_back(What + " " + Reader.GetEntryName(I)); };
  Reader.OnStartUnZip = [&](TObject*, int I, const std::string&, bool&) { Note("start", I); };
  Reader.OnEndUnZip = [&](TObject*, int I, const std::string&) { Note("end", I); };
  Reader.OnSkippingFile = [&](TObject*, TSkipReason Reason, int I) { Note("skip " + std::to_string(Reason), I); };
  Reader.OnBadCRC = [&](TObject*, int32_t Calculated, int32_t, int I) { Note("crc " + std::to_string(Calculated), I); };
  Reader.OnFilePercentDone = [&](TObject*, int P) { Result.Events.push_back("file " + std::to_string(P)); };
  Reader.OnTotalPercentDone = [&](TObject*, int P) { Result.Events.push_back("total " + std::to_string(P)); };
  SetUp(Reader);
  if (OneThread) {
    Reader.OpenArchive();
    TLFNFileStream Other(Archive, fmOpenRead | fmShareDenyWrite);
    Result.Extracted = Reader.ExtractSelected(&Other);
    Reader.CloseArchive();
  } else {
    Result.Extracted = Reader.UnZip();
  }
  for (const std::string& Name : NamesBelow(Out)) {
    if (Name.back() == '\\') {
      Result.Files.push_back(Name);
      continue;
    }
    const std::string Data = ReadWholeFile(Out + "\\" + Name);
    Result.Files.push_back(Name + " " + std::to_string(Data.size()) + " " +
                           std::to_string(Crc32Update(0xFFFFFFFF, Data.data(), Data.size())));
  }
  return Result;
}

}  // namespace

TEST(ZipExtractAhead, RunsWriteAndReportWhatARunOnOneThreadDoes) {
  TScratchDir Dir;
  std::map<std::string, std::string> Contents;
  const std::string Archive = MixedArchive(Dir, Contents);
  const std::string DamagedArchive = Damaged(Dir, Archive, {"text.txt", "small120.txt"});
  struct TCase {
    const char* Name;
    std::string Archive;
    TSetUp SetUp;
  };
  const TCase Cases[] = {
      {"every entry", Archive, [](TZipReader&) {}},
      {"entries passed by at their start, more in a row than are held ahead", Archive,
       [](TZipReader& Reader) {
         Reader.OnStartUnZip = [Before = Reader.OnStartUnZip](TObject* Sender, int I, const std::string& Name, bool& Skip) {
           Before(Sender, I, Name, Skip);
           Skip = I % 3 == 1 || (I > 10 && I < 290);
         };
       }},
      {"existing files kept", Archive,
       [&Dir](TZipReader& Reader) {
         Reader.OverwriteMode = Never;
         Dir.WriteFile("out\\in\\text.txt", "older");
         Dir.WriteFile("out\\in\\d\\small7.txt", "older");
       }},
      {"damaged entries", DamagedArchive, [](TZipReader&) {}},
      {"cancelled halfway", Archive,
       [](TZipReader& Reader) {
         Reader.OnTotalPercentDone = [Before = Reader.OnTotalPercentDone, &Reader](TObject* Sender, int P) {
           Before(Sender, P);
           if (P >= 50) Reader.RequestCancel();
         };
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TRunResult Alone = Extract(Case.Archive, Dir / "out", Case.SetUp, true);
    const TRunResult Ahead = Extract(Case.Archive, Dir / "out", Case.SetUp, false);
    EXPECT_FALSE(Alone.Files.empty());
    EXPECT_EQ(Ahead.Extracted, Alone.Extracted);
    EXPECT_EQ(Ahead.Files, Alone.Files);
    EXPECT_EQ(Ahead.Events, Alone.Events);
  }
}

TEST(ZipExtractAhead, GivesEachJobInflatedAndDropsThoseThatWerePassedBy) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "this machine runs the extraction on one thread only";
  TScratchDir Dir;
  std::map<std::string, std::string> Contents;
  const std::string Archive = Damaged(Dir, MixedArchive(Dir, Contents), {"small120.txt"});
  TZipReader Reader;
  Reader.SetZipName(Archive);
  Reader.OpenArchive();
  std::vector<TInflateJob> Jobs;
  for (int I = 0; I < Reader.GetEntryCount(); ++I) {
    const TZipHeaderInfo& E = *Reader.Entries->Entry(I);
    if (E.CompressionMethod == 8 && E.UncompressedSize <= TInflateAhead::LargestEntryBytes)
      Jobs.push_back({I, uint32_t(E.RelativeOffset), E.CompressedSize, E.UncompressedSize});
  }
  ASSERT_GT(Jobs.size(), 256u);
  // Which jobs the run takes; it passes the others by, at times more in a row than the worker
  // holds ahead at once.
  const std::pair<const char*, std::function<bool(size_t)>> Patterns[] = {
      {"every job", [](size_t) { return true; }},
      {"all but the 10th to the 270th", [](size_t J) { return J < 10 || J >= 270; }},
      {"every 50th", [](size_t J) { return J % 50 == 0; }},
      {"the last only", [&Jobs](size_t J) { return J + 1 == Jobs.size(); }},
  };
  for (const auto& [Name, Taken] : Patterns) {
    SCOPED_TRACE(Name);
    const std::unique_ptr<TInflateAhead> Ahead = TInflateAhead::Start(Reader.ArchiveStream->GetHandle(), Jobs);
    ASSERT_TRUE(Ahead);
    size_t Last = 0;
    for (size_t J = 0; J < Jobs.size(); ++J) {
      if (!Taken(J)) continue;
      const TZipHeaderInfo& E = *Reader.Entries->Entry(Jobs[J].Index);
      SCOPED_TRACE(E.FileName());
      const std::unique_ptr<TInflatedEntry> Entry = Ahead->Take(Jobs[J].Index);
      ASSERT_TRUE(Entry);
      EXPECT_EQ(Entry->DataStart, E.RelativeOffset + E.LocalSize());
      const bool Intact = Entry->Decoded && ~Entry->Crc == E.Crc32;
      EXPECT_EQ(Intact, E.FileName() != "small120.txt");
      if (Intact) {
        EXPECT_TRUE(std::string(Entry->Data.begin(), Entry->Data.end()) == Contents[E.FileName()]);
      }
      Last = J;
    }
    // Once the run has gone past a job, the job gives nothing; nor does an entry that is none.
    EXPECT_FALSE(Ahead->Take(Jobs[Last - 1].Index));
    EXPECT_FALSE(Ahead->Take(Reader.GetEntryCount()));
  }
}
