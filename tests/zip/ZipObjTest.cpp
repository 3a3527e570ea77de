/*
 * Checks the in-memory ZIP records against bytes: headers and end records are built as raw
 * strings, read from a memory stream, and compared field by field, or written out and compared
 * byte for byte. The expected bytes come either from little-endian pieces joined in the test or
 * from the Raw helpers fed with a TEntrySpec. Stream position is part of what is tested, since a
 * read starts at the current position, moves past what it consumed and goes back when it fails.
 * The last test needs no stream and compares entries directly under the sort modes.
 */
#include <gtest/gtest.h>

#include <string>

#include "LongPaths.h"
#include "ZipObj.h"
#include "ZipTestArchives.h"

namespace {

// WriteBuffer leaves the position behind the written bytes, so it is set back to 0; without that a
// read would start at the end and find nothing.
TMemoryStream StreamOf(const std::string& Bytes) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  Stream.SetPosition(0);
  return Stream;
}

std::string BytesOf(const TMemoryStream& Stream) {
  return std::string(Stream.Bytes().begin(), Stream.Bytes().end());
}

// The folder is given without a trailing backslash and the setter adds it, so the stored name
// becomes "a/b/c.txt", 9 bytes. The values differ from the defaults almost throughout, so that a
// field left out or swapped on writing shows up in the bytes.
TZipHeaderInfo SampleEntry() {
  TZipHeaderInfo E;
  E.SetDirectory("a\\b");
  E.SetFileName("c.txt");
  E.Flags = 0x0001;
  E.CompressionMethod = 8;
  E.FileDateTime = 0x5A3B6C21;
  E.Crc32 = 0x11223344;
  E.CompressedSize = 0x100;
  E.UncompressedSize = 0x200;
  E.DiskNumberStart = 1;
  E.InternalAttributes = 0;
  E.ExternalAttributes = 0x21;
  E.RelativeOffset = 0x1234;
  E.ExtraFieldLength = 7;  // read from an archive: never written into the central record
  E.SetComment(std::string("note"));
  return E;
}

}  // namespace

// A fresh entry is not all zeros. ReadLocal, tested further down, has to overwrite defaults such
// as VersionMadeBy 20 and ExternalAttributes 0x20 with zeros.
TEST(ZipHeaderInfo, ClearedEntryHasTheDefaults) {
  TZipHeaderInfo E;
  EXPECT_EQ(E.VersionMadeBy, 20);
  EXPECT_EQ(E.VersionNeeded, 20);
  EXPECT_EQ(E.CompressionMethod, 8);
  EXPECT_EQ(E.Crc32, 0xFFFFFFFFu);
  EXPECT_EQ(E.InternalAttributes, 1);
  EXPECT_EQ(E.ExternalAttributes, 0x20u);
  EXPECT_FALSE(E.FileComment);
  EXPECT_FALSE(E.Selected);
}

TEST(ZipHeaderInfo, WritesRecordsByteForByte) {
  TZipHeaderInfo E = SampleEntry();
  TMemoryStream Out;
  Out.WriteBuffer("xyz", 3);
  E.WriteLocal(Out);
  // WriteLocal takes the offset from the stream's position, here 3 behind "xyz", and replaces the
  // 0x1234 from the sample. The central record written afterwards carries this 3, so the local
  // header has to be written first.
  EXPECT_EQ(E.RelativeOffset, 3);
  EXPECT_EQ(E.FileNameLength, 9);
  // The extra length 7 goes into the local header, but no extra bytes are written after the name.
  // LocalSize still counts them: 30 + 9 + 7 = 46, while the header written here is 39 bytes long.
  const std::string Local = LE32(0x04034B50) + LE16(20) + LE16(1) + LE16(8) + LE32(0x5A3B6C21) +
                            LE32(0x11223344) + LE32(0x100) + LE32(0x200) + LE16(9) + LE16(7) + "a/b/c.txt";
  EXPECT_EQ(BytesOf(Out), "xyz" + Local);

  TMemoryStream Central;
  E.WriteCentral(Central);
  // The fixed part is 46 bytes, so with the 9-byte name and the 4-byte comment the record has 59.
  // The extra length is 0 here although the entry holds 7, and CentralSize must leave those 7 out
  // as well.
  const std::string Expected = LE32(0x02014B50) + LE16(20) + LE16(20) + LE16(1) + LE16(8) + LE32(0x5A3B6C21) +
                               LE32(0x11223344) + LE32(0x100) + LE32(0x200) + LE16(9) +
                               LE16(0) /* extra */ + LE16(4) + LE16(1) + LE16(0) + LE32(0x21) + LE32(3) +
                               "a/b/c.txt" + "note";
  EXPECT_EQ(BytesOf(Central), Expected);
  EXPECT_EQ(E.CentralSize(), static_cast<int>(Expected.size()));
  EXPECT_EQ(E.LocalSize(), 30 + 9 + 7);
}

