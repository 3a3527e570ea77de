// The archiver list file, read and written through the real profile functions.
#include <gtest/gtest.h>

#include "IniFiles.h"
#include "TuskornTestSupport.h"

namespace {
TCustomArc SampleArc(const std::string& Tag) {
  return {"e" + Tag, "n" + Tag, "pa" + Tag, "p" + Tag, "ua" + Tag, "u" + Tag, "up" + Tag, "d" + Tag, "m" + Tag};
}

bool SameArc(const TCustomArc& A, const TCustomArc& B) {
  return A.Extension == B.Extension && A.Name == B.Name && A.PackAllCmd == B.PackAllCmd && A.PackCmd == B.PackCmd &&
         A.UnPackAllCmd == B.UnPackAllCmd && A.UnPackCmd == B.UnPackCmd && A.UpdateCmd == B.UpdateCmd &&
         A.DeleteCmd == B.DeleteCmd && A.MoveCmd == B.MoveCmd;
}

TCustomArc ReadBack(int N) {
  TCustomArc Arc;
  EXPECT_TRUE(ReadArc(N, Arc)) << N;
  return Arc;
}
}  // namespace

TEST(ArcList, LiesInPlugInsBesideTheHost) {
  EXPECT_EQ(ArcListFileName(), BuildDir() + "\\PlugIns\\tuskorn.ini");
}

TEST(ArcList, WithoutTheFileThereAreNoEntries) {
  TArcListFile File;
  TCustomArc Arc = SampleArc("1");
  EXPECT_EQ(GetArcCount(), 0);
  EXPECT_FALSE(ReadArc(1, Arc));
  EXPECT_TRUE(SameArc(Arc, SampleArc("1"))) << "left as it was";
  CreateDirectoryA(File.Path().c_str(), nullptr);  // a folder of that name is no file
  EXPECT_EQ(GetArcCount(), 0);
  EXPECT_FALSE(ReadArc(1, Arc));
}

struct TCountCase {
  const char* General;
  int Count;
};
const TCountCase CountCases[] = {
    {"Count=2", 2},      {"count=2", 2},      {"  Count  = 2", 2}, {"COUNT=0x10", 16}, {"Count=0X10", 16},
    {"Count=$1F", 31},   {"Count=-1", -1},    {"Count=+3", 3},     {"Count=two", 0},   {"Count=", 0},
    {"Number=2", 0},     {"Count=\"4\"", 4},
};

TEST(ArcList, CountFollowsTheProfileRules) {
  TArcListFile File;
  for (const TCountCase& C : CountCases) {
    File.Write(std::string("[General]\r\n") + C.General + "\r\n");
    EXPECT_EQ(GetArcCount(), C.Count) << C.General;
  }
  File.Write("[ general ]\r\nCount=5\r\n");
  EXPECT_EQ(GetArcCount(), 5) << "section names match without case and blanks";
}

TEST(ArcList, EntriesReadUpToTheCount) {
  TArcListFile File;
  File.Write("[General]\r\nCount=3\r\n[PlugIn1]\r\nName=One\r\nextension = one\r\n[PlugIn3]\r\nName=Three\r\n"
             "[PlugIn4]\r\nName=Four\r\n");
  TCustomArc Arc = SampleArc("x");
  ASSERT_TRUE(ReadArc(2, Arc)) << "a missing section reads as empty fields";
  EXPECT_TRUE(SameArc(Arc, TCustomArc{}));
  EXPECT_EQ(ReadBack(1).Extension, "one");
  EXPECT_EQ(ReadBack(3).Name, "Three");
  EXPECT_FALSE(ReadArc(4, Arc)) << "above the count although the section is there";
}

struct TValueCase {
  const char* What;
  std::string Stored;
  std::string Read;
};

TEST(ArcList, ValuesReadAsTheProfileFunctionsGiveThem) {
  const TValueCase Cases[] = {
      {"blanks around the value are dropped", "  arc a %%A  ", "arc a %%A"},
      {"one pair of double quotes is dropped", "\"arc a %%A\"", "arc a %%A"},
      {"one pair of single quotes is dropped", "'arc a'", "arc a"},
      {"unpaired quotes stay", "\"arc\" a %%A", "\"arc\" a %%A"},
      {"at most 2047 characters", std::string(3000, 'x'), std::string(2047, 'x')},
  };
  TArcListFile File;
  for (const TValueCase& C : Cases) {
    File.Write("[General]\r\nCount=1\r\n[PlugIn1]\r\nPackAllCmd=" + C.Stored + "\r\n");
    EXPECT_EQ(ReadBack(1).PackAllCmd, C.Read) << C.What;
  }
}

