// The archive operation with the fake archiver: list-file forms, what reaches the archiver, how it
// is found and started, the wait window while it runs, and how the user stops a hung one there.
#include <gtest/gtest.h>

#include <optional>

#include "Handles.h"
#include "HostWindow.h"
#include "SysUtils.h"
#include "TuskornTestSupport.h"

namespace {
// Other test programs show wait windows of their own on the same desktop.
bool OwnWaitWindowShown() {
  // Asked after the operation has returned, when a window left behind would already be there, so
  // the wait is kept to a minimum.
  return WaitForWindow([](HWND W) { return WindowText(W) == "Processing..."; }, 1) != nullptr;
}

// Each piece must end with the separator, and text after the last one is dropped: "pack|a|" gives
// "pack" and "a", but "pack|a" gives "pack" alone. Empty pieces between two separators are kept.
std::vector<std::string> Lines(const std::string& Text, char Separator) {
  std::vector<std::string> Result;
  for (size_t Pos = 0, End; (End = Text.find(Separator, Pos)) != std::string::npos; Pos = End + 1)
    Result.push_back(Text.substr(Pos, End - Pos));
  return Result;
}

// Sets an environment variable of the process (nullptr removes it) and puts the old value back.
class TEnvironmentScope {
 public:
  // The name is kept as a pointer, so it must outlive the scope; the tests pass literals.
  TEnvironmentScope(const char* Name, const char* Value) : FName(Name) {
    char Buffer[32768];
    DWORD Length = GetEnvironmentVariableA(Name, Buffer, sizeof(Buffer));
    // A variable that is not set, or is set to nothing, is not saved, and the destructor then
    // removes it.
    if (Length > 0 && Length < sizeof(Buffer)) FSaved = std::string(Buffer, Length);
    SetEnvironmentVariableA(Name, Value);
  }
  ~TEnvironmentScope() { SetEnvironmentVariableA(FName, FSaved ? FSaved->c_str() : nullptr); }
  // A copy would put the old value back a second time, at the wrong moment.
  TEnvironmentScope(const TEnvironmentScope&) = delete;
  TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FSaved;
};

// Points the process's temporary folder at a folder of its own, whose name has a blank.
class TTempFolderScope {
 public:
  // The comma expression creates the folder before TMP is pointed at it. Both variables are set
  // because Windows looks at TMP first and at TEMP after it when asked for the temporary folder.
  explicit TTempFolderScope(const std::string& Folder)
      : FTmp("TMP", (CreateDirectoryA(Folder.c_str(), nullptr), Folder.c_str())), FTemp("TEMP", Folder.c_str()) {}

 private:
  TEnvironmentScope FTmp, FTemp;
};

// Empty when the variable is not set, since the length is then 0.
std::string Environment(const char* Name) {
  char Buffer[32768];
  DWORD Length = GetEnvironmentVariableA(Name, Buffer, sizeof(Buffer));
  return Length < sizeof(Buffer) ? std::string(Buffer, Length) : std::string();
}

// Runs the library's archive operation against the fake archiver. A test first calls Configure
// with its command templates, then Process, and then reads from a TFakeArchiverRecord what the
// archiver was given. A record made inside a test takes over from the fixture's Record while it
// lives.
class TuskornOperation : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* Name : {"a.txt", "b c.txt", "old arc.fak", "Data\\x.txt", "d e\\y.txt"}) Scratch.WriteFile(Name, "x");
    // Files and folders, with and without a blank in the name; the order matters, as the list and
    // the arguments must keep it.
    Selection = {Scratch / "a.txt", Scratch / "Data", Scratch / "d e", Scratch / "b c.txt"};
  }
  void Configure(const std::vector<TCustomArc>& Entries) {
    // The entries must be in the file before the library loads, because that is when it registers
    // its plug-ins.
    File.WriteEntries(Entries);
    Library = LoadTuskorn();
  }
  int Process(uint32_t Flags, const std::vector<std::string>& Files, const std::string& Target,
              const std::string& Source = "", uint32_t Index = 1) {
    // Plug-ins count from 1, so the default Index is the first entry given to Configure.
    return Process(Library->QueryPlugIn(Index), Flags, Files, Target, Source);
  }
  int Process(THostPlugIn PlugIn, uint32_t Flags, const std::vector<std::string>& Files, const std::string& Target,
              const std::string& Source = "") {
    auto Operation = reinterpret_cast<TProcessArchive>(PlugIn.Function(pfProcessArchive));
    // Kept in a local because the operation gets a bare pointer into it and needs it until it
    // returns.
    std::string FileList = MakeFileList(Files);
    return host::Guarded([&] {
      return Operation(PlugIn.Info(), HostWindow(), Flags, 0, Source.c_str(), Target.c_str(), FileList.c_str(), 0,
                       nullptr);
    });
  }
  std::string Short(const char* Name) const { return ShortName(Scratch / Name); }

  // The order of these members matters: the temporary folder lies inside Scratch, so Scratch is
  // made first, and on the way out TMP and TEMP are put back before the folder they named is
  // removed.
  TScratchDir Scratch;
  TTempFolderScope Temp{Scratch / "temp dir"};
  TArcListFile File;
  std::unique_ptr<TPdlLibrary> Library;
  TFakeArchiverRecord Record;
  std::vector<std::string> Selection;
};