TEST(ZipHeaderInfo, ReadsCentralRecordAndStepsOverExtraAndComment) {
  TEntrySpec Spec;
  Spec.Name = "dir/sub/file.txt";
  Spec.Data = "hello";
  Spec.CentralExtra = "EXTRA";
  Spec.Comment = "a comment";
  Spec.DiskNumberStart = 2;
  // The padding makes the record start at 3, so a CentralOffset that was merely left at 0 would be
  // noticed. "NEXT" stands where a following record would: the read must stop just before it,
  // having passed name, extra field and comment, or a loop over the directory would lose its
  // place.
  TMemoryStream Stream = StreamOf("pad" + RawCentral(Spec, 77) + "NEXT");
  Stream.SetPosition(3);
  TStream* At = &Stream;
  TZipHeaderInfo E;
  ASSERT_TRUE(E.ReadCentral(At, nullptr));
  EXPECT_EQ(E.Directory(), "dir\\sub\\");
  EXPECT_EQ(E.FileName(), "file.txt");
  EXPECT_EQ(E.FileNameLength, 16);
  EXPECT_EQ(E.ExtraFieldLength, 5);
  EXPECT_EQ(E.FileCommentLength, 9);
  EXPECT_FALSE(E.FileComment);  // loaded on demand
  EXPECT_EQ(E.Crc32, CrcOfText("hello"));
  EXPECT_EQ(E.CompressedSize, 5);
  EXPECT_EQ(E.DiskNumberStart, 2);
  EXPECT_EQ(E.RelativeOffset, 77);
  EXPECT_EQ(E.CentralOffset, 3);
  // This value and the external attributes are not set above; they come from the defaults of
  // TEntrySpec.
  EXPECT_EQ(E.VersionMadeBy, 0x031E);
  EXPECT_EQ(E.ExternalAttributes, 0x81A40020u);
  EXPECT_EQ(Stream.Position(), static_cast<int64_t>(3 + RawCentral(Spec, 77).size()));
}

// Stored names use slashes, while Directory uses backslashes and keeps the trailing one. A name
// ending in a slash is a folder, with an empty FileName. FileNameLength counts the stored bytes, 8
// for "dir/sub/".
TEST(ZipHeaderInfo, NamesSplitIntoFolderAndFile) {
  struct TNameCase {
    const char* Stored;
    const char* Directory;
    const char* FileName;
  };
  const TNameCase Cases[] = {
      {"dir/sub/", "dir\\sub\\", ""}, {"plain.txt", "", "plain.txt"}, {"a/b/c.txt", "a\\b\\", "c.txt"}};
  for (const auto& C : Cases) {
    TEntrySpec Spec;
    Spec.Name = C.Stored;
    TMemoryStream Stream = StreamOf(RawLocal(Spec));
    TZipHeaderInfo E;
    ASSERT_TRUE(E.ReadLocal(Stream)) << C.Stored;
    EXPECT_EQ(E.Directory(), C.Directory) << C.Stored;
    EXPECT_EQ(E.FileName(), C.FileName) << C.Stored;
    EXPECT_EQ(E.FileNameLength, std::string(C.Stored).size()) << C.Stored;
  }
}

