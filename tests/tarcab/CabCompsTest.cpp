// The cabinet library's file callbacks: open flags, temporary names, file times and attributes,
// and the path helpers.
#include <gtest/gtest.h>

#include "CabComps.h"
#include "LongPaths.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
// Checks the file functions that the cabinet library calls back into. The Cab functions wrap
// Windows calls in C runtime style: they take cabO_ flags, answer -1 or false on failure and put
// the Windows error code in Err. The Fci functions have the form the library expects and record
// what they open in the current TCabFiles, which closes and deletes the leftovers when it is
// destroyed. The remaining tests cover file dates and attributes and the joining of path parts.
struct TOpenCase {
  const char* Name;
  bool Exists;  // the file holds "old" before the open
  int OFlag;
  DWORD Error;        // 0: the open succeeds
  const char* After;  // content after writing "new" and closing; nullptr: the file is gone
};
// A row with an error expects the open to fail and an existing file to keep its content; the other
// rows write three bytes and look at what is left. The temporary row expects no file, because
// closing the handle deletes it.
const TOpenCase OpenCases[] = {
    {"ReadOnlyMissing", false, cabO_RDONLY, ERROR_FILE_NOT_FOUND, nullptr},
    {"ExclusiveCreateExisting", true, cabO_WRONLY | cabO_CREAT | cabO_EXCL, ERROR_FILE_EXISTS, "old"},
    {"CreateTruncatesExisting", true, cabO_WRONLY | cabO_CREAT | cabO_TRUNC, 0, "new"},
    {"TruncateMissing", false, cabO_WRONLY | cabO_TRUNC, ERROR_FILE_NOT_FOUND, nullptr},
    {"CreateKeepsExisting", true, cabO_RDWR | cabO_CREAT, 0, "new"},
    {"AppendWritesAtTheEnd", true, cabO_WRONLY | cabO_APPEND, 0, "oldnew"},
    {"TemporaryIsDeletedOnClose", false, cabO_RDWR | cabO_CREAT | cabO_TEMPORARY, 0, nullptr},
    {"BinaryAndTextBitsDoNothing", true, cabO_RDWR | cabO_BINARY | 0x4000, 0, "new"},
};

// 2020-06-15 10:20:30 as a DOS date and time.
constexpr USHORT SomeDate = (40 << 9) | (6 << 5) | 15;
// DOS times count seconds in steps of two, so 30 seconds are stored as 15. An even number is
// needed for the exact comparison after the round trip.
constexpr USHORT SomeTime = (10 << 11) | (20 << 5) | 15;
}  // namespace

TEST(CabComps, OpenFlagsMapOntoTheWindowsCreation) {
  for (const TOpenCase& C : OpenCases) {
    SCOPED_TRACE(C.Name);
    TScratchDir Dir;
    std::string Path = Dir / "f.bin";
    if (C.Exists) Dir.WriteFile("f.bin", "old");
    int Err = 0;
    INT_PTR Handle = CabFileOpen(Path.c_str(), C.OFlag, 0, Err);
    if (C.Error != 0) {
      EXPECT_EQ(Handle, -1);
      EXPECT_EQ(DWORD(Err), C.Error);
    } else {
      ASSERT_NE(Handle, -1);
      EXPECT_EQ(CabFileWrite(Handle, "new", 3, Err), 3);
      EXPECT_EQ(CabFileClose(Handle, Err), 0);
    }
    // This is checked after a refused open too: an exclusive create that fails must not have
    // touched the old content.
    if (C.After)
      EXPECT_EQ(ReadWholeFile(Path), C.After);
    else
      EXPECT_FALSE(FileExists(Path));
  }
}