// One command template with the list file and arguments it must lead to. A bar ends each line in
// both expectations, which keeps the table readable.
struct TListCase {
  const char* Template;  // after "FakeArchiver.exe pack "
  const char* List;      // {KEY}: a path of the fixture; lines end in CR LF
  const char* Args;      // the archiver's arguments after "pack", one per line
};
// The rows cover long and short forms of the list and its path, the M forms that turn a folder
// into folder\*.*, and %%l, which names a list file without writing one.
const TListCase ListCases[] = {
    {"@%%L %%F", "{a}|{D}|{de}|{bc}|", "@{L}|{a}|{D}|{de}|{bc}|"},
    {"@%%LS %%F", "{a}|{D}|{de}|{bc}|", "@{LS}|{a}|{D}|{de}|{bc}|"},
    {"@%%LM %%F %%FM", "{a}|{D}\\*.*|{de}\\*.*|{bc}|", "@{L}|{a}|{D}\\*.*|{de}\\*.*|{bc}|{a}|{D}\\*.*|{de}\\*.*|{bc}|"},
    {"@%%LSM %%FS", "{aS}|{DS}\\*.*|{deS}\\*.*|{bcS}|", "@{LS}|{aS}|{DS}\\*.*|{deS}\\*.*|{bcS}|"},
    {"@%%l", "", "@{L}|"},
};

TEST_F(TuskornOperation, ListFileFormsRewriteTheSelection) {
  for (const TListCase& C : ListCases) {
    SCOPED_TRACE(C.Template);
    Configure({FakeArc(std::string("FakeArchiver.exe pack ") + C.Template)});
    TFakeArchiverRecord Run;
    ASSERT_EQ(Process(opPack, Selection, Scratch / "new.fak"), prOk);
    ASSERT_TRUE(Run.Ran());
    // The name of the list file is not known beforehand, so it is taken from the argument the
    // archiver got. Its folder is then checked by building the expected path from the test's own
    // temporary folder.
    std::string ListPath = Run.ListPath();
    std::string LongList = Scratch / "temp dir\\" + ExtractFileName(ListPath);
    TPlaceholders Values = {{"a", Scratch / "a.txt"},      {"aS", Short("a.txt")},  {"D", Scratch / "Data"},
                            {"DS", Short("Data")},         {"de", Scratch / "d e"}, {"deS", Short("d e")},
                            {"bc", Scratch / "b c.txt"},   {"bcS", Short("b c.txt")}, {"L", LongList},
                            {"LS", ShortName(Scratch / "temp dir") + "\\" + ExtractFileName(ListPath)}};
    std::string ExpectedList = Fill(C.List, Values);
    // Ends because the replacement holds no bar: "{a}|{D}|" becomes two lines, each closed by CR
    // LF.
    for (size_t Bar; (Bar = ExpectedList.find('|')) != std::string::npos;) ExpectedList.replace(Bar, 1, "\r\n");
    EXPECT_EQ(Run.List(), ExpectedList);
    std::vector<std::string> Args = Run.Args();
    ASSERT_FALSE(Args.empty());
    // For the %%l row this is "pack" and "@" with the path of the list, nothing more.
    EXPECT_EQ(Args, Lines("pack|" + Fill(C.Args, Values), '|'));
    EXPECT_EQ(ExtractFileName(ListPath).rfind("tus", 0), 0u) << ListPath;
    EXPECT_FALSE(FileExists(LongList)) << "the list file is deleted once the archiver has ended";
  }
}