TEST(ArcList, QuotedTemplatesSurviveAWriteAndARead) {
  TArcListFile File;
  File.WriteEntries({TCustomArc{}});
  TCustomArc Arc = SampleArc("1");
  for (const char* Template : {"\"arc.exe\" a \"%%A\"", "'x'", " \"y\" ", "\"\"", "\""}) {
    Arc.PackAllCmd = Template;
    WriteArc(1, Arc);
    EXPECT_EQ(ReadBack(1).PackAllCmd, Template);
  }
}

TEST(ArcList, RewritingOneEntryMovesItsSectionToTheEnd) {
  TArcListFile File;
  File.Write("[General]\r\nCount=3\r\n[PlugIn1]\r\nName=one\r\n[PlugIn2]\r\nName=two\r\nOther=kept?\r\n"
             "[PlugIn3]\r\nName=three\r\n");
  TCustomArc Arc = SampleArc("2");
  Arc.PackCmd = "";
  WriteArc(2, Arc);
  EXPECT_EQ(File.Sections(), (std::vector<std::string>{"General", "PlugIn1", "PlugIn3", "PlugIn2"}));
  EXPECT_EQ(GetArcCount(), 3);
  EXPECT_EQ(ReadBack(1).Name, "one");
  EXPECT_EQ(ReadBack(3).Name, "three");
  EXPECT_TRUE(SameArc(ReadBack(2), Arc));
  std::string Text = File.Content();
  std::string Section = Text.substr(Text.find("[PlugIn2]"));
  EXPECT_EQ(Section.find("Other"), std::string::npos) << "keys of the erased section are gone";
  EXPECT_LT(Section.find("Name="), Section.find("Extension=")) << "Name is written first";
  EXPECT_NE(Section.find("PackCmd=\r\n"), std::string::npos) << "empty fields are written too";
}

TEST(ArcList, RewritingTheWholeListNumbersTheRows) {
  TArcListFile File;
  File.WriteEntries({SampleArc("1"), SampleArc("2"), SampleArc("3"), SampleArc("4")});
  WriteArcList({SampleArc("b"), SampleArc("a")});
  EXPECT_EQ(File.Sections(), (std::vector<std::string>{"General", "PlugIn1", "PlugIn2"}));
  EXPECT_EQ(GetArcCount(), 2);
  EXPECT_TRUE(SameArc(ReadBack(1), SampleArc("b")));
  EXPECT_TRUE(SameArc(ReadBack(2), SampleArc("a")));

  WriteArcList({});
  EXPECT_EQ(File.Sections(), std::vector<std::string>{"General"});
  EXPECT_EQ(GetArcCount(), 0);
}

TEST(ArcList, SectionsAboveTheOldCountStay) {
  TArcListFile File;
  File.Write("[General]\r\nCount=1\r\n[PlugIn1]\r\nName=one\r\n[PlugIn3]\r\nName=three\r\nOther=x\r\n");
  WriteArcList({SampleArc("a"), SampleArc("b"), SampleArc("c")});
  EXPECT_EQ(File.Sections(), (std::vector<std::string>{"PlugIn3", "General", "PlugIn1", "PlugIn2"}));
  EXPECT_TRUE(SameArc(ReadBack(3), SampleArc("c")));
  EXPECT_NE(File.Content().find("Other=x"), std::string::npos);
}

TEST(ArcList, RefusedWritesNameTheFile) {
  TArcListFile File;
  RemoveDirectoryA((BuildDir() + "\\PlugIns").c_str());
  try {
    WriteArc(1, SampleArc("1"));
    ADD_FAILURE() << "no PlugIns folder, yet the write succeeded";
  } catch (const EIniFileException& E) {
    EXPECT_EQ(E.Message(), "Unable to write to " + File.Path());
  }
  EXPECT_THROW(WriteArcList({SampleArc("1")}), EIniFileException);
  EXPECT_FALSE(DirectoryExists(BuildDir() + "\\PlugIns")) << "the folder is not created";
}
