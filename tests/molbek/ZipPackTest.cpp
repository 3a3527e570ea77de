// The ZIP plug-in's pack as the host calls it, with the options dialog driven as a user would:
// the defaults, the password and its confirmation, cancelling the dialog and the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "Forms.h"
#include "HostWindow.h"
#include "LongPaths.h"
#include "PdlLibrary.h"
#include "PlugInRun.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "ZipReader.h"

#include <commctrl.h>

namespace {

// The title is what tells the driver that the dialog has come up, so a new title for the form has
// to be taken over here, or the driver has nothing to act on.
bool IsOptionsDialog(HWND W) { return WindowText(W) == "ZIP Options"; }
bool IsErrorBox(HWND W) { return WindowText(W) == "Error"; }

// The edits in the order of the form: level, password, confirmation.
std::vector<HWND> Edits(HWND Dialog) {
  std::vector<HWND> Found;
  // GetWindow walks the children in their z-order, hidden ones included. The tests depend on that:
  // they index the result as 0, 1 and 2, and ask whether the confirmation at 2 is visible.
  for (HWND C = GetWindow(Dialog, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT))
    if (WindowClass(C) == "Edit") Found.push_back(C);
  return Found;
}

// Check boxes are of the class "Button" too, so this finds them as well as the push buttons. The
// caption has to be the control's whole text.
HWND Button(HWND Dialog, const char* Caption) { return FindWindowExA(Dialog, nullptr, "Button", Caption); }

// Synchronous, so that what follows sees the click's effect.
void Click(HWND Dialog, const char* Caption) { SendMessageA(Button(Dialog, Caption), BM_CLICK, 0, 0); }

// WM_SETTEXT replaces the whole text, so typing again over a wrong entry leaves just the new one.
void Type(HWND Edit, const char* Text) { SendMessageA(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text)); }

// A selection of one file and one folder with a file in it, which gives two entries, a.txt and
// sub\b.txt, under the dialog's defaults. Tests change Archive and Files between runs, and Pack
// reads both at the moment it is called.
struct TPackFixture {
  TScratchDir Dir;
  // Initialised from Dir, which therefore has to stay declared before it.
  std::string Archive = Dir / "out.zip";
  std::vector<std::string> Files;
  TPackFixture() {
    Dir.WriteFile("in\\a.txt", std::string(30000, 'a'));
    Dir.WriteFile("in\\sub\\b.txt", "b");
    Files = {Dir / "in\\a.txt", Dir / "in\\sub"};
  }
  // Runs one pack and hands the open options dialog to User, which has to close it in the end,
  // since the run waits for its answer. The result goes back unjudged because some tests expect
  // prCancelled.
  int Pack(const std::function<void(HWND)>& User) {
    // Set up before the run starts: RunPlugIn does not return while the dialog is open, so a
    // driver made afterwards would come too late.
    TWindowDriver Driver(IsOptionsDialog, User);
    const int Result = RunPlugIn("ZIP", opPack, "", Archive, Files);
    EXPECT_TRUE(Driver.Join());
    return Result;
  }
};

// Both lists run in step: Encrypted[I] belongs to Names[I].
struct TListing {
  std::vector<std::string> Names;
  std::vector<bool> Encrypted;
};

// Reads the archive back with the reader class directly, in the order of its SortedEntries. It
// serves for self-extracting programs too, where the archive follows the stub.
TListing List(const std::string& Archive) {
  TZipReader Reader;
  Reader.SetZipName(Archive);
  // Opening is left out when there is no such file.
  if (FileExists(Archive)) Reader.OpenArchive();
  TListing L;
  for (int I = 0; I < Reader.GetEntryCount(); ++I) {
    L.Names.push_back(Reader.SortedEntries->Entry(I)->FullName());
    L.Encrypted.push_back(Reader.SortedEntries->Entry(I)->IsEncrypted());
  }
  return L;
}

// The stub the plug-in looks for beside the host, there for a scope.
class TSfxStubBesideHost {
 public:
  TSfxStubBesideHost() {
    CreateDirectoryA(FPlugins.c_str(), nullptr);
    // The six bytes are a mark, not a working program: the tests look for them at the start of
    // what was packed.
    if (FILE* File = std::fopen(FStub.c_str(), "wb")) {
      std::fputs("MZstub", File);
      std::fclose(File);
    }
  }
  ~TSfxStubBesideHost() {
    DeleteFileA(FStub.c_str());
    // RemoveDirectory succeeds on an empty folder only, so a Plugins folder that holds other files
    // stays.
    RemoveDirectoryA(FPlugins.c_str());
  }

 private:
  // Declared before FStub, whose initialiser uses it.
  const std::string FPlugins = ExtractFilePath(Application.ExeName()) + "Plugins";
  const std::string FStub = FPlugins + "\\zip.sfx";
};

}  // namespace

