// CRC-32: eight tables for the byte-wise path, carry-less folding for long blocks.
#include "ZipCrc.h"

#include <immintrin.h>

#include "Processor.h"

namespace {

constexpr uint32_t Polynomial = 0xEDB88320;

// Tables[0] is the classic table; Tables[k][i] is the register after byte i and k zero bytes,
// so eight bytes take eight lookups without a dependency between them.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeTables() {
  std::array<std::array<uint32_t, 256>, 8> T{};
  for (uint32_t I = 0; I < 256; ++I) {
    uint32_t C = I;
    for (int Bit = 0; Bit < 8; ++Bit) C = (C & 1) ? (C >> 1) ^ Polynomial : C >> 1;
    T[0][I] = C;
  }
  for (int K = 1; K < 8; ++K)
    for (int I = 0; I < 256; ++I) T[K][I] = T[0][T[K - 1][I] & 0xFF] ^ (T[K - 1][I] >> 8);
  return T;
}

constexpr auto Tables = MakeTables();

}  // namespace

const std::array<uint32_t, 256> Crc32Table = Tables[0];

uint32_t Crc32UpdateTable(uint32_t Crc, const void* Buffer, size_t Count) {
  auto P = static_cast<const uint8_t*>(Buffer);
  for (; Count >= 8; Count -= 8, P += 8) {
    const uint32_t Low = Crc ^ (P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24);
    Crc = Tables[7][Low & 0xFF] ^ Tables[6][(Low >> 8) & 0xFF] ^ Tables[5][(Low >> 16) & 0xFF] ^
          Tables[4][Low >> 24] ^ Tables[3][P[4]] ^ Tables[2][P[5]] ^ Tables[1][P[6]] ^
          Tables[0][P[7]];
  }
  for (; Count > 0; --Count) Crc = Crc32Byte(*P++, Crc);
  return Crc;
}

namespace {

// Folding constants of the reflected polynomial: x^(k) mod P for the distances of a 1024-bit
// (K1K2Wide), a 512-bit (K1, K2) and a 128-bit (K3, K4) fold, the 64-to-32 step (K5) and the
// Barrett pair.
alignas(16) const uint64_t K1K2Wide[2] = {0x01E88EF372, 0x014A7FE880};
alignas(16) const uint64_t K1K2[2] = {0x0154442BD4, 0x01C6E41596};
alignas(16) const uint64_t K3K4[2] = {0x01751997D0, 0x00CCAA009E};
alignas(16) const uint64_t K5K0[2] = {0x0163CD6124, 0x0000000000};
alignas(16) const uint64_t PolyMu[2] = {0x01DB710641, 0x01F7011641};

constexpr size_t FoldBlockBytes = 64;
constexpr size_t WideBlockBytes = 128;

#define FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))
// 32-bit code may enter with a stack aligned to 4 bytes only: realigned, in case a register
// is ever spilled.
#define WIDE_FOLDING_TARGET __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1"), force_align_arg_pointer))

FOLDING_TARGET inline __m128i Load(const uint8_t* At) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
}

FOLDING_TARGET inline __m128i Constants(const uint64_t (&K)[2]) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(K));
}

FOLDING_TARGET inline __m128i Fold(__m128i X, __m128i K, __m128i Next) {
  const __m128i Low = _mm_clmulepi64_si128(X, K, 0x00);
  const __m128i High = _mm_clmulepi64_si128(X, K, 0x11);
  return _mm_xor_si128(_mm_xor_si128(High, Low), Next);
}

// The 16-byte pieces left at P folded into X, then the 128 bits reduced to the register.
// Requires: Count a multiple of 16.
FOLDING_TARGET inline uint32_t FoldPiecesAndReduce(__m128i X1, const uint8_t* P, size_t Count) {
  __m128i K = Constants(K3K4);
  for (; Count >= 16; Count -= 16, P += 16) X1 = Fold(X1, K, Load(P));

  // 128 bits to 64.
  const __m128i Low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i X2 = _mm_clmulepi64_si128(X1, K, 0x10);
  X1 = _mm_xor_si128(_mm_srli_si128(X1, 8), X2);
  K = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(K5K0));
  X2 = _mm_srli_si128(X1, 4);
  X1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(X1, Low32), K, 0x00), X2);

  // Barrett reduction to 32 bits.
  K = Constants(PolyMu);
  X2 = _mm_clmulepi64_si128(_mm_and_si128(X1, Low32), K, 0x10);
  X2 = _mm_clmulepi64_si128(_mm_and_si128(X2, Low32), K, 0x00);
  X1 = _mm_xor_si128(X1, X2);
  return static_cast<uint32_t>(_mm_extract_epi32(X1, 1));
}

