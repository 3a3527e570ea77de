// The TAR engine on memory streams: header fields, records, long names, damaged archives and
// failing streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "LongPaths.h"
#include "TarReader.h"
#include "TarWriter.h"
#include "TarTestArchives.h"
#include "TestSupport.h"

namespace {
// 2014-12-03 20:12:16 UTC, 1417637536 seconds after 1970.
constexpr int64_t SomeUnixTime = 1417637536;
// A TDateTime counts days, so the seconds are divided by SecsPerDay and added to the day number of
// 1970. The time of day becomes a binary fraction, which is why tests compare times within a
// tolerance while the header field is compared as exact text.
const TDateTime SomeTime = UnixDateDelta + double(SomeUnixTime) / SecsPerDay;

// Takes the stream's whole content whatever its position, so it can be called right after writing.
// NUL bytes stay in the string, and the comparisons of padding and end records need them.
std::string Bytes(const TMemoryStream& Stream) { return std::string(Stream.Bytes().begin(), Stream.Bytes().end()); }

TMemoryStream StreamOf(const std::string& Data) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  // Writing leaves the position at the end. Without the rewind a reader of this stream would find
  // no data at all.
  Stream.SetPosition(0);
  return Stream;
}

struct TEntry {
  std::string Name;
  std::string Data;
};

std::string PackToMemory(const std::vector<TEntry>& Entries) {
  TMemoryStream Archive;
  {
    // The inner block ends the writer's life before the bytes are taken. Finish is not called
    // here, so the two zero records that the tests find at the end are written when the writer is
    // destroyed.
    TTarWriter Writer(Archive);
    for (const TEntry& E : Entries) {
      TMemoryStream Source = StreamOf(E.Data);
      Writer.AddStream(Source, E.Name, SomeTime);
    }
  }
  return Bytes(Archive);
}

// Every entry of an archive with the data of those that carry some.
std::vector<std::pair<TTarDirRec, std::string>> ReadAll(TStream& Stream) {
  // Walks the archive to its end and reads each entry before going on to the next. Entries without
  // data get an empty string. Errors from FindNext or ReadFileToStream pass through to the caller,
  // and the tests of damaged archives depend on that.
  TTarArchive Reader(Stream);
  std::vector<std::pair<TTarDirRec, std::string>> Result;
  TTarDirRec DirRec;
  while (Reader.FindNext(DirRec)) {
    TMemoryStream Data;
    Reader.ReadFileToStream(Data);
    Result.emplace_back(DirRec, Bytes(Data));
  }
  return Result;
}

std::vector<std::pair<TTarDirRec, std::string>> ReadAll(const std::string& Archive) {
  TMemoryStream Stream = StreamOf(Archive);
  return ReadAll(Stream);
}

// Cuts out the raw bytes of a field, NULs and blanks included. StrFromField, in contrast, stops at
// the first NUL, so the exact padding of a field can only be checked with this one.
std::string Field(const std::string& Record, size_t Offset, size_t Width) { return Record.substr(Offset, Width); }

// Hands out at most one byte per read, as a slow device would.
class TTrickleStream : public TMemoryStream {
 public:
  // A request for nothing stays a request for nothing. Any other gets one byte, so code that takes
  // a short read for the end of the data stops far too early on this stream.
  int32_t Read(void* Buffer, int32_t Count) override { return TMemoryStream::Read(Buffer, Count > 0 ? 1 : 0); }
};

// Takes at most Capacity bytes, like a disk that fills up.
class TFullDiskStream : public TMemoryStream {
 public:
  explicit TFullDiskStream(int64_t Capacity) : FCapacity(Capacity) {}
  int32_t Write(const void* Buffer, int32_t Count) override {
    // Room is counted from the current position and never goes below zero. With a capacity of 1000
    // and the position at 990, a write of 50 bytes stores 10 and returns 10. The next one stores
    // nothing and returns 0, with no exception from the stream itself.
    int64_t Room = std::max<int64_t>(FCapacity - Position(), 0);
    return TMemoryStream::Write(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, Room)));
  }

 private:
  int64_t FCapacity;
};

// Says it holds Claimed bytes but delivers only what it has: a file that shrank while read.
class TShrunkStream : public TMemoryStream {
 public:
  explicit TShrunkStream(int64_t Claimed) : FClaimed(Claimed) {}
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // Only a seek from the end is answered with the claimed size, and it leaves the position where
    // it was. Reads still go to the real content, so they run dry before the claimed size is
    // reached.
    return Origin == soEnd ? FClaimed + Offset : TMemoryStream::Seek(Offset, Origin);
  }

 private:
  int64_t FClaimed;
};

bool EndsWithEndRecord(const std::string& Archive) {
  // The size is tested first because size() - 512 would wrap around for a shorter archive. Only
  // the last record is looked at, which is enough to tell a finished archive from a broken-off one
  // as long as the data written does not end in zeros.
  return Archive.size() >= 512 && Archive.substr(Archive.size() - 512) == std::string(512, '\0');
}
}  // namespace

struct TOctalCase {
  uint64_t Value;
  const char* Six;     // 8-byte field
  const char* Eleven;  // 12-byte field
};
// Digits are right-aligned behind blanks. The 8-byte field has six digits, a blank and a NUL; the
// 12-byte field has eleven digits and a blank, with no NUL. 01000000 has seven octal digits, so
// the short form keeps the low six, all zeros, while the long form shows the whole number.
const TOctalCase OctalCases[] = {
    {0, "     0 \0", "          0 "},
    {0777, "   777 \0", "        777 "},
    {0777777, "777777 \0", "     777777 "},
    {01000000, "000000 \0", "    1000000 "},  // the 6-digit form loses high digits
    {SomeUnixTime, "", "12437667240 "},
    {077777777777, "", "77777777777 "},
};

TEST(TarFields, WritesOctalFormsWithBlanks) {
  for (const TOctalCase& C : OctalCases) {
    char Six[8], Eleven[12];
    // An empty Six marks a value that is tried in the 12-byte field only. 077777777777 needs 33
    // bits and would already lose its top bit in the cast to 32 bits.
    if (*C.Six) {
      WriteOctalZ(Six, static_cast<uint32_t>(C.Value));
      // Neither buffer is read as a C string: the 12-byte form has no NUL at its end, so the
      // length is passed with the pointer on both sides.
      EXPECT_EQ(std::string(Six, 8), std::string(C.Six, 8)) << C.Value;
    }
    std::string Expected = C.Eleven;
    WriteOctal64(Eleven, C.Value);
    EXPECT_EQ(std::string(Eleven, 12), Expected.substr(Expected.size() - 12)) << C.Value;
  }
}

struct TParseCase {
  const char* Field;
  int Width;
  int64_t Value;
};
// The width goes with each text because some fields contain NULs or have no end mark. "  12 34 "
// gives 012, which is 10, as the blank after the first digits stops the scan. The literal with
// \x01 is split after the escape because a hex escape would otherwise take in the digits 17 that
// follow.
const TParseCase ParseCases[] = {
    {"   777 \0", 8, 0777},
    {"0000644\0", 8, 0644},
    {"\0\0\0\0\0\0\0\0", 8, 0},
    {"  12 34 ", 8, 012},                    // the scan stops at a blank
    {"\x01" "17\x02" "    ", 8, 017},        // control characters around are trimmed
    {"77777777777 ", 12, 077777777777},      // 8 GiB - 1 needs 64 bits
    {"17777777777\0", 12, 017777777777},
    {"20000000000\0", 12, 020000000000},     // from 2038-01-19 on: still positive
    {"1234", 3, 0123},                       // at most the field's width
};

