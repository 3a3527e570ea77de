#include "ZipTestArchives.h"

#include <vector>

#include "ZipCrc.h"
#include "ZipCrypt.h"

std::string LE16(uint16_t V) { return {static_cast<char>(V), static_cast<char>(V >> 8)}; }
std::string LE32(uint32_t V) { return LE16(static_cast<uint16_t>(V)) + LE16(static_cast<uint16_t>(V >> 16)); }

uint32_t CrcOfText(const std::string& S) { return Crc32Update(0xFFFFFFFF, S.data(), S.size()) ^ 0xFFFFFFFF; }

namespace {
uint32_t CrcField(const TEntrySpec& S) { return S.Crc ? S.Crc : CrcOfText(S.Data); }
uint32_t SizeField(const TEntrySpec& S) {
  return S.UncompressedSize == UINT32_MAX ? static_cast<uint32_t>(S.Data.size()) : S.UncompressedSize;
}
}  // namespace

std::string RawLocal(const TEntrySpec& S) {
  return LE32(0x04034B50) + LE16(20) /* version needed */ + LE16(S.Flags) + LE16(S.Method) +
         LE32(S.DosDateTime) + LE32(CrcField(S)) + LE32(static_cast<uint32_t>(S.Data.size())) +
         LE32(SizeField(S)) + LE16(static_cast<uint16_t>(S.Name.size())) +
         LE16(static_cast<uint16_t>(S.LocalExtra.size())) + S.Name + S.LocalExtra;
}

std::string RawCentral(const TEntrySpec& S, uint32_t RelativeOffset) {
  return LE32(0x02014B50) + LE16(S.VersionMadeBy) + LE16(20) + LE16(S.Flags) + LE16(S.Method) +
         LE32(S.DosDateTime) + LE32(CrcField(S)) + LE32(static_cast<uint32_t>(S.Data.size())) +
         LE32(SizeField(S)) + LE16(static_cast<uint16_t>(S.Name.size())) +
         LE16(static_cast<uint16_t>(S.CentralExtra.size())) + LE16(static_cast<uint16_t>(S.Comment.size())) +
         LE16(S.DiskNumberStart) + LE16(S.InternalAttributes) + LE32(S.ExternalAttributes) +
         LE32(RelativeOffset) + S.Name + S.CentralExtra + S.Comment;
}

std::string RawEnd(uint16_t Entries, uint32_t CentralSize, uint32_t CentralOffset, const std::string& Comment,
                   uint16_t ThisDisk, uint16_t CentralStartDisk) {
  return LE32(0x06054B50) + LE16(ThisDisk) + LE16(CentralStartDisk) + LE16(Entries) + LE16(Entries) +
         LE32(CentralSize) + LE32(CentralOffset) + LE16(static_cast<uint16_t>(Comment.size())) + Comment;
}

std::string RawArchive(const std::initializer_list<TEntrySpec>& Entries, const std::string& Comment) {
  std::string Locals, Central;
  for (const auto& E : Entries) {
    Central += RawCentral(E, static_cast<uint32_t>(Locals.size()));
    Locals += RawLocal(E) + E.Data;
  }
  return Locals + Central +
         RawEnd(static_cast<uint16_t>(Entries.size()), static_cast<uint32_t>(Central.size()),
                static_cast<uint32_t>(Locals.size()), Comment);
}

TEntrySpec Stored(const std::string& Name, const std::string& Data) {
  TEntrySpec Spec;
  Spec.Name = Name;
  Spec.Data = Data;
  Spec.ExternalAttributes = 0x20;
  return Spec;
}

TEntrySpec EncryptedEntry(const std::string& Name, const std::string& Plain, const std::string& Password,
                          uint16_t Flags) {
  TEntrySpec Spec = Stored(Name, {});
  Spec.Flags = Flags;
  Spec.Crc = CrcOfText(Plain);
  Spec.UncompressedSize = static_cast<uint32_t>(Plain.size());
  TZipKeys Keys;
  Keys.Init(Password);
  Spec.Data = std::string(11, '\x5A') + char(ExpectedCheckByte(Flags, Spec.DosDateTime, Spec.Crc)) + Plain;
  for (char& C : Spec.Data) C = static_cast<char>(Keys.EncryptByte(static_cast<uint8_t>(C)));
  return Spec;
}
