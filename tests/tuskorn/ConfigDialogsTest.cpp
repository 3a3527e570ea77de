// The archiver list and settings dialogs driven through the library's configure entries as a
// user would: real windows found, edits typed into, rows clicked, buttons and keys pressed; the
// list file checked after each.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "FileTools.h"
#include "HostWindow.h"
#include "PdlLibrary.h"
#include "SysUtils.h"
#include "TuskornTestSupport.h"

namespace {
// Both dialogs are told apart by their caption alone, and the match must be exact.
bool IsListDialog(HWND W) { return WindowText(W) == "Configure archives"; }
bool IsSettingsDialog(HWND W) { return WindowText(W) == "Archive configure"; }

// Walks the form's direct children from the top of the Z-order down, so the result keeps that
// order. Callers index into it, as in Children(S, "Edit")[4], and therefore rely on the dialog
// creating its controls in tab order.
std::vector<HWND> Children(HWND Form, const std::string& Class) {
  std::vector<HWND> Found;
  for (HWND C = GetWindow(Form, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT))
    if (WindowClass(C) == Class) Found.push_back(C);
  return Found;
}

// The nine edits of the settings dialog in their tab order, which is the order of the fields.
const std::vector<std::string TCustomArc::*> FieldsInTabOrder = {
    &TCustomArc::Name,         &TCustomArc::Extension, &TCustomArc::PackAllCmd,
    &TCustomArc::PackCmd,      &TCustomArc::UnPackAllCmd, &TCustomArc::UnPackCmd,
    &TCustomArc::UpdateCmd,    &TCustomArc::DeleteCmd, &TCustomArc::MoveCmd};

// Reads the edits back into an entry by position, the reverse of what the dialog does when it
// opens. Hidden edits are child windows too, so their texts are read as well.
TCustomArc Shown(HWND Settings) {
  TCustomArc Arc;
  std::vector<HWND> Edits = Children(Settings, "Edit");
  // The double bound keeps a dialog with fewer or more edits than fields from indexing past either
  // list; a field without an edit stays as constructed.
  for (size_t I = 0; I < Edits.size() && I < FieldsInTabOrder.size(); ++I) Arc.*FieldsInTabOrder[I] = WindowText(Edits[I]);
  return Arc;
}

// Sent, not posted, so the text is in place when this returns and a button or key may follow at
// once.
void Type(HWND Edit, const std::string& Text) { SendMessageA(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str())); }

// Types the four visible fields.
void TypeVisible(HWND Settings, const std::string& Name, const std::string& Ext, const std::string& Pack,
                 const std::string& Unpack) {
  // Positions follow FieldsInTabOrder: 0 is Name, 1 Extension, 2 PackAllCmd and 4 UnPackAllCmd.
  // Position 3 is PackCmd, a hidden edit, and is skipped so that tests can check that it keeps its
  // value.
  std::vector<HWND> Edits = Children(Settings, "Edit");
  Type(Edits[0], Name);
  Type(Edits[1], Ext);
  Type(Edits[2], Pack);
  Type(Edits[4], Unpack);
}

// A hidden window counts as gone, because a closed dialog may be hidden some time before its
// handle is destroyed.
void WaitGone(HWND W) {
  while (IsWindow(W) && IsWindowVisible(W)) Sleep(20);
  // The dialog's own thread still has to act on the result, such as putting the edit into the row,
  // before the caller reads the list.
  Sleep(100);
}

// Runs the settings dialog that Open brings up: Act on it, then it must close.
void InSettings(const std::function<void()>& Open, const std::function<void(HWND)>& Act) {
  // Open has to return while the dialog is still up, because the wait for the window starts after
  // it.
  Open();
  HWND Settings = WaitForWindow(IsSettingsDialog);
  // A failed assertion leaves this helper only; the calling driver goes on with its next step.
  ASSERT_NE(Settings, nullptr);
  Act(Settings);
  WaitGone(Settings);
}

// Null when the dialog has no list view; otherwise the first one found.
HWND ListView(HWND Dialog) {
  std::vector<HWND> Found = Children(Dialog, WC_LISTVIEWA);
  return Found.empty() ? nullptr : Found[0];
}