TEST(TarFields, ParsesOctalFields) {
  for (const TParseCase& C : ParseCases) EXPECT_EQ(ParseOctal64(C.Field, C.Width), C.Value) << C.Field;
  EXPECT_EQ(ParseOctal("   777 \0", 8), 0777);
  // A NUL ends the text early, while a field filled to its last byte has none and ends at the
  // given width. Names of exactly 100 characters depend on the second case.
  EXPECT_EQ(StrFromField("abc\0def", 7), "abc");
  EXPECT_EQ(StrFromField("abcdef", 4), "abcd");
}

// The strict reading of the size field, and base-256 as GNU tar writes 8 GiB and more.
TEST(TarFields, ReadsNumbersStrictlyAndInBase256) {
  struct TNumberCase {
    std::string Field;
    // An empty optional stands for a field that must be refused, which is different from the valid
    // number 0 that twelve NULs give.
    std::optional<int64_t> Value;
  };
  // Texts given as plain literals end at their first NUL when they become a std::string, so
  // "00000001750\0" holds eleven characters and the twelfth byte read is the string's own
  // terminator. The base-256 cases have NULs in the middle and therefore need the explicit length
  // of 12.
  const TNumberCase Cases[] = {
      {"00000001750\0", 01750},
      {"      1750 \0", 01750},
      {std::string(12, '\0'), 0},
      {std::string("\x80\0\0\0\0\0\0\x02\0\0\0\x01", 12), (int64_t(2) << 32) + 1},  // 8 GiB + 1
      {std::string("\x80\0\0\0\x7f\xff\xff\xff\xff\xff\xff\xff", 12), INT64_MAX},
      {std::string(12, '\xff'), -1},
      {std::string("\x80\0\0\x01\0\0\0\0\0\0\0\0", 12), std::nullopt},  // beyond 64 bits
      {"00000000018\0", std::nullopt},
      {"0000000001a\0", std::nullopt},
      {"00000 00001\0", std::nullopt},
      {"-0000000001\0", std::nullopt},
  };
  // Here "00000 00001" is refused, while ParseOctal64 stops at an inner blank and keeps the digits
  // before it. In base-256 the low eight bytes carry the value: a 2 in the fifth byte from the end
  // counts 2 << 32. A 1 in the ninth byte from the end would count 2 to the 64th and does not fit.
  for (const TNumberCase& C : Cases) EXPECT_EQ(ParseTarNumber(C.Field.data(), 12), C.Value) << C.Field;
}

TEST(TarFields, ReadsNamesAsUtf8OnlyWhenValidAndNotAscii) {
  EXPECT_EQ(TarNameToWide("caf\xc3\xa9.txt"), L"caf\x00e9.txt");
  EXPECT_EQ(TarNameToWide("\xd0\xb4\xd0\xb0/\xe6\x97\xa5"), L"\x0434\x0430/\x65e5");
  // The byte E9 opens a three-byte sequence in UTF-8, but a full stop follows, so the name is no
  // valid UTF-8 and is read in the ANSI code page. The expected letter needs a code page that has
  // it at E9.
  EXPECT_EQ(TarNameToWide("caf\xe9.txt"), L"caf\x00e9.txt") << "latin-1 bytes: the ANSI reading";
  EXPECT_EQ(TarNameToWide("plain/a.txt"), L"plain/a.txt");
}

TEST(TarFields, NamesUseForwardSlashesOnly) {
  EXPECT_EQ(ToTarName("c:\\data\\a.txt"), "c:/data/a.txt");
  // Both leading backslashes of a network path are turned, not merged into one, so the name still
  // shows that it starts with a server.
  EXPECT_EQ(ToTarName("\\\\srv\\pub\\a.txt"), "//srv/pub/a.txt");
  EXPECT_EQ(TarRecordCount(0), 0);
  EXPECT_EQ(TarRecordCount(1), 1);
  EXPECT_EQ(TarRecordCount(512), 1);
  EXPECT_EQ(TarRecordCount(513), 2);
  // The count rounds up, as 513 bytes need 2 records. 2 to the 40th bytes make 2 to the 31st
  // records, one more than a signed 32-bit integer holds, so the result has to be 64 bits wide.
  EXPECT_EQ(TarRecordCount(int64_t(1) << 40), int64_t(1) << 31);
}

TEST(TarWriter, WritesHeaderFieldsOfItsOwnVariant) {
  std::string Archive = PackToMemory({{"dir/a.txt", "hello"}});
  // One header, one data record for the five bytes and two zero records at the end: 2048 bytes.
  // The ASSERT stops the test here if the archive is shorter, because the offsets used below rely
  // on this layout.
  ASSERT_EQ(Archive.size(), 4u * 512);
  std::string Header = Archive.substr(0, 512);
  EXPECT_EQ(StrFromField(Header.data(), 100), "dir/a.txt");
  EXPECT_EQ(Field(Header, 100, 8), std::string("   777 \0", 8));   // mode: all nine permissions
  EXPECT_EQ(Field(Header, 108, 8), std::string("     0 \0", 8));   // uid
  EXPECT_EQ(Field(Header, 116, 8), std::string("     0 \0", 8));   // gid
  EXPECT_EQ(Field(Header, 124, 12), "          5 ");                // size
  EXPECT_EQ(Field(Header, 136, 12), "12437667240 ");                // mtime
  EXPECT_EQ(Header[156], '0');                                      // typeflag
  EXPECT_EQ(Field(Header, 257, 8), "ustar   ");                     // magic, no NUL, no version
  EXPECT_EQ(Field(Header, 265, 64), std::string(64, '\0'));         // owner names empty
  EXPECT_EQ(Field(Header, 345, 167), std::string(167, '\0'));       // no prefix
  long long Sum = 0;
  // The checksum cannot include itself, so the eight bytes of its field, 148 to 155, count as
  // blanks, which adds 8 * 32 = 256. The bytes are cast to unsigned because a plain char may be
  // signed.
  for (int I = 0; I < 512; ++I) Sum += I >= 148 && I < 156 ? ' ' : static_cast<unsigned char>(Header[I]);
  EXPECT_EQ(ParseOctal(Header.data() + 148, 8), Sum);
  // The checksum field has six digits from offset 148, so its blank and NUL are at 154 and 155.
  // ParseOctal above would accept other endings, hence the separate check.
  EXPECT_EQ(Field(Header, 154, 2), std::string(" \0", 2));
  EXPECT_EQ(Archive.substr(512, 512), "hello" + std::string(507, '\0'));
  EXPECT_EQ(Archive.substr(1024), std::string(1024, '\0'));
}

struct TSizeCase {
  size_t Bytes;
  size_t DataRecords;
};
// The sizes lie on both sides of a record boundary. 65537 bytes fill 128 records and need one more
// for the last byte, 129 in all.
const TSizeCase SizeCases[] = {{0, 0}, {1, 1}, {511, 1}, {512, 1}, {513, 2}, {64 * 1024 + 1, 129}};

TEST(TarWriter, PadsDataToWholeRecordsAndEndsWithTwoZeroRecords) {
  for (const TSizeCase& C : SizeCases) {
    std::string Data(C.Bytes, 'x');
    // The step of 7 runs through all 256 byte values before the pattern repeats, so data that was
    // shifted by fewer bytes than that, or had a piece swapped for another part, would not compare
    // equal.
    for (size_t I = 0; I < Data.size(); ++I) Data[I] = static_cast<char>(I * 7 + 1);
    std::string Archive = PackToMemory({{"f", Data}});
    // Header, data records and two end records: 513 bytes of data give (1 + 2 + 2) * 512 = 2560
    // bytes.
    ASSERT_EQ(Archive.size(), (1 + C.DataRecords + 2) * 512) << C.Bytes;
    EXPECT_EQ(Archive.substr(512, C.Bytes), Data);
    // Padding and end records are both zeros, so one comparison covers everything after the data.
    // With no data the rest is just the 1024 bytes of the end records.
    EXPECT_EQ(Archive.substr(512 + C.Bytes), std::string(Archive.size() - 512 - C.Bytes, '\0'));
    auto Entries = ReadAll(Archive);
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].first.Size, static_cast<int64_t>(C.Bytes));
    EXPECT_EQ(Entries[0].second, Data);
  }
}