TEST(ZipHeaderInfo, LocalHeaderReadLeavesStreamBehindName) {
  TEntrySpec Spec;
  Spec.Name = "x.bin";
  Spec.Data = "0123456789";
  Spec.LocalExtra = "ext";
  Spec.Flags = 0x0008;
  TMemoryStream Stream = StreamOf("junk" + RawLocal(Spec) + Spec.Data);
  TZipHeaderInfo E;
  EXPECT_FALSE(E.ReadLocal(Stream));  // no header at 0
  EXPECT_EQ(Stream.Position(), 0);
  Stream.SetPosition(4);
  ASSERT_TRUE(E.ReadLocal(Stream));
  EXPECT_EQ(E.RelativeOffset, 4);
  // The position is 39, in front of the 3 extra bytes. Unlike ReadCentral, ReadLocal does not step
  // over the extra field, so code that wants the data must skip ExtraFieldLength bytes itself.
  EXPECT_EQ(Stream.Position(), 4 + 30 + 5);
  EXPECT_EQ(E.ExtraFieldLength, 3);
  EXPECT_TRUE(E.HasDescriptor());
  // What only the central record holds is zero.
  EXPECT_EQ(E.VersionMadeBy, 0);
  EXPECT_EQ(E.ExternalAttributes, 0u);
  EXPECT_EQ(E.InternalAttributes, 0);
}

TEST(ZipHeaderInfo, CutRecordsReadFalseWithPositionKept) {
  TEntrySpec Spec;
  Spec.Name = "name.txt";
  const std::string Central = RawCentral(Spec, 0);
  const std::string Local = RawLocal(Spec);
  // The cuts fall inside the signature, inside the fixed part of both headers, one byte before the
  // end of the central record's 46 fixed bytes, and one byte before the end of the whole record.
  // The local header is only 30 + 8 = 38 bytes long, so it is tried with 3 and 29 alone; a longer
  // cut would leave it whole.
  for (size_t Cut : {size_t(3), size_t(29), size_t(45), Central.size() - 1}) {
    TMemoryStream Stream = StreamOf("PK" + Central.substr(0, Cut));
    Stream.SetPosition(2);
    TStream* At = &Stream;
    TZipHeaderInfo E;
    EXPECT_FALSE(E.ReadCentral(At, nullptr)) << Cut;
    EXPECT_EQ(Stream.Position(), 2) << Cut;
    if (Cut < Local.size()) {
      TMemoryStream LocalStream = StreamOf(Local.substr(0, Cut));
      EXPECT_FALSE(E.ReadLocal(LocalStream)) << Cut;
      EXPECT_EQ(LocalStream.Position(), 0) << Cut;
    }
  }
}

TEST(ZipHeaderInfo, CentralRecordAcrossTwoVolumesIsReadWhole) {
  TEntrySpec Spec;
  Spec.Name = "spanned.txt";
  Spec.Comment = "c";
  const std::string Central = RawCentral(Spec, 10);
  // The first volume ends before the record, right after its signature, or in the middle of the
  // fixed fields.
  for (size_t Cut : {size_t(0), size_t(4), size_t(20)}) {
    TMemoryStream First = StreamOf(Central.substr(0, Cut));
    TMemoryStream Second = StreamOf(Central.substr(Cut) + "rest");
    TStream* At = &First;
    int Calls = 0;
    TZipHeaderInfo E;
    // When the stream runs out, ReadCentral calls back for the next volume and goes on reading
    // from the stream put into S. At is passed by reference and stays on the second volume, so the
    // next record is read from there.
    ASSERT_TRUE(E.ReadCentral(At, [&](TZipHeaderInfo&, TStream*& S) {
      ++Calls;
      S = &Second;
    })) << Cut;
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(At, &Second);
    EXPECT_EQ(E.FileName(), "spanned.txt");
    EXPECT_EQ(E.RelativeOffset, 10);
    // Only the bytes missing from the first volume are taken from the second: with a cut at 20,
    // the record's size less 20. "rest" stays unread.
    EXPECT_EQ(Second.Position(), static_cast<int64_t>(Central.size() - Cut));
  }
}

