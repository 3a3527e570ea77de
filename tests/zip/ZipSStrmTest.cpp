// The buffered stream's read, write and seek transitions, its failures, and its string table.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "TestSupport.h"
#include "ZipLib.h"
#include "ZipSStrm.h"
#include "ZipStrRes.h"

namespace {
// A memory stream that counts the calls reaching it and can refuse writes beyond a limit.
class TCountingStream : public TMemoryStream {
 public:
  int32_t Write(const void* Buffer, int32_t Count) override {
    Writes.push_back(Count);
    int32_t Taken = std::min<int64_t>(Count, std::max<int64_t>(WriteLimit - Position(), 0));
    return TMemoryStream::Write(Buffer, Taken);
  }
  int32_t Read(void* Buffer, int32_t Count) override {
    ++Reads;
    return TMemoryStream::Read(Buffer, Count);
  }
  std::vector<int32_t> Writes;
  int Reads = 0;
  int64_t WriteLimit = INT64_MAX;
};

std::vector<uint8_t> Pattern(size_t Bytes) {
  std::vector<uint8_t> Result(Bytes);
  for (size_t I = 0; I < Bytes; ++I) Result[I] = static_cast<uint8_t>(I * 7 + I / 251);
  return Result;
}

void Fill(TCountingStream& Inner, size_t Bytes) {
  std::vector<uint8_t> Data = Pattern(Bytes);
  Inner.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  Inner.SetPosition(0);
  Inner.Writes.clear();
}

uint8_t ReadByte(TStream& Stream) {
  uint8_t B;
  Stream.ReadBuffer(&B, 1);
  return B;
}
}  // namespace

TEST(BufferStream, ReadingPastTheEndGivesWhatIsLeftThenNothing) {
  TCountingStream Inner;
  Fill(Inner, 10000);
  TS_BufferStream Stream(Inner);
  std::vector<uint8_t> Got(12000);
  EXPECT_EQ(Stream.Read(Got.data(), 12000), 10000);
  Got.resize(10000);
  EXPECT_EQ(Got, Pattern(10000));
  EXPECT_EQ(Stream.Read(Got.data(), 1), 0);
  EXPECT_EQ(Stream.Position(), 10000);
  EXPECT_THROW(Stream.ReadBuffer(Got.data(), 1), EReadError);
}

TEST(BufferStream, WritesReachTheInnerStreamOnlyInFullBuffers) {
  TCountingStream Inner;
  TS_BufferStream Stream(Inner);
  std::vector<uint8_t> Data = Pattern(8192);
  Stream.WriteBuffer(Data.data(), 8191);
  EXPECT_TRUE(Inner.Writes.empty());
  EXPECT_EQ(Inner.Bytes().size(), 0u);
  EXPECT_EQ(Stream.Position(), 8191);
  EXPECT_EQ(Stream.Size(), 8191) << "pending bytes count";
  EXPECT_TRUE(Inner.Writes.empty()) << "position and size queries keep the buffer";
  Stream.WriteBuffer(Data.data() + 8191, 1);
  EXPECT_EQ(Inner.Writes, std::vector<int32_t>{8192});
  EXPECT_EQ(Inner.Bytes(), Data);
}

TEST(BufferStream, SeekFromTheEndCountsBackWhateverTheSign) {
  TCountingStream Inner;
  Fill(Inner, 100);
  TS_BufferStream Stream(Inner);
  EXPECT_EQ(Stream.Seek(-22, soEnd), 78);
  EXPECT_EQ(Stream.Seek(22, soEnd), 78);
  EXPECT_EQ(ReadByte(Stream), Pattern(100)[78]);
  Stream.Seek(0, soEnd);
  Stream.WriteBuffer("abc", 3);
  EXPECT_EQ(Stream.Seek(-1, soEnd), 102) << "the logical end includes pending bytes";
  EXPECT_EQ(FailureMessage<Exception>([&] { Stream.Seek(0, static_cast<TSeekOrigin>(7)); }), "Invalid seek origin (7)");
}

TEST(BufferStream, SeekToTheCurrentPositionKeepsTheReadAhead) {
  TCountingStream Inner;
  Fill(Inner, 20000);
  TS_BufferStream Stream(Inner);
  ReadByte(Stream);
  EXPECT_EQ(Inner.Reads, 1);
  EXPECT_EQ(Stream.Seek(1, soBeginning), 1);
  EXPECT_EQ(Stream.Seek(0, soCurrent), 1);
  EXPECT_EQ(ReadByte(Stream), Pattern(20000)[1]);
  EXPECT_EQ(Inner.Reads, 1) << "no refill";
  Stream.Seek(5, soBeginning);
  EXPECT_EQ(ReadByte(Stream), Pattern(20000)[5]);
  EXPECT_EQ(Inner.Reads, 2) << "another target drops the read-ahead";
}