TEST(ZipPack, DefaultsPackSubfoldersWithRelativePathsAndReportAround) {
  TPackFixture F;
  // Starts as the opposite of what is expected, so that the check below holds only if the dialog
  // was really asked.
  bool SfxEnabled = true;
  EXPECT_EQ(F.Pack([&](HWND W) {
              SfxEnabled = IsWindowEnabled(Button(W, "Make SFX archive"));
              ClickButton(W, "OK");
            }),
            prOk);
  EXPECT_FALSE(SfxEnabled) << "no stub beside the host";
  EXPECT_EQ(List(F.Archive).Names, (std::vector<std::string>{"a.txt", "sub\\b.txt"}));
  // With fewer than two, the first and the last report would be the same one and the checks below
  // would contradict each other.
  ASSERT_GE(Reports.size(), 2u);
  EXPECT_EQ(Reports.front().Position, 0);
  EXPECT_EQ(Reports.front().Caption, "ZIP Packing...");
  EXPECT_EQ(Reports.front().FileName, F.Files[0]);
  // The folder that the selected items share. The stored names are relative to it, which is why
  // in\sub\b.txt is listed as sub\b.txt.
  EXPECT_EQ(Reports.front().FromName, F.Dir / "in");
  EXPECT_EQ(Reports.front().ToName, F.Archive);
  EXPECT_EQ(Reports.back().Position, 100);
  // The joined text is empty only if all three names are.
  EXPECT_EQ(Reports.back().FileName + Reports.back().FromName + Reports.back().ToName, "");
  // Position 100 is kept for the closing report. With four reports this looks at numbers 1 and 2;
  // writing I + 1 on the left avoids subtracting from an unsigned size.
  for (size_t I = 1; I + 1 < Reports.size(); ++I) EXPECT_LT(Reports[I].Position, 100);
}

TEST(ZipPack, PasswordIsConfirmedBeforeTheDialogCloses) {
  TPackFixture F;
  bool ErrorShown = false;
  EXPECT_EQ(F.Pack([&](HWND W) {
              Click(W, "Use password");
              const std::vector<HWND> E = Edits(W);
              Type(E[1], "secret");
              Type(E[2], "other");
              // Waits for the message box before OK is clicked, because the box holds up the
              // dialog until it is answered.
              TWindowDriver Error(IsErrorBox, [&](HWND Box) {
                ErrorShown = WindowText(Box) == "Error";
                ClickButton(Box, "OK");
              });
              ClickButton(W, "OK");
              // The box has to be gone before the confirmation is typed again and OK is clicked a
              // second time, which then closes the dialog.
              Error.Join();
              Type(E[2], "secret");
              ClickButton(W, "OK");
            }),
            prOk);
  EXPECT_TRUE(ErrorShown);
  EXPECT_EQ(List(F.Archive).Encrypted, (std::vector<bool>{true, true}));

  // Unhidden, the confirmation is neither shown nor compared; unticked, no password is used.
  struct TCase {
    const char* Then;  // clicked after the password is typed
    bool Encrypted;
  };
  // Both cases type the password once and leave the confirmation empty. Hiding the password again
  // takes the confirmation away and still encrypts; unticking "Use password" leaves the
  // confirmation visible, yet the entries come out plain.
  for (const TCase& C : {TCase{"Hide password", true}, TCase{"Use password", false}}) {
    // Packing into an existing archive keeps its entries, so the one from the run before has to
    // go.
    DeleteFileA(F.Archive.c_str());
    bool ConfirmationShown = true;
    EXPECT_EQ(F.Pack([&](HWND W) {
                Click(W, "Use password");
                Type(Edits(W)[1], "secret");
                Click(W, C.Then);
                // The edits are fetched anew, and the click before was synchronous, so this sees
                // the form as the click left it.
                ConfirmationShown = IsWindowVisible(Edits(W)[2]);
                ClickButton(W, "OK");
              }),
              prOk);
    EXPECT_EQ(ConfirmationShown, !C.Encrypted) << C.Then;
    EXPECT_EQ(List(F.Archive).Encrypted, std::vector<bool>(2, C.Encrypted)) << C.Then;
  }
}

TEST(ZipPack, CancelledDialogOrRunWritesNothing) {
  TPackFixture F;
  // Cancelling the dialog counts as a normal end, prOk without a single report. Cancelling the
  // run, further down, answers prCancelled.
  EXPECT_EQ(F.Pack([](HWND W) { ClickButton(W, "Cancel"); }), prOk);
  EXPECT_TRUE(Reports.empty());
  EXPECT_FALSE(FileExists(F.Archive));
  // Reports are counted from 1 and 0 means no cancel. The value outlives the run, so each test
  // sets it back.
  CancelAtReport = 1;
  EXPECT_EQ(F.Pack([](HWND W) { ClickButton(W, "OK"); }), prCancelled);
  CancelAtReport = 0;
  EXPECT_FALSE(FileExists(F.Archive));
  // Called without a driver, so a dialog coming up here would find nobody to answer it.
  EXPECT_EQ(RunPlugIn("ZIP", opPack, "", F.Archive, {}), prOk) << "an empty list shows no dialog";
}

