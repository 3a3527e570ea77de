// The traditional ZIP cipher: three keys set up from a password, a byte stream that each plain
// byte advances, and the 12-byte header that starts every encrypted entry's data.
#pragma once
#include <cstdint>
#include <string>

constexpr int EncryptionHeaderBytes = 12;

struct TZipKeys {
  uint32_t Key[3] = {0, 0, 0};

  void Init(const std::string& Password);
  void Update(uint8_t Plain);
  uint8_t DecryptByte() const;
  // In place; the keys run on from one call to the next.
  void DecryptBuffer(void* Buffer, uint32_t Count);
  uint8_t EncryptByte(uint8_t Plain);
};

// The check byte that a correct password decrypts the header's last byte to: the high byte of
// the DOS time for an entry with a data descriptor (flag bit 3), else the CRC's top byte.
uint8_t ExpectedCheckByte(uint16_t Flags, uint32_t FileDateTime, uint32_t Crc32);

// The encrypted header of a new entry: ten bytes from the system's secure random source and
// the CRC's bits 16-23 and 24-31. Keys are initialised from Password and stand ready for the
// entry's first data byte afterwards.
void MakeEncryptionHeader(TZipKeys& Keys, const std::string& Password, uint32_t Crc32,
                          uint8_t (&Header)[EncryptionHeaderBytes]);

// Fills Buffer from the operating system's secure random source; raises when it fails.
void SecureRandomBytes(void* Buffer, uint32_t Count);