TEST(TarReader, ReadsBackWhatTheWriterStored) {
  std::string Name100(100, 'n');
  std::string Archive = PackToMemory({{"a.txt", "one"}, {Name100, ""}, {"c:/data/b.bin", std::string(1000, 'b')}});
  auto Entries = ReadAll(Archive);
  ASSERT_EQ(Entries.size(), 3u);
  const TTarDirRec& First = Entries[0].first;
  EXPECT_EQ(First.Name, "a.txt");
  EXPECT_EQ(First.Size, 3);
  EXPECT_EQ(First.FileType, tftRegular);
  EXPECT_EQ(First.Permissions, AllTarPermissions);
  EXPECT_TRUE(First.SpecialBits.Empty());
  EXPECT_EQ(First.Magic, "ustar");
  EXPECT_TRUE(First.ChecksumValid);
  // The header stores whole seconds, and the way from days to seconds and back is done in floating
  // point, so half a second is allowed.
  EXPECT_NEAR(First.DateTime, SomeTime, 0.5 / SecsPerDay);
  EXPECT_EQ(First.HeaderPos, 0);
  EXPECT_EQ(Entries[1].first.Name, Name100) << "a 100-character name has no NUL and comes back whole";
  // The second header starts at 1024, after the first header and its one data record. Offset 99 is
  // the last byte of its name field, which holds a letter here and no NUL.
  EXPECT_EQ(Archive[512 * 2 + 99], 'n');
  // The empty entry takes up its header only, so the third header follows one record later, at
  // 1536.
  EXPECT_EQ(Entries[1].first.HeaderPos, 1024);
  EXPECT_EQ(Entries[2].first.Name, "c:/data/b.bin");
  EXPECT_EQ(Entries[2].first.HeaderPos, 1536);
  EXPECT_EQ(Entries[2].second, std::string(1000, 'b'));
}

TEST(TarWriter, StoresLongNamesInThePosixPrefix) {
  // The folder has 3 + 120 = 123 characters and the last part 94, so each fits its own field
  // although the whole name of 218 does not fit the 100 bytes. The slash between them is stored in
  // neither field, and the reader puts it back.
  std::string Folder = "c:/" + std::string(120, 'p');
  std::string Name = Folder + "/" + std::string(90, 'f') + ".txt";
  std::string Archive = PackToMemory({{Name, "long"}});
  std::string Header = Archive.substr(0, 512);
  EXPECT_EQ(StrFromField(Header.data() + 345, 155), Folder);
  EXPECT_EQ(StrFromField(Header.data(), 100), std::string(90, 'f') + ".txt");
  // The literal is in two parts because "\000" would be read as one octal escape and not as a NUL
  // with the version digits 00 behind it. A name split over the prefix needs this magic: under the
  // other one the reader ignores the prefix.
  EXPECT_EQ(Field(Header, 257, 8), std::string("ustar\0" "00", 8));
  auto Entries = ReadAll(Archive);
  ASSERT_EQ(Entries.size(), 1u);
  EXPECT_EQ(Entries[0].first.Name, Name);
  EXPECT_TRUE(Entries[0].first.ChecksumValid);
}

// A name that the name and prefix fields cannot hold, or that is no plain ASCII, goes whole into
// a pax extended header, in UTF-8; the entry's own header holds its first 100 characters.
TEST(TarWriter, StoresNamesTheFieldsCannotHoldInAPaxHeader) {
  const std::string Names[] = {
      std::string(101, 'x'),                      // no slash to split at
      "dir/" + std::string(101, 'x'),             // last part over 100
      std::string(156, 'd') + "/x",               // prefix over 155
      "c:/" + std::string(300, 'a') + "/caf\xe9",  // ANSI, and longer than a record's worth of digits
      "c:/data/caf\xe9.txt",                       // fits, but is no plain ASCII
  };
  for (const std::string& Name : Names) {
    // The second entry shows that the long name is used up by the entry after the pax header and
    // does not stick to later ones.
    std::string Archive = PackToMemory({{Name, "long"}, {"next", "n"}});
    EXPECT_EQ(Archive[156], 'x') << Name;
    // The pax header is the first record and its data the second, so the entry's own header is at
    // 1024. That holds because the longest name here, 308 characters, still gives a pax record of
    // less than 512 bytes.
    EXPECT_EQ(StrFromField(Archive.data() + 1024, 100), Name.substr(0, 100)) << Name;
    auto Entries = ReadAll(Archive);
    ASSERT_EQ(Entries.size(), 2u) << Name;
    // The reader returns the name from the pax header in UTF-8, while the test's names are ANSI
    // bytes. Both are turned into wide text because the bytes themselves differ wherever an
    // accented letter occurs.
    EXPECT_EQ(TarNameToWide(Entries[0].first.Name), AnsiToWide(Name));
    EXPECT_EQ(Entries[0].second, "long") << Name;
    EXPECT_TRUE(Entries[0].first.ChecksumValid) << Name;
    EXPECT_EQ(Entries[1].first.Name, "next") << Name;
  }
}

// A file whose path the ANSI code page cannot hold is opened by that path and named by it in a
// pax header; its own header has '?' for the characters the code page lacks.
TEST(TarWriter, AddsAFileByAPathBeyondTheAnsiCodePage) {
  TScratchDir Scratch;
  const std::wstring Path = AnsiToWide(Scratch.Path()) + L"\\\x0434\x0430.txt";
  // The file stream is a temporary and closes the file at the end of this statement, before the
  // writer opens it again.
  TFileStream(Path, fmCreate).WriteBuffer("da", 2);
  TMemoryStream Archive;
  {
    TTarWriter Writer(Archive);
    Writer.AddFile(Path);
  }
  std::string Written = Bytes(Archive);
  EXPECT_EQ(Written[156], 'x');
  // One question mark stands for each of the two Cyrillic letters. The comparison also needs a
  // scratch path short enough for the whole name to stay within the 100 bytes of the name field.
  EXPECT_EQ(StrFromField(Written.data() + 1024, 100), ToTarName(Scratch.Path()) + "/??.txt");
  auto Entries = ReadAll(Written);
  ASSERT_EQ(Entries.size(), 1u);
  std::wstring Expected = Path;
  std::replace(Expected.begin(), Expected.end(), L'\\', L'/');
  EXPECT_EQ(TarNameToWide(Entries[0].first.Name), Expected);
  EXPECT_EQ(Entries[0].second, "da");
}

TEST(TarWriter, RefusesWhatAHeaderCannotHold) {
  struct TCase {
    const char* What;
    std::string Name;
    TDateTime Time;
  };
  // Eleven octal digits go up to 2 to the 33rd minus 1, so 2 to the 33rd seconds after 1970 is the
  // first time they cannot hold. The same distance before 1970 is refused as well, although nearer
  // negative times are stored in base-256.
  const TCase Cases[] = {
      {"time before the field", "early", UnixDateDelta - double(int64_t(1) << 33) / SecsPerDay},
      {"time past the field", "late", UnixDateDelta + double(int64_t(1) << 33) / SecsPerDay},
  };
  for (const TCase& C : Cases) {
    TMemoryStream Archive;
    TTarWriter Writer(Archive);
    TMemoryStream Source = StreamOf("x");
    try {
      Writer.AddStream(Source, C.Name, C.Time);
      ADD_FAILURE() << C.What << ": no error";
    } catch (const ETarError& E) {
      // The message has to contain the entry's name, so that a caller who packs many files can
      // tell which one was refused.
      EXPECT_NE(std::string(E.what()).find(C.Name), std::string::npos) << C.What << ": " << E.what();
    }
    Writer.Finish();
    // A refused entry must leave no bytes behind: the time is checked before the header goes out.
    // The writer stays usable, and Finish adds just its two zero records, 1024 bytes.
    EXPECT_EQ(Archive.Size(), 1024) << C.What << ": nothing but the end records";
  }
}

