// The checks of a library record that do not depend on which library filled it.
#include "LibraryRecord.h"

#include <gtest/gtest.h>

#include <cstring>

// Compares the record a library filled with the values its case expects, and with a few fixed ones
// that hold for all cases. The checks are EXPECT ones, so a mismatch doesn't hide later
// mismatches; the last two need the record's bytes filled with a known pattern beforehand.
void ExpectLibraryRecord(TPdlLibrary& Library, const TLibraryRecordCase& Expected) {
  const TPlugInLibInfo* L = Library.Info();
  const unsigned char* Bytes = Library.RecordBytes().data();
  EXPECT_STREQ(L->LibName, Expected.LibName);
  EXPECT_EQ(L->MajorVersion, 1);
  EXPECT_EQ(L->MinorVersion, 0);
  EXPECT_EQ(L->PlugInCount, Expected.PlugInCount);
  EXPECT_EQ(L->InfoCount, Expected.PlugInCount);
  EXPECT_EQ(L->LibFlags, Expected.LibFlags);
  EXPECT_EQ(L->Reserved, nullptr);
  EXPECT_EQ(L->ConfigureLib != nullptr, Expected.Configurable) << "ConfigureLib";
  EXPECT_NE(L->GetPlugInInfo, nullptr);
  EXPECT_GT(std::strlen(L->Copyright), 0u);
  EXPECT_TRUE(Untouched(Bytes, 0, 4)) << "HostHeader";
  EXPECT_TRUE(Untouched(Bytes, 265, 268)) << "padding";
}
