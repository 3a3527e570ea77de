// tuskorn's registration as the host sees it: one plug-in per entry of the archiver list file,
// its records, getter, extension test, About box and configure entries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "HostWindow.h"
#include "LibraryRecord.h"
#include "PdlLibrary.h"
#include "TuskornTestSupport.h"

namespace {
TCustomArc Entry(const std::string& Extension, const std::string& Name) {
  TCustomArc Arc;
  Arc.Extension = Extension;
  Arc.Name = Name;
  return Arc;
}

class TuskornRegistration : public testing::Test {
 protected:
  void Register(const std::vector<TCustomArc>& Entries) {
    File.WriteEntries(Entries);
    Library = LoadTuskorn();
  }
  TArcListFile File;
  std::unique_ptr<TPdlLibrary> Library;
};
}  // namespace

TEST_F(TuskornRegistration, WritesLibraryRecordWithTheConfiguredCount) {
  Register({Entry("rar", "RAR archive"), Entry("arj", "ARJ archive")});
  ExpectLibraryRecord(*Library, {"tuskorn.pdl", 2, lfCustomArc, true});
  TPlugInLibInfo* L = Library->Info();
  EXPECT_STREQ(L->Description, "Custom archives");
  for (size_t I = std::strlen("Custom archives"); I < sizeof(L->Description); ++I)
    EXPECT_EQ(L->Description[I], '\0') << "the description is padded with NUL bytes, at " << I;
  EXPECT_TRUE(Untouched(Library->RecordBytes().data(), 802, 804)) << "padding";
}

TEST_F(TuskornRegistration, FillsOneRecordPerEntry) {
  Register({Entry("rar", "RAR archive"), Entry(std::string(300, 'e'), std::string(300, 'n'))});
  THostPlugIn Rar = Library->QueryPlugIn(1);
  ASSERT_EQ(Rar.FillResult, prOk);
  TPlugInInfo* I = Rar.Info();
  EXPECT_STREQ(I->Name, "rar archive files Plugin");
  EXPECT_STREQ(I->Description, "rar archive files plug-in for Velgrane Tessivant");
  EXPECT_STREQ(I->TypeName, "RAR archive");
  EXPECT_STREQ(I->Extension, "rar");
  EXPECT_EQ(I->PlugInKind, 3);
  EXPECT_EQ(I->Reserved, 0);
  EXPECT_EQ(I->Flags, piCustomArc);
  EXPECT_EQ(I->PlugInData, 1);
  const unsigned char* Bytes = Rar.Record.data();
  EXPECT_TRUE(Untouched(Bytes, 0, 4)) << "HostHeader";
  EXPECT_TRUE(Untouched(Bytes, 526, 528)) << "padding";
  EXPECT_TRUE(Untouched(Bytes, 793, 1315)) << "HostText1 and HostText2";
  EXPECT_TRUE(Untouched(Bytes, 1584, 1588)) << "HostValue";

  THostPlugIn Long = Library->QueryPlugIn(2);
  ASSERT_EQ(Long.FillResult, prOk);
  EXPECT_EQ(std::string(Long.Info()->Extension), std::string(260, 'e'));
  EXPECT_EQ(std::string(Long.Info()->TypeName), std::string(260, 'n'));
  EXPECT_EQ(std::string(Long.Info()->Name), std::string(260, 'e'));
  EXPECT_EQ(Long.Info()->PlugInData, 2);
}

TEST_F(TuskornRegistration, IndexesOutsideTheCountLeaveTheRecordUntouched) {
  Register({Entry("rar", "RAR archive"), Entry("arj", "ARJ archive")});
  for (uint32_t Index : {0u, 3u, 0xFFFFFFFFu}) {
    THostPlugIn PlugIn = Library->QueryPlugIn(Index);
    EXPECT_EQ(PlugIn.FillResult, prBadIndex) << Index;
    EXPECT_TRUE(Untouched(PlugIn.Record.data(), 0, sizeof(TPlugInInfo))) << Index;
  }
}

TEST_F(TuskornRegistration, NoFileOrNoPositiveCountOffersNoPlugIn) {
  for (const char* Content : {"", "[General]\r\nCount=-1\r\n[PlugIn1]\r\nName=x\r\n"}) {
    if (*Content) File.Write(Content);
    Library = LoadTuskorn();
    EXPECT_EQ(Library->Info()->PlugInCount, *Content ? -1 : 0);
    EXPECT_EQ(Library->QueryPlugIn(1).FillResult, prBadIndex);
  }
}