// A time before 1970 has no octal form: it is stored in base-256 and read back as it was.
TEST(TarWriter, StoresTimesBefore1970InBase256) {
  const int64_t Cases[] = {-1, -86400, -304790400 /* 1960-05-05 08:00 */};
  for (int64_t Seconds : Cases) {
    TMemoryStream Archive;
    TTarWriter Writer(Archive);
    TMemoryStream Source = StreamOf("x");
    Writer.AddStream(Source, "early", UnixDateDelta + double(Seconds) / SecsPerDay);
    // Finish is called by hand because the bytes are taken while the writer still exists.
    Writer.Finish();
    std::string Written = Bytes(Archive);
    // A negative number fills the field in two's complement from the top, so the first byte of the
    // time field is FF. For -1 all twelve bytes are.
    EXPECT_EQ(Written[136], '\xff') << Seconds;
    auto Entries = ReadAll(Written);
    ASSERT_EQ(Entries.size(), 1u) << Seconds;
    EXPECT_TRUE(Entries[0].first.ChecksumValid) << Seconds;
    EXPECT_NEAR((Entries[0].first.DateTime - UnixDateDelta) * SecsPerDay, double(Seconds), 0.001);
  }
}

TEST(TarWriter, RefusesSizesOf8GiB) {
  // The stream claims 2 to the 33rd bytes, which needs a twelfth octal digit, without holding any.
  // The size is taken from the seek to the end, so the refusal costs neither memory nor disk
  // space.
  TShrunkStream Huge(int64_t(8) << 30);
  TMemoryStream Archive;
  TTarWriter Writer(Archive);
  EXPECT_THROW(Writer.AddStream(Huge, "huge.bin", SomeTime), ETarError);
  // One byte less is the largest size that eleven digits hold. The writer gets past the size check
  // and fails only when the empty stream delivers nothing, hence the different exception type.
  TShrunkStream JustBelow((int64_t(8) << 30) - 1);
  EXPECT_THROW(Writer.AddStream(JustBelow, "shrunk.bin", SomeTime), EReadError) << "the header fits; the data not";
}

TEST(TarWriter, ShortReadOfASourceFailsNamingIt) {
  TShrunkStream Shrunk(5000);
  Shrunk.WriteBuffer("abc", 3);
  Shrunk.SetPosition(0);
  TMemoryStream Archive;
  try {
    // The writer is declared inside the try block, so it is already destroyed when the archive is
    // examined below. Its destructor writes the end records after success but must leave them out
    // after a failed entry.
    TTarWriter Writer(Archive);
    Writer.AddStream(Shrunk, "c:/data/shrunk.txt", SomeTime);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& E) {
    EXPECT_NE(std::string(E.what()).find("c:/data/shrunk.txt"), std::string::npos) << E.what();
  }
  EXPECT_FALSE(EndsWithEndRecord(Bytes(Archive))) << "a failed archive must not look complete";
}

TEST(TarWriter, FullDiskFailsAndLeavesNoEndRecord) {
  std::string Big(3 << 20, 'd');  // more than the writer keeps before it writes
  TFullDiskStream Disk(2 << 20);
  EXPECT_THROW(
      {
        TTarWriter Writer(Disk);
        TMemoryStream Source = StreamOf(Big);
        Writer.AddStream(Source, "big.bin", SomeTime);
        Writer.Finish();
      },
      EWriteError);
  // The disk stream cuts the write short and reports the smaller count, and it is up to the writer
  // to turn that into EWriteError. The data consists of the letter d, so a last record full of it
  // cannot be mistaken for the end record.
  EXPECT_LE(Disk.Size(), 2 << 20);
  EXPECT_FALSE(EndsWithEndRecord(Bytes(Disk)));
  // The end record alone still has no room once the data filled the disk.
  TFullDiskStream Exact(512 + (1 << 20));
  TTarWriter Writer(Exact);
  TMemoryStream Source = StreamOf(std::string(1 << 20, 'e'));
  Writer.AddStream(Source, "fits.bin", SomeTime);
  EXPECT_THROW(Writer.Finish(), EWriteError);
}

// The checksum is the sum of the record's bytes with its own field as blanks; some old writers
// summed the bytes as signed, which differs by 256 for each byte from 0x80 up.
TEST(TarReader, TakesTheChecksumSummedUnsignedOrSigned) {
  struct TChecksumCase {
    const char* Case;
    std::string Name;
    int ChecksumError;
    bool Valid;
  };
  // Read as signed, a byte from 0x80 up counts 256 less. The name with two such bytes therefore
  // has two valid sums, 512 apart, and the value half way between them matches neither. The last
  // case puts its high byte at offset 99, so a sum that leaves out the end of the name field is
  // caught too.
  const TChecksumCase Cases[] = {
      {"plain name, unsigned sum", "a.txt", 0, true},
      {"plain name, one off", "a.txt", 1, false},
      {"two high bytes, unsigned sum", "caf\xe9\xff", 0, true},
      {"two high bytes, signed sum", "caf\xe9\xff", -512, true},
      {"two high bytes, half way", "caf\xe9\xff", -256, false},
      {"a high byte last in the record's name field", std::string(99, 'n') + "\x80", -256, true},
  };
  for (const TChecksumCase& C : Cases) {
    const std::string Record = RawHeader({.Name = C.Name, .ChecksumError = C.ChecksumError});
    TTarRecord Header;
    std::memcpy(Header, Record.data(), sizeof(Header));
    TTarDirRec DirRec;
    // Decoding alone does not throw for a wrong checksum: it fills in the fields and clears
    // ChecksumValid. The exception comes from the walk over an archive, which another test covers.
    DecodeTarHeader(Header, DirRec);
    EXPECT_EQ(DirRec.ChecksumValid, C.Valid) << C.Case;
    EXPECT_EQ(DirRec.Name, C.Name) << C.Case;
  }
}

TEST(TarReader, WalkEndsAtZeroRecordOrShortTail) {
  std::string Entry = RawEntry({.Name = "a"}, "data");
  std::string Later = RawEntry({.Name = "after-end"}, "x");
  // Writers put two zero records at the end, but the first one is enough for the reader, and the
  // valid entry behind it must stay unseen.
  EXPECT_EQ(ReadAll(Entry + std::string(512, '\0') + Later).size(), 1u) << "one zero record ends the walk";
  EXPECT_EQ(ReadAll(Entry + RawEnd()).size(), 1u);
  EXPECT_EQ(ReadAll(Entry + std::string(511, '\0')).size(), 1u) << "zeros shorter than a record end it";
  // An archive that stops exactly at a record boundary counts as complete. One that stops inside a
  // header or inside the data of an entry does not.
  EXPECT_EQ(ReadAll(Entry).size(), 1u) << "no end record at all";
  EXPECT_EQ(ReadAll(std::string()).size(), 0u);
}

// Only a record of zeros ends the walk: a header whose name field is empty is an entry, and the
// entries after it are still read.
TEST(TarReader, AHeaderWithAnEmptyNameIsAnEntryNotTheEnd) {
  auto Entries = ReadAll(RawEntry({.Name = "a"}, "d") + RawEntry({.Name = ""}, "nameless") +
                         RawEntry({.Name = "b"}, "x") + RawEnd());
  ASSERT_EQ(Entries.size(), 3u);
  EXPECT_EQ(Entries[1].first.Name, "");
  EXPECT_EQ(Entries[1].second, "nameless");
  EXPECT_EQ(Entries[2].first.Name, "b");
}