// Selects a row through real mouse messages, so the list's own focus and selection handling runs,
// which is what enables the buttons.
void ClickRow(HWND List, int Row) {
  // The first member is an input here: it tells LVM_GETITEMRECT which rectangle is wanted, and the
  // reply overwrites it. The pointer is usable because the dialog runs in this process.
  RECT Item{LVIR_BOUNDS, 0, 0, 0};
  SendMessageA(List, LVM_GETITEMRECT, Row, reinterpret_cast<LPARAM>(&Item));
  // The middle of the row in the list's client coordinates: a row from (0, 18) to (200, 32) is
  // clicked at (100, 25).
  LPARAM At = MAKELPARAM((Item.left + Item.right) / 2, (Item.top + Item.bottom) / 2);
  // Posted, because a list view's button-down handling can wait in a loop of its own for the
  // button to come up; a sent message would then hold back the one that ends it.
  PostMessageA(List, WM_LBUTTONDOWN, MK_LBUTTON, At);
  PostMessageA(List, WM_LBUTTONUP, 0, At);
  // Posted messages return before they are handled, so the list gets time to move its focus.
  Sleep(200);
}

// Gives each row as "name|extension", the form the tests compare with: the columns "B name" and
// "bx" become "B name|bx".
std::vector<std::string> Rows(HWND List) {
  std::vector<std::string> Texts;
  int Count = static_cast<int>(SendMessageA(List, LVM_GETITEMCOUNT, 0, 0));
  for (int Row = 0; Row < Count; ++Row) {
    std::string Line;
    for (int Column = 0; Column < 2; ++Column) {
      char Buffer[256] = "";
      LVITEMA Sub{};
      Sub.iSubItem = Column;
      Sub.pszText = Buffer;
      Sub.cchTextMax = sizeof(Buffer);
      SendMessageA(List, LVM_GETITEMTEXTA, Row, reinterpret_cast<LPARAM>(&Sub));
      // The bar goes before the second column only, so a row with an empty extension still ends in
      // one.
      Line += Column ? std::string("|") + Buffer : Buffer;
    }
    Texts.push_back(Line);
  }
  return Texts;
}

// The first button with exactly this caption, or null when there is none.
HWND Button(HWND Dialog, const std::string& Caption) {
  for (HWND B : Children(Dialog, "Button"))
    if (WindowText(B) == Caption) return B;
  return nullptr;
}

// Fills every field with a text of its own, so a swapped or lost field shows up: Full("a") has
// Name "a-1", Extension "a-2" and so on to MoveCmd "a-9".
TCustomArc Full(const std::string& Tag) {
  TCustomArc Arc;
  int Number = 0;
  for (auto Field : FieldsInTabOrder) Arc.*Field = Tag + "-" + std::to_string(++Number);
  return Arc;
}

// The list file is declared before the library, so it is set up before the library loads and
// outlives it. Tests that ask for a plug-in by number load the library again after writing their
// entries; the list dialog reads the file when it opens and needs no reload.
class ConfigDialogs : public testing::Test {
 protected:
  // Blocks until the dialog is closed, so a TWindowDriver has to be set up before the call.
  int ConfigureLib() { return host::Guarded([&] { return Library->Info()->ConfigureLib(HostWindow()); }); }
  int ConfigurePlugIn(uint32_t Index) {
    // Held in a local so that the plug-in stays valid for the whole time the dialog is open.
    THostPlugIn PlugIn = Library->QueryPlugIn(Index);
    auto Configure = reinterpret_cast<TConfigurePlugIn>(PlugIn.Function(pfConfigure));
    return host::Guarded([&] { return Configure(PlugIn.Info(), HostWindow()); });
  }
  TArcListFile File;
  std::unique_ptr<TPdlLibrary> Library = LoadTuskorn();
};

// The sixteen lines of the help text.
const char* const HelpLines[] = {
    "The following variables may be used:",
    "%%A  - arhive long file name",
    "%%AS - arhive short file name",
    "%%P  - password",
    "%%R  - relative long path",
    "%%RS - relative short path",
    "%%F  - file list with long file names for packing",
    "%%FS - file list with short file names for packing",
    "%%f  - long file name for packing",
    "%%fS - short file name for packing",
    "%%T  - long target path for aunpacking",
    "%%TS - short target path for aunpacking",
    "%%W  - long temp dir path",
    "%%WS - short temp dir path",
    "%%L  - long file name with file list for packing",
    "%%LS - short file name with file list for packing",
};
}  // namespace

