// TAR archives built from bytes in the tests.
#include "TarTestArchives.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
void Put(std::string& Record, size_t Offset, const std::string& Text, size_t Width) {
  Record.replace(Offset, std::min(Text.size(), Width), Text.substr(0, Width));
}
}  // namespace

std::string OctalText(long long Value, int Digits) {
  char Text[32];
  std::snprintf(Text, sizeof(Text), "%0*llo", Digits, Value);
  return Text;
}

std::string RawHeader(const THeaderSpec& Spec) {
  std::string Record(512, '\0');
  Put(Record, 0, Spec.Name, 100);                // name
  Put(Record, 100, "0000644", 8);                // mode
  Put(Record, 108, "0000000", 8);                // uid
  Put(Record, 116, "0000000", 8);                // gid
  Put(Record, 124, Spec.Size, 12);               // size
  Put(Record, 136, Spec.MTime, 12);              // mtime
  Record[156] = Spec.TypeFlag;                   // typeflag
  Put(Record, 157, Spec.LinkName, 100);          // linkname
  Put(Record, 257, Spec.PosixMagic ? std::string("ustar\0" "00", 8) : std::string("ustar  \0", 8), 8);
  Put(Record, 265, "root", 32);                  // uname
  Put(Record, 297, "root", 32);                  // gname
  Put(Record, 345, Spec.Prefix, 155);            // prefix (POSIX) or GNU times
  // chksum: the sum of all bytes with the field itself as blanks, 6 digits, NUL, blank.
  Put(Record, 148, "        ", 8);
  long long Sum = 0;
  for (unsigned char C : Record) Sum += C;
  Put(Record, 148, OctalText(Sum + Spec.ChecksumError, 6) + std::string("\0 ", 2), 8);
  return Record;
}

std::string RawEntry(THeaderSpec Spec, const std::string& Data) {
  Spec.Size = OctalText(static_cast<long long>(Data.size()), 11);
  std::string Padding((512 - Data.size() % 512) % 512, '\0');
  return RawHeader(Spec) + Data + Padding;
}

std::string PaxRecord(const std::string& Key, const std::string& Value) {
  std::string Body = " " + Key + "=" + Value + "\n";
  size_t Length = Body.size() + 1;
  while (std::to_string(Length).size() + Body.size() != Length) ++Length;
  return std::to_string(Length) + Body;
}

std::string PaxHeader(const std::string& Records, char TypeFlag) {
  return RawEntry({.Name = "PaxHeaders/entry", .TypeFlag = TypeFlag, .PosixMagic = true}, Records);
}

std::string RawEnd() { return std::string(1024, '\0'); }
