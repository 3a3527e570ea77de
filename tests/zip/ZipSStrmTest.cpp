// The engine's file stream and the string table its errors come from.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZipLib.h"
#include "ZipStrRes.h"

TEST(LFNFileStream, WritesPendingBytesBeforeClosingAndRefusesAfterwards) {
  TScratchDir Dir;
  std::string Name = Dir / "a.bin";
  {
    TLFNFileStream Stream(Name, fmCreate);
    Stream.WriteBuffer("hello", 5);
    EXPECT_EQ(ReadWholeFile(Name), "") << "still in the buffer";
    EXPECT_NE(Stream.GetHandle(), INVALID_HANDLE_VALUE);
  }
  EXPECT_EQ(ReadWholeFile(Name), "hello");
  TLFNFileStream Stream(Name, fmOpenReadWrite);
  Stream.Seek(0, soEnd);
  Stream.WriteBuffer("!", 1);
  Stream.Close();
  EXPECT_EQ(ReadWholeFile(Name), "hello!");
  EXPECT_THROW(Stream.Position(), EStreamError);
  EXPECT_THROW(TLFNFileStream(Dir / "missing", fmOpenRead), EFOpenError);
}

TEST(StringTable, StreamTextsComeFromTheResource) {
  struct {
    int Id;
    const char* Text;
  } const Cases[] = {{1, "Seek error"}, {2, "Invalid seek origin (%d)"}, {3, "Putback overflow"},
                     {7, "Cannot write to a resource stream"}, {8, ""}, {0, ""}, {-1, ""}};
  for (const auto& Case : Cases) EXPECT_EQ(LoadTableString("S_Stream", Case.Id), Case.Text) << Case.Id;
  EXPECT_EQ(LoadTableString("s_stream", 4), "Cannot find resource") << "table names ignore case";
  EXPECT_EQ(FailureMessage<Exception>([] { LoadTableString("S_Nothing", 1); }), "No such string resource: S_Nothing");
  TMemoryStream Inner;
  TS_BufferStream Stream(Inner);
  EXPECT_EQ(FailureMessage<EStreamError>([&] { Stream.PutBack(1); }), "Putback overflow");
  TS_StringResource Empty("");
  EXPECT_EQ(FailureMessage<EOutOfResources>([&] { Empty.GetString(1); }), "Cannot lock string resource");
}

TEST(StringTable, TheLibraryCarriesTheTable) {
  TModuleHandle Library(LoadLibraryExA(BuiltFile("molbek.pdl").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(Library);
  EXPECT_NE(FindResourceA(Library.Get(), "S_STREAM", "S_STRINGTABLE"), nullptr);
}