TEST(ZipHeaderInfo, NameSettersKeepTheLength) {
  TZipHeaderInfo E;
  E.SetDirectory("d");
  EXPECT_EQ(E.Directory(), "d\\");
  EXPECT_EQ(E.FileNameLength, 2);
  E.SetFileName("f.txt");
  EXPECT_EQ(E.FileNameLength, 7);
  // 99 is a marker: a setter that recomputed the length would turn it back into 7.
  E.FileNameLength = 99;  // the same folder again changes nothing
  E.SetDirectory("d\\");
  EXPECT_EQ(E.FileNameLength, 99);
}

// Assign copies the comment's text along with the fields, so dropping the comment of the source
// leaves the copy's intact. Setting no comment also resets the length to 0, which keeps the two in
// step.
TEST(ZipHeaderInfo, CommentOwnershipAndAssign) {
  TZipHeaderInfo E = SampleEntry();
  TZipHeaderInfo Copy;
  Copy.Assign(E);
  EXPECT_EQ(Copy.FullName(), "a\\b\\c.txt");
  EXPECT_EQ(*Copy.FileComment, "note");
  EXPECT_EQ(Copy.RelativeOffset, 0x1234);
  E.SetComment(std::nullopt);
  EXPECT_FALSE(E.HasComment());
  EXPECT_EQ(E.FileCommentLength, 0);
  EXPECT_EQ(*Copy.FileComment, "note");  // an own copy
}

// Names flagged as UTF-8 (bit 11) are decoded as UTF-8; others are OEM. A name that the ANSI
// code page cannot hold is kept wide as well, and either is written back as it was read.
TEST(ZipHeaderInfo, Utf8FlaggedNamesAreDecoded) {
  struct TUtf8Case { const char* Stored; const char* Directory; const wchar_t* Wide; };
  const TUtf8Case Cases[] = {
      {"caf\xC3\xA9/x.txt", "caf\xE9\\", L""},                   // U+00E9: ANSI (1252) holds it
      {"\xE4\xB8\xAD/x.txt", "?\\", L"\x4E2D\\x.txt"},          // U+4E2D: it does not
  };
  for (const auto& C : Cases) {
    TEntrySpec Spec;
    Spec.Name = C.Stored;
    Spec.Flags = Utf8NameFlag;
    TMemoryStream Stream = StreamOf(RawLocal(Spec));
    TZipHeaderInfo E;
    ASSERT_TRUE(E.ReadLocal(Stream)) << C.Stored;
    EXPECT_EQ(E.Directory(), C.Directory) << C.Stored;
    EXPECT_EQ(E.FileName(), "x.txt") << C.Stored;
    EXPECT_EQ(E.WideName, C.Wide) << C.Stored;
    TMemoryStream Out;
    E.WriteLocal(Out);
    // The first name takes 11 bytes as stored but 10 in the ANSI form that the entry keeps, so
    // writing has to convert it back to UTF-8 and give the length of that form.
    EXPECT_EQ(BytesOf(Out), RawLocal(Spec)) << C.Stored;
  }
}

namespace {

// A Unicode path or comment field made from Original, with Text as its UTF-8 characters.
std::string UnicodeField(uint16_t Id, const std::string& Original, const std::string& Text, uint32_t CrcChange = 0) {
  // The 5 counts the version byte and the 4-byte CRC in front of the text: six bytes of text give
  // a size of 11. A CrcChange other than 0 makes the CRC disagree with Original, as if the field
  // belonged to another name.
  return LE16(Id) + LE16(static_cast<uint16_t>(5 + Text.size())) + '\x01' + LE32(CrcOfText(Original) ^ CrcChange) + Text;
}

}  // namespace