// Goes through edit, add and delete in one session and takes a snapshot of the rows after each.
// The snapshots are checked after Join, once the driver no longer writes to them.
TEST_F(ConfigDialogs, ListDialogEditsAddsAndDeletesRowsAndWritesThemOnOK) {
  TCustomArc Old1 = Full("a"), Old2 = Full("b");
  File.WriteEntries({Old1, Old2});
  std::string Before = File.Content();
  std::vector<std::string> Start, AfterEdit, AfterAdd, AfterDelete;
  TCustomArc ShownForEdit;
  bool FileUntouchedBeforeOK = false;
  TWindowDriver Driver(IsListDialog, [&](HWND W) {
    HWND List = ListView(W);
    Start = Rows(List);
    ClickRow(List, 1);
    InSettings([&] { ClickButton(W, "Edit"); },
               [&](HWND S) {
                 ShownForEdit = Shown(S);
                 TypeVisible(S, "B name", "bx", "pack b", "unpack b");
                 // Enter in an edit confirms the dialog, while the Add below confirms with the
                 // button, so both ways are covered.
                 PressKey(Children(S, "Edit")[0], VK_RETURN);
               });
    AfterEdit = Rows(List);
    InSettings([&] { ClickButton(W, "Add"); },
               [&](HWND S) {
                 TypeVisible(S, "New", "nw", "pk %%A", "upk %%A");
                 ClickButton(S, "OK");
               });
    AfterAdd = Rows(List);
    ClickRow(List, 0);
    ClickButton(W, "Delete");
    Sleep(200);
    AfterDelete = Rows(List);
    // Taken after all three changes and before OK: until then they live in the dialog alone.
    FileUntouchedBeforeOK = File.Content() == Before;
    ClickButton(W, "OK");
  });
  EXPECT_EQ(ConfigureLib(), prConfigChanged);
  ASSERT_TRUE(Driver.Join());
  EXPECT_EQ(Start, (std::vector<std::string>{Old1.Name + "|" + Old1.Extension, Old2.Name + "|" + Old2.Extension}));
  EXPECT_EQ(ShownForEdit.Name, Old2.Name);
  EXPECT_EQ(ShownForEdit.MoveCmd, Old2.MoveCmd) << "the hidden edits are filled too";
  EXPECT_EQ(ShownForEdit.PackCmd, Old2.PackCmd);
  EXPECT_EQ(AfterEdit[1], "B name|bx") << "the row shows the edit at once";
  EXPECT_EQ(AfterAdd.size(), 3u);
  EXPECT_EQ(AfterDelete, (std::vector<std::string>{"B name|bx", "New|nw"}));
  EXPECT_TRUE(FileUntouchedBeforeOK);

  EXPECT_EQ(GetArcCount(), 2);
  TCustomArc First, Second;
  ASSERT_TRUE(ReadArc(1, First));
  ASSERT_TRUE(ReadArc(2, Second));
  // The expected entry is the old one with just the four visible fields replaced, so PackCmd must
  // still be "b-4" and MoveCmd "b-9".
  TCustomArc Edited = Old2;
  Edited.Name = "B name";
  Edited.Extension = "bx";
  Edited.PackAllCmd = "pack b";
  Edited.UnPackAllCmd = "unpack b";
  for (auto Field : FieldsInTabOrder) EXPECT_EQ(First.*Field, Edited.*Field) << "the hidden fields survive the edit";
  EXPECT_EQ(Second.Name, "New");
  EXPECT_EQ(Second.PackAllCmd, "pk %%A");
  EXPECT_EQ(Second.MoveCmd, "");
  // With the first row deleted the remaining two are numbered from 1 again, without a gap or a
  // left-over PlugIn3.
  EXPECT_EQ(File.Sections(), (std::vector<std::string>{"General", "PlugIn1", "PlugIn2"}));
}

