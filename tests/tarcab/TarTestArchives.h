// TAR archives built from bytes in the tests, field by field, as other writers lay them out.
#pragma once
#include <string>

struct THeaderSpec {
  std::string Name = {};
  char TypeFlag = '0';
  std::string Size = "00000000000";  // the size field's text as stored, so damage can be written
  std::string MTime = "14000000000";  // octal seconds: 2014-12-03
  std::string LinkName = {};
  std::string Prefix = {};
  bool PosixMagic = false;  // "ustar" NUL "00"; otherwise the GNU magic "ustar  " NUL
  int ChecksumError = 0;    // added to the right checksum
};

// One 512-byte header record: mode 0644, uid and gid 0, owner "root".
std::string RawHeader(const THeaderSpec& Spec);
// A header with the size field of Data, followed by Data padded to whole records.
std::string RawEntry(THeaderSpec Spec, const std::string& Data);
std::string OctalText(long long Value, int Digits);
// One pax record "LENGTH key=value\n", LENGTH counting the whole record.
std::string PaxRecord(const std::string& Key, const std::string& Value);
// A pax extended header ('x') carrying Records, as an entry of its own.
std::string PaxHeader(const std::string& Records, char TypeFlag = 'x');
// Two zero records, as GNU tar and bsdtar end an archive.
std::string RawEnd();