// Names without the UTF-8 flag go to wide characters once, as their host wrote them: the OEM
// code page (437 here), the Unicode path field when it was made from the stored name, and
// valid UTF-8 from a Unix host. No character is folded into a lookalike of the ANSI page.
TEST(ZipHeaderInfo, NamesWithoutTheUtf8FlagReadAsTheirHostWroteThem) {
  // The high byte names the host, 0 for DOS and 3 for Unix.
  const uint16_t Dos = 0x0014, Unix = 0x031E;
  struct TNameCase {
    const char* Case;
    uint16_t MadeBy;
    std::string Stored;
    std::string Extra;
    const wchar_t* Wide;  // the name that files get
  };
  // A lone 0xE9 is not valid UTF-8, so even from a Unix host it falls back to the OEM page. The
  // field placed before a path field contains zero bytes, hence the explicit length 5; a plain
  // literal would end at the first zero.
  const TNameCase Cases[] = {
      {"OEM alpha", Dos, "\xE0.txt", "", L"\x03B1.txt"},
      {"OEM omega in a folder", Dos, "d/\xEA.txt", "", L"d\\\x03A9.txt"},
      {"OEM e acute", Dos, "caf\x82.txt", "", L"caf\x00E9.txt"},
      {"UTF-8 bytes from DOS are OEM", Dos, "\xC3\xA9", "", L"\x251C\x2310"},
      {"UTF-8 from Unix", Unix, "caf\xC3\xA9/\xCE\xB1.txt", "", L"caf\x00E9\\\x03B1.txt"},
      {"Latin-1 from Unix is OEM", Unix, "caf\xE9.txt", "", L"caf\x0398.txt"},
      {"ASCII from Unix", Unix, "plain.txt", "", L"plain.txt"},
      {"path field that fits", Dos, "a.txt", UnicodeField(0x7075, "a.txt", "\xCE\xB1.txt"), L"\x03B1.txt"},
      {"path field of another name", Dos, "a.txt", UnicodeField(0x7075, "a.txt", "\xCE\xB1.txt", 1), L"a.txt"},
      {"path field behind another field", Dos, "a.txt", std::string("\x55\x54\x01\x00\x00", 5) + UnicodeField(0x7075, "a.txt", "\xCE\xA9"),
       L"\x03A9"},
  };
  for (const auto& C : Cases) {
    TEntrySpec Spec;
    Spec.Name = C.Stored;
    Spec.VersionMadeBy = C.MadeBy;
    Spec.CentralExtra = C.Extra;
    Spec.LocalExtra = C.Extra;
    TMemoryStream Central = StreamOf(RawCentral(Spec, 0));
    TStream* At = &Central;
    TZipHeaderInfo E;
    ASSERT_TRUE(E.ReadCentral(At, nullptr)) << C.Case;
    // WideName stays empty when the ANSI name says everything, so the full name is taken from
    // whichever of the two holds it.
    EXPECT_EQ(E.WideName.empty() ? AnsiToWide(E.FullName()) : E.WideName, C.Wide) << C.Case;
    // A name read as UTF-8 is written back as UTF-8, flagged; an OEM one as it was.
    TMemoryStream Out;
    // The central record is written without an extra field. A name that came from the path field
    // therefore survives only if it is written as the record's own name.
    E.WriteCentral(Out);
    TMemoryStream Back = StreamOf(BytesOf(Out));
    At = &Back;
    TZipHeaderInfo Again;
    ASSERT_TRUE(Again.ReadCentral(At, nullptr)) << C.Case;
    EXPECT_EQ(Again.WideName.empty() ? AnsiToWide(Again.FullName()) : Again.WideName, C.Wide) << C.Case;
    // A local header tells no host, so only the path field counts there.
    if (C.MadeBy == Dos) {
      TMemoryStream Local = StreamOf(RawLocal(Spec) + "after");
      TZipHeaderInfo L;
      ASSERT_TRUE(L.ReadLocal(Local)) << C.Case;
      EXPECT_EQ(L.WideName.empty() ? AnsiToWide(L.FullName()) : L.WideName, C.Wide) << C.Case;
      // Looking into the extra field for the path must not move the stream: the position is right
      // behind the stored name whether or not such a field follows.
      EXPECT_EQ(Local.Position(), int64_t(LocalHeaderBytes + C.Stored.size())) << C.Case;
    }
  }
}

