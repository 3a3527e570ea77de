// Path routines of the runtime on roots, UNC paths and folders whose names hold dots.
#include <gtest/gtest.h>

#include <cstdint>

#include "SysUtils.h"

TEST(PathRoutines, SplitRootsNamesAndExtensions) {
  struct TSplitCase {
    const char* Name;
    const char* Path;
    const char* Dir;
    const char* Ext;
  };
  const TSplitCase Cases[] = {
      {"C:\\", "C:\\", "C:\\", ""},
      {"C:", "C:", "C:", ""},
      {"C:f.txt", "C:", "C:", ".txt"},
      {"C:\\f.txt", "C:\\", "C:\\", ".txt"},
      {"C:\\dir\\", "C:\\dir\\", "C:\\dir", ""},
      {"C:\\a.b\\c", "C:\\a.b\\", "C:\\a.b", ""},
      {"C:\\a.b\\c.txt", "C:\\a.b\\", "C:\\a.b", ".txt"},
      {"C:\\dir.ext\\", "C:\\dir.ext\\", "C:\\dir.ext", ""},
      {"\\\\srv\\share\\f.x", "\\\\srv\\share\\", "\\\\srv\\share", ".x"},
      {"\\f", "\\", "\\", ""},
      {"archive.tar.gz", "", "", ".gz"},
      {"name.", "", "", "."},
      {"", "", "", ""},
  };
  for (const TSplitCase& C : Cases) {
    EXPECT_EQ(ExtractFilePath(C.Name), C.Path) << C.Name;
    EXPECT_EQ(ExtractFileDir(C.Name), C.Dir) << C.Name;
    EXPECT_EQ(ExtractFileExt(C.Name), C.Ext) << C.Name;
  }
}

TEST(NumberRoutines, StrToIntReadsDecimalAndHexIntegers) {
  struct TNumberCase {
    const char* S;
    int Value;  // StrToIntDef with the default 7
  };
  const TNumberCase Cases[] = {
      {" 42 ", 42},
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"2147483648", 7},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$100000000", 7},
      {"", 7},
      {"12a", 7},
      {"$", 7},
  };
  for (const TNumberCase& C : Cases) EXPECT_EQ(StrToIntDef(C.S, 7), C.Value) << C.S;
  EXPECT_THROW(StrToInt("x"), EConvertError);
}

TEST(TextRoutines, AnsiAndOemCodePagesConvertBothWays) {
  // Western code pages: u-umlaut and sharp s are FC DF in ANSI 1252, 81 E1 in OEM 437.
  ASSERT_EQ(GetACP(), 1252u);
  ASSERT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(AnsiToOem("Gr\xFC\xDF.txt"), "Gr\x81\xE1.txt");
  EXPECT_EQ(OemToAnsi("Gr\x81\xE1.txt"), "Gr\xFC\xDF.txt");
  EXPECT_EQ(AnsiToOem(""), "");
}
