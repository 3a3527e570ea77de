// molbek's registration as the host sees it: records, dispatcher, getters, extension tests, About.
#include <gtest/gtest.h>

#include <cstring>

#include "HostWindow.h"
#include "LibraryRecord.h"
#include "PdlLibrary.h"
#include "SysUtils.h"
#include "MolbekLibrary.h"
#include "TestSupport.h"

namespace {
// Index is the number the library is queried with, counted from 1; the texts are what the record
// filled for it must hold, and AboutFirstLine is what its About box must begin with.
struct TPlugInCase {
  uint32_t Index;
  const char* Name;
  const char* Description;
  const char* TypeName;
  const char* Extension;
  const char* AboutFirstLine;
};
const TPlugInCase PlugInCases[] = {
    {1, "ZIP files Plugin", "ZIP files plug-in for Velgrane Tessivant", "ZIP Archive", "ZIP",
     "ZIP plugin for Velgrane Tessivant"},
    {2, "TAR Plugin", "TAR plug-in for Velgrane Tessivant", "TAR Archive", "TAR", "TAR plugin for Velgrane Tessivant"},
    {3, "CAB Plugin", "CAB plug-in for Velgrane Tessivant", "Cabinet", "CAB", "CAB plugin for Velgrane Tessivant"},
};
}  // namespace

TEST(MolbekRegistration, WritesLibraryRecordAndLeavesHostFields) {
  ExpectLibraryRecord(Molbek(), {"molbek.pdl", 3, lfStandardArc, false});
  const unsigned char* Bytes = Molbek().RecordBytes().data();
  EXPECT_TRUE(Untouched(Bytes, 541, 804)) << "Description and padding";
  // LibName begins at offset 4 and takes ten characters and a NUL, so the check starts at 4 + 11 =
  // 15. It shows that the name is copied without clearing the rest of its field.
  EXPECT_TRUE(Untouched(Bytes, 4 + sizeof("molbek.pdl"), 265)) << "bytes after LibName's NUL";
}

TEST(MolbekRegistration, FillsEachPlugInRecord) {
  for (const TPlugInCase& C : PlugInCases) {
    SCOPED_TRACE(C.Name);
    THostPlugIn PlugIn = Molbek().QueryPlugIn(C.Index);
    ASSERT_EQ(PlugIn.FillResult, prOk);
    TPlugInInfo* I = PlugIn.Info();
    EXPECT_STREQ(I->Name, C.Name);
    EXPECT_STREQ(I->Description, C.Description);
    EXPECT_STREQ(I->TypeName, C.TypeName);
    EXPECT_STREQ(I->Extension, C.Extension);
    EXPECT_EQ(I->PlugInKind, 3);
    EXPECT_EQ(I->Reserved, 0);
    EXPECT_EQ(I->Flags, piStandardArc);
    EXPECT_NE(I->GetPlugInFunc, nullptr);
    const unsigned char* Bytes = PlugIn.Record.data();
    // The ranges checked from here on belong to the host or are padding; a plug-in that cleared
    // the whole record before filling it would fail here even with the right texts.
    EXPECT_TRUE(Untouched(Bytes, 0, 4)) << "HostHeader";
    EXPECT_TRUE(Untouched(Bytes, 526, 528)) << "padding";
    EXPECT_TRUE(Untouched(Bytes, 793, 1315)) << "HostText1 and HostText2";
    EXPECT_TRUE(Untouched(Bytes, 1584, 1592)) << "HostValue and PlugInData";
  }
}

TEST(MolbekRegistration, BadIndexLeavesRecordUntouched) {
  // 0 and 4 lie just outside the valid 1 to 3, and 0xFFFFFFFF would pass a bounds check that read
  // the index as a signed -1.
  for (uint32_t Index : {0u, 4u, 0xFFFFFFFFu}) {
    THostPlugIn PlugIn = Molbek().QueryPlugIn(Index);
    EXPECT_EQ(PlugIn.FillResult, prBadIndex) << Index;
    EXPECT_TRUE(Untouched(PlugIn.Record.data(), 0, sizeof(TPlugInInfo))) << Index;
  }
}