TEST(EndCentral, LocateFindsTheConsistentRecord) {
  TEntrySpec Spec;
  Spec.Name = "real.txt";
  Spec.Data = "data";
  const std::string Central = RawCentral(Spec, 0);
  const std::string Locals = RawLocal(Spec) + Spec.Data;
  const auto Archive = [&](const std::string& Comment) {
    return Locals + Central + RawEnd(1, static_cast<uint32_t>(Central.size()), static_cast<uint32_t>(Locals.size()), Comment);
  };
  // A complete fake record inside the comment, consistent in its own comment length, pointing
  // beyond the file.
  const std::string FakeTail = "tail";
  // Its comment length matches the bytes left up to the end of the file, so that check alone would
  // accept it. Only the directory's offset and size show that it is not the real record.
  const std::string Fake = RawEnd(1, 0x100, 0x7FFF0000, FakeTail);
  struct TLocateCase {
    const char* Case;
    std::string Bytes;
    bool Found;
    uint16_t CommentLength;
  };
  // 21 bytes is one less than the smallest end record. In the last case the real comment has 4 +
  // 22 + 4 = 30 bytes, fake record included.
  const TLocateCase Cases[] = {
      {"shorter than a record", std::string(21, 'P'), false, 0},
      {"no signature", std::string(5000, 'x'), false, 0},
      {"plain", Archive(""), true, 0},
      {"signature bytes in comment", Archive("see PK\x05\x06 here"), true, 13},
      {"fake record in comment", Archive("pre " + Fake), true, static_cast<uint16_t>(4 + Fake.size())},
  };
  for (const auto& C : Cases) {
    TMemoryStream Stream = StreamOf(C.Bytes);
    TEndCentral End;
    // A marker, to show that a failed search leaves the record as it was.
    End.CentralOffset = 0xABCD;
    EXPECT_EQ(End.Locate(Stream), C.Found) << C.Case;
    if (!C.Found) {
      EXPECT_EQ(End.CentralOffset, 0xABCDu) << C.Case;  // untouched
      continue;
    }
    EXPECT_EQ(End.ZipCommentLength, C.CommentLength) << C.Case;
    EXPECT_EQ(End.CentralOffset, Locals.size()) << C.Case;
    EXPECT_EQ(End.TotalEntries, 1) << C.Case;
    EXPECT_EQ(End.ZipCommentPos, static_cast<int32_t>(C.Bytes.size() - C.CommentLength)) << C.Case;
  }
}

// No candidate fits: the signature nearest the end is taken, and ZipCommentPos still counts
// back from the end of the file.
TEST(EndCentral, LocateFallsBackToTheNearestSignature) {
  // The records start at 0 and 33 in a file of 61 bytes. The first claims a comment of 3 bytes
  // where 39 follow, the second claims 2 where 6 follow, so neither reaches the end exactly.
  // ZipCommentPos becomes 61 - 2 = 59, although "zz" itself starts at 55.
  const std::string Bytes = RawEnd(0, 0, 0, "abc") + "trailing" + RawEnd(3, 9, 9, "zz") + "more";
  TMemoryStream Stream = StreamOf(Bytes);
  TEndCentral End;
  ASSERT_TRUE(End.Locate(Stream));
  EXPECT_EQ(End.TotalEntries, 3);
  EXPECT_EQ(End.ZipCommentLength, 2);
  EXPECT_EQ(End.ZipCommentPos, static_cast<int32_t>(Bytes.size() - 2));
}

