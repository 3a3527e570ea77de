// The buffered stream's read, write and seek transitions, and its failures.
#include <gtest/gtest.h>

#include <vector>

#include "BufferedStream.h"
#include "TestSupport.h"

namespace {
// A memory stream that counts the calls reaching it and can refuse writes beyond a limit.
class TCountingStream : public TMemoryStream {
 public:
  int32_t Write(const void* Buffer, int32_t Count) override {
    Writes.push_back(Count);
    // Its own look at the position is not a seek that reaches it.
    const int64_t At = TMemoryStream::Seek(0, soCurrent);
    int32_t Taken = std::min<int64_t>(Count, std::max<int64_t>(WriteLimit - At, 0));
    return TMemoryStream::Write(Buffer, Taken);
  }
  int32_t Read(void* Buffer, int32_t Count) override {
    ++Reads;
    return TMemoryStream::Read(Buffer, Count);
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    ++Seeks;
    return TMemoryStream::Seek(Offset, Origin);
  }
  std::vector<int32_t> Writes;
  int Reads = 0;
  int Seeks = 0;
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

TEST(BufferedStream, ReadingPastTheEndGivesWhatIsLeftThenNothing) {
  TCountingStream Inner;
  Fill(Inner, 10000);
  TBufferedStream Stream(Inner);
  std::vector<uint8_t> Got(12000);
  EXPECT_EQ(Stream.Read(Got.data(), 12000), 10000);
  Got.resize(10000);
  EXPECT_EQ(Got, Pattern(10000));
  EXPECT_EQ(Stream.Read(Got.data(), 1), 0);
  EXPECT_EQ(Stream.Position(), 10000);
  EXPECT_THROW(Stream.ReadBuffer(Got.data(), 1), EReadError);
}

TEST(BufferedStream, WritesReachTheInnerStreamOnlyInFullBuffers) {
  TCountingStream Inner;
  TBufferedStream Stream(Inner);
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

TEST(BufferedStream, LargeReadsSkipTheBufferAndLargerBuffersWriteLess) {
  TCountingStream Inner;
  Fill(Inner, 40000);
  TBufferedStream Stream(Inner);
  std::vector<uint8_t> Got(40000);
  Stream.ReadBuffer(Got.data(), 10);
  Stream.ReadBuffer(Got.data() + 10, 16000);  // what is left after the read-ahead is below a buffer
  EXPECT_EQ(Inner.Reads, 2);
  EXPECT_EQ(Stream.Position(), 16010);
  Stream.ReadBuffer(Got.data() + 16010, 16000);  // the read-ahead first, then the rest in one call
  EXPECT_EQ(Inner.Reads, 3);
  Got[32010] = ReadByte(Stream);  // small reads are buffered again
  EXPECT_EQ(Inner.Reads, 4);
  EXPECT_EQ(Stream.Read(Got.data() + 32011, 20000), 40000 - 32011);
  EXPECT_EQ(Got, Pattern(40000));

  TCountingStream Target;
  {
    TBufferedStream Big(Target, "", 65536);
    std::vector<uint8_t> Data = Pattern(100000);
    for (int I = 0; I < 100000; I += 16000) Big.WriteBuffer(Data.data() + I, std::min(16000, 100000 - I));
    EXPECT_EQ(Target.Writes, std::vector<int32_t>{65536});
    Big.Flush();
    EXPECT_EQ(Target.Bytes(), Data);
  }
  EXPECT_EQ(Target.Writes, (std::vector<int32_t>{65536, 100000 - 65536}));
}

// A write of a buffer's size or more with nothing pending goes to the inner stream as it is;
// the inner position is asked for once and then followed.
TEST(BufferedStream, AWriteOfABufferOrMoreWithNothingPendingPassesTheBufferBy) {
  TCountingStream Target;
  TBufferedStream Stream(Target, "", 100);
  std::vector<uint8_t> Data = Pattern(500);
  Stream.WriteBuffer(Data.data(), 100);
  EXPECT_EQ(Target.Writes, std::vector<int32_t>{100});
  Stream.WriteBuffer(Data.data() + 100, 50);
  Stream.WriteBuffer(Data.data() + 150, 200);  // pending bytes first: through the buffer
  EXPECT_EQ(Target.Writes, (std::vector<int32_t>{100, 100, 100}));
  EXPECT_EQ(Stream.Position(), 350);
  Stream.Flush();
  Stream.WriteBuffer(Data.data() + 350, 150);
  EXPECT_EQ(Target.Writes, (std::vector<int32_t>{100, 100, 100, 50, 150}));
  EXPECT_EQ(Target.Bytes(), Data);
  EXPECT_EQ(Stream.Position(), 500);
  EXPECT_EQ(Target.Seeks, 1) << "the position of the inner stream is followed, not asked for each write";
}

TEST(BufferedStream, SeekFromTheEndCountsBackWhateverTheSign) {
  TCountingStream Inner;
  Fill(Inner, 100);
  TBufferedStream Stream(Inner);
  EXPECT_EQ(Stream.Seek(-22, soEnd), 78);
  EXPECT_EQ(Stream.Seek(22, soEnd), 78);
  EXPECT_EQ(ReadByte(Stream), Pattern(100)[78]);
  Stream.Seek(0, soEnd);
  Stream.WriteBuffer("abc", 3);
  EXPECT_EQ(Stream.Seek(-1, soEnd), 102) << "the logical end includes pending bytes";
  EXPECT_EQ(FailureMessage<Exception>([&] { Stream.Seek(0, static_cast<TSeekOrigin>(7)); }), "Invalid seek origin (7)");
}

TEST(BufferedStream, SeekWithinTheReadAheadKeepsIt) {
  TCountingStream Inner;
  Fill(Inner, 20000);
  const std::vector<uint8_t> Data = Pattern(20000);
  TBufferedStream Stream(Inner);
  ReadByte(Stream);
  EXPECT_EQ(Inner.Reads, 1);
  EXPECT_EQ(Stream.Seek(1, soBeginning), 1);
  EXPECT_EQ(Stream.Seek(0, soCurrent), 1);
  EXPECT_EQ(ReadByte(Stream), Data[1]);
  EXPECT_EQ(Inner.Reads, 1) << "no refill";
  struct TSeekCase {
    int64_t Offset;
    TSeekOrigin Origin;
    int64_t Lands;
  };
  // From position 2, inside the first 8192 bytes read ahead: forward, back, to its first byte
  // and to its last.
  const TSeekCase Inside[] = {{3, soCurrent, 5}, {-1, soCurrent, 1}, {0, soBeginning, 0}, {8191, soBeginning, 8191}};
  const int SeeksBefore = Inner.Seeks;
  for (const TSeekCase& C : Inside) {
    EXPECT_EQ(Stream.Seek(C.Offset, C.Origin), C.Lands);
    EXPECT_EQ(Stream.Position(), C.Lands);
    EXPECT_EQ(ReadByte(Stream), Data[C.Lands]) << C.Lands;
    EXPECT_EQ(Inner.Reads, 1) << C.Lands;
    Stream.Seek(2, soBeginning);
  }
  EXPECT_EQ(Inner.Seeks, SeeksBefore) << "the position within the read-ahead is known without the inner stream";
  // Just past the read-ahead, and well beyond it: each refills from the inner stream.
  Stream.Seek(8192, soBeginning);
  EXPECT_EQ(ReadByte(Stream), Data[8192]);
  EXPECT_EQ(Inner.Reads, 2);
  Stream.Seek(19000, soBeginning);
  EXPECT_EQ(ReadByte(Stream), Data[19000]);
  EXPECT_EQ(Inner.Reads, 3);
  Stream.Seek(8000, soBeginning);
  EXPECT_EQ(ReadByte(Stream), Data[8000]) << "before a later read-ahead";
  EXPECT_EQ(Inner.Reads, 4);
}

TEST(BufferedStream, SwitchingBetweenReadingAndWritingKeepsTheLogicalPosition) {
  // Writing, then reading: the pending bytes go first, the read gives what follows them.
  TCountingStream Inner;
  Fill(Inner, 100);
  std::vector<uint8_t> Expected = Pattern(100);
  {
    TBufferedStream Stream(Inner);
    Stream.WriteBuffer("XYZ", 3);
    EXPECT_EQ(ReadByte(Stream), Expected[3]);
    EXPECT_EQ(Inner.Writes, std::vector<int32_t>{3});
    EXPECT_EQ(std::string(Inner.Bytes().begin(), Inner.Bytes().begin() + 3), "XYZ");
  }
  // Reading, then writing: the write lands at the logical position, not after the read-ahead.
  Inner.SetPosition(0);
  {
    TBufferedStream Stream(Inner);
    EXPECT_EQ(ReadByte(Stream), 'X');
    EXPECT_EQ(ReadByte(Stream), 'Y');
    Stream.WriteBuffer("ab", 2);
    EXPECT_EQ(Stream.Position(), 4);
    EXPECT_EQ(ReadByte(Stream), Expected[4]);
  }
  EXPECT_EQ(std::string(Inner.Bytes().begin(), Inner.Bytes().begin() + 5), std::string("XYab") + char(Expected[4]));
  EXPECT_EQ(Inner.Bytes().size(), 100u);
}

TEST(BufferedStream, PutBackGivesTheByteAgainButNotBeforeTheBuffer) {
  TCountingStream Inner;
  Fill(Inner, 10);
  TBufferedStream Stream(Inner);
  EXPECT_EQ(FailureMessage<EStreamError>([&] { Stream.PutBack(1); }), "Putback overflow");
  uint8_t First = ReadByte(Stream);
  Stream.PutBack(First);
  EXPECT_EQ(ReadByte(Stream), First);
  EXPECT_EQ(ReadByte(Stream), Pattern(10)[1]);
}

TEST(BufferedStream, AFailedFlushIsReportedNeverSwallowed) {
  TCountingStream Inner;
  Inner.WriteLimit = 100;
  std::vector<uint8_t> Data = Pattern(300);
  {
    TBufferedStream Stream(Inner);
    Stream.WriteBuffer(Data.data(), 200);
    EXPECT_EQ(FailureMessage<EStreamError>([&] { Stream.Seek(0, soBeginning); }), "Seek error");
  }
  {
    TBufferedStream Stream(Inner, "out.zip");
    Stream.WriteBuffer(Data.data(), 200);
    EXPECT_EQ(FailureMessage<EWriteError>([&] { Stream.Flush(); }),
              "Cannot write to \"out.zip\"; the disk may be full");
  }
  {
    // A write that fills the buffer and cannot flush it raises rather than answer a count.
    Inner.SetSize(0);
    Inner.SetPosition(0);
    std::vector<uint8_t> Large = Pattern(9000);
    TBufferedStream Stream(Inner);
    EXPECT_THROW(Stream.Write(Large.data(), 9000), EWriteError);
  }
}

TEST(BufferedStream, StopsShortOfTwoGigabytes) {
  TCountingStream Inner;
  TBufferedStream Stream(Inner, "big.zip");
  EXPECT_EQ(FailureMessage<EStreamError>([&] { Stream.Seek(int64_t(1) << 31, soBeginning); }),
            "\"big.zip\" reaches 2 GB; files of 2 GB or more are not supported");
}