TEST_F(TuskornOperation, ListFilesAreTheOperationsOwn) {
  // Where a name formed from the target's length alone would have put the list file.
  std::string Target = Scratch / "new.fak";
  char Hex[16];
  // For a target of 40 characters this gives "28", so the decoy is called tus28.TMP.
  std::snprintf(Hex, sizeof(Hex), "%X", static_cast<unsigned>(Target.size()));
  std::string Decoy = Scratch.WriteFile("temp dir\\tus" + std::string(Hex) + ".TMP", "not the operation's");
  // Written by %%L; only named by %%l, so that nothing may be written over or deleted there either.
  for (const char* Template : {"FakeArchiver.exe pack @%%L", "FakeArchiver.exe pack %%F @%%l"}) {
    SCOPED_TRACE(Template);
    Configure({FakeArc(Template)});
    TFakeArchiverRecord Run;
    ASSERT_EQ(Process(opPack, Selection, Target), prOk);
    // Without a recorded path the comparison with the decoy would prove nothing.
    ASSERT_NE(Run.ListPath(), "");
    EXPECT_FALSE(SameText(Run.ListPath(), Decoy)) << Run.ListPath();
    EXPECT_EQ(ReadWholeFile(Decoy), "not the operation's") << Template;
  }
  WIN32_FIND_DATAA Found;
  // Windows ignores case in file names, so the pattern finds the decoy's .TMP as well as any list
  // file left over from the two runs.
  HANDLE Search = FindFirstFileA((Scratch / "temp dir\\tus*.tmp").c_str(), &Found);
  int Count = 0;
  for (bool More = Search != INVALID_HANDLE_VALUE; More; More = FindNextFileA(Search, &Found)) ++Count;
  if (Search != INVALID_HANDLE_VALUE) FindClose(Search);
  EXPECT_EQ(Count, 1) << "nothing but the decoy is left";
}

TEST_F(TuskornOperation, RelativePathIsTheFolderOfTheFirstItem) {
  Configure({FakeArc("FakeArchiver.exe pack %%R %%RS")});
  ASSERT_EQ(Process(opPack, Selection, Scratch / "new.fak"), prOk);
  // The first item, a.txt, lies directly in the scratch folder, and that folder comes without a
  // closing backslash.
  EXPECT_EQ(Record.Args(), (std::vector<std::string>{"pack", Scratch.Path(), ShortName(Scratch.Path())}));
  TFakeArchiverRecord InRoot;
  // The first item alone decides, though the second lies elsewhere. At the root of a drive the
  // long form is "C:" and the short form "C:\".
  ASSERT_EQ(Process(opPack, {"C:\\a.txt", Scratch / "a.txt"}, Scratch / "new.fak"), prOk);
  EXPECT_EQ(InRoot.Args(), (std::vector<std::string>{"pack", "C:", "C:\\"}));
}

TEST_F(TuskornOperation, UnpacksIntoTheTarget) {
  Configure({FakeArc("FakeArchiver.exe pack %%A", "FakeArchiver.exe unpack %%A %%T @%%L")});
  // The source has a blank in its name and the target does not exist yet, so quoting and a missing
  // folder are tried together.
  std::string Source = Scratch / "old arc.fak", Target = Scratch / "My Out";
  ASSERT_EQ(Process(opUnpack, {}, Target, Source), prOk);
  // The doubled backslash keeps the quote that closes the target from being read as escaped.
  std::string ListArg = '@' + Record.ListPath();
  // The archiver sees one backslash after the target: of the two on the command line, the first
  // escapes the second and the quote stays a closing one.
  EXPECT_EQ(Record.Args(), (std::vector<std::string>{"unpack", Source, Target + "\\", ListArg}));
  EXPECT_EQ(Record.List(), "") << "unpacking writes no list";
  EXPECT_FALSE(FileExists(Record.ListPath()));
}

// Flags naming neither operation give prNone and start nothing, whatever other bits are set. When
// both are asked for, packing wins.
TEST_F(TuskornOperation, FlagsChooseTheOperation) {
  Configure({FakeArc("FakeArchiver.exe pack %%A", "FakeArchiver.exe unpack %%A")});
  for (uint32_t Flags : {0u, 0x200u, 0x7Fu}) {
    EXPECT_EQ(Process(Flags, Selection, Scratch / "new.fak", Scratch / "old arc.fak"), prNone) << Flags;
    EXPECT_FALSE(Record.Ran()) << Flags;
  }
  ASSERT_EQ(Process(opPack | opUnpack, Selection, Scratch / "new.fak", Scratch / "old arc.fak"), prOk);
  EXPECT_EQ(Record.Args().at(0), "pack");
}