// Two rows are added and one is deleted before leaving, so a change of either kind that slipped
// through would alter the file.
TEST_F(ConfigDialogs, CancelAndEscDropEveryChange) {
  File.WriteEntries({Full("a"), Full("b")});
  std::string Before = File.Content();
  // Both rounds start from the same file, since the first must leave it as it was.
  for (bool ByEsc : {false, true}) {
    TWindowDriver Driver(IsListDialog, [&](HWND W) {
      for (const char* Name : {"x", "y"})
        InSettings([&] { ClickButton(W, "Add"); },
                   [&](HWND S) {
                     TypeVisible(S, Name, Name, "", "");
                     ClickButton(S, "OK");
                   });
      ClickRow(ListView(W), 0);
      ClickButton(W, "Delete");
      Sleep(200);
      if (ByEsc) {
        PressKey(ListView(W), VK_ESCAPE);
      } else {
        ClickButton(W, "Cancel");
      }
    });
    EXPECT_EQ(ConfigureLib(), prNone);
    ASSERT_TRUE(Driver.Join());
    EXPECT_EQ(File.Content(), Before) << (ByEsc ? "Esc" : "Cancel");
  }
}

// The flags start with the opposite of what is expected, so a driver that never got to a step
// makes the test fail.
TEST_F(ConfigDialogs, EditAndDeleteActOnlyOnAFocusedRow) {
  bool EditEnabledAtStart = false, EditEnabledOnRow = false, DeleteEnabledAfterDelete = true, SettingsOpened = true;
  std::vector<std::string> AfterDelete;
  TWindowDriver Driver(IsListDialog, [&](HWND W) {
    EditEnabledAtStart = IsWindowEnabled(Button(W, "Edit"));
    // No row: Edit opens nothing and Delete deletes nothing.
    ClickButton(W, "Edit");
    // Here the wait is meant to run out: a settings dialog that appears is the failure.
    SettingsOpened = WaitForWindow(IsSettingsDialog, 700) != nullptr;
    ClickButton(W, "Delete");
    // Adding the first row gives the list something to focus; the click then has to make both
    // buttons usable.
    InSettings([&] { ClickButton(W, "Add"); },
               [&](HWND S) {
                 TypeVisible(S, "One", "one", "", "");
                 ClickButton(S, "OK");
               });
    ClickRow(ListView(W), 0);
    EditEnabledOnRow = IsWindowEnabled(Button(W, "Edit")) && IsWindowEnabled(Button(W, "Delete"));
    ClickButton(W, "Delete");
    Sleep(200);
    AfterDelete = Rows(ListView(W));
    DeleteEnabledAfterDelete = IsWindowEnabled(Button(W, "Delete"));
    ClickButton(W, "OK");
  });
  EXPECT_EQ(ConfigureLib(), prConfigChanged);
  ASSERT_TRUE(Driver.Join());
  EXPECT_TRUE(EditEnabledAtStart) << "as the form resource has it";
  EXPECT_FALSE(SettingsOpened);
  EXPECT_TRUE(EditEnabledOnRow);
  EXPECT_TRUE(AfterDelete.empty());
  EXPECT_FALSE(DeleteEnabledAfterDelete);
  EXPECT_EQ(File.Sections(), std::vector<std::string>{"General"}) << "an empty list is Count 0 and nothing else";
  EXPECT_EQ(GetArcCount(), 0);
}

TEST_F(ConfigDialogs, WithoutTheFileTheListIsEmptyAndOKWritesCountZero) {
  // Starts with a row, so an empty result shows that the list was really read.
  std::vector<std::string> Start{"not read"};
  HWND Owner = nullptr;
  TWindowDriver Driver(IsListDialog, [&](HWND W) {
    Start = Rows(ListView(W));
    Owner = GetWindow(W, GW_OWNER);
    PressKey(ListView(W), VK_RETURN);
  });
  // Nothing was changed in the dialog, yet OK writes the list and reports a change.
  EXPECT_EQ(ConfigureLib(), prConfigChanged) << "Enter is OK";
  ASSERT_TRUE(Driver.Join());
  EXPECT_TRUE(Start.empty());
  EXPECT_EQ(Owner, HostWindow());
  EXPECT_NE(File.Content().find("Count=0"), std::string::npos) << File.Content();
}

// One way to make the write fail; Why labels the messages, and Prepare runs while the dialog is
// already open.
struct TWriteFailure {
  const char* Why;
  std::function<void(const TArcListFile&)> Prepare;
};

