// Expanding command templates: every variable, the case rules, short and folder forms, glued text,
// quoting, empty lists, and the unpack forms.
#include <gtest/gtest.h>

#include "ArcTools.h"
#include "CmdTemplate.h"
#include "TuskornTestSupport.h"

namespace {
std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

struct TTemplateCase {
  const char* What;
  const char* Template;
  const char* Expected;  // {KEY}: a value of the fixture
};

template <size_t N>
void ExpectExpansions(const TTemplateCase (&Cases)[N], const TCommandValues& Values, const TPlaceholders& Keys) {
  for (const TTemplateCase& C : Cases)
    EXPECT_EQ(BuildCommandLine(C.Template, Values), Fill(C.Expected, Keys)) << C.What << ": " << C.Template;
}

// Selected items whose names have blanks and short forms of their own.
class CommandTemplate : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* Name : {"b c.txt", "a.txt", "list.tmp", "old arc.cab"}) Scratch.WriteFile(Name, "x");
    for (const char* Name : {"d e", "sub", "tmp dir", "My Out", "out"}) CreateDirectoryA((Scratch / Name).c_str(), nullptr);
    for (const char* Name : {"b c.txt", "a.txt", "d e", "sub"}) Files.Add(Scratch / Name);
  }
  std::string Short(const char* Name) const { return ShortName(Scratch / Name); }

  TScratchDir Scratch;
  TStringList Files;
};

const TTemplateCase PackCases[] = {
    {"no variable", "arc a -r x.zip", "arc a -r x.zip"},
    {"empty template", "", ""},
    {"single percent signs are literal", "arc 50% %A %", "arc 50% %A %"},
    {"the last variable ends in a blank", "arc a %%A", "arc a {A} "},
    {"literal text after the last variable stays", "arc a %%A -y", "arc a {A} -y"},
    {"two blanks stay two", "arc %%A  %%L", "arc {A}  {L} "},
    {"text glued before stays", "arc -w%%W", "arc -w{W} "},
    {"text glued after is lost", "arc %%A.bak -y", "arc {A} -y"},
    {"text glued after R and RS stays", "arc %%R\\*.* %%RS\\x", "arc {R}\\*.* {RS}\\x "},
    {"only the first of two glued variables", "arc %%A%%F", "arc {A} "},
    {"three percent signs are no variable", "arc %%%A -y", "arc  -y"},
    {"unknown variables vanish, t and w among them", "arc %%t %%w %%x %%", "arc     "},
    {"a, p, r and l in lower case", "%%a %%as %%p %%r %%l %%ls", "{A} {AS}  {R} {L} {LS} "},
    {"S must be upper case for F, f and W", "%%Fs %%fs %%Ws", "{F} {f} {W} "},
    {"archive", "arc %%A %%AS", "arc {A} {AS} "},
    {"relative path", "arc %%R %%RS", "arc {R} {RS} "},
    {"file list", "arc %%F", "arc {F} "},
    {"file list with folders as all their files", "arc %%FM", "arc {FM} "},
    {"M anywhere in the token", "arc %%F-M", "arc {FM} "},
    {"short file list", "arc %%FS", "arc {FS} "},
    {"short file list with folders", "arc %%FSM", "arc {FSM} "},
    {"first file, also after the list", "arc %%F %%f %%fS", "arc {F} {f} {fS} "},
    {"temporary folder", "arc %%W %%WS", "arc {W} {WS} "},
    {"list file", "arc @%%L @%%LS", "arc @{L} @{LS} "},
    {"no target when packing", "arc %%T %%TS x", "arc   x"},
    {"a quote of the template's own keeps only the opening mark", "arc \"%%A\" -y", "arc \"{A} -y"},
};

