/*
 * Drives the block-level extraction calls (stored copy, byte and bit readers, window and output
 * flushing, skipping) directly on in-memory streams, without opening a real archive. Each test
 * builds a run whose entry sizes are given apart from the archive bytes, so an entry can be
 * followed by foreign bytes or cut short. The calls then share one state: input moves through its
 * buffers to the output stream while the reader gathers the CRC and reports percentages to the
 * run's lists. Where an entry is encrypted, its header must be decrypted before its data is
 * copied.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZipExtract.h"
#include "ZipReader.h"
#include "ZipTestArchives.h"

namespace {

// The I / 251 term shifts the sequence as it goes, so it does not simply repeat every 256 bytes
// and a misplaced or doubled block shows up in a comparison.
std::string Pattern(size_t Size) {
  std::string S(Size, '\0');
  for (size_t I = 0; I < Size; ++I) S[I] = static_cast<char>(I * 7 + I / 251);
  return S;
}

TMemoryStream StreamOf(const std::string& Bytes) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  // Writing leaves the position at the end, so without the rewind the first read would find
  // nothing.
  Stream.SetPosition(0);
  return Stream;
}

std::string BytesOf(const TMemoryStream& Stream) { return std::string(Stream.Bytes().begin(), Stream.Bytes().end()); }

// The state of a run over In into Out, for an entry of CompressedSize bytes that is
// UncompressedSize bytes long.
struct TRun {
  TZipReader Reader;
  TExtractState State;
  TMemoryStream In, Out;
  std::vector<int> FilePercents, TotalPercents;

  // State points at this object's own Reader, In and Out, and the handlers capture this, so a run
  // must stay where it was built and not be copied.
  TRun(const std::string& Archive, int32_t CompressedSize, int32_t UncompressedSize) : In(StreamOf(Archive)) {
    Reader.DoProcessMessages = false;
    Reader.WorkEntry.CompressedSize = CompressedSize;
    Reader.WorkEntry.UncompressedSize = UncompressedSize;
    Reader.OnFilePercentDone = [this](TObject*, int P) { FilePercents.push_back(P); };
    Reader.OnTotalPercentDone = [this](TObject*, int P) { TotalPercents.push_back(P); };
    State.Owner = &Reader;
    State.InStream = &In;
    State.OutFile = &Out;
    State.InBuf.resize(ExtractBufferBytes + 1);
    State.OutBuf.resize(ExtractBufferBytes + 1);
    State.Window.resize(ExtractWindowBytes);
    State.InLeft = CompressedSize;
    State.OutLeft = UncompressedSize;
    // CRC-32 starts from all ones and is inverted at the end; Crc() does that last step, so it can
    // be compared at any point of a run.
    Reader.RunningCrc = 0xFFFFFFFF;
  }
  uint32_t Crc() const { return Reader.RunningCrc ^ 0xFFFFFFFF; }
};

// The data encrypted behind its 12-byte header, as an encrypting writer lays it out.
std::string Encrypted(const std::string& Plain, const std::string& Password, uint32_t Crc) {
  TZipKeys Keys;
  uint8_t Header[EncryptionHeaderBytes];
  // This must come before the data is encrypted: it leaves Keys in the state that the first data
  // byte continues from. The result is EncryptionHeaderBytes longer than Plain, which the
  // compressed size has to include.
  MakeEncryptionHeader(Keys, Password, Crc, Header);
  std::string Out(reinterpret_cast<char*>(Header), EncryptionHeaderBytes);
  for (char C : Plain) Out += static_cast<char>(Keys.EncryptByte(static_cast<uint8_t>(C)));
  return Out;
}

}  // namespace

TEST(ZipExtract, StoredCopyWritesBlocksWithCrcAndProgress) {
  const std::string Data = Pattern(40000);
  TRun Run(Data + "trailing", 40000, 40000);
  Run.Reader.TotalBytes = 50000;
  CopyStored(Run.State);
  EXPECT_EQ(BytesOf(Run.Out), Data);
  EXPECT_EQ(Run.Crc(), CrcOfText(Data));
  // Reports follow 16000, 32000 and 40000 bytes: 40, 80 and 100 percent of the entry, but 32, 64
  // and 80 percent of the 50000 bytes in TotalBytes.
  EXPECT_EQ(Run.FilePercents, (std::vector<int>{40, 80, 100}));
  EXPECT_EQ(Run.TotalPercents, (std::vector<int>{32, 64, 80}));
  EXPECT_EQ(Run.State.EntryDone, 40000);
  EXPECT_EQ(Run.In.Position(), 40000);  // nothing read past the entry
}

TEST(ZipExtract, EmptyStoredEntryReadsAndReportsNothing) {
  TRun Run("data", 0, 0);
  CopyStored(Run.State);
  EXPECT_TRUE(Run.FilePercents.empty());
  EXPECT_EQ(Run.In.Position(), 0);
  FlushOutput(Run.State);
  EXPECT_TRUE(Run.TotalPercents.empty());
}

// The keys run on from the header through every block of the entry.
TEST(ZipExtract, EncryptedStoredEntryDecryptsAcrossBlocks) {
  const std::string Data = Pattern(33000);
  const uint32_t Crc = CrcOfText(Data);
  const std::string Archive = Encrypted(Data, "secret", Crc);
  TRun Run(Archive, static_cast<int32_t>(Archive.size()), 33000);
  Run.Reader.WorkEntry.Flags = EncryptedFlag;
  // Sets up the keys and moves In past the header. The 33000 data bytes then take three blocks, so
  // the keys must survive two block boundaries.
  EXPECT_EQ(Run.Reader.DecryptHeader("secret", Run.In), ExpectedCheckByte(0, 0, Crc));
  CopyStored(Run.State);
  EXPECT_EQ(BytesOf(Run.Out), Data);
  EXPECT_EQ(Run.Crc(), Crc);
}

TEST(ZipExtract, ReadByteRefillsOncePerBlockAndStopsAtTheEntryEnd) {
  // Exactly one full buffer, so the entry ends where a refill would be due, and that refill must
  // not touch the bytes behind it.
  const std::string Data = Pattern(16000);
  TRun Run(Data + "next entry", 16000, 16000);
  uint16_t B = 0xABCD;
  std::string Got;
  while (ReadByte(Run.State, B) == 8) Got += static_cast<char>(B);
  EXPECT_EQ(Got, Data);
  EXPECT_EQ(Run.In.Position(), 16000);
  EXPECT_EQ(ReadByte(Run.State, B), 0);
  EXPECT_EQ(Run.In.Position(), 16000);
  EXPECT_LT(Run.State.InLeft, 0);  // keeps counting down
}

TEST(ZipExtract, BitReadersTakeLowBitsFirst) {
  TRun Run(std::string("\xB5\x3C\xFF", 3), 3, 0);
  uint16_t V;
  // The three bytes form the little-endian number 0xFF3CB5. The first 3 bits give 5, the next 9
  // give 0x196, and the last 12 give 0xFF3.
  ReadBits(Run.State, 3, V);
  EXPECT_EQ(V, 0xB5 & 7);
  ReadBits(Run.State, 9, V);
  EXPECT_EQ(V, ((0x3CB5 >> 3) & 0x1FF));
  EXPECT_FALSE(Run.State.NoInput);
  ReadBits(Run.State, 16, V);  // only 12 bits are left: the missing ones read as 0
  EXPECT_EQ(V, 0xFF3C >> 4);

  TRun Own(std::string("\x01\x02", 2), 2, 0);
  uint32_t Buf = 0;
  uint16_t Count = 0;
  EnsureBits(Own.State, 20, Buf, Count);  // past the end: filler bytes
  // Bits arrive in whole bytes, so asking for 20 loads 24. Only the low 16 come from the entry.
  EXPECT_EQ(Count, 24);
  EXPECT_EQ(Buf & 0xFFFF, 0x0201u);
  DropBits(4, Buf, Count);
  EXPECT_EQ(Count, 20);
}

TEST(ZipExtract, WindowAndBytesReachTheTargetInOrder) {
  // Bytes waiting before the window, or none, so that whole blocks leave from the window itself.
  struct TCase {
    const char* Head;
    std::vector<int> FilePercents;  // of 40000 bytes, after each 16000-byte block and the rest
  };
  const TCase Cases[] = {{"head", {40, 80, 82}}, {"", {40, 80, 82}}};
  for (const TCase& C : Cases) {
    TRun Run("", 0, 40000);
    const std::string Data = Pattern(32768);
    std::copy(Data.begin(), Data.end(), Run.State.Window.begin());
    for (const char* P = C.Head; *P; ++P) PutByte(Run.State, static_cast<uint8_t>(*P));
    FlushWindow(Run.State, 32768);
    // Sends the rest that fills no whole block: 772 bytes with the head, 768 without. Either total
    // is about 81.9 percent of 40000, reported as 82.
    FlushOutput(Run.State);
    const std::string Expected = C.Head + Data;
    EXPECT_EQ(BytesOf(Run.Out), Expected) << C.Head;
    EXPECT_EQ(Run.FilePercents, C.FilePercents) << C.Head;
    EXPECT_EQ(Run.Crc(), CrcOfText(Expected)) << C.Head;
  }
}

TEST(ZipExtract, TruncatedEntryIsAPrematureEnd) {
  const std::string Data = Pattern(20000);
  // The first block of 16000 is complete; the second wants 4000 bytes and finds 1000.
  TRun Stored(Data.substr(0, 17000), 20000, 20000);
  EXPECT_EQ(FailureMessage<EFatalUnzipError>([&] { CopyStored(Stored.State); }), "Premature end of file reached");
  TRun Compressed(Data.substr(0, 100), 20000, 20000);
  uint16_t B;
  EXPECT_EQ(FailureMessage<EFatalUnzipError>([&] { ReadByte(Compressed.State, B); }), "Premature end of file reached");
}

// An entry that runs on into the next volume continues at its start, decrypting across the seam.
TEST(ZipExtract, DataContinuesOnTheNextVolume) {
  TScratchDir Dir;
  const std::string Data = Pattern(20000);
  const std::string Archive = Encrypted(Data, "pw", CrcOfText(Data));
  const std::string Second = Dir.WriteFile("set.zip", Archive.substr(9000));
  TRun Run(Archive.substr(0, 9000), static_cast<int32_t>(Archive.size()), 20000);
  Run.Reader.WorkEntry.Flags = EncryptedFlag;
  Run.Reader.EndCentral.ThisDisk = 1;
  std::vector<int> Asked;
  Run.Reader.OnGetNextDisk = [&](TObject*, int Disk, std::string& Name) {
    Asked.push_back(Disk);
    Name = Second;
  };
  Run.Reader.DecryptHeader("pw", Run.In);
  CopyStored(Run.State);
  // CurrentDisk counts from 0 but the handler is given numbers from 1, so the second volume is
  // asked for as 2.
  EXPECT_EQ(Asked, std::vector<int>{2});
  EXPECT_EQ(BytesOf(Run.Out), Data);
  // The state now reads from a stream the reader owns, no longer from Run.In.
  EXPECT_EQ(Run.State.InStream, Run.Reader.ArchiveStream.get());

  // Past the volume that holds the end record nothing follows.
  TRun Beyond(Archive.substr(0, 9000), static_cast<int32_t>(Archive.size()), 20000);
  Beyond.Reader.EndCentral.ThisDisk = 1;
  Beyond.Reader.CurrentDisk = 1;
  // With a handler in place, the failure comes from CurrentDisk having reached ThisDisk, not from
  // having nobody to ask.
  Beyond.Reader.OnGetNextDisk = Run.Reader.OnGetNextDisk;
  EXPECT_EQ(FailureMessage<EFatalUnzipError>([&] { CopyStored(Beyond.State); }), "Premature end of file reached");
}

TEST(ZipExtract, SkippingMovesPastTheRestOfTheEntry) {
  TRun Run(Pattern(100), 60, 60);
  Run.State.ExtractCount = 2;
  Run.In.SetPosition(12);
  SkipEntryData(Run.State);
  // The compressed size counts from the current position: 12 + 60.
  EXPECT_EQ(Run.In.Position(), 72);
  EXPECT_EQ(Run.State.ExtractCount, 1);
  Run.Reader.WorkEntry.CompressedSize = -5;
  EXPECT_EQ(FailureMessage<EFatalUnzipError>([&] { SkipEntryData(Run.State); }), "Bad compressed size of ");
}

// A target that takes fewer bytes than it is given fails the entry instead of counting it done.
TEST(ZipExtract, ShortWriteToTheTargetRaises) {
  struct THalfStream : TMemoryStream {
    // Accepts 500 of the 1000 bytes and reports that count, which the copy has to compare with
    // what it sent before it updates EntryDone or the percentage.
    int32_t Write(const void* Buffer, int32_t Count) override { return TMemoryStream::Write(Buffer, Count / 2); }
  };
  const std::string Data = Pattern(1000);
  TRun Run(Data, 1000, 1000);
  THalfStream Half;
  Run.State.OutFile = &Half;
  EXPECT_THROW(CopyStored(Run.State), EWriteError);
  EXPECT_EQ(Run.State.EntryDone, 0);
  EXPECT_TRUE(Run.FilePercents.empty());
}
