// The traditional ZIP cipher over the CRC-32 byte step.
#include "ZipCrypt.h"

#include <windows.h>

#include "SysUtils.h"
#include "ZipCrc.h"

// RtlGenRandom, exported by advapi32 under this name.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID Buffer, ULONG Length);

void TZipKeys::Init(const std::string& Password) {
  Key[0] = 0x12345678;
  Key[1] = 0x23456789;
  Key[2] = 0x34567890;
  for (char C : Password) Update(static_cast<uint8_t>(C));
}

// Each key feeds the next, so the order is fixed. Encrypting and decrypting must both pass the
// plain byte, or their key streams part.
void TZipKeys::Update(uint8_t Plain) {
  Key[0] = Crc32Byte(Plain, Key[0]);
  Key[1] = (Key[1] + (Key[0] & 0xFF)) * 134775813 + 1;
  Key[2] = Crc32Byte(static_cast<uint8_t>(Key[1] >> 24), Key[2]);
}

uint8_t TZipKeys::DecryptByte() const {
  // T is at most 0xFFFF, so the product fits 32 bits. A Key[2] of 0 gives T = 2, 2 * 3 = 6 and the
  // byte 0.
  const uint32_t T = (Key[2] & 0xFFFF) | 2;
  return static_cast<uint8_t>((T * (T ^ 1)) >> 8);
}

void TZipKeys::DecryptBuffer(void* Buffer, uint32_t Count) {
  auto P = static_cast<uint8_t*>(Buffer);
  for (uint32_t I = 0; I < Count; ++I) {
    // The byte is decrypted in place first, since Update needs its plain value.
    P[I] ^= DecryptByte();
    Update(P[I]);
  }
}

uint8_t TZipKeys::EncryptByte(uint8_t Plain) {
  const uint8_t K = DecryptByte();
  Update(Plain);
  return Plain ^ K;
}

uint8_t ExpectedCheckByte(uint16_t Flags, uint32_t FileDateTime, uint32_t Crc32) {
  constexpr uint16_t DescriptorFlag = 0x0008;
  // A FileDateTime of 0x12345678 gives 0x56; a Crc32 of that value gives 0x12.
  return static_cast<uint8_t>((Flags & DescriptorFlag) ? (FileDateTime >> 8) : (Crc32 >> 24));
}

void MakeEncryptionHeader(TZipKeys& Keys, const std::string& Password, uint32_t Crc32,
                          uint8_t (&Header)[EncryptionHeaderBytes]) {
  SecureRandomBytes(Header, EncryptionHeaderBytes - 2);
  Header[10] = static_cast<uint8_t>(Crc32 >> 16);
  Header[11] = static_cast<uint8_t>(Crc32 >> 24);
  Keys.Init(Password);
  // Encrypting advances the keys over all 12 plain header bytes, as DecryptBuffer does when it
  // decrypts them.
  for (uint8_t& B : Header) B = Keys.EncryptByte(B);
}

void SecureRandomBytes(void* Buffer, uint32_t Count) {
  if (!SystemFunction036(Buffer, Count)) RaiseLastOSError("The secure random source failed");
}