TEST(MolbekRegistration, GettersAnswerOnlyTheirThreeIds) {
  for (const TPlugInCase& C : PlugInCases) {
    THostPlugIn PlugIn = Molbek().QueryPlugIn(C.Index);
    // The refused numbers include negative, zero and large ones as well as some between and around
    // the ids in use, so a getter that answers by range would be caught.
    for (int32_t Id : {-1, 0, 1, 3, 6, 7, 12, 17, 18, 1000}) EXPECT_EQ(PlugIn.Function(Id), nullptr) << C.Name << Id;
    for (int32_t Id : {pfAbout, pfProcessArchive, pfTestExtension}) {
      void* First = PlugIn.Function(Id);
      EXPECT_NE(First, nullptr) << C.Name << Id;
      // A second query fills a separate record, so equal pointers show that the function does not
      // depend on which record asked for it.
      EXPECT_EQ(Molbek().QueryPlugIn(C.Index).Function(Id), First) << C.Name << Id << ": a record filled again";
    }
  }
  // Each plug-in has functions of its own.
  EXPECT_NE(Molbek().QueryPlugIn(1).Function(pfAbout), Molbek().QueryPlugIn(2).Function(pfAbout));
}

TEST(MolbekRegistration, RegistersAgainWithTheSameValues) {
  // A copy is taken before Init runs again on the same record, so that the comparison is with the
  // bytes of the first registration.
  std::vector<unsigned char> Before = Molbek().RecordBytes();
  TInitPlugInLib Init = Molbek().Init();
  host::Guarded([&] { Init(Molbek().Info()); });
  EXPECT_EQ(Molbek().RecordBytes(), Before);
}

struct TExtensionCase {
  const char* FileName;
  int Zip, Tar, Cab;
};
// The cases turn on where the last dot stands: "x.tar.gz" has the extension GZ and no plug-in
// takes it, the dot in "C:\dir.zip\file" belongs to a folder, and "D:zip" has no dot at all.
const TExtensionCase ExtensionCases[] = {
    {"C:\\Data\\Backup.zip", prOk, prNo, prNo},
    {"BACKUP.ZIP", prOk, prNo, prNo},
    {"backup.Zip", prOk, prNo, prNo},
    {"backup.zip.old", prNo, prNo, prNo},
    {"backup.zipx", prNo, prNo, prNo},
    {"backup", prNo, prNo, prNo},
    {"backup.", prNo, prNo, prNo},
    {"C:\\dir.zip\\file", prNo, prNo, prNo},
    {"D:zip", prNo, prNo, prNo},
    {"x.tar.gz", prNo, prNo, prNo},
    {"C:\\a\\x.tar", prNo, prOk, prNo},
    {"\\\\srv\\share\\setup.CaB", prNo, prNo, prOk},
    {"", prNo, prNo, prNo},
};

TEST(MolbekRegistration, ExtensionTestsUpperCaseTheLastExtension) {
  for (const TExtensionCase& C : ExtensionCases) {
    int Expected[] = {C.Zip, C.Tar, C.Cab};
    for (uint32_t Index = 1; Index <= 3; ++Index) {
      THostPlugIn PlugIn = Molbek().QueryPlugIn(Index);
      auto Test = reinterpret_cast<TTestExtension>(PlugIn.Function(pfTestExtension));
      // Expected counts from 0 and the plug-ins from 1: for "C:\a\x.tar", Index 2 reads
      // Expected[1], which is prOk, while 1 and 3 read prNo.
      EXPECT_EQ(Test(PlugIn.Info(), 0, C.FileName), Expected[Index - 1]) << C.FileName << " plug-in " << Index;
    }
  }
}

TEST(MolbekRegistration, AboutBoxIsOwnedByHostWindowAndAnswersOk) {
  for (const TPlugInCase& C : PlugInCases) {
    SCOPED_TRACE(C.Name);
    THostPlugIn PlugIn = Molbek().QueryPlugIn(C.Index);
    auto About = reinterpret_cast<TAboutPlugIn>(PlugIn.Function(pfAbout));
    HWND Owner = HostWindow();
    std::string Caption, Text;
    HWND BoxOwner = nullptr;
    // The three plug-ins share this caption, so the driver cannot tell their boxes apart by it;
    // the text checked afterwards does.
    TWindowDriver Driver(
        [](HWND W) { return WindowText(W) == "Velgrane Tessivant Standart archive operations Plug-In"; },
        [&](HWND W) {
          Caption = WindowText(W);
          Text = DialogStaticText(W);
          BoxOwner = GetWindow(W, GW_OWNER);
          ClickButton(W, "OK");
        });
    EXPECT_EQ(About(PlugIn.Info(), Owner), prOk);
    ASSERT_TRUE(Driver.Join());
    EXPECT_EQ(BoxOwner, Owner);
    // A search backwards from position 0 can match at the very start alone, so this is a prefix
    // test, and the rest of the box's text stays free to change.
    EXPECT_EQ(Text.rfind(std::string(C.AboutFirstLine) + "\r\n\r\nVelgrane Project.\r\n", 0), 0u) << Text;
  }
}