// Requires: Count >= 64 and a multiple of 16.
FOLDING_TARGET uint32_t FoldBlocks(uint32_t Crc, const uint8_t* P, size_t Count) {
  __m128i X1 = _mm_xor_si128(Load(P), _mm_cvtsi32_si128(static_cast<int>(Crc)));
  __m128i X2 = Load(P + 16), X3 = Load(P + 32), X4 = Load(P + 48);
  P += FoldBlockBytes;
  Count -= FoldBlockBytes;

  __m128i K = Constants(K1K2);
  for (; Count >= FoldBlockBytes; Count -= FoldBlockBytes, P += FoldBlockBytes) {
    X1 = Fold(X1, K, Load(P));
    X2 = Fold(X2, K, Load(P + 16));
    X3 = Fold(X3, K, Load(P + 32));
    X4 = Fold(X4, K, Load(P + 48));
  }

  K = Constants(K3K4);
  X1 = Fold(X1, K, X2);
  X1 = Fold(X1, K, X3);
  X1 = Fold(X1, K, X4);
  return FoldPiecesAndReduce(X1, P, Count);
}

WIDE_FOLDING_TARGET inline __m256i LoadWide(const uint8_t* At) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(At));
}

WIDE_FOLDING_TARGET inline __m256i FoldWide(__m256i X, __m256i K, __m256i Next) {
  const __m256i Low = _mm256_clmulepi64_epi128(X, K, 0x00);
  const __m256i High = _mm256_clmulepi64_epi128(X, K, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(High, Low), Next);
}

// X folded over both lanes of Pair, low one first.
WIDE_FOLDING_TARGET inline __m128i FoldPair(__m128i X, __m128i K, __m256i Pair) {
  return Fold(Fold(X, K, _mm256_castsi256_si128(Pair)), K, _mm256_extracti128_si256(Pair, 1));
}

// Eight 16-byte lanes at once, two to a register: twice the bytes per multiplication of
// FoldBlocks. Requires: Count >= 128 and a multiple of 16.
WIDE_FOLDING_TARGET uint32_t FoldBlocksWide(uint32_t Crc, const uint8_t* P, size_t Count) {
  __m256i X1 = _mm256_xor_si256(LoadWide(P), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(Crc))));
  __m256i X2 = LoadWide(P + 32), X3 = LoadWide(P + 64), X4 = LoadWide(P + 96);
  P += WideBlockBytes;
  Count -= WideBlockBytes;

  const __m256i K = _mm256_broadcastsi128_si256(Constants(K1K2Wide));
  for (; Count >= WideBlockBytes; Count -= WideBlockBytes, P += WideBlockBytes) {
    X1 = FoldWide(X1, K, LoadWide(P));
    X2 = FoldWide(X2, K, LoadWide(P + 32));
    X3 = FoldWide(X3, K, LoadWide(P + 64));
    X4 = FoldWide(X4, K, LoadWide(P + 96));
  }

  // The lanes in the order of their bytes, folded into the first.
  const __m128i K34 = Constants(K3K4);
  __m128i X = Fold(_mm256_castsi256_si128(X1), K34, _mm256_extracti128_si256(X1, 1));
  X = FoldPair(X, K34, X2);
  X = FoldPair(X, K34, X3);
  X = FoldPair(X, K34, X4);
  const uint32_t Result = FoldPiecesAndReduce(X, P, Count);
  _mm256_zeroupper();
  return Result;
}

uint32_t UpdateFolded(uint32_t Crc, const void* Buffer, size_t Count, bool Wide) {
  auto P = static_cast<const uint8_t*>(Buffer);
  if (Count < FoldBlockBytes) return Crc32UpdateTable(Crc, P, Count);
  const size_t Folded = Count & ~size_t(15);
  Crc = Wide && Folded >= WideBlockBytes ? FoldBlocksWide(Crc, P, Folded) : FoldBlocks(Crc, P, Folded);
  return Crc32UpdateTable(Crc, P + Folded, Count - Folded);
}

}  // namespace

bool Crc32FoldingAvailable() { return ProcessorHasCarrylessMultiply(); }
bool Crc32WideFoldingAvailable() { return ProcessorHasWideCarrylessMultiply(); }

uint32_t Crc32UpdateFolded(uint32_t Crc, const void* Buffer, size_t Count) {
  return UpdateFolded(Crc, Buffer, Count, false);
}

uint32_t Crc32UpdateWide(uint32_t Crc, const void* Buffer, size_t Count) {
  return UpdateFolded(Crc, Buffer, Count, true);
}

uint32_t Crc32Update(uint32_t Crc, const void* Buffer, size_t Count) {
  return ProcessorHasCarrylessMultiply() ? UpdateFolded(Crc, Buffer, Count, ProcessorHasWideCarrylessMultiply())
                                         : Crc32UpdateTable(Crc, Buffer, Count);
}