TEST(BufferStream, SwitchingBetweenReadingAndWritingKeepsTheLogicalPosition) {
  // Writing, then reading: the pending bytes go first, the read gives what follows them.
  TCountingStream Inner;
  Fill(Inner, 100);
  std::vector<uint8_t> Expected = Pattern(100);
  {
    TS_BufferStream Stream(Inner);
    Stream.WriteBuffer("XYZ", 3);
    EXPECT_EQ(ReadByte(Stream), Expected[3]);
    EXPECT_EQ(Inner.Writes, std::vector<int32_t>{3});
    EXPECT_EQ(std::string(Inner.Bytes().begin(), Inner.Bytes().begin() + 3), "XYZ");
  }
  // Reading, then writing: the write lands at the logical position, not after the read-ahead.
  Inner.SetPosition(0);
  {
    TS_BufferStream Stream(Inner);
    EXPECT_EQ(ReadByte(Stream), 'X');
    EXPECT_EQ(ReadByte(Stream), 'Y');
    Stream.WriteBuffer("ab", 2);
    EXPECT_EQ(Stream.Position(), 4);
    EXPECT_EQ(ReadByte(Stream), Expected[4]);
  }
  EXPECT_EQ(std::string(Inner.Bytes().begin(), Inner.Bytes().begin() + 5), std::string("XYab") + char(Expected[4]));
  EXPECT_EQ(Inner.Bytes().size(), 100u);
}

TEST(BufferStream, PutBackGivesTheByteAgainButNotBeforeTheBuffer) {
  TCountingStream Inner;
  Fill(Inner, 10);
  TS_BufferStream Stream(Inner);
  EXPECT_EQ(FailureMessage<EStreamError>([&] { Stream.PutBack(1); }), "Putback overflow");
  uint8_t First = ReadByte(Stream);
  Stream.PutBack(First);
  EXPECT_EQ(ReadByte(Stream), First);
  EXPECT_EQ(ReadByte(Stream), Pattern(10)[1]);
}

TEST(BufferStream, AFailedFlushIsReportedNeverSwallowed) {
  TCountingStream Inner;
  Inner.WriteLimit = 100;
  std::vector<uint8_t> Data = Pattern(300);
  {
    TS_BufferStream Stream(Inner);
    Stream.WriteBuffer(Data.data(), 200);
    EXPECT_EQ(FailureMessage<EStreamError>([&] { Stream.Seek(0, soBeginning); }), "Seek error");
  }
  {
    TS_BufferStream Stream(Inner, "out.zip");
    Stream.WriteBuffer(Data.data(), 200);
    EXPECT_EQ(FailureMessage<EWriteError>([&] { Stream.Flush(); }),
              "Cannot write to \"out.zip\"; the disk may be full");
  }
  {
    // A write that fills the buffer and cannot flush it raises rather than answer a count.
    Inner.SetSize(0);
    Inner.SetPosition(0);
    std::vector<uint8_t> Large = Pattern(9000);
    TS_BufferStream Stream(Inner);
    EXPECT_THROW(Stream.Write(Large.data(), 9000), EWriteError);
  }
}

TEST(BufferStream, StopsShortOfTwoGigabytes) {
  TCountingStream Inner;
  TS_BufferStream Stream(Inner, "big.zip");
  EXPECT_EQ(FailureMessage<EStreamError>([&] { Stream.Seek(int64_t(1) << 31, soBeginning); }),
            "\"big.zip\" reaches 2 GB; files of 2 GB or more are not supported");
}

TEST(LFNFileStream, WritesPendingBytesBeforeClosingAndRefusesAfterwards) {
  TScratchDir Dir;
  std::string Name = Dir / "a.bin";
  {
    TLFNFileStream Stream(Name, fmCreate);
    Stream.WriteBuffer("hello", 5);
    EXPECT_EQ(ReadWholeFile(Name), "") << "still in the buffer";
    EXPECT_NE(Stream.GetHandle(), INVALID_HANDLE_VALUE);
  }
  EXPECT_EQ(ReadWholeFile(Name), "hello");
  TLFNFileStream Stream(Name, fmOpenReadWrite);
  Stream.Seek(0, soEnd);
  Stream.WriteBuffer("!", 1);
  Stream.Close();
  EXPECT_EQ(ReadWholeFile(Name), "hello!");
  EXPECT_THROW(Stream.Position(), EStreamError);
  EXPECT_THROW(TLFNFileStream(Dir / "missing", fmOpenRead), EFOpenError);
}

TEST(StringTable, StreamTextsComeFromTheResource) {
  struct {
    int Id;
    const char* Text;
  } const Cases[] = {{1, "Seek error"}, {2, "Invalid seek origin (%d)"}, {3, "Putback overflow"},
                     {7, "Cannot write to a resource stream"}, {8, ""}, {0, ""}, {-1, ""}};
  for (const auto& Case : Cases) EXPECT_EQ(LoadTableString("S_Stream", Case.Id), Case.Text) << Case.Id;
  EXPECT_EQ(LoadTableString("s_stream", 4), "Cannot find resource") << "table names ignore case";
  EXPECT_EQ(FailureMessage<Exception>([] { LoadTableString("S_Nothing", 1); }), "No such string resource: S_Nothing");
  TS_StringResource Empty("");
  EXPECT_EQ(FailureMessage<EOutOfResources>([&] { Empty.GetString(1); }), "Cannot lock string resource");
}

TEST(StringTable, TheLibraryCarriesTheTable) {
  TModuleHandle Library(LoadLibraryExA(BuiltFile("molbek.pdl").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(Library);
  EXPECT_NE(FindResourceA(Library.Get(), "S_STREAM", "S_STRINGTABLE"), nullptr);
}
