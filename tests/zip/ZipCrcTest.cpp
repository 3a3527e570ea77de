#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ZipCrc.h"
#include "ZipCrypt.h"

namespace {

uint32_t CrcOf(const std::string& S) { return Crc32Update(0xFFFFFFFF, S.data(), S.size()) ^ 0xFFFFFFFF; }

std::vector<uint8_t> RandomBytes(size_t Count, unsigned Seed) {
  std::mt19937 Gen(Seed);
  std::vector<uint8_t> Bytes(Count);
  for (auto& B : Bytes) B = static_cast<uint8_t>(Gen());
  return Bytes;
}

std::string Hex(const uint8_t* P, size_t Count) {
  static const char Digits[] = "0123456789abcdef";
  std::string S;
  for (size_t I = 0; I < Count; ++I) S += {Digits[P[I] >> 4], Digits[P[I] & 15]};
  return S;
}

}  // namespace

TEST(Crc32, KnownValues) {
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
  EXPECT_EQ(CrcOf(""), 0u);
  EXPECT_EQ(CrcOf("abc"), 0x352441C2u);
  EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
}

// Each folded path must agree with the byte-wise one for every length and alignment around its
// block sizes, and for a register carried over from an earlier piece.
TEST(Crc32, FoldedPathsAgreeWithTable) {
  if (!Crc32FoldingAvailable()) GTEST_SKIP() << "no carry-less multiply on this processor";
  const auto Bytes = RandomBytes(70000, 1);
  using TUpdate = uint32_t (*)(uint32_t, const void*, size_t);
  const TUpdate Wide = Crc32WideFoldingAvailable() ? Crc32UpdateWide : Crc32UpdateFolded;
  for (auto [Name, Folded] : {std::pair<const char*, TUpdate>{"128-bit", Crc32UpdateFolded}, {"256-bit", Wide}})
    for (size_t Offset = 0; Offset < 16; Offset += 5)
      for (size_t Count : {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 143, 144, 200, 255, 256, 257, 1000,
                           16000, 65535}) {
        const uint32_t Start = Count % 3 ? 0xFFFFFFFF : 0x12345678;
        EXPECT_EQ(Folded(Start, &Bytes[Offset], Count), Crc32UpdateTable(Start, &Bytes[Offset], Count))
            << Name << " offset " << Offset << " count " << Count;
      }
}

TEST(Crc32, PiecesGiveTheSameRegisterAsOneBlock) {
  const auto Bytes = RandomBytes(5000, 2);
  uint32_t Crc = 0xFFFFFFFF;
  for (size_t At = 0, Piece = 1; At < Bytes.size(); At += Piece, Piece = Piece * 3 % 997 + 1)
    Crc = Crc32Update(Crc, &Bytes[At], std::min(Piece, Bytes.size() - At));
  uint32_t ByteWise = 0xFFFFFFFF;
  for (uint8_t B : Bytes) ByteWise = Crc32Byte(B, ByteWise);
  EXPECT_EQ(Crc, ByteWise);
}

// Expected plain bytes come from an independent implementation of the cipher.
TEST(ZipKeys, DecryptsLikeTheReference) {
  struct TCase {
    const char* Password;
    size_t Count;
    const char* PlainHex;
  };
  const TCase Cases[] = {
      {"secret", 24, "c84ed9bdad8b91daa848363543fb3393fa31a885cf176e8c"},
      {"", 12, "abda457db672ba2dadf6e408"},  // an empty password is a key too
  };
  for (const auto& C : Cases) {
    std::vector<uint8_t> Buffer(C.Count);
    for (size_t I = 0; I < C.Count; ++I) Buffer[I] = static_cast<uint8_t>(I);
    TZipKeys Keys;
    Keys.Init(C.Password);
    // In two pieces: the keys run on from one call to the next.
    Keys.DecryptBuffer(Buffer.data(), 5);
    Keys.DecryptBuffer(Buffer.data() + 5, static_cast<uint32_t>(C.Count - 5));
    EXPECT_EQ(Hex(Buffer.data(), C.Count), C.PlainHex) << C.Password;
  }
}

TEST(ZipKeys, EncryptionHeaderDecryptsToRandomBytesAndCrc) {
  const uint32_t Crc = 0xA1B2C3D4;
  uint8_t First[EncryptionHeaderBytes], Second[EncryptionHeaderBytes];
  TZipKeys Writer, Reader;
  MakeEncryptionHeader(Writer, "pw", Crc, First);
  const uint8_t DataByte = Writer.EncryptByte('x');

  Reader.Init("pw");
  uint8_t Plain[EncryptionHeaderBytes + 1];
  std::copy(First, First + EncryptionHeaderBytes, Plain);
  Plain[EncryptionHeaderBytes] = DataByte;
  Reader.DecryptBuffer(Plain, sizeof Plain);
  EXPECT_EQ(Plain[10], 0xB2);
  EXPECT_EQ(Plain[11], ExpectedCheckByte(0, 0, Crc));
  EXPECT_EQ(Plain[12], 'x');  // the keys stand ready for the data after the header

  // Ten bytes of the secure source: two headers for the same data differ.
  TZipKeys Again;
  MakeEncryptionHeader(Again, "pw", Crc, Second);
  EXPECT_NE(Hex(First, 10), Hex(Second, 10));
}

TEST(ZipKeys, CheckByteComesFromTheTimeWithADescriptor) {
  EXPECT_EQ(ExpectedCheckByte(0x0000, 0x5A3B1234, 0xCD000000), 0xCD);
  EXPECT_EQ(ExpectedCheckByte(0x0008, 0x5A3B1234, 0xCD000000), 0x12);
  EXPECT_EQ(ExpectedCheckByte(0x0009, 0x5A3BFF34, 0xCD000000), 0xFF);
}