TEST(TarReader, TypesWithoutDataSkipNothingWhateverTheirSize) {
  struct TTypeCase {
    char Flag;
    TTarFileType Type;
    bool HasData;
  };
  // Letters that the reader does not know, such as Z, are treated as regular files with data.
  // Device files also keep their data, while links, directories, FIFOs and volume headers have
  // none.
  const TTypeCase Cases[] = {
      {'0', tftRegular, true},         {'\0', tftRegular, true},     {'Z', tftRegular, true},
      {'1', tftLink, false},           {'2', tftSymbolicLink, false}, {'3', tftCharFile, true},
      {'4', tftBlockFile, true},       {'5', tftDirectory, false},   {'6', tftFifoFile, false},
      {'7', tftContiguous, true},      {'D', tftDirDump, true},      {'M', tftMultivol, true},
      {'V', tftVolumeHeader, false},
  };
  for (const TTypeCase& C : Cases) {
    // All types claim 512 bytes. If the reader skipped them for a type without data, it would jump
    // over the next header and land in that entry's data.
    std::string Header = RawHeader({.Name = "e", .TypeFlag = C.Flag, .Size = OctalText(512, 11)});
    std::string Data(512, 'd');
    std::string Next = RawEntry({.Name = "next"}, "n");
    // Without data the size field is ignored and the next header follows at once.
    std::string Archive = Header + (C.HasData ? Data : "") + Next + RawEnd();
    auto Entries = ReadAll(Archive);
    ASSERT_EQ(Entries.size(), 2u) << "type " << C.Flag;
    EXPECT_EQ(Entries[0].first.FileType, C.Type) << "type " << C.Flag;
    EXPECT_EQ(Entries[0].second, C.HasData ? Data : "") << "type " << C.Flag;
    EXPECT_EQ(Entries[1].first.Name, "next") << "type " << C.Flag;
  }
  EXPECT_STREQ(TarFileTypeNames[tftSymbolicLink], "Symbolic Link");
}

TEST(TarReader, AppliesLongNamesAndPaxPathsToTheNextEntry) {
  std::string Long(150, 'L');
  std::string LongLink(130, 'K');
  std::string PaxName = "pax/" + std::string(120, 'x') + "/caf\xc3\xa9.txt";  // UTF-8, as pax stores it
  std::string PaxRecords = "30 mtime=1417637536.123456789\n";
  std::string PathRecord = "path=" + PaxName + "\n";
  // The length at the front of a pax record counts the whole record, itself included. The text
  // here has 140 bytes, and three digits and a blank make it 144. The fixed 4 is right only while
  // the total has three digits.
  PathRecord = std::to_string(PathRecord.size() + 4) + " " + PathRecord;
  // Eight headers, of which four are entries. The GNU long name and long link name come with a NUL
  // that must not become part of the name. The link is a bare header, as its type has no data.
  std::string Archive = RawEntry({.Name = "././@LongLink", .TypeFlag = 'L'}, Long + '\0') +
                        RawEntry({.Name = "cut-name", .TypeFlag = '0'}, "gnu") +
                        RawEntry({.Name = "././@LongLink", .TypeFlag = 'K'}, LongLink + '\0') +
                        RawHeader({.Name = "link", .TypeFlag = '1', .LinkName = "cut-link"}) +
                        RawEntry({.Name = "PaxHeaders/x", .TypeFlag = 'x'}, PaxRecords + PathRecord) +
                        RawEntry({.Name = "ustar-name", .PosixMagic = true}, "pax") +
                        RawEntry({.Name = "pax_global_header", .TypeFlag = 'g'}, "18 comment=global\n") +
                        RawEntry({.Name = "plain", .Prefix = "prefix-ignored-without-posix-magic"}, "p") + RawEnd();
  auto Entries = ReadAll(Archive);
  ASSERT_EQ(Entries.size(), 4u) << "header-data records are never entries";
  EXPECT_EQ(Entries[0].first.Name, Long);
  EXPECT_EQ(Entries[0].second, "gnu");
  // HeaderPos is the place of the first header that belongs to the entry, here the long-name
  // header at 0, and not that of the entry's own header.
  EXPECT_EQ(Entries[0].first.HeaderPos, 0) << "random access must re-read the long name too";
  EXPECT_EQ(Entries[1].first.Name, "link");
  EXPECT_EQ(Entries[1].first.LinkName, LongLink);
  EXPECT_EQ(Entries[2].first.Name, PaxName) << "the path's bytes as stored";
  EXPECT_EQ(Entries[2].second, "pax");
  EXPECT_EQ(Entries[3].first.Name, "plain");

  TMemoryStream Stream = StreamOf(Archive);
  TTarArchive Reader(Stream);
  Reader.Reset();
  // Starts at the pax header in front of the third entry. Had HeaderPos pointed to the entry's own
  // header, the walk from here would return "ustar-name" and not the pax path.
  Reader.SetFilePos(Entries[2].first.HeaderPos);
  TTarDirRec DirRec;
  ASSERT_TRUE(Reader.FindNext(DirRec));
  EXPECT_EQ(DirRec.Name, Entries[2].first.Name);
}

// A pax size holds over the header's field: above 8 GiB the field says 0.
TEST(TarReader, TakesThePaxSizeOverTheHeaderField) {
  std::string Data(700, 'd');
  // 700 bytes of data and 324 zeros fill two records. A reader that believed the field's 0 would
  // take the data for the next header.
  std::string Archive = PaxHeader(PaxRecord("size", "700")) + RawHeader({.Name = "big", .Size = "00000000000"}) +
                        Data + std::string(324, '\0') + RawEntry({.Name = "next"}, "n") + RawEnd();
  auto Entries = ReadAll(Archive);
  ASSERT_EQ(Entries.size(), 2u);
  EXPECT_EQ(Entries[0].first.Size, 700);
  EXPECT_EQ(Entries[0].second, Data);
  EXPECT_EQ(Entries[1].first.Name, "next");
  // Base-256 in the header's own field.
  std::string Base256 = RawHeader({.Name = "b256", .Size = std::string("\x80\0\0\0\0\0\0\0\0\0\x02\xbc", 12)});
  Entries = ReadAll(Base256 + Data + std::string(324, '\0') + RawEnd());
  ASSERT_EQ(Entries.size(), 1u);
  EXPECT_EQ(Entries[0].second, Data);
}

// A pax time holds over the header's field, to its fraction and before 1970; one that is no
// number leaves the field's.
TEST(TarReader, TakesThePaxTimeOverTheHeaderField) {
  struct TTimeCase {
    const char* PaxTime;
    double Seconds;  // since 1970
  };
  // The last three texts are not complete numbers, since even "1." lacks digits after its point.
  // The time then comes from the header field, 040000 octal or 16384 seconds after 1970.
  const TTimeCase Cases[] = {
      {"1798897732.9109008", 1798897732.9109008},
      {"-86399.5", -86399.5},
      {"1700000000", 1700000000},
      {"17x", 040000},
      {"1.", 040000},
      {"", 040000},
  };
  for (const auto& [PaxTime, Seconds] : Cases) {
    auto Entries = ReadAll(PaxHeader(PaxRecord("mtime", PaxTime)) + RawEntry({.Name = "t", .MTime = "00000040000"}, "") +
                           RawEnd());
    ASSERT_EQ(Entries.size(), 1u) << PaxTime;
    EXPECT_NEAR((Entries[0].first.DateTime - UnixDateDelta) * SecsPerDay, Seconds, 0.001) << PaxTime;
  }
}