TEST_F(TuskornOperation, NothingToDoRunsNothing) {
  Configure({FakeArc("FakeArchiver.exe pack %%A", "FakeArchiver.exe unpack %%A")});
  // Packing needs at least one item. Unpacking does not: UnpacksIntoTheTarget passes an empty
  // selection and runs.
  EXPECT_EQ(Process(opPack, {}, Scratch / "new.fak"), prNone) << "empty selection";
  EXPECT_FALSE(Record.Ran());
}

TEST_F(TuskornOperation, EntryGoneSinceRegistrationFailsAndRunsNothing) {
  Configure({FakeArc("FakeArchiver.exe pack %%A", "FakeArchiver.exe unpack %%A"), FakeArc("FakeArchiver.exe x")});
  // Taken while the file still has two entries. The file is then rewritten with one and the
  // library is not reloaded, so the plug-in points at an entry that no longer exists.
  THostPlugIn Second = Library->QueryPlugIn(2);
  File.WriteEntries({FakeArc("FakeArchiver.exe x")});
  for (uint32_t Flags : {opPack, opUnpack}) {
    try {
      Process(Second, Flags, Selection, Scratch / "new.fak", Scratch / "old arc.fak");
      // Reached only if the operation returns instead of throwing, with whatever result.
      ADD_FAILURE() << "no failure for flags " << Flags;
    } catch (const EPlugInFailure& E) {
      EXPECT_NE(std::string(E.what()).find("The archiver 2 is no longer listed in"), std::string::npos) << E.what();
    }
  }
  EXPECT_FALSE(Record.Ran());
}

TEST_F(TuskornOperation, ArchiverIsFoundBesideTheHostOrByItsPathNotInTheCurrentFolder) {
  std::string Tools = Scratch / "my tools";
  CreateDirectoryA(Tools.c_str(), nullptr);
  // Copied under a name with a blank into a folder with a blank, so the program is found only if
  // the quotes in the template are respected.
  CopyFileA(BuiltFile("FakeArchiver.exe").c_str(), (Tools + "\\Fake Arc.exe").c_str(), FALSE);
  // Sits in the folder that becomes the current one below, where entry 2 must not find it.
  CopyFileA(BuiltFile("FakeArchiver.exe").c_str(), (Scratch / "Planted.exe").c_str(), FALSE);
  Configure({FakeArc("\"" + Tools + "\\Fake Arc.exe\" pack %%A"), FakeArc("Planted pack %%A"),
             FakeArc("NoSuchArchiver.exe pack %%A"), FakeArc("")});
  ASSERT_EQ(Process(opPack, Selection, Scratch / "new.fak"), prOk);
  EXPECT_EQ(Record.Args(), (std::vector<std::string>{"pack", Scratch / "new.fak"}));

  // Made before the change of folder, so that its end puts the old current folder back for the
  // tests that follow.
  TCurrentDirScope KeepCurrent;
  SetCurrentDir(Scratch.Path());
  for (uint32_t Index : {2u, 3u, 4u}) {
    TFakeArchiverRecord Run;
    try {
      Process(opPack, Selection, Scratch / "new.fak", "", Index);
      ADD_FAILURE() << "plug-in " << Index << " answered";
    } catch (const EPlugInFailure& E) {
      const char* Named[] = {"\"Planted\" cannot be found", "\"NoSuchArchiver.exe\" cannot be found", "names no program"};
      // Entries 2, 3 and 4 map to messages 0, 1 and 2: index 3 has to name NoSuchArchiver.exe.
      EXPECT_NE(std::string(E.what()).find(Named[Index - 2]), std::string::npos) << E.what();
    }
    EXPECT_FALSE(Run.Ran());
    EXPECT_FALSE(OwnWaitWindowShown()) << "the wait window is gone";
  }
}