TEST_F(TuskornRegistration, EntryGoneSinceRegistrationAnswersNo) {
  Register({Entry("rar", "RAR archive"), Entry("arj", "ARJ archive")});
  File.WriteEntries({Entry("rar", "RAR archive")});
  THostPlugIn Gone = Library->QueryPlugIn(2);
  EXPECT_EQ(Gone.FillResult, prNo);
  EXPECT_TRUE(Untouched(Gone.Record.data(), 0, sizeof(TPlugInInfo)));
  EXPECT_EQ(Library->Info()->PlugInCount, 2) << "the count stays until the next registration";
}

TEST_F(TuskornRegistration, GetterAnswersItsFourIds) {
  Register({Entry("rar", "RAR archive"), Entry("arj", "ARJ archive")});
  THostPlugIn PlugIn = Library->QueryPlugIn(1);
  for (int32_t Id : {-1, 0, 3, 6, 17, 18, 99}) EXPECT_EQ(PlugIn.Function(Id), nullptr) << Id;
  for (int32_t Id : {pfConfigure, pfAbout, pfProcessArchive, pfTestExtension}) {
    EXPECT_NE(PlugIn.Function(Id), nullptr) << Id;
    EXPECT_EQ(PlugIn.Function(Id), Library->QueryPlugIn(2).Function(Id)) << "one getter serves every plug-in";
  }
}

struct TExtensionCase {
  const char* FileName;
  int Rar, DottedRar, TarGz, Empty;
};
const TExtensionCase ExtensionCases[] = {
    {"x.rar", prOk, prOk, prNo, prNo},
    {"C:\\Data\\X.RAR", prOk, prOk, prNo, prNo},
    {"x.tar.rar", prOk, prOk, prNo, prNo},
    {"x.rar.bak", prNo, prNo, prNo, prNo},
    {"x", prNo, prNo, prNo, prNo},
    {"x.", prNo, prNo, prNo, prNo},
    {"C:\\a.rar\\x", prNo, prNo, prNo, prNo},
    {"x.tar.gz", prNo, prNo, prNo, prNo},
    {"", prNo, prNo, prNo, prNo},
};

TEST_F(TuskornRegistration, ExtensionTestComparesTheLastExtensionUpperCased) {
  Register({Entry("rar", "RAR"), Entry(".Rar", "dotted"), Entry("tar.gz", "TGZ"), Entry("", "none")});
  for (const TExtensionCase& C : ExtensionCases) {
    int Expected[] = {C.Rar, C.DottedRar, C.TarGz, C.Empty};
    for (uint32_t Index = 1; Index <= 4; ++Index) {
      THostPlugIn PlugIn = Library->QueryPlugIn(Index);
      auto Test = reinterpret_cast<TTestExtension>(PlugIn.Function(pfTestExtension));
      EXPECT_EQ(host::Guarded([&] { return Test(PlugIn.Info(), 0, C.FileName); }), Expected[Index - 1])
          << C.FileName << " plug-in " << Index;
    }
  }
}

TEST_F(TuskornRegistration, ExtensionTestReadsTheEntryAfresh) {
  Register({Entry("rar", "RAR")});
  THostPlugIn PlugIn = Library->QueryPlugIn(1);
  auto Test = reinterpret_cast<TTestExtension>(PlugIn.Function(pfTestExtension));
  File.WriteEntries({Entry("arj", "ARJ")});
  EXPECT_EQ(Test(PlugIn.Info(), 0, "x.arj"), prOk);
  EXPECT_EQ(Test(PlugIn.Info(), 0, "x.rar"), prNo);
  File.Write("");
  EXPECT_EQ(Test(PlugIn.Info(), 0, "x.arj"), prNo) << "an entry that cannot be read";
}

TEST_F(TuskornRegistration, AboutBoxIsOwnedByTheHostWindow) {
  Register({Entry("rar", "RAR")});
  THostPlugIn PlugIn = Library->QueryPlugIn(1);
  auto About = reinterpret_cast<TAboutPlugIn>(PlugIn.Function(pfAbout));
  std::string Text;
  HWND BoxOwner = nullptr;
  TWindowDriver Driver([](HWND W) { return WindowText(W) == "Velgrane Tessivant Custom archive operations Plug-In"; },
                       [&](HWND W) {
                         Text = DialogStaticText(W);
                         BoxOwner = GetWindow(W, GW_OWNER);
                         ClickButton(W, "OK");
                       });
  EXPECT_EQ(About(PlugIn.Info(), HostWindow()), prOk);
  ASSERT_TRUE(Driver.Join());
  EXPECT_EQ(BoxOwner, HostWindow());
  EXPECT_EQ(Text, std::string("Archive files support plugin for Velgrane Tessivant\r\n\r\nVelgrane Project.\r\n") +
                      Library->Info()->Copyright);
}