// The older extended header 'X' and a pax path that is no UTF-8 (hdrcharset BINARY).
TEST(TarReader, ReadsSolarisHeadersAndBinaryPaxPaths) {
  std::string Archive = PaxHeader(PaxRecord("path", "solaris/name.txt"), 'X') + RawEntry({.Name = "cut"}, "s") +
                        PaxHeader(PaxRecord("hdrcharset", "BINARY") + PaxRecord("path", "caf\xe9.txt")) +
                        RawEntry({.Name = "cut2"}, "b") + RawEnd();
  auto Entries = ReadAll(Archive);
  ASSERT_EQ(Entries.size(), 2u) << "the 'X' header is no entry";
  EXPECT_EQ(Entries[0].first.Name, "solaris/name.txt");
  // The byte E9 is returned unchanged although pax paths are normally UTF-8. TarNameToWide then
  // finds no valid UTF-8 and falls back to the ANSI code page, so the name still comes out right.
  EXPECT_EQ(Entries[1].first.Name, "caf\xe9.txt");
  EXPECT_EQ(TarNameToWide(Entries[1].first.Name), L"caf\x00e9.txt");
}

namespace {
// The GNU sparse header's map as the prefix area holds it from offset 345: pieces at 386,
// the extension flag at 482, the full size at 483.
std::string GnuSparseArea(const std::vector<std::pair<int, int>>& Pieces, bool Extended, int RealSize) {
  // Offsets here count from 345, so the pieces start at 386 - 345 = 41, the flag is at 137 and the
  // full size at 138. Each piece takes 24 bytes, so there is room for four: a fifth would start on
  // the flag.
  std::string Area(155, '\0');
  for (size_t I = 0; I < Pieces.size(); ++I) {
    Area.replace(41 + I * 24, 12, OctalText(Pieces[I].first, 11) + '\0');
    Area.replace(41 + I * 24 + 12, 12, OctalText(Pieces[I].second, 11) + '\0');
  }
  Area[137] = Extended ? '\1' : '\0';
  Area.replace(138, 12, OctalText(RealSize, 11) + '\0');
  return Area;
}

// The second remainder matters when the data already fills whole records, where 512 - 0 would add
// a full record of zeros. 610 bytes leave 98 in the last record and get 414 zeros.
std::string Padded(const std::string& Data) { return Data + std::string((512 - Data.size() % 512) % 512, '\0'); }

// A file of Size bytes, zeros but for "A" x 10 at 1000 and "B" x 600 at 5000.
constexpr int SparseSize = 9000;
std::string SparseContent() {
  std::string File(SparseSize, '\0');
  File.replace(1000, 10, std::string(10, 'A'));
  File.replace(5000, 600, std::string(600, 'B'));
  return File;
}
// Only the pieces are stored, one right behind the other, 610 bytes for a file of 9000. Where they
// belong is known from the map alone.
const std::string SparseStored = std::string(10, 'A') + std::string(600, 'B');
}  // namespace

// Every sparse form GNU tar writes: the map places the pieces, the rest is zeros, and the entry
// has its real name and size.
TEST(TarReader, ExpandsSparseFilesByTheirMap) {
  // The oldest pax form repeats the offset and numbytes keys, once for each piece. Their order
  // carries the meaning: each length belongs to the offset before it, so the records cannot be
  // collected by key.
  const std::string Map00 = PaxRecord("GNU.sparse.size", "9000") + PaxRecord("GNU.sparse.numblocks", "2") +
                            PaxRecord("GNU.sparse.offset", "1000") + PaxRecord("GNU.sparse.numbytes", "10") +
                            PaxRecord("GNU.sparse.offset", "5000") + PaxRecord("GNU.sparse.numbytes", "600");
  const std::string Map01 = PaxRecord("GNU.sparse.size", "9000") + PaxRecord("GNU.sparse.numblocks", "2") +
                            PaxRecord("GNU.sparse.name", "real/name.bin") +
                            PaxRecord("GNU.sparse.map", "1000,10,5000,600");
  const std::string Map10 = PaxRecord("GNU.sparse.major", "1") + PaxRecord("GNU.sparse.minor", "0") +
                            PaxRecord("GNU.sparse.name", "real/name.bin") + PaxRecord("GNU.sparse.realsize", "9000");
  // 1.0: the map opens the data, padded to a record.
  const std::string DataMap = Padded("2\n1000\n10\n5000\n600\n");
  const std::pair<const char*, std::string> Cases[] = {
      {"GNU S", RawEntry({.Name = "real/name.bin", .TypeFlag = 'S', .Prefix = GnuSparseArea({{1000, 10}, {5000, 600}},
                                                                                            false, SparseSize)},
                         SparseStored)},
      {"GNU S with an extension record",
       RawHeader({.Name = "real/name.bin", .TypeFlag = 'S', .Size = OctalText(610, 11),
                  .Prefix = GnuSparseArea({{1000, 10}}, true, SparseSize)}) +
           [] {
             // The record follows the header directly and is not counted in the entry's size of
             // 610. It holds the second piece in the same two 12-byte fields, and the zeros after
             // it say that there are no more pieces and no further extension.
             std::string Extension(512, '\0');
             Extension.replace(0, 12, OctalText(5000, 11) + '\0');
             Extension.replace(12, 12, OctalText(600, 11) + '\0');
             return Extension;
           }() +
           Padded(SparseStored)},
      {"pax 0.0", PaxHeader(Map00) + RawEntry({.Name = "real/name.bin"}, SparseStored)},
      {"pax 0.1", PaxHeader(Map01) + RawEntry({.Name = "GNUSparseFile.12/name.bin"}, SparseStored)},
      {"pax 1.0", PaxHeader(Map10) + RawEntry({.Name = "GNUSparseFile.12/name.bin"}, DataMap + SparseStored)},
  };
  for (const auto& [Form, Entry] : Cases) {
    auto Entries = ReadAll(Entry + RawEntry({.Name = "after"}, "z") + RawEnd());
    ASSERT_EQ(Entries.size(), 2u) << Form;
    EXPECT_EQ(Entries[0].first.Name, "real/name.bin") << Form;
    EXPECT_EQ(Entries[0].first.Size, SparseSize) << Form;
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 9000 bytes.
    EXPECT_TRUE(Entries[0].second == SparseContent()) << Form;
    EXPECT_EQ(Entries[1].second, "z") << Form << ": the next entry follows the data";
    // Skipped without reading: the walk still lands on the next header.
    TMemoryStream Stream = StreamOf(Entry + RawEntry({.Name = "after"}, "z") + RawEnd());
    TTarArchive Reader(Stream);
    TTarDirRec DirRec;
    // The second FindNext has to skip what is stored, an extension record or a map in the data
    // included, and not the 9000 bytes that the entry reports as its size.
    ASSERT_TRUE(Reader.FindNext(DirRec) && Reader.FindNext(DirRec)) << Form;
    EXPECT_EQ(DirRec.Name, "after") << Form;
  }
}

TEST(TarReader, RefusesSparseMapsThatDoNotFit) {
  // Each case breaks one rule. In the first, the piece from 1000 ends at 1600 but the next starts
  // at 1010, while the lengths still add up to the 610 bytes stored. In the third, the map
  // accounts for 5 bytes of the 610. The last announces 99 pieces in data that ends after 5 bytes.
  const std::pair<const char*, std::string> Cases[] = {
      {"pieces overlap", PaxHeader(PaxRecord("GNU.sparse.size", "9000") + PaxRecord("GNU.sparse.map", "1000,600,1010,10")) +
                             RawEntry({.Name = "s"}, SparseStored)},
      {"piece past the size", PaxHeader(PaxRecord("GNU.sparse.size", "100") + PaxRecord("GNU.sparse.map", "1000,610")) +
                                  RawEntry({.Name = "s"}, SparseStored)},
      {"pieces and data differ", PaxHeader(PaxRecord("GNU.sparse.size", "9000") + PaxRecord("GNU.sparse.map", "0,5")) +
                                     RawEntry({.Name = "s"}, SparseStored)},
      {"size without offset", PaxHeader(PaxRecord("GNU.sparse.size", "9000") + PaxRecord("GNU.sparse.numbytes", "5")) +
                                  RawEntry({.Name = "s"}, "12345")},
      {"1.0 map past the data", PaxHeader(PaxRecord("GNU.sparse.major", "1") + PaxRecord("GNU.sparse.realsize", "9000")) +
                                    RawEntry({.Name = "s"}, "99\n1\n")},
  };
  for (const auto& [Fault, Entry] : Cases) {
    try {
      // ReadAll both walks and reads, so the fault may show up in either step.
      ReadAll(Entry + RawEnd());
      ADD_FAILURE() << Fault << ": no error";
    } catch (const ETarError& E) {
      EXPECT_NE(std::string(E.what()).find("sparse"), std::string::npos) << Fault << ": " << E.what();
    }
  }
}