// Plants the archiver both in the current folder and in its subfolder rel, then puts relative
// elements at the front of PATH. Each of them would lead to one of the copies if it were resolved
// against the current folder.
TEST_F(TuskornOperation, RelativePathElementsDoNotBringBackTheCurrentFolder) {
  CopyFileA(BuiltFile("FakeArchiver.exe").c_str(), (Scratch / "Planted.exe").c_str(), FALSE);
  // Writing a file there is what brings the folder rel into being before the copy.
  Scratch.WriteFile("rel\\x", "");
  CopyFileA(BuiltFile("FakeArchiver.exe").c_str(), (Scratch / "rel\\Planted.exe").c_str(), FALSE);
  Configure({FakeArc("Planted.exe pack %%A")});
  TCurrentDirScope KeepCurrent;
  SetCurrentDir(Scratch.Path());
  std::string SystemPath = Environment("PATH");
  // The empty element gives a PATH that starts with a semicolon, which some searches read as the
  // current folder.
  for (const char* Element : {".", ".\\", "", "rel", ".\\rel"}) {
    SCOPED_TRACE(std::string("PATH element \"") + Element + "\"");
    std::string Path = std::string(Element) + ";" + SystemPath;
    TEnvironmentScope PathScope("PATH", Path.c_str());
    TFakeArchiverRecord Run;
    EXPECT_NE(FailureMessage<EPlugInFailure>([&] { Process(opPack, Selection, Scratch / "new.fak"); })
                  .find("\"Planted.exe\" cannot be found"),
              std::string::npos);
    EXPECT_FALSE(Run.Ran());
  }
  // The slash operator binds before the plus, so this is the full path of rel followed by the
  // system's PATH. It shows that the copy can be found at all, and that the refusals above were
  // due to the elements being relative.
  std::string Absolute = Scratch / "rel;" + SystemPath;
  TEnvironmentScope PathScope("PATH", Absolute.c_str());
  TFakeArchiverRecord Run;
  ASSERT_EQ(Process(opPack, Selection, Scratch / "new.fak"), prOk) << "an absolute element is searched";
  EXPECT_TRUE(Run.Ran());
}

TEST_F(TuskornOperation, ArchiverThatFailsFailsTheOperation) {
  Configure({FakeArc("FakeArchiver.exe pack @%%L %%A", "FakeArchiver.exe unpack %%A")});
  for (const char* Code : {"1", "255"}) {
    // The archiver inherits this process's environment, which is how the exit code reaches it.
    TEnvironmentScope Exit("FAKEARC_EXIT", Code);
    for (uint32_t Flags : {opPack, opUnpack}) {
      SCOPED_TRACE(std::string("exit code ") + Code + (Flags == opPack ? ", pack" : ", unpack"));
      TFakeArchiverRecord Run;
      std::string Message = FailureMessage<EPlugInFailure>(
          [&] { Process(Flags, Selection, Scratch / "new.fak", Scratch / "old arc.fak"); });
      EXPECT_NE(Message.find("FakeArchiver.exe\" failed with exit code " + std::string(Code)), std::string::npos)
          << Message;
      EXPECT_TRUE(Run.Ran());
      // Only the pack template has a list file, so there is none to look for after unpacking.
      if (Flags == opPack) {
        EXPECT_FALSE(FileExists(Run.ListPath())) << "the list file is deleted";
      }
      EXPECT_FALSE(OwnWaitWindowShown()) << "the wait window is gone";
    }
  }
}

// Windows has short names only for files that exist, so the long path is used instead and has to
// be quoted. The -y behind it shows where the argument ended: had the closing quote been lost, -y
// would have become part of the path.
TEST_F(TuskornOperation, ShortFormsWithoutAShortNameKeepTheirBlanksInOneArgument) {
  // Neither the archive to create nor the folder to unpack into exists yet.
  Configure({FakeArc("FakeArchiver.exe pack %%AS -y", "FakeArchiver.exe unpack %%TS -y")});
  std::string Archive = Scratch / "new arc.fak", Target = Scratch / "My Out";
  ASSERT_EQ(Process(opPack, Selection, Archive), prOk);
  EXPECT_EQ(Record.Args(), (std::vector<std::string>{"pack", Archive, "-y"}));
  TFakeArchiverRecord Unpack;
  ASSERT_EQ(Process(opUnpack, {}, Target, Scratch / "old arc.fak"), prOk);
  EXPECT_EQ(Unpack.Args(), (std::vector<std::string>{"unpack", Target + "\\", "-y"}));
}

TEST_F(TuskornOperation, ArchiverWindowDoesNotTakeTheActivation) {
  Configure({FakeArc("FakeArchiver.exe pack %%A")});
  ASSERT_EQ(Process(opPack, Selection, Scratch / "new.fak"), prOk);
  // The first number is the flag that makes the show state count, the second the state itself.
  EXPECT_EQ(Record.Show(), "1 4") << "STARTF_USESHOWWINDOW with SW_SHOWNOACTIVATE";
}