TEST(CabComps, SeekReadAndDeleteReportFailures) {
  TScratchDir Dir;
  std::string Path = Dir.WriteFile("f.bin", "0123456789");
  int Err = 0;
  INT_PTR Handle = CabFileOpen(Path.c_str(), cabO_RDONLY, 0, Err);
  ASSERT_NE(Handle, -1);
  // The third argument is the origin: 0 is the start, 1 the current position and 2 the end. The
  // file has 10 bytes, so 3 back from the end is 7, and one step on from there is 8.
  EXPECT_EQ(CabFileSeek(Handle, -3, 2, Err), 7);
  EXPECT_EQ(CabFileSeek(Handle, 1, 1, Err), 8);
  char Buffer[8] = {};
  // Only two bytes are left after position 8. A short read gives the count that was read and is
  // not a failure.
  EXPECT_EQ(CabFileRead(Handle, Buffer, 8, Err), 2);
  EXPECT_STREQ(Buffer, "89");
  // A position before the start is refused with Windows' own error code.
  EXPECT_EQ(CabFileSeek(Handle, -1, 0, Err), -1);
  EXPECT_EQ(DWORD(Err), DWORD(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(CabFileClose(Handle, Err), 0);
  EXPECT_EQ(CabFileDelete(Path.c_str(), Err), 0);
  EXPECT_EQ(CabFileDelete(Path.c_str(), Err), -1);
  EXPECT_EQ(DWORD(Err), DWORD(ERROR_FILE_NOT_FOUND));
}

// The name is held by a file made for it, so no other program can take it meanwhile.
TEST(CabComps, TempFileIsMadeFreshKeptAndFitsTheBuffer) {
  char Name[MAX_PATH], Other[MAX_PATH];
  ASSERT_TRUE(CabGetTempFile(Name, MAX_PATH));
  // The first file still exists, so the second call has to find another name.
  ASSERT_TRUE(CabGetTempFile(Other, MAX_PATH));
  EXPECT_EQ(ExtractFileName(Name).substr(0, 3), "stc");
  EXPECT_TRUE(FileExists(Name));
  EXPECT_STRNE(Name, Other);
  DeleteFileA(Name);
  DeleteFileA(Other);
  // Four characters cannot hold the full path, so the call fails instead of cutting the name.
  EXPECT_FALSE(CabGetTempFile(Name, 4));
}

TEST(CabComps, AFileBesideItsTargetIsNewAndTheTargetStays) {
  TScratchDir Dir;
  std::wstring Target = AnsiToWide(Dir.WriteFile("t.txt", "old"));
  std::wstring First, Second;
  int Err = 0;
  INT_PTR A = CabCreateFileBeside(Target, First, Err);
  // Both files are open at the same time beside one target, so their names must differ.
  INT_PTR B = CabCreateFileBeside(Target, Second, Err);
  ASSERT_NE(A, -1);
  ASSERT_NE(B, -1);
  EXPECT_NE(First, Second);
  EXPECT_EQ(First.substr(0, First.find_last_of(L'\\')), Target.substr(0, Target.find_last_of(L'\\')));
  EXPECT_EQ(CabFileClose(A, Err), 0);
  EXPECT_EQ(CabFileClose(B, Err), 0);
  EXPECT_EQ(ReadWholeFile(Dir / "t.txt"), "old");
  // The target's folder does not exist, and it is not created for the caller.
  EXPECT_EQ(CabCreateFileBeside(AnsiToWide(Dir / "no\\such\\t.txt"), First, Err), -1);
}

// Whatever the library left open or reserved is closed and deleted with its owner.
TEST(CabComps, FilesLeftByTheLibraryGoWithTheirOwner) {
  TScratchDir Dir;
  std::string Path = Dir.WriteFile("held.bin", "x");
  char Temp[MAX_PATH];
  {
    TCabFiles Files;
    // Scope makes Files the current owner for the Fci callbacks, which have no parameter for it.
    // Being declared later, it ends first, so the current owner is reset before Files cleans up.
    TCabFilesScope Scope(Files);
    int Err = 0;
    // This handle is dropped on purpose, as when the library stops early; only Files can close it.
    ASSERT_NE(FciOpen(Path.data(), cabO_RDONLY, 0, &Err, nullptr), -1);
    ASSERT_TRUE(FciGetTempFile(Temp, MAX_PATH, nullptr));
    // An exclusive create must succeed on a name that FciGetTempFile has just given out. The test
    // closes this handle but does not delete the file, which must still be gone once Files is.
    INT_PTR Reserved = FciOpen(Temp, cabO_RDWR | cabO_CREAT | cabO_EXCL, 0, &Err, nullptr);
    ASSERT_NE(Reserved, -1) << Err;
    EXPECT_EQ(FciClose(Reserved, &Err, nullptr), 0);
    EXPECT_EQ(CurrentCabFiles(), &Files);
  }
  EXPECT_EQ(CurrentCabFiles(), nullptr);
  // Windows would refuse this delete if the handle from the first FciOpen were still open without
  // delete sharing.
  EXPECT_TRUE(DeleteFileA(Path.c_str())) << "the handle stays open";
  EXPECT_FALSE(FileExists(Temp));
}

TEST(CabComps, FileInfoRoundTripsDateTimeAndTheFourAttributes) {
  TScratchDir Dir;
  std::string Path = Dir.WriteFile("f.bin", "x");
  int Err = 0;
  // The extra bit 0x80 is not one of the four attributes kept, so only hidden and archive come
  // back below.
  ASSERT_TRUE(CabSetFileInfo(AnsiToWide(Path), SomeDate, SomeTime, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | 0x80, Err));
  USHORT Date = 0, Time = 0, Attribs = 0;
  INT_PTR Handle = CabGetOpenInfo(Path.c_str(), Date, Time, Attribs, Err);
  ASSERT_NE(Handle, -1);
  EXPECT_EQ(CabFileClose(Handle, Err), 0);
  EXPECT_EQ(Date, SomeDate);
  EXPECT_EQ(Time, SomeTime);
  EXPECT_EQ(Attribs, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  WIN32_FILE_ATTRIBUTE_DATA Data;
  ASSERT_TRUE(GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Data));
  // The cabinet holds one date and time per file, and it is set as both creation and last write
  // time.
  EXPECT_EQ(CompareFileTime(&Data.ftCreationTime, &Data.ftLastWriteTime), 0);
  EXPECT_FALSE(CabSetFileInfo(AnsiToWide(Dir / "missing"), SomeDate, SomeTime, 0, Err));
  EXPECT_EQ(DWORD(Err), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(CabComps, JoinPathPartsPutsOneBackslashBetweenParts) {
  struct TCase {
    std::vector<std::string> Parts;
    const char* Out;
  };
  // Empty parts add no backslash, doubled ones at a joint become one, and those at the outer ends
  // stay.
  const TCase Cases[] = {{{"a", "b"}, "a\\b"},        {{"a\\", "\\b"}, "a\\b"}, {{"a\\", "b"}, "a\\b"},
                         {{"", "b", ""}, "b"},        {{"", ""}, ""},           {{"c:\\x\\", "y\\z"}, "c:\\x\\y\\z"},
                         {{"\\a", "b\\"}, "\\a\\b\\"}};
  for (const TCase& C : Cases) EXPECT_EQ(JoinPathParts(C.Parts), C.Out);
  // Only one leading backslash is taken off, even where two stand.
  EXPECT_EQ(StripLeadingBackslash("\\\\x"), "\\x");
  EXPECT_EQ(StripLeadingBackslash("x\\"), "x\\");
}