TEST(TarReader, ReadsThePosixPrefixOnlyUnderThePosixMagic) {
  std::string Archive = RawEntry({.Name = "name.txt", .Prefix = "some/folder", .PosixMagic = true}, "x") +
                        RawEntry({.Name = "gnu.txt", .Prefix = "\x01\x02", .PosixMagic = false}, "y") + RawEnd();
  auto Entries = ReadAll(Archive);
  ASSERT_EQ(Entries.size(), 2u);
  EXPECT_EQ(Entries[0].first.Name, "some/folder/name.txt");
  EXPECT_TRUE(Entries[0].first.ChecksumValid) << "the checksum covers the whole record";
  // Under the other magic these bytes are not a path, and taking them for one would put control
  // characters and a slash in front of the name.
  EXPECT_EQ(Entries[1].first.Name, "gnu.txt");
}

TEST(TarReader, SetFilePosOutsideTheArchiveDoesNothing) {
  std::string Archive = PackToMemory({{"a", "1"}, {"b", "2"}});
  TMemoryStream Stream = StreamOf(Archive);
  TTarArchive Reader(Stream);
  TTarDirRec DirRec;
  ASSERT_TRUE(Reader.FindNext(DirRec));
  int64_t After = Stream.Position();
  // The position right behind the last byte is already outside, as no header can start there.
  Reader.SetFilePos(static_cast<int64_t>(Archive.size()));
  EXPECT_EQ(Stream.Position(), After);
  Reader.Reset();  // SetFilePos leaves what is still to skip of the current entry
  // The second header is at 1024, behind one header and one data record of the first entry.
  Reader.SetFilePos(1024);
  ASSERT_TRUE(Reader.FindNext(DirRec));
  EXPECT_EQ(DirRec.Name, "b");
}

// An archive of Size bytes that are zeros outside the pieces put in; counts the reads that reach it.
class TSparseArchive : public TStream {
 public:
  explicit TSparseArchive(int64_t Size) : FSize(Size) {}
  void Put(int64_t At, const std::string& Bytes) { FPieces.emplace_back(At, Bytes); }
  int32_t Read(void* Buffer, int32_t Count) override {
    ++Reads;
    // At or past the end the difference is zero or negative and the read returns 0. Near the end
    // it returns just the bytes that are left.
    int32_t Got = static_cast<int32_t>(std::clamp<int64_t>(FSize - FPosition, 0, Count));
    char* Out = static_cast<char*>(Buffer);
    std::memset(Out, 0, Got);
    // Copies from each piece the part that overlaps the bytes asked for. Pieces are applied in the
    // order they were put in, so where two overlap the later one wins.
    for (const auto& [At, Bytes] : FPieces)
      for (int64_t I = std::max(At, FPosition); I < std::min<int64_t>(At + Bytes.size(), FPosition + Got); ++I)
        Out[I - FPosition] = Bytes[static_cast<size_t>(I - At)];
    FPosition += Got;
    return Got;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // The position is not checked against the size. A seek beyond the end succeeds, and the next
    // read returns nothing.
    return FPosition = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : FSize + Offset;
  }
  void SetSize(int64_t) override {}
  int Reads = 0;

 private:
  int64_t FSize, FPosition = 0;
  std::vector<std::pair<int64_t, std::string>> FPieces;
};

// Headers past 8 GiB are reached by the walk and by random access.
TEST(TarReader, ReadsArchivesOver8GiB) {
  const int64_t BigSize = int64_t(9) << 30;
  std::string SizeField(12, '\0');
  SizeField[0] = '\x80';
  for (int I = 11, Shift = 0; I > 0; --I, Shift += 8) SizeField[I] = static_cast<char>((BigSize >> Shift) & 0xFF);
  std::string After = RawEntry({.Name = "after"}, "z") + RawEnd();
  // 9 GiB is a multiple of 512, so the data needs no padding and the next header follows it
  // directly. Only the two small pieces take up memory.
  TSparseArchive Archive(TarRecordBytes + BigSize + static_cast<int64_t>(After.size()));
  Archive.Put(0, RawHeader({.Name = "big", .Size = SizeField}));
  Archive.Put(TarRecordBytes + BigSize, After);
  TTarArchive Reader(Archive);
  TTarDirRec DirRec;
  ASSERT_TRUE(Reader.FindNext(DirRec));
  EXPECT_EQ(DirRec.Size, BigSize);
  ASSERT_TRUE(Reader.FindNext(DirRec));
  EXPECT_EQ(DirRec.Name, "after");
  EXPECT_EQ(DirRec.HeaderPos, TarRecordBytes + BigSize);
  EXPECT_FALSE(Reader.FindNext(DirRec));
  // The walk has reached its end by now. Reset clears that state, so that SetFilePos and FindNext
  // can start again from a position beyond 8 GiB.
  Reader.Reset();
  Reader.SetFilePos(TarRecordBytes + BigSize);
  ASSERT_TRUE(Reader.FindNext(DirRec));
  TMemoryStream Data;
  Reader.ReadFileToStream(Data);
  EXPECT_EQ(Bytes(Data), "z");
}

// Headers and small entries come out of large reads, also when each entry is looked up again;
// a large entry among them reads through.
TEST(TarReader, SmallEntriesCostFewReadsOfTheArchive) {
  std::vector<TEntry> Entries;
  for (int I = 0; I < 100; ++I) Entries.push_back({"f" + std::to_string(I), std::string(100 + I, char('a' + I % 26))});
  // The large entry lies in the middle, so small entries have to be found quickly both before and
  // after it. The different ending shows whether its last bytes arrive.
  Entries[50].Data = std::string(300000, 'L') + "end";
  std::string Packed = PackToMemory(Entries);
  TSparseArchive Archive(static_cast<int64_t>(Packed.size()));
  Archive.Put(0, Packed);
  TTarArchive Reader(Archive);
  std::vector<int64_t> Positions;
  TTarDirRec DirRec;
  while (Reader.FindNext(DirRec)) Positions.push_back(DirRec.HeaderPos);
  ASSERT_EQ(Positions.size(), 100u);
  for (size_t I = 0; I < Positions.size(); ++I) {
    Reader.Reset();
    Reader.SetFilePos(Positions[I]);
    ASSERT_TRUE(Reader.FindNext(DirRec));
    TMemoryStream Data;
    Reader.ReadFileToStream(Data);
    EXPECT_TRUE(Bytes(Data) == Entries[I].Data) << Entries[I].Name;
  }
  // The count covers the first walk and the hundred lookups together, on an archive of about 400
  // KB. It stays this low only if Reset and SetFilePos keep the bytes already read. A read for
  // each header alone would already make two hundred.
  EXPECT_LE(Archive.Reads, 20) << "the " << Packed.size() << "-byte archive, twice";
}

