// The cabinet header reader on built cabinets and on the damaged ones of the shared fixtures.
#include <gtest/gtest.h>

#include "CabHeader.h"
#include "CabTestCabinets.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {
// Feeds cabinet bytes from memory to ReadCabinetHeader and returns the header it fills in; the
// name "t.cab" serves only for messages. The tests compare the fields of a well-formed cabinet
// with the values it was built from, and then the exact message for each kind of damage.
TCabHeader HeaderOfBytes(const std::string& Bytes) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  TCabHeader Header;
  ReadCabinetHeader(Stream, "t.cab", Header);
  return Header;
}
}  // namespace

TEST(CabHeader, ReadsTheSetNamesAndFolders) {
  // The second argument gives the previous and next cabinet, the set ID 77 and the number 2 within
  // the set.
  TCabHeader H = HeaderOfBytes(BuildStoredCabinet({{"a", "x"}, {"b", "y"}}, {"p.cab", "n.cab", 77, 2}));
  EXPECT_EQ(H.PrevCabinet, "p.cab");
  EXPECT_EQ(H.NextCabinet, "n.cab");
  EXPECT_EQ(H.NextDisk, "disk");
  EXPECT_EQ(H.SetID, 77);
  EXPECT_EQ(H.CabinetNo, 2);
  EXPECT_EQ(H.FileCount, 2);
  ASSERT_EQ(H.Folders.size(), 1u);
  EXPECT_EQ(H.Folders[0].Compression, 0);
}

TEST(CabHeader, RejectsDamage) {
  std::string Good = BuildStoredCabinet({{"a", "x"}}, {"", std::string(300, 'n')});
  EXPECT_EQ(FailureMessage<Exception>([&] { HeaderOfBytes(Good); }),
            "The cabinet t.cab is damaged: a name in it is too long");
  const char* const CutShort = "The file t.cab is not a cabinet or is damaged: its records end early";
  EXPECT_EQ(FailureMessage<Exception>([&] { HeaderOfBytes("MSCF" + std::string(20, '\0')); }), CutShort);
  // The cut falls inside the 300-character name, so the data ends before the name does.
  EXPECT_EQ(FailureMessage<Exception>([&] { HeaderOfBytes(Good.substr(0, 60)); }), CutShort);
  // These 44 bytes cover the fixed 36-byte header, so the wrong signature is what gets reported.
  EXPECT_EQ(FailureMessage<Exception>([&] { HeaderOfBytes("MSCX" + std::string(40, '\0')); }),
            "Cabinet file does not have the correct format");
}