TEST(EndCentral, WritesTheRecordAndLoadedComment) {
  TEndCentral End;
  End.ThisDisk = 1;
  End.CentralStartDisk = 1;
  End.EntriesThisDisk = 2;
  End.TotalEntries = 3;
  End.CentralSize = 0x50;
  End.CentralOffset = 0x60;
  End.ZipCommentLength = 2;
  TMemoryStream Unloaded;
  End.WriteTo(Unloaded);
  // RawEnd takes a single entry count, so its first 10 bytes, up to the entries on this disk, are
  // joined to a different total. The comment length 2 is written even while the comment is not
  // loaded; its bytes follow only once ZipComment is set.
  EXPECT_EQ(BytesOf(Unloaded), RawEnd(2, 0x50, 0x60, "", 1, 1).substr(0, 10) + LE16(3) + LE32(0x50) + LE32(0x60) + LE16(2));
  End.ZipComment = "hi";
  TMemoryStream Loaded;
  End.WriteTo(Loaded);
  EXPECT_EQ(BytesOf(Loaded), BytesOf(Unloaded) + "hi");
  EXPECT_EQ(End.RecordSize(), 24);

  TEndCentral Copy;
  Copy.Modified = true;
  Copy.Assign(End);
  EXPECT_EQ(*Copy.ZipComment, "hi");
  EXPECT_TRUE(Copy.Modified);  // not copied
  End.Clear();
  EXPECT_EQ(End.Signature, 0x06054B50u);
  EXPECT_FALSE(End.ZipComment);
}

TEST(SortedZip, CompareOrdersEveryMode) {
  const auto Entry = [](const char* Dir, const char* Name, uint32_t Date, int32_t Packed, int32_t Size,
                        int32_t Offset) {
    TZipHeaderInfo E;
    E.SetDirectory(Dir);
    E.SetFileName(Name);
    E.FileDateTime = Date;
    E.CompressedSize = Packed;
    E.UncompressedSize = Size;
    E.RelativeOffset = Offset;
    return E;
  };
  // "alpha" sorts before "Beta" only if case is ignored, as a capital B is the smaller byte. B is
  // the newer entry and the larger one packed, and it comes first in both modes: dates and packed
  // sizes run downwards. By rate, B at 90 of 100 comes before A at 10 of 100.
  const TZipHeaderInfo A = Entry("alpha", "zed.txt", 0x5A3B6C21, 10, 100, 0);
  const TZipHeaderInfo B = Entry("Beta", "Ant.txt", 0x5B3B6C21, 90, 100, 50);
  const TZipHeaderInfo NoDate = Entry("", "x", 0, 5, 0, 50);
  struct TCompareCase {
    TZipSortMode Mode;
    const TZipHeaderInfo* First;
    const TZipHeaderInfo* Second;
  };
  // First sorts before Second in Mode.
  const TCompareCase Cases[] = {
      {ByName, &A, &B},           {ByFileName, &B, &A},       {ByDirectoryName, &A, &B},
      {ByDate, &B, &A},           {ByDate, &A, &NoDate},      {ByCompressedSize, &B, &A},
      {ByUnCompressedSize, &A, &B} /* equal: the listed item stays first */,
      {ByRate, &B, &A},           {ByNone, &A, &B},
  };
  for (const auto& C : Cases) EXPECT_LT(CompareZipEntries(C.Mode, *C.First, *C.Second), 0) << int(C.Mode);
  EXPECT_EQ(CompareZipEntries(ByName, A, A), 0);
  // ByNone goes by the offset in the archive: both entries are at 50, so they compare equal
  // although their names differ.
  EXPECT_EQ(CompareZipEntries(ByNone, B, NoDate), 0);
  EXPECT_LT(CompareZipEntries(ByDate, A, A), 0);  // equal dates never compare equal
  // Only a to z fold: a prefix sorts first.
  EXPECT_LT(CompareZipEntries(ByFileName, Entry("", "ab", 0, 0, 0, 0), Entry("", "ABc", 0, 0, 0, 0)), 0);
}