// The closing report comes after the archive is in place: a cancel there changes nothing, and the
// answer says what was done.
TEST(ZipPack, ACancelAtTheClosingReportAnswersThatTheArchiveWasWritten) {
  // The first run supplies both the number of reports and the bytes to compare with. The second
  // packs the same files again and is cancelled at its last report.
  TPackFixture F;
  const auto Accept = [](HWND W) { ClickButton(W, "OK"); };
  ASSERT_EQ(F.Pack(Accept), prOk);
  const std::string Made = ReadWholeFile(F.Archive);
  ASSERT_TRUE(DeleteFileA(F.Archive.c_str()));
  // The size still counts the first run's reports, so as a number counted from 1 it is that of the
  // closing one.
  CancelAtReport = Reports.size();
  EXPECT_EQ(F.Pack(Accept), prOk);
  CancelAtReport = 0;
  EXPECT_EQ(ReadWholeFile(F.Archive), Made);
}

TEST(ZipPack, AnItemThatCannotBeAddedFailsThePackAndNamesItWithTheReason) {
  TPackFixture F;
  F.Dir.WriteFile("in\\sub\\a.txt", "another a");
  // Held open by another program that shares it with nobody.
  const std::string Locked = F.Dir.WriteFile("in\\locked.txt", "locked");
  // A share mode of 0 makes every other attempt to open the file fail with ERROR_SHARING_VIOLATION
  // while the handle lives, here until the test ends.
  const TFileHandle Lock(CreateFileA(Locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Lock);
  struct TCase {
    const char* Name;
    std::vector<const char*> Unticked;
    std::vector<std::string> Files;
    // The path as the message gives it, without a trailing backslash even where the selection has
    // one.
    std::string Failed;
    std::string Reason;
  };
  const std::string Folder = "it is a folder";
  const TCase Cases[] = {
      // Without subfolders a selected folder stays a folder, which the engine cannot add.
      {"folder", {"Process subdirectories"}, F.Files, F.Dir / "in\\sub", Folder},
      {"folder with a trailing backslash", {"Process subdirectories"}, {F.Dir / "in\\a.txt", F.Dir / "in\\sub\\"}, F.Dir / "in\\sub", Folder},
      {"trailing backslash, folder alone", {"Process subdirectories"}, {F.Dir / "in\\sub\\"}, F.Dir / "in\\sub", Folder},
      // Without paths both files would be stored as a.txt.
      {"same name", {"Relative paths", "Store paths"}, {F.Dir / "in\\a.txt", F.Dir / "in\\sub\\a.txt"}, F.Dir / "in\\sub\\a.txt",
       "another file has the same stored name"},
      {"locked", {}, {F.Dir / "in\\a.txt", Locked}, Locked, SysErrorMessage(ERROR_SHARING_VIOLATION)},
  };
  for (const TCase& C : Cases) {
    TWindowDriver Driver(IsOptionsDialog, [&](HWND W) {
      // The order of the clicks counts. "Relative paths" has to be unticked before "Store paths":
      // unticking the latter clears both, and a click on "Relative paths" after that would tick
      // both again.
      for (const char* Box : C.Unticked) Click(W, Box);
      ClickButton(W, "OK");
    });
    // Calls RunPlugIn itself, because the files come from the case and the failure arrives as an
    // exception. Without one, FailureMessage gives "(no failure)", which does not match the text
    // expected below.
    const std::string Message = FailureMessage<EPlugInFailure>([&] { RunPlugIn("ZIP", opPack, "", F.Archive, C.Files); });
    EXPECT_TRUE(Driver.Join());
    EXPECT_EQ(Message, F.Archive + " was not written: " + C.Failed + " could not be added (" + C.Reason + ")") << C.Name;
    // This also leaves the way clear for the next case, which packs to the same path.
    EXPECT_FALSE(FileExists(F.Archive)) << C.Name;
  }
}

TEST(ZipPack, SelfExtractingProgramReplacesTheArchive) {
  // Has to stand before the first pack, since the dialog enables "Make SFX archive" only with a
  // stub in place.
  const TSfxStubBesideHost Stub;
  struct TCase {
    const char* Name;
    const char* Target;
    bool Blocked;  // a folder of the program's name stands in the way
  };
  for (const TCase& C : {TCase{"zip target", "out.zip", false}, TCase{"exe target", "x.exe", false},
                         TCase{"program cannot be written", "out.zip", true}}) {
    SCOPED_TRACE(C.Name);
    TPackFixture F;
    F.Archive = F.Dir / C.Target;
    // For out.zip this is out.EXE, a second file. For x.exe it is x.EXE, which Windows takes for
    // the same file, so there the archive and the program share one path.
    const std::string Program = ChangeFileExt(F.Archive, ".EXE");
    // A file cannot be created under the name of an existing folder, which makes writing the
    // program fail after the archive is made.
    if (C.Blocked) CreateDirectoryA(Program.c_str(), nullptr);
    TWindowDriver Driver(IsOptionsDialog, [](HWND W) {
      Click(W, "Make SFX archive");
      ClickButton(W, "OK");
    });
    const std::string Message = FailureMessage<EPlugInFailure>([&] { RunPlugIn("ZIP", opPack, "", F.Archive, F.Files); });
    EXPECT_TRUE(Driver.Join());
    const std::vector<std::string> Names = {"a.txt", "sub\\b.txt"};
    if (C.Blocked) {
      // Only the path is looked for, so the wording of the message may change.
      EXPECT_NE(Message.find(Program), std::string::npos) << Message;
      EXPECT_EQ(List(F.Archive).Names, Names) << "the archive stays";
      continue;
    }
    EXPECT_EQ(Message, "(no failure)");
    EXPECT_EQ(FileExists(F.Archive), std::string(C.Target) == "x.exe") << "the archive gives way unless it is the program";
    ASSERT_TRUE(FileExists(Program));
    EXPECT_EQ(ReadWholeFile(Program).substr(0, 6), "MZstub");
    EXPECT_EQ(List(Program).Names, Names);
  }

  // Packed into again without "Make SFX archive", a self-extracting target keeps its program.
  TPackFixture F;
  F.Archive = F.Dir / "x.exe";
  ASSERT_EQ(F.Pack([](HWND W) {
              Click(W, "Make SFX archive");
              ClickButton(W, "OK");
            }),
            prOk);
  // Only the new file is selected. The listing below then proves that the two earlier entries were
  // kept and c.txt was added after them.
  F.Files = {F.Dir.WriteFile("in\\c.txt", "c")};
  ASSERT_EQ(F.Pack([](HWND W) { ClickButton(W, "OK"); }), prOk);
  EXPECT_EQ(ReadWholeFile(F.Archive).substr(0, 6), "MZstub");
  EXPECT_EQ(List(F.Archive).Names, (std::vector<std::string>{"a.txt", "sub\\b.txt", "c.txt"}));
}

namespace {
// Points the process's temporary folder at a scratch folder of its own for the scope.
class TTempFolderScope {
 public:
  explicit TTempFolderScope(const std::string& Folder) {
    for (const char* Name : {"TMP", "TEMP"}) {
      char Old[MAX_PATH] = "";
      // GetEnvironmentVariable returns 0 for a variable that is not set. That is saved as an empty
      // string, which the destructor turns into nullptr to remove the variable again.
      FSaved.push_back({Name, GetEnvironmentVariableA(Name, Old, MAX_PATH) ? Old : ""});
      SetEnvironmentVariableA(Name, Folder.c_str());
    }
  }
  ~TTempFolderScope() {
    for (const auto& [Name, Value] : FSaved) SetEnvironmentVariableA(Name.c_str(), Value.empty() ? nullptr : Value.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::string>> FSaved;
};

// Bytes that do not compress, so that every file takes many output writes.
std::string Incompressible(size_t Bytes, uint32_t Seed) {
  std::string Data(Bytes, '\0');
  for (char& C : Data) {
    Seed = Seed * 1103515245 + 12345;
    // The highest byte is taken because the low bits of such a generator repeat after short
    // periods. From seed 1 the first state is 1103527590, hexadecimal 41C67EA6, which gives the
    // byte 41.
    C = static_cast<char>(Seed >> 24);
  }
  return Data;
}
}  // namespace

TEST(ZipPack, CancelInMidRunLeavesNoArchiveAndAnExistingOneUntouched) {
  TPackFixture F;
  TScratchDir Temp;
  // Declared after Temp, so it is destroyed first: the variables point back to the old folder
  // before the scratch folder goes.
  TTempFolderScope TempScope(Temp.Path());
  F.Files.clear();
  for (int I = 0; I < 4; ++I) F.Files.push_back(F.Dir.WriteFile("big\\f" + std::to_string(I), Incompressible(400000, I)));
  struct TCase {
    const char* Level;
    bool Existing;
  };
  for (const TCase& C : {TCase{"9", false}, TCase{"9", true}, TCase{"0", true}, TCase{"1", false}}) {
    SCOPED_TRACE(std::string("level ") + C.Level + (C.Existing ? ", over an archive" : ", new archive"));
    DeleteFileA(F.Archive.c_str());
    std::string Before;
    if (C.Existing) {
      // The big files are set aside while a small archive of a.txt alone is made, which the
      // cancelled run then has to leave byte for byte as it was.
      const std::vector<std::string> Big = F.Files;
      F.Files = {F.Dir / "in\\a.txt"};
      ASSERT_EQ(F.Pack([](HWND W) { ClickButton(W, "OK"); }), prOk);
      F.Files = Big;
      Before = ReadWholeFile(F.Archive);
    }
    // Set only after the archive of the existing case is made, since that run has to finish.
    CancelAtReport = 3;
    EXPECT_EQ(F.Pack([&](HWND W) {
                Type(Edits(W)[0], C.Level);
                ClickButton(W, "OK");
              }),
              prCancelled);
    CancelAtReport = 0;
    // More than three means that reports still came after the one that was answered with a cancel.
    EXPECT_GT(Reports.size(), 3u);
    if (C.Existing)
      EXPECT_EQ(ReadWholeFile(F.Archive), Before);
    else
      EXPECT_FALSE(FileExists(F.Archive));
    // No working file may stay behind in the temporary folder, and the next check says the same of
    // the folder of the archive.
    EXPECT_EQ(NamesBelow(Temp.Path()), std::vector<std::string>{});
    std::vector<std::string> Left = {"big\\", "big\\f0", "big\\f1", "big\\f2", "big\\f3", "in\\", "in\\a.txt", "in\\sub\\", "in\\sub\\b.txt"};
    // Goes at the end because the list follows the order of NamesBelow, where out.zip comes after
    // everything in the folder in.
    if (C.Existing) Left.push_back("out.zip");
    EXPECT_EQ(NamesBelow(F.Dir.Path()), Left);
  }
}

namespace {
// The width that a label's or a check box's text needs in its own font, with a check box's box.
int TextWidth(HWND Control) {
  const std::string Text = WindowText(Control);
  const bool CheckBox = (GetWindowLongA(Control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
  // A width of 0 means no demand, so edits, push buttons and controls without text pass each width
  // check.
  if (Text.empty() || (WindowClass(Control) != "Static" && !CheckBox)) return 0;
  HDC Dc = GetDC(Control);
  // A fresh device context has the system font selected; measuring with that would give widths
  // that differ from what the control draws.
  HGDIOBJ Old = SelectObject(Dc, reinterpret_cast<HGDIOBJ>(SendMessageA(Control, WM_GETFONT, 0, 0)));
  SIZE Extent{};
  GetTextExtentPoint32A(Dc, Text.c_str(), static_cast<int>(Text.size()), &Extent);
  // The old font goes back before the context is released, as GDI requires for a selected object.
  SelectObject(Dc, Old);
  ReleaseDC(Control, Dc);
  return Extent.cx + (CheckBox ? GetSystemMetrics(SM_CXMENUCHECK) : 0);
}
}  // namespace

TEST(ZipPack, OptionsDialogControlsNeitherOverlapNorCutTheirText) {
  TPackFixture F;
  // Collected rather than checked on the spot, so that one run names everything that is out of
  // place.
  std::vector<std::string> Faults;
  EXPECT_EQ(F.Pack([&](HWND W) {
              RECT Client;
              GetClientRect(W, &Client);
              struct TBox {
                std::string Name;
                RECT Bounds;
                HWND Wnd;
              };
              std::vector<TBox> Boxes;
              for (HWND C = GetWindow(W, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT)) {
                // A group box is a frame that the others lie on.
                if (!IsWindowVisible(C) || (GetWindowLongA(C, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) continue;
                RECT R;
                GetWindowRect(C, &R);
                // Turns screen coordinates into those of the form's client area. A RECT is passed
                // as two points, its upper left and lower right corners.
                MapWindowPoints(nullptr, W, reinterpret_cast<POINT*>(&R), 2);
                const std::string Name = WindowClass(C) + " \"" + WindowText(C) + "\"";
                if (R.left < 0 || R.top < 0 || R.right > Client.right || R.bottom > Client.bottom)
                  Faults.push_back(Name + " leaves the form");
                if (TextWidth(C) > R.right - R.left) Faults.push_back(Name + " cuts its text");
                // An up-down control joins its edit's border.
                const auto Buddy = reinterpret_cast<HWND>(SendMessageA(C, UDM_GETBUDDY, 0, 0));
                // Boxes holds the controls passed so far, so each pair is compared once. An
                // up-down control is excused only for its own edit, and only if the edit came
                // before it.
                for (const auto& [Other, O, OtherWnd] : Boxes) {
                  RECT Common;
                  const bool Joined = WindowClass(C) == UPDOWN_CLASSA && Buddy == OtherWnd;
                  // IntersectRect reports nothing for rectangles that merely share an edge, so
                  // controls may stand directly side by side.
                  if (IntersectRect(&Common, &R, &O) && !Joined) Faults.push_back(Name + " overlaps " + Other);
                }
                Boxes.push_back({Name, R, C});
              }
              // On one row, a label's text keeps clear of what follows it, and a check box
              // stands level with the buttons.
              for (const auto& [Name, R, Wnd] : Boxes)
                for (const auto& [Other, O, OtherWnd] : Boxes) {
                  // Two controls share a row when their vertical ranges overlap: 10 to 30 and 25
                  // to 45 do, 10 to 30 and 30 to 50 do not.
                  if (R.top >= O.bottom || O.top >= R.bottom || Wnd == OtherWnd) continue;
                  // Measured from the end of the text, not of the label. A label at 10 with a text
                  // 50 wide ends at 60, so a neighbour at 62 is too close and one at 64 is fine.
                  if (WindowClass(Wnd) == "Static" && O.left >= R.left && O.left - (R.left + TextWidth(Wnd)) < 4)
                    Faults.push_back(Name + " touches " + Other);
                  const bool CheckBox = (GetWindowLongA(Wnd, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
                  const bool PushButton = WindowClass(OtherWnd) == "Button" && (GetWindowLongA(OtherWnd, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON;
                  // Top plus bottom is twice the middle, which avoids halves. A difference above 2
                  // means that the middles are more than one pixel apart.
                  if (CheckBox && PushButton && std::abs((R.top + R.bottom) - (O.top + O.bottom)) > 2)
                    Faults.push_back(Name + " is not level with " + Other);
                }
              ClickButton(W, "Cancel");
            }),
            prOk);
  EXPECT_EQ(Faults, std::vector<std::string>{});
}

// Sent, not posted, so it sees the effect of the clicks made before it.
bool Ticked(HWND Dialog, const char* Caption) { return SendMessageA(Button(Dialog, Caption), BM_GETCHECK, 0, 0) == BST_CHECKED; }

TEST(ZipPack, StorePathsAndRelativePathsTickTogetherAsTheyAreUsed) {
  TPackFixture F;
  struct TCase {
    std::vector<const char*> Clicks;
    bool StorePaths, RelativePaths;  // ticked afterwards
    std::vector<std::string> Names;
  };
  // Cuts off a drive such as "C:\", so C:\T\x becomes T\x\in\. That is the form in which full
  // paths are stored.
  const std::string Folder = F.Dir.Path().substr(3) + "\\in\\";  // without the drive
  // Both boxes start ticked. Unticking "Store paths" clears the other one too, and ticking
  // "Relative paths" brings "Store paths" back. In the last case "Relative paths" was already off,
  // and ticking "Store paths" again does not bring it back.
  const TCase Cases[] = {
      {{"Store paths"}, false, false, {"a.txt", "b.txt"}},
      {{"Store paths", "Relative paths"}, true, true, {"a.txt", "sub\\b.txt"}},
      {{"Relative paths"}, true, false, {Folder + "a.txt", Folder + "sub\\b.txt"}},
      {{"Relative paths", "Store paths", "Store paths"}, true, false, {Folder + "a.txt", Folder + "sub\\b.txt"}},
  };
  for (const TCase& C : Cases) {
    DeleteFileA(F.Archive.c_str());
    bool StorePaths = false, RelativePaths = false;
    EXPECT_EQ(F.Pack([&](HWND W) {
                for (const char* Box : C.Clicks) Click(W, Box);
                // Read before OK, while the dialog still exists.
                StorePaths = Ticked(W, "Store paths");
                RelativePaths = Ticked(W, "Relative paths");
                ClickButton(W, "OK");
              }),
              prOk);
    // Copied into strings because googletest prints a const char* with its address as well.
    const std::string Steps = testing::PrintToString(std::vector<std::string>(C.Clicks.begin(), C.Clicks.end()));
    EXPECT_EQ(StorePaths, C.StorePaths) << Steps;
    EXPECT_EQ(RelativePaths, C.RelativePaths) << Steps;
    EXPECT_EQ(List(F.Archive).Names, C.Names) << Steps;
  }
}

TEST(ZipPack, AnEmptyPasswordOrABadLevelKeepsTheDialogOpenWithAMessage) {
  TPackFixture F;
  struct TCase {
    const char* Level;
    bool UsePassword;
    const char* Message;
  };
  // The last case has a valid level, so its message can come only from the empty password.
  const TCase Cases[] = {
      {"12", false, "The compression level is a whole number from 0 to 9"},
      {"-1", false, "The compression level is a whole number from 0 to 9"},
      {"abc", false, "The compression level is a whole number from 0 to 9"},
      {"", false, "The compression level is a whole number from 0 to 9"},
      {"9", true, "Type a password, or untick \"Use password\""},
  };
  for (const TCase& C : Cases) {
    DeleteFileA(F.Archive.c_str());
    std::string Shown;
    bool OpenAfterwards = false;
    EXPECT_EQ(F.Pack([&](HWND W) {
                Type(Edits(W)[0], C.Level);
                if (C.UsePassword) Click(W, "Use password");
                // Made before the click, because the message box appears in answer to it. Its Text
                // is read after Join, when the box has been dealt with.
                TMessageBoxAnswer Answer("OK");
                ClickButton(W, "OK");
                Answer.Join();
                Shown = Answer.Text;
                OpenAfterwards = IsWindowVisible(W);
                // Mended, the same dialog packs.
                Type(Edits(W)[0], "1");
                if (C.UsePassword) {
                  Type(Edits(W)[1], "secret");
                  Type(Edits(W)[2], "secret");
                }
                ClickButton(W, "OK");
              }),
              prOk);
    EXPECT_EQ(Shown, C.Message) << C.Level;
    EXPECT_TRUE(OpenAfterwards) << C.Level;
    EXPECT_EQ(List(F.Archive).Encrypted, std::vector<bool>(2, C.UsePassword)) << C.Level;
  }
}

namespace {
// Paths past MAX_PATH need the wide calls in their "\\?\" form.
std::wstring LongForm(const std::wstring& Path) { return L"\\\\?\\" + Path; }
void WriteLong(const std::wstring& Path, const std::string& Data) {
  // The search starts behind the drive's "C:\". For C:\a\b\f.txt it creates C:\a and then C:\a\b;
  // a folder that already exists just makes the call fail, which does no harm.
  for (size_t Slash = Path.find(L'\\', 3); Slash != std::wstring::npos; Slash = Path.find(L'\\', Slash + 1))
    CreateDirectoryW(LongForm(Path.substr(0, Slash)).c_str(), nullptr);
  HANDLE File = CreateFileW(LongForm(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD Written = 0;
  WriteFile(File, Data.data(), static_cast<DWORD>(Data.size()), &Written, nullptr);
  CloseHandle(File);
}
void WriteLong(const std::string& Path, const std::string& Data) { WriteLong(AnsiToWide(Path), Data); }
std::string ReadLong(const std::wstring& Path) {
  HANDLE File = CreateFileW(LongForm(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Tells a missing file from an empty one, which gives "".
  if (File == INVALID_HANDLE_VALUE) return "(missing)";
  // Reads at most 65536 bytes, so a test with bigger files needs a bigger buffer here.
  std::string Data(1 << 16, '\0');
  DWORD Read = 0;
  ReadFile(File, Data.data(), static_cast<DWORD>(Data.size()), &Read, nullptr);
  CloseHandle(File);
  return Data.substr(0, Read);
}
std::string ReadLong(const std::string& Path) { return ReadLong(AnsiToWide(Path)); }
}  // namespace

TEST(ZipPack, LongPathsNonAsciiNamesAndEmptyFilesComeBackAsTheyWere) {
  TPackFixture F;
  std::string Deep = "tree";
  // Each level adds 35 characters, a backslash, "level", a digit and 28 letters. Eight of them
  // with "tree" and "\deep.txt" make 293, past MAX_PATH even without the scratch folder in front.
  for (int I = 0; I < 8; ++I) Deep += "\\level" + std::to_string(I) + std::string(28, 'z');
  Deep += "\\deep.txt";
  const std::vector<std::pair<std::string, std::string>> Files = {
      {"tree\\\xC4rger\\caf\xE9.txt", "caf\xE9"}, {"tree\\empty.dat", ""}, {Deep, std::string(5000, 'd')}};
  for (const auto& [Name, Data] : Files) WriteLong(F.Dir / Name, Data);
  ASSERT_GT((F.Dir / Deep).size(), size_t(MAX_PATH));
  F.Files = {F.Dir / "tree"};
  ASSERT_EQ(F.Pack([](HWND W) { ClickButton(W, "OK"); }), prOk);
  std::vector<std::string> Stored = List(F.Archive).Names, Wanted;
  for (const auto& File : Files) Wanted.push_back(File.first);
  // Both lists are sorted because the order of the entries is not what this test is about.
  std::sort(Stored.begin(), Stored.end());
  std::sort(Wanted.begin(), Wanted.end());
  EXPECT_EQ(Stored, Wanted);
  ASSERT_EQ(RunPlugIn("ZIP", opUnpack, F.Archive, F.Dir / "out"), prOk);
  for (const auto& [Name, Data] : Files) EXPECT_EQ(ReadLong(F.Dir / "out\\" + Name), Data) << Name;
}

TEST(ZipPack, NamesBeyondTheAnsiCodePageAreStoredInUtf8AndComeBackUnderThem) {
  TPackFixture F;
  const std::wstring Dir = AnsiToWide(F.Dir.Path()) + L"\\";
  // Greek and Cyrillic in a folder and a file, a Japanese folder holding a plain name, and a name
  // the code page holds beside them; and one it holds but the OEM code page lacks (the euro sign),
  // which in OEM would come back as another name.
  const std::vector<std::pair<std::wstring, std::string>> Files = {
      {L"tree\\\x03A9mega\\\x0444\x0430\x0439\x043B.txt", "file"},
      {L"tree\\\x65E5\x672C\\plain.txt", "plain"},
      {L"tree\\\x65E5\x672C.txt", "japan"},
      {L"tree\\caf\x00E9.txt", "cafe"},
      {L"tree\\price \x20AC.txt", "euro"}};
  for (const auto& [Name, Data] : Files) WriteLong(Dir + Name, Data);
  F.Files = {F.Dir / "tree"};
  ASSERT_EQ(F.Pack([](HWND W) { ClickButton(W, "OK"); }), prOk);

  std::vector<std::pair<std::wstring, bool>> Stored, Wanted;
  {
    // The inner scope ends the reader before the plug-in packs into the same archive again.
    TZipReader Reader;
    Reader.SetZipName(F.Archive);
    Reader.OpenArchive();
    for (int I = 0; I < Reader.GetEntryCount(); ++I) {
      const TZipHeaderInfo& Entry = *Reader.SortedEntries->Entry(I);
      // An entry without a wide name has it derived from its code page name, so both kinds compare
      // as wide text. The flag is kept beside it to show which way the name was stored.
      Stored.emplace_back(Entry.WideName.empty() ? AnsiToWide(Entry.FullName()) : Entry.WideName, Entry.Flags & Utf8NameFlag);
    }
  }
  // The flag is expected where the ANSI code page cannot hold the name exactly, and for the euro
  // sign, which it may hold. On a Western code page caf\xE9.txt therefore stays without the flag.
  for (const auto& File : Files)
    Wanted.emplace_back(File.first, !WideToAnsiExact(File.first) || File.first.find(L'\x20AC') != std::wstring::npos);
  std::sort(Stored.begin(), Stored.end());
  std::sort(Wanted.begin(), Wanted.end());
  EXPECT_EQ(Stored, Wanted);

  // Packed again, every entry is found under its own name and kept.
  ASSERT_EQ(F.Pack([](HWND W) { ClickButton(W, "OK"); }), prOk);
  // The same count after the second pack shows that the entries were matched by name and not added
  // twice.
  EXPECT_EQ(List(F.Archive).Names.size(), Files.size());
  ASSERT_EQ(RunPlugIn("ZIP", opUnpack, F.Archive, F.Dir / "out"), prOk);
  for (const auto& [Name, Data] : Files) EXPECT_EQ(ReadLong(Dir + L"out\\" + Name), Data);
}

TEST(ZipPack, TheSelectionGivesTheStoredNamesOrANamedFailure) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;  // written besides the fixture's
    std::vector<std::string> Selection;                       // below the scratch folder
    const char* Archive;                                      // below the scratch folder
    // Two runs matter where the archive lies in the selected folder: the second one finds the
    // first one's out.zip among the files to pack.
    int Runs;
    std::vector<std::string> Stored;  // no archive afterwards when empty, unless one was there
    const char* Message;              // {A}: the archive, {D}: the scratch folder
  };
  const char* const Gone = "These selected items were not found and are not in {A}:\n{D}\\in\\gone.txt";
  const TCase Cases[] = {
      {"an item gone from the disk is named, the others packed", {}, {"in\\a.txt", "in\\sub", "in\\gone.txt"},
       "out.zip", 1, {"a.txt", "sub\\b.txt"}, Gone},
      {"an item gone alone leaves no empty archive", {}, {"in\\gone.txt"}, "out.zip", 1, {}, Gone},
      {"a file with brackets in its name is that file", {{"in\\photo1.txt", "other"}, {"in\\photo[1].txt", "this one"}},
       {"in\\photo[1].txt"}, "out.zip", 1, {"photo[1].txt"}, ""},
      {"an archive inside the selected folder is not packed into itself", {}, {"in"}, "in\\out.zip", 2,
       {"in\\a.txt", "in\\sub\\b.txt"}, ""},
      {"a file of the archive's name that is no archive is left alone", {{"out.zip", "a letter, not an archive"}},
       {"in\\a.txt", "in\\sub"}, "out.zip", 1, {}, "{A} is not a ZIP archive; it is left as it was"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPackFixture F;
    for (const auto& [Name, Data] : C.Files) F.Dir.WriteFile(Name, Data);
    F.Archive = F.Dir / C.Archive;
    F.Files.clear();
    for (const std::string& Item : C.Selection) F.Files.push_back(F.Dir / Item);
    // Not empty only where the case itself writes a file under the archive's name.
    const std::string Before = FileExists(F.Archive) ? ReadWholeFile(F.Archive) : "";
    std::string Message = "(no failure)";
    for (int Run = 0; Run < C.Runs; ++Run) {
      // The reader's "Incomplete Zip File" comes before a file that is no archive is refused.
      std::optional<TMessageBoxAnswer> Box;
      if (!Before.empty()) Box.emplace("OK");
      TWindowDriver Driver(IsOptionsDialog, [](HWND W) { ClickButton(W, "OK"); });
      // Overwritten by each run, so the last one is what gets compared.
      Message = FailureMessage<EPlugInFailure>([&] { RunPlugIn("ZIP", opPack, "", F.Archive, F.Files); });
      EXPECT_TRUE(Driver.Join());
      if (Box) EXPECT_TRUE(Box->Join());
    }
    std::string Wanted = *C.Message ? C.Message : "(no failure)";
    // Fills in the paths, which are known only once the scratch folder exists. The inner loop
    // replaces a mark until none is left.
    for (const auto& [Mark, Path] : {std::pair<std::string, std::string>{"{A}", F.Archive}, {"{D}", F.Dir.Path()}})
      for (size_t At; (At = Wanted.find(Mark)) != std::string::npos;) Wanted.replace(At, Mark.size(), Path);
    EXPECT_EQ(Message, Wanted);
    // Three outcomes: the stored names, a file that was there before and is unchanged, or no file
    // at all.
    if (!C.Stored.empty())
      EXPECT_EQ(List(F.Archive).Names, C.Stored);
    else if (!Before.empty())
      EXPECT_EQ(ReadWholeFile(F.Archive), Before);
    else
      EXPECT_FALSE(FileExists(F.Archive));
  }
}