// What the test saw of the wait window while the archiver waited for it.
struct TWaitWindowView {
  // Filled in by the driver while the window is up and read after Join. By then the window is
  // gone, so the handles serve for comparison only.
  HWND Wnd = nullptr, Owner = nullptr, Label = nullptr, Animation = nullptr;
  RECT Client{}, Frame{}, LabelRect{}, AnimationRect{};
  LONG ExStyle = 0, LabelStyle = 0;
  std::string LabelText, AnimationClass;
  LOGFONTA Font{};
  std::string Question;
  bool AnimationShown = false, SurvivedClose = false, TookFocusBack = false;
};

// The child's rectangle in the parent's client coordinates, which are the ones a form's layout
// uses.
RECT ChildRect(HWND Parent, HWND Child) {
  RECT R;
  GetWindowRect(Child, &R);
  // A RECT is two points in a row, hence the 2. With the parent's client area at (500, 300) on the
  // screen, a child at (508, 364) comes out at (8, 64).
  MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

// Whether the control shows more than its background: a pixel that differs from its corner's.
bool ShowsAPicture(HWND Control) {
  RECT R;
  GetClientRect(Control, &R);
  HDC Window = GetDC(Control);
  // The picture is copied once and then searched, so the pixels compared belong to one moment
  // although the animation goes on.
  HDC Copy = CreateCompatibleDC(Window);
  HBITMAP Bitmap = CreateCompatibleBitmap(Window, R.right, R.bottom);
  HGDIOBJ Old = SelectObject(Copy, Bitmap);
  BitBlt(Copy, 0, 0, R.right, R.bottom, Window, 0, 0, SRCCOPY);
  COLORREF Corner = GetPixel(Copy, 0, 0);
  bool Differs = false;
  for (int Y = 0; Y < R.bottom && !Differs; ++Y)
    for (int X = 0; X < R.right && !Differs; ++X) Differs = GetPixel(Copy, X, Y) != Corner;
  // The bitmap has to be out of the device context before it can be deleted.
  SelectObject(Copy, Old);
  DeleteObject(Bitmap);
  DeleteDC(Copy);
  ReleaseDC(Control, Window);
  return Differs;
}

// Runs on the driver's side while the archiver is held, so the window cannot close on its own
// meanwhile. Looks are noted first; the steps that disturb the window, closing and changing the
// foreground, come last.
void LookAtWaitWindow(HWND W, TWaitWindowView& V) {
  V.Wnd = W;
  V.Owner = GetWindow(W, GW_OWNER);
  GetClientRect(W, &V.Client);
  GetWindowRect(W, &V.Frame);
  V.ExStyle = GetWindowLongA(W, GWL_EXSTYLE);
  // The window is taken to have one static control, the label; a child of another class is the
  // animation.
  for (HWND Child = GetWindow(W, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
    (WindowClass(Child) == "Static" ? V.Label : V.Animation) = Child;
  V.LabelText = WindowText(V.Label);
  V.LabelStyle = GetWindowLongA(V.Label, GWL_STYLE);
  V.LabelRect = ChildRect(W, V.Label);
  V.AnimationRect = ChildRect(W, V.Animation);
  V.AnimationClass = WindowClass(V.Animation);
  // The control gives a font handle, from which the face name and height are read.
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(V.Label, WM_GETFONT, 0, 0)), sizeof(V.Font), &V.Font);
  // The first frame comes with the window's first paint or the animation's first turn.
  for (int Try = 0; Try < 200 && !V.AnimationShown; ++Try, Sleep(25)) V.AnimationShown = ShowsAPicture(V.Animation);
  // Set up before the close is asked for, so that it is ready when the question appears.
  TMessageBoxAnswer Answer("No");
  // Posted, because the question is modal: a sent message would not return until it was answered.
  PostMessageA(W, WM_SYSCOMMAND, SC_CLOSE, 0);
  if (Answer.Join()) V.Question = Answer.Caption + ": " + Answer.Text;
  V.SurvivedClose = IsWindowVisible(W);
  // As a user clicks the host while the wait window is in front: the activation comes back to it
  // from the closed question, which a loaded machine may hold back.
  for (int Try = 0; Try < 200 && GetForegroundWindow() != W; ++Try) Sleep(25);
  SetForegroundWindow(HostWindow());
  for (int Try = 0; Try < 200 && !V.TookFocusBack; ++Try, Sleep(25)) V.TookFocusBack = GetForegroundWindow() == W;
}

TEST_F(TuskornOperation, WaitWindowStaysUpWhileTheArchiverRuns) {
  Configure({FakeArc("FakeArchiver.exe pack %%A")});
  // The process id keeps test programs that run at the same time from releasing each other's
  // archiver.
  std::string EventName = "tuskorn-test-release-" + std::to_string(GetCurrentProcessId());
  // Manual reset and not set at first, so the archiver waits until the driver has seen enough, and
  // a set event stays set even if the archiver opens it late.
  TKernelHandle Release(CreateEventA(nullptr, TRUE, FALSE, EventName.c_str()));
  SetEnvironmentVariableA("FAKEARC_HOLD", EventName.c_str());
  TWaitWindowView View;
  TWindowDriver Driver([](HWND W) { return WindowText(W) == "Processing..."; },
                       [&](HWND W) {
                         LookAtWaitWindow(W, View);
                         // From here the archiver can end, and with it the operation that the
                         // test's own thread is waiting in.
                         SetEvent(Release.Get());
                       });
  int Result = Process(opPack, Selection, Scratch / "new.fak");
  // Removed before the first assertion that could leave the test, so that no later archiver waits
  // for this event.
  SetEnvironmentVariableA("FAKEARC_HOLD", nullptr);
  ASSERT_TRUE(Driver.Join()) << "no wait window";
  EXPECT_EQ(Result, prOk);
  EXPECT_FALSE(IsWindow(View.Wnd)) << "freed once the archiver has ended";
  EXPECT_EQ(View.Owner, HostWindow());
  EXPECT_EQ(View.Client.right, 275);
  EXPECT_EQ(View.Client.bottom, 80);
  EXPECT_TRUE(View.ExStyle & WS_EX_TOPMOST);
  RECT Host;
  GetWindowRect(HostWindow(), &Host);
  // Sums of opposite edges are twice the centre, so a rounding of half a pixel is allowed. A
  // window 279 wide over a host from 100 to 900 starts at 360 and ends at 639: 999 against 1000.
  EXPECT_NEAR(View.Frame.left + View.Frame.right, Host.left + Host.right, 1) << "centred over the host";
  EXPECT_NEAR(View.Frame.top + View.Frame.bottom, Host.top + Host.bottom, 1) << "centred over the host";
  EXPECT_EQ(View.LabelText, "Please wait...");
  EXPECT_EQ(View.LabelStyle & SS_TYPEMASK, SS_CENTER);
  EXPECT_EQ(View.LabelRect.left, 8);
  EXPECT_EQ(View.LabelRect.top, 64);
  EXPECT_EQ(View.LabelRect.right - View.LabelRect.left, 257);
  EXPECT_EQ(View.LabelRect.bottom - View.LabelRect.top, 13);
  EXPECT_STREQ(View.Font.lfFaceName, "MS Sans Serif");
  HDC Screen = GetDC(nullptr);
  // Eight points in pixels of this screen: at 96 dots per inch 8 * 96 / 72 rounds to 11. The minus
  // sign means the height of the characters without the internal leading.
  EXPECT_EQ(View.Font.lfHeight, -MulDiv(8, GetDeviceCaps(Screen, LOGPIXELSY), 72));
  ReleaseDC(nullptr, Screen);
  ASSERT_NE(View.Animation, nullptr);
  EXPECT_EQ(View.AnimationClass, "SysAnimate32");
  EXPECT_EQ(View.AnimationRect.left, 1);
  EXPECT_EQ(View.AnimationRect.top, 0);
  EXPECT_EQ(View.AnimationRect.right - View.AnimationRect.left, 272);
  EXPECT_EQ(View.AnimationRect.bottom - View.AnimationRect.top, 60);
  EXPECT_TRUE(View.AnimationShown) << "the copy animation shows";
  // Finding the text at position 0 makes this a test of how the question begins; what follows is
  // left open.
  EXPECT_EQ(View.Question.rfind("Processing...: Stop the archiver?", 0), 0u) << View.Question;
  EXPECT_TRUE(View.SurvivedClose) << "answering no leaves it up, and the archiver runs to its end";
  EXPECT_TRUE(View.TookFocusBack) << "it takes the focus back from the host";
}
// The keys and the close box as they reach the wait window when a user asks it to close.
// As a user does, once the wait window has the keyboard: it takes it when the operation's loop
// first runs, which a loaded machine may hold back.
void PressEscape(HWND W) {
  GUITHREADINFO Gui{sizeof(Gui)};
  // The focus belongs to the thread that owns the window, so it is asked of that thread and not of
  // the driver's.
  const DWORD Thread = GetWindowThreadProcessId(W, nullptr);
  for (int Try = 0; Try < 200; ++Try, Sleep(25))
    if (GetGUIThreadInfo(Thread, &Gui) && Gui.hwndFocus && (Gui.hwndFocus == W || IsChild(W, Gui.hwndFocus))) break;
  // Asked once more after the loop, as it may have run out; without a focus the keys go to the
  // window itself.
  HWND Focus = GetGUIThreadInfo(Thread, &Gui) && Gui.hwndFocus ? Gui.hwndFocus : W;
  PostMessageA(Focus, WM_KEYDOWN, VK_ESCAPE, 1);
  // The top two bits say that the key was down before and is now being released; the low 1 is the
  // repeat count.
  PostMessageA(Focus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
}
void ClickCloseBox(HWND W) { PostMessageA(W, WM_SYSCOMMAND, SC_CLOSE, 0); }
void PressAltF4(HWND W) {
  PostMessageA(W, WM_SYSKEYDOWN, VK_F4, 0x20000001);  // bit 29: Alt is down
  // Bits 29 to 31: Alt still down, the key down before, and now released.
  PostMessageA(W, WM_SYSKEYUP, VK_F4, 0xE0000001);
}

// Whether the process with this id still runs. A process handle is signalled once its process has
// ended, so a wait of zero that times out means it is alive; an id that can no longer be opened
// counts as ended.
bool Running(const std::string& ProcessId) {
  TKernelHandle Process(OpenProcess(SYNCHRONIZE, FALSE, std::strtoul(ProcessId.c_str(), nullptr, 10)));
  return Process && WaitForSingleObject(Process.Get(), 0) == WAIT_TIMEOUT;
}

// An archiver that waits for an answer nobody gives, with a process of its own started: the user
// stops it from the wait window, and the operation ends cancelled with no process of it left and
// what it wrote as it left it.
TEST_F(TuskornOperation, UserStopsAHungArchiverFromTheWaitWindow) {
  // One way for the user to ask for the stop, tied to the operation it is tried on.
  struct TStopWay {
    const char* Way;
    void (*Ask)(HWND);
    uint32_t Flags;  // both operations wait under the same window
  };
  const TStopWay Ways[] = {
      {"Esc", PressEscape, opPack}, {"the close box", ClickCloseBox, opUnpack}, {"Alt+F4", PressAltF4, opPack}};
  Configure({FakeArc("FakeArchiver.exe pack @%%L %%A", "FakeArchiver.exe unpack %%A %%T")});
  std::string Left = Scratch / "left by the archiver.fak";
  TEnvironmentScope Hang("FAKEARC_HANG", "1"), Leave("FAKEARC_LEAVE", Left.c_str());
  for (const auto& [Way, Ask, Flags] : Ways) {
    SCOPED_TRACE(std::string(Way) + (Flags == opPack ? ", pack" : ", unpack"));
    // Removes what the previous round left, so that "partial" can only come from this archiver.
    DeleteFileA(Left.c_str());
    TFakeArchiverRecord Run;
    std::string Question;
    TWindowDriver Driver([](HWND W) { return WindowText(W) == "Processing..."; },
                         [&, Ask = Ask](HWND W) {
                           // The archiver writes child.txt last, after the partial file and the
                           // start of its child. Asking to stop any earlier could end it before
                           // there was a child to end with it.
                           if (!Run.WaitFor("child.txt")) return;
                           TMessageBoxAnswer Answer("Yes");
                           Ask(W);
                           if (Answer.Join()) Question = Answer.Text;
                         });
    // Returns only once the archiver is stopped, which the driver brings about by answering Yes.
    int Result = Process(Flags, Selection, Scratch / "new.fak", Scratch / "old arc.fak");
    ASSERT_TRUE(Driver.Join()) << "no wait window";
    EXPECT_EQ(Result, prCancelled);
    EXPECT_EQ(Question.rfind("Stop the archiver?", 0), 0u) << Question;
    // Both ids must have been recorded, or the checks that nothing runs any more would pass
    // without looking at a process.
    ASSERT_NE(Run.Pid(), "");
    ASSERT_NE(Run.ChildPid(), "");
    EXPECT_FALSE(Running(Run.Pid())) << "the archiver is ended";
    EXPECT_FALSE(Running(Run.ChildPid())) << "the process it started is ended with it";
    EXPECT_EQ(ReadWholeFile(Left), "partial") << "what the archiver wrote stays";
    if (Flags == opPack) EXPECT_FALSE(FileExists(Run.ListPath())) << "the list file is deleted";
    EXPECT_FALSE(OwnWaitWindowShown()) << "the wait window is gone";
  }
}
}  // namespace