TEST(TarReader, ReadsStreamsThatDeliverOneByteAtATime) {
  std::string Archive = PackToMemory({{"a", std::string(700, 'a')}, {"b", "bb"}});
  TTrickleStream Stream;
  // Only Read is slowed down, so filling the stream works in one go.
  Stream.WriteBuffer(Archive.data(), static_cast<int32_t>(Archive.size()));
  Stream.SetPosition(0);
  auto Entries = ReadAll(Stream);
  ASSERT_EQ(Entries.size(), 2u);
  EXPECT_EQ(Entries[0].second, std::string(700, 'a'));
  EXPECT_EQ(Entries[1].second, "bb");

  TTrickleStream Source;
  Source.WriteBuffer("trickled", 8);
  Source.SetPosition(0);
  TMemoryStream Out;
  {
    TTarWriter Writer(Out);
    Writer.AddStream(Source, "t", SomeTime);
  }
  // The writer has to keep asking until it has all eight bytes. If it took the first short read
  // for the end, it would report the source as too short.
  EXPECT_EQ(ReadAll(Bytes(Out)).at(0).second, "trickled");
}

// Each damaged archive ends the walk with ETarError naming the fault, and never loops.
TEST(TarReader, DamagedHeadersFailClearly) {
  struct TDamageCase {
    const char* Fault;
    std::string Archive;
    const char* Message;
  };
  // The message tells which check caught the fault. In "cut inside the padding" 600 bytes remain:
  // the header, the four bytes of data and part of the padding. The data is complete, yet the
  // entry is refused because its last record is not. The record with a NUL and then letters shows
  // that one zero byte at the front does not make an end record.
  const TDamageCase Cases[] = {
      {"size field past the end", RawHeader({.Name = "big", .Size = OctalText(5000, 11)}) + std::string(1024, 'x'),
       "more than the archive holds"},
      {"negative size", RawHeader({.Name = "neg", .Size = "-0000001000"}) + RawEnd(), "no number"},
      {"size with an 8", RawHeader({.Name = "eight", .Size = "00000000018"}) + std::string(1024, 'x') + RawEnd(),
       "no number"},
      {"size with a letter", RawHeader({.Name = "letter", .Size = "0000000001a"}) + RawEnd(), "no number"},
      {"size with a blank inside", RawHeader({.Name = "blank", .Size = "0000 000001"}) + RawEnd(), "no number"},
      {"negative base-256 size", RawHeader({.Name = "neg256", .Size = std::string(12, '\xff')}) + RawEnd(),
       "no number"},
      {"pax size no number", PaxHeader(PaxRecord("size", "12x")) + RawEntry({.Name = "p"}, "") + RawEnd(), "pax size"},
      {"pax size negative", PaxHeader(PaxRecord("size", "-5")) + RawEntry({.Name = "p"}, "") + RawEnd(), "pax size"},
      {"pax size past the end", PaxHeader(PaxRecord("size", "5000")) + RawEntry({.Name = "p"}, "") + RawEnd(),
       "more than the archive"},
      {"cut inside a header", RawEntry({.Name = "a"}, "data") + RawEntry({.Name = "b"}, "x").substr(0, 300),
       "cut short"},
      {"cut inside the padding", RawEntry({.Name = "a"}, "data").substr(0, 600), "more than the archive"},
      {"pax header and no entry", PaxHeader(PaxRecord("path", "x")) + RawEnd(), "not followed by its entry"},
      {"huge size", RawHeader({.Name = "huge", .Size = "77777777777"}) + RawEnd(), "more than the archive"},
      {"checksum mismatch", RawEntry({.Name = "bad", .ChecksumError = 1}, "x") + RawEnd(), "wrong checksum"},
      {"a NUL, then no zeros", RawEntry({.Name = "a"}, "d") + '\0' + std::string(511, 'g') + RawEnd(), "wrong checksum"},
      {"long name past the end", RawHeader({.Name = "././@LongLink", .TypeFlag = 'L', .Size = OctalText(4096, 11)}) +
                                     RawEnd(),
       "more than the archive"},
      {"long name too large", RawEntry({.Name = "././@LongLink", .TypeFlag = 'L'}, std::string(2 << 20, 'n')),
       "name data"},
      {"pax length past its data", RawEntry({.Name = "p", .TypeFlag = 'x'}, "99 path=x\n") + RawEnd(), "pax"},
      {"pax length zero", RawEntry({.Name = "p", .TypeFlag = 'x'}, "0 path=x\n") + RawEnd(), "pax"},
      {"pax without equals", RawEntry({.Name = "p", .TypeFlag = 'x'}, "7 pathx\n") + RawEnd(), "pax"},
  };
  for (const TDamageCase& C : Cases) {
    try {
      ReadAll(C.Archive);
      ADD_FAILURE() << C.Fault << ": no error";
    } catch (const ETarError& E) {
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << C.Fault << ": " << E.what();
      // Every message also says that the archive is damaged, whichever check found the fault.
      EXPECT_NE(std::string(E.what()).find("damaged"), std::string::npos) << C.Fault << ": " << E.what();
    }
  }
}

TEST(TarReader, ReadFileCreatesTheTargetFile) {
  TScratchDir Scratch;
  std::string Archive = PackToMemory({{"a", "content"}, {"empty", ""}});
  TMemoryStream Stream = StreamOf(Archive);
  TTarArchive Reader(Stream);
  TTarDirRec DirRec;
  ASSERT_TRUE(Reader.FindNext(DirRec));
  Reader.ReadFile(Scratch / "a.out");
  ASSERT_TRUE(Reader.FindNext(DirRec));
  // An entry without data must still create its file.
  Reader.ReadFile(Scratch / "empty.out");
  EXPECT_EQ(ReadWholeFile(Scratch / "a.out"), "content");
  // For a missing file the call returns a value with all bits set, the directory bit among them. A
  // result of 0 therefore shows both that the file exists and that it is no folder.
  EXPECT_EQ(GetFileAttributesA((Scratch / "empty.out").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_THROW(Reader.ReadFile(Scratch / "missing\\x"), EFCreateError);
}

TEST(TarWriter, AddFileTakesNameAndTimeOfTheFile) {
  TScratchDir Scratch;
  std::string Path = Scratch.WriteFile("sub\\f.txt", "file data");
  // The right to write attributes is enough to set the time. The handle shares nothing, so it has
  // to be closed before the writer can open the file.
  HANDLE File = CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // 2014-12-03 20:12:16.600 UTC as a raw file time: rounds up to the next second.
  int64_t Ticks = (SomeUnixTime + 11644473600LL) * 10000000 + 6000000;
  // A file time counts steps of 100 nanoseconds from 1601, which is 11644473600 seconds before
  // 1970, so 6000000 steps are 0.6 seconds. The structure takes the low half first, then the high
  // half.
  FILETIME Time = {static_cast<DWORD>(Ticks), static_cast<DWORD>(Ticks >> 32)};
  SetFileTime(File, nullptr, nullptr, &Time);
  CloseHandle(File);
  // FileDateUtc keeps the fraction of the second. The rounding happens only when the header is
  // written, as the last check of this test shows.
  EXPECT_NEAR(FileDateUtc(Path), SomeTime + 0.6 / SecsPerDay, 0.001 / SecsPerDay);
  EXPECT_EQ(FileDateUtc(Scratch.Path()), 0) << "a folder has no file date";
  EXPECT_EQ(FileDateUtc(Scratch / "missing"), 0);

  TMemoryStream Archive;
  {
    TTarWriter Writer(Archive);
    Writer.AddFile(Path);
    // The missing file fails on opening, before anything of it is in the archive. The writer goes
    // on, and the archive ends up complete with its one entry.
    EXPECT_THROW(Writer.AddFile(Scratch / "missing"), EFOpenError);
  }
  auto Entries = ReadAll(Bytes(Archive));
  ASSERT_EQ(Entries.size(), 1u);
  EXPECT_EQ(Entries[0].first.Name, ToTarName(Path));
  EXPECT_EQ(Entries[0].second, "file data");
  // 1417637536.6 is rounded up to 1417637537, so the last octal digit is 1 where the whole second
  // gives 0.
  EXPECT_EQ(Field(Bytes(Archive), 136, 12), "12437667241 ");
}