TEST_F(CommandTemplate, ExpandsPackTemplates) {
  std::string Arc = Scratch / "new arc.zip";  // not there yet: no short form
  std::string TempDir = Scratch / "tmp dir\\";
  std::string A = Scratch / "a.txt", BC = Scratch / "b c.txt", DE = Scratch / "d e", Sub = Scratch / "sub";
  TPlaceholders Values = {
      {"A", Quoted(Arc)},
      {"AS", Quoted(Arc)},
      {"R", Scratch.Path()},
      {"RS", ShortName(Scratch.Path())},
      {"F", Quoted(BC) + " " + A + " " + Quoted(DE) + " " + Sub},
      {"FM", Quoted(BC) + " " + A + " " + Quoted(DE + "\\*.*") + " " + Sub + "\\*.*"},
      {"FS", Short("b c.txt") + " " + Short("a.txt") + " " + Short("d e") + " " + Short("sub")},
      {"FSM", Short("b c.txt") + " " + Short("a.txt") + " " + Short("d e") + "\\*.* " + Short("sub") + "\\*.*"},
      {"f", Quoted(BC)},
      {"fS", Short("b c.txt")},
      {"W", Quoted(TempDir + "\\")},  // the closing quote is not escaped by the folder's backslash
      {"WS", ShortName(TempDir)},
      {"L", Scratch / "list.tmp"},
      {"LS", Short("list.tmp")},
  };
  ASSERT_NE(Short("b c.txt"), BC) << "the fixture needs names whose short forms differ";
  ExpectExpansions(PackCases, {Arc, "", "", Scratch.Path(), TempDir, Scratch / "list.tmp", &Files}, Values);
}

const TTemplateCase UnpackCases[] = {
    {"file variables, relative path and password yield nothing", "arc x %%F %%f %%R %%P -y", "arc x     -y"},
    {"archive", "arc x %%A %%AS", "arc x {A} {AS} "},
    {"target with a blank", "arc x %%A %%T", "arc x {A} {T} "},
    {"short target ends in a backslash", "arc x %%A -o%%TS", "arc x {A} -o{TS} "},
    {"list file named though none is written", "arc %%L", "arc {L} "},
};

TEST_F(CommandTemplate, ExpandsUnpackTemplates) {
  std::string Arc = Scratch / "old arc.cab", Target = Scratch / "My Out";
  TPlaceholders Values = {
      {"A", Quoted(Arc)},
      {"AS", Short("old arc.cab")},
      {"T", Quoted(Target + "\\\\")},  // the folder's backslash doubled before the closing quote
      {"TS", Short("My Out") + "\\"},
      {"L", Scratch / "list.tmp"},
  };
  ExpectExpansions(UnpackCases, {Arc, Target, "", "", Scratch / "tmp dir\\", Scratch / "list.tmp", nullptr}, Values);
}

TEST_F(CommandTemplate, TargetWithoutBlankIsItsShortFormWithoutBackslash) {
  TCommandValues Unpack{Scratch / "old arc.cab", Scratch / "out", "", "", "", "", nullptr};
  EXPECT_EQ(BuildCommandLine("%%T", Unpack), ShortName(Scratch / "out") + " ");
}

TEST_F(CommandTemplate, RelativePathInADriveRoot) {
  TCommandValues Pack{"", "", "", "C:\\", "", "", &Files};
  EXPECT_EQ(BuildCommandLine("%%R %%RS", Pack), "C: " + ShortName("C:\\") + " ");
}

TEST_F(CommandTemplate, EmptyListYieldsNothing) {
  TStringList Empty;
  for (const TStringList* List : {static_cast<const TStringList*>(&Empty), static_cast<const TStringList*>(nullptr)}) {
    TCommandValues Pack{"x.zip", "", "", "", "", "", List};
    EXPECT_EQ(BuildCommandLine("a %%F %%FS %%f %%fS b", Pack), "a     b");
  }
}

TEST_F(CommandTemplate, ExpandedValuesAreNotScannedAgain) {
  TStringList Odd;
  Odd.Add("C:\\%%A");
  TCommandValues Pack{"C:\\x%%F.zip", "", "", "", "", "", &Odd};
  EXPECT_EQ(BuildCommandLine("%%A %%F", Pack), "C:\\x%%F.zip C:\\%%A ");
}

TEST_F(CommandTemplate, ShortPathFallsBackToThePathItself) {
  std::string Long(300, 'x');
  Long.replace(0, 3, "C:\\");
  for (const std::string& Path : {std::string(), Scratch / "missing file.txt", Long})
    EXPECT_EQ(GetShortPath(Path), Path);
  EXPECT_EQ(GetShortPath(Scratch / "b c.txt"), ShortName(Scratch / "b c.txt"));
  EXPECT_EQ(GetShortPath(Scratch / "b c.txt").find_first_of(" \""), std::string::npos);
  TCommandValues Pack{Long, "", "", "", "", "", nullptr};
  EXPECT_EQ(BuildCommandLine("%%AS", Pack), Long + " ");
}
}  // namespace