TEST_F(ConfigDialogs, WriteFailureKeepsTheDialogOpenWithItsRows) {
  const TWriteFailure Failures[] = {
      {"read-only file", [](const TArcListFile& F) { SetFileAttributesA(F.Path().c_str(), FILE_ATTRIBUTE_READONLY); }},
      {"no PlugIns folder", [](const TArcListFile& F) { RemoveTree(ExtractFileDir(F.Path())); }},
  };
  for (const TWriteFailure& Failure : Failures) {
    File.WriteEntries({Full("a")});
    std::string Before = File.Content();
    std::string Error, Caption;
    std::vector<std::string> RowsAfterError;
    bool StillOpen = false;
    TWindowDriver Driver(IsListDialog, [&](HWND W) {
      InSettings([&] { ClickButton(W, "Add"); },
                 [&](HWND S) {
                   TypeVisible(S, "Kept", "kp", "", "");
                   ClickButton(S, "OK");
                 });
      // Only now does writing become impossible: the dialog has read its rows and holds one
      // unsaved addition.
      Failure.Prepare(File);
      ClickButton(W, "OK");
      // "#32770" is the window class Windows gives its standard dialogs, message boxes included.
      HWND Box = WaitForWindow([](HWND B) { return WindowClass(B) == "#32770"; });
      Error = DialogStaticText(Box);
      Caption = WindowText(Box);
      ClickButton(Box, "OK");
      WaitGone(Box);
      StillOpen = IsWindowVisible(W);
      RowsAfterError = Rows(ListView(W));
      // The dialog is still up after the error, so it has to be cancelled or ConfigureLib would
      // not return. That is also why the result is prNone.
      ClickButton(W, "Cancel");
    });
    EXPECT_EQ(ConfigureLib(), prNone) << Failure.Why;
    ASSERT_TRUE(Driver.Join());
    EXPECT_EQ(Error, "Unable to write to " + File.Path() + ".") << Failure.Why;
    EXPECT_EQ(Caption, "tuskorn_dialog_tests") << Failure.Why << ": the program's name";
    EXPECT_TRUE(StillOpen) << Failure.Why;
    EXPECT_EQ(RowsAfterError.size(), 2u) << Failure.Why;
    // When the folder was removed the file went with it, and there is nothing to compare.
    if (FileExists(File.Path())) {
      EXPECT_EQ(File.Content(), Before) << Failure.Why;
    }
    std::vector<std::string> Left;
    WIN32_FIND_DATAA Found;
    TFindHandle Find(FindFirstFileA((ExtractFileDir(File.Path()) + "\\*").c_str(), &Found));
    // Without the folder the search gives no handle and Left stays empty; with it, the list file
    // itself is the one name allowed.
    if (Find) {
      do {
        if (Found.cFileName[0] != '.') Left.push_back(Found.cFileName);
      } while (FindNextFileA(Find.Get(), &Found));
    }
    EXPECT_LE(Left.size(), 1u) << Failure.Why << ": no draft is left beside the list";
    // Undoes both failures so the next round can write its entries. Where the folder is still
    // there, creating it simply fails.
    SetFileAttributesA(File.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
    CreateDirectoryA(ExtractFileDir(File.Path()).c_str(), nullptr);
  }
}

TEST_F(ConfigDialogs, PlugInSettingsWriteTheirEntryOnOKOnly) {
  TCustomArc Old1 = Full("a"), Old2 = Full("b");
  File.WriteEntries({Old1, Old2});
  // The library loaded by the fixture came before these entries, so it is loaded anew for plug-in
  // 2 to exist.
  Library = LoadTuskorn();
  std::string Before = File.Content();
  TWindowDriver Cancelled(IsSettingsDialog, [&](HWND S) {
    TypeVisible(S, "zz", "zz", "zz", "zz");
    PressKey(Children(S, "Edit")[1], VK_ESCAPE);
  });
  // Cancel and OK give the same result here, so the file's content is what tells them apart.
  EXPECT_EQ(ConfigurePlugIn(2), prOk);
  ASSERT_TRUE(Cancelled.Join());
  EXPECT_EQ(File.Content(), Before);

  TCustomArc ShownAtOpen;
  TWindowDriver Confirmed(IsSettingsDialog, [&](HWND S) {
    ShownAtOpen = Shown(S);
    TypeVisible(S, "Renamed", "rn", "p", "u");
    PressKey(Children(S, "Edit")[2], VK_RETURN);
  });
  EXPECT_EQ(ConfigurePlugIn(2), prOk);
  ASSERT_TRUE(Confirmed.Join());
  // The second dialog shows the stored entry again, not the "zz" typed into the cancelled one.
  for (auto Field : FieldsInTabOrder) EXPECT_EQ(ShownAtOpen.*Field, Old2.*Field);
  TCustomArc Now;
  ASSERT_TRUE(ReadArc(2, Now));
  EXPECT_EQ(Now.Name, "Renamed");
  EXPECT_EQ(Now.Extension, "rn");
  EXPECT_EQ(Now.UpdateCmd, Old2.UpdateCmd) << "a hidden field survives";
  EXPECT_EQ(GetArcCount(), 2) << "Count is untouched";
  ASSERT_TRUE(ReadArc(1, Now));
  EXPECT_EQ(Now.Name, Old1.Name);
}

TEST_F(ConfigDialogs, HelpBoxShowsTheVariablesOnF1AndTheHelpButton) {
  File.WriteEntries({Full("a")});
  Library = LoadTuskorn();
  std::string Expected;
  // Lines are joined by CR LF with none after the last. The texts are no format strings here, so
  // the box must show both percent signs of "%%A".
  for (const char* Line : HelpLines) Expected += (Expected.empty() ? "" : "\r\n") + std::string(Line);
  std::vector<std::string> Texts, Captions;
  std::vector<HWND> Owners;
  TWindowDriver Driver(IsSettingsDialog, [&](HWND S) {
    // Opens the box by the given means, notes its text, caption and owner, and closes it. Without
    // a box nothing is noted, which the count of three below brings to light.
    auto ReadBox = [&](const std::function<void()>& Open) {
      Open();
      HWND Box = WaitForWindow([](HWND B) { return WindowClass(B) == "#32770"; });
      if (!Box) return;
      Texts.push_back(DialogStaticText(Box));
      Captions.push_back(WindowText(Box));
      Owners.push_back(GetWindow(Box, GW_OWNER));
      ClickButton(Box, "OK");
      WaitGone(Box);
    };
    ReadBox([&] { PressKey(Children(S, "Edit")[1], VK_F1); });
    ReadBox([&] { PressKey(Children(S, "Button")[0], VK_F1); });
    ReadBox([&] {
      // The help control is the last static control of the form. It is clicked with posted mouse
      // messages near its top left corner, as it is no button that ClickButton could find.
      HWND Help = Children(S, "Static").back();
      PostMessageA(Help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      PostMessageA(Help, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    });
    ClickButton(S, "Cancel");
  });
  EXPECT_EQ(ConfigurePlugIn(1), prOk);
  ASSERT_TRUE(Driver.Join());
  ASSERT_EQ(Texts.size(), 3u);
  for (size_t I = 0; I < Texts.size(); ++I) {
    EXPECT_EQ(Texts[I], Expected) << I;
    EXPECT_EQ(Captions[I], "Help");
    // The box belongs to the host's window, not to the settings dialog it was opened from.
    EXPECT_EQ(Owners[I], HostWindow());
  }
}

// The profile functions under test write into a read-only file, so the folder goes instead.
TEST_F(ConfigDialogs, PlugInSettingsWriteFailureReachesTheHost) {
  File.WriteEntries({Full("a")});
  Library = LoadTuskorn();
  // Fetched while the list file still exists; the folder goes after that, so it is the write on OK
  // that fails.
  THostPlugIn PlugIn = Library->QueryPlugIn(1);
  RemoveTree(ExtractFileDir(File.Path()));
  TWindowDriver Driver(IsSettingsDialog, [&](HWND S) { ClickButton(S, "OK"); });
  auto Configure = reinterpret_cast<TConfigurePlugIn>(PlugIn.Function(pfConfigure));
  // The failure has to come out of the configure call as EPlugInFailure; its text is caught here
  // and must name the list file.
  std::string Message =
      FailureMessage<EPlugInFailure>([&] { host::Guarded([&] { return Configure(PlugIn.Info(), HostWindow()); }); });
  ASSERT_TRUE(Driver.Join());
  EXPECT_NE(Message.find("Unable to write to " + File.Path()), std::string::npos) << Message;
}
