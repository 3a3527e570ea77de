// The common-control components of a form description.
#include "ComCtrls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <commctrl.h>

#include "CustomForm.h"

namespace {
// Creates the animation, list view and up-down controls from the properties of a form description
// and wraps their window messages in methods. Each constructor registers its window class through
// CommonClass while the arguments of the base are evaluated, so the class exists before TControl
// uses it. The rows of a list view live in the control itself, and its notifications come back
// through Notify and Changed to the OnChange handler. An up-down control is finished only in
// Loaded, where the control it belongs to can be found by name.
const char* CommonClass(DWORD Classes, const char* Name) {
  INITCOMMONCONTROLSEX Init{sizeof(Init), Classes};
  InitCommonControlsEx(&Init);
  return Name;
}

// Resource numbers of the standard animations in the shell's library.
constexpr int aviCopyFile = 161;

// The number of frames of an animation resource, from the main header at the start of its
// header list; 0 when the resource is not laid out so.
uint32_t AnimationFrames(HMODULE Module, int Animation) {
  HRSRC Resource = FindResourceA(Module, MAKEINTRESOURCEA(Animation), "AVI");
  const auto* Data = Resource ? static_cast<const char*>(LockResource(LoadResource(Module, Resource))) : nullptr;
  // The main header follows 12 bytes of RIFF header, 12 of list header and 8 of chunk header. Its
  // fifth 32-bit field, at 32 + 16 = 48, is the frame count.
  constexpr DWORD MainHeader = 32, FramesField = MainHeader + 16;
  // At least 52 bytes must be there before the tags and the count are read.
  if (!Data || SizeofResource(Module, Resource) < FramesField + 4) return 0;
  auto Tag = [&](DWORD Offset, const char* Text) { return std::memcmp(Data + Offset, Text, 4) == 0; };
  if (!Tag(0, "RIFF") || !Tag(8, "AVI ") || !Tag(12, "LIST") || !Tag(20, "hdrl") || !Tag(24, "avih")) return 0;
  uint32_t Frames;
  std::memcpy(&Frames, Data + FramesField, sizeof(Frames));
  return Frames;
}
}  // namespace

TAnimate::TAnimate(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props,
               {CommonClass(ICC_ANIMATE_CLASS, ANIMATE_CLASSA), ACS_CENTER | ACS_TRANSPARENT, 0, false}, "") {
  int Animation = Props.Choice<int>("CommonAVI", {{"copy-file", aviCopyFile}}, 0);
  bool Active = Props.Boolean("Active", false);
  int StartFrame = Props.Integer("StartFrame", 1);
  int StopFrame = Props.Integer("StopFrame", 0);
  // Without an animation the library is not loaded and the control stays empty.
  if (Animation == 0) return;
  // Held in a member, so the library outlasts this constructor while the control uses the
  // resource.
  FAnimations.Reset(LoadLibraryA("shell32.dll"));
  // Where the system lacks the animation, the control stays empty and the form works on.
  bool Opened = SendMessageA(Handle(), ACM_OPENA, reinterpret_cast<WPARAM>(FAnimations.Get()),
                             reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(Animation))) != 0;
  // The control refuses to play past the last frame, and systems' animations differ in length:
  // the frames are kept within the one at hand.
  if (uint32_t Frames = AnimationFrames(FAnimations.Get(), Animation); Frames > 0) {
    // With 20 frames, a StopFrame of 30 becomes 20, while 0 stays 0 and still means the last
    // frame.
    StartFrame = std::min<int>(StartFrame, Frames);
    StopFrame = std::min<int>(StopFrame, Frames);
  }
  // The form counts frames from 1 and the message from 0, so 1 to 20 is sent as 0 to 19. An end of
  // -1 plays to the last frame, and the repeat count of -1 plays until stopped.
  if (Opened && Active)
    SendMessageA(Handle(), ACM_PLAY, static_cast<WPARAM>(-1),
                 MAKELPARAM(StartFrame - 1, StopFrame > 0 ? StopFrame - 1 : -1));
}

TListView::TListView(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props,
               {CommonClass(ICC_LISTVIEW_CLASSES, WC_LISTVIEWA), LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                WS_EX_CLIENTEDGE, true},
               "") {
  DWORD Extended = (Props.Boolean("GridLines", false) ? LVS_EX_GRIDLINES : 0) |
                   (Props.Boolean("RowSelect", false) ? LVS_EX_FULLROWSELECT : 0);
  SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, Extended, Extended);
  std::vector<std::string> Columns = Props.Words("Columns");
  if (Columns.size() % 2 != 0) Props.Fail("Columns", "takes pairs of a caption and a width");
  RECT Client;
  GetClientRect(Handle(), &Client);
  // Width not yet given to a column. In a client area of 300, a first column of 100 leaves 200 for
  // a "fill" after it; since "fill" takes all that is left, a second one would get 0.
  int Left = Client.right;
  for (size_t I = 0; I < Columns.size(); I += 2) {
    bool Fill = Columns[I + 1] == "fill";
    // Only widths written as numbers are scaled, as Left is already in pixels. Text that is no
    // number becomes -1 and is meant for the refusal below.
    int Width = Fill ? Left : Site.Scale(StrToIntDef(Columns[I + 1], -1));
    if (Width < 0) Props.Fail("Columns", "\"" + Columns[I + 1] + "\" is no width");
    Left -= Width;
    LVCOLUMNA Column{};
    Column.mask = LVCF_TEXT | LVCF_WIDTH;
    Column.pszText = Columns[I].data();
    Column.cx = Width;
    // Two words make one column, so I / 2 is the column's index.
    SendMessageA(Handle(), LVM_INSERTCOLUMNA, I / 2, reinterpret_cast<LPARAM>(&Column));
  }
  OnChange = Site.Handlers.Bind<TComponent*, int, TItemChange>(Props, "OnChange");
}

int TListView::Count() const { return static_cast<int>(SendMessageA(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

// Appends a row and stores Data with it before SetTexts runs, so a handler called for the text
// changes can already read it. Data is only pointed at. Empty Texts still add a row.
int TListView::Add(const std::vector<std::string>& Texts, void* Data) {
  std::string Caption = Texts.empty() ? "" : Texts[0];
  LVITEMA Item{};
  Item.mask = LVIF_TEXT | LVIF_PARAM;
  Item.iItem = Count();
  Item.pszText = Caption.data();
  Item.lParam = reinterpret_cast<LPARAM>(Data);
  // The control's answer is used from here on instead of the requested place, and is negative when
  // the insertion failed.
  int Index = static_cast<int>(SendMessageA(Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Item)));
  if (Index < 0) throw EListError("Cannot add a row to " + Name());
  SetTexts(Index, Texts);
  return Index;
}

// Columns beyond the end of Texts keep what they show.
void TListView::SetTexts(int Item, const std::vector<std::string>& Texts) {
  for (size_t Column = 0; Column < Texts.size(); ++Column) {
    // The message structure takes a pointer to non-const characters, hence the copy.
    std::string Text = Texts[Column];
    LVITEMA Sub{};
    Sub.iSubItem = static_cast<int>(Column);
    Sub.pszText = Text.data();
    SendMessageA(Handle(), LVM_SETITEMTEXTA, Item, reinterpret_cast<LPARAM>(&Sub));
  }
}

// Returns at most 1023 characters, as the buffer also holds the terminating zero; longer text is
// cut.
std::string TListView::ItemText(int Item, int Column) const {
  char Buffer[1024] = "";
  LVITEMA Sub{};
  Sub.iSubItem = Column;
  Sub.pszText = Buffer;
  Sub.cchTextMax = sizeof(Buffer);
  SendMessageA(Handle(), LVM_GETITEMTEXTA, Item, reinterpret_cast<LPARAM>(&Sub));
  return Buffer;
}

// Null means either that the row could not be read or that it was added with null, and a caller
// cannot tell which.
void* TListView::Data(int Item) const {
  LVITEMA Row{};
  Row.mask = LVIF_PARAM;
  Row.iItem = Item;
  if (!SendMessageA(Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Row))) return nullptr;
  return reinterpret_cast<void*>(Row.lParam);
}

// The control sends LVN_DELETEITEM from within this call, so OnChange runs before Delete returns.
void TListView::Delete(int Item) { SendMessageA(Handle(), LVM_DELETEITEM, Item, 0); }

// The search starts from -1, which takes in the first row; the answer is -1 when no row has the
// focus. A focused row need not be selected.
int TListView::Focused() const {
  return static_cast<int>(SendMessageA(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void TListView::Select(int Item) {
  LVITEMA State{};
  // The mask names the bits to change; without it the state below would have no effect.
  State.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  State.state = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageA(Handle(), LVM_SETITEMSTATE, Item, reinterpret_cast<LPARAM>(&State));
  // FALSE asks for the whole row: one that is only partly visible is scrolled into view.
  SendMessageA(Handle(), LVM_ENSUREVISIBLE, Item, FALSE);
}

LRESULT TListView::Notify(NMHDR& Header) {
  switch (Header.code) {
    case LVN_ITEMCHANGED: {
      auto& Change = reinterpret_cast<NMLISTVIEW&>(Header);
      // One notification can carry several flags but is reported once, state before image and
      // image before text: state and image together give ctState.
      Changed(Change.iItem, Change.uChanged & LVIF_STATE ? ctState : Change.uChanged & LVIF_IMAGE ? ctImage : ctText);
      break;
    }
    case LVN_DELETEITEM:
      Changed(reinterpret_cast<NMLISTVIEW&>(Header).iItem, ctState);
      break;
  }
  return 0;
}

void TListView::Changed(int Item, TItemChange Change) {
  if (OnChange) OnChange(this, Item, Change);
}

// Associate and Position are only remembered here, because the named control may come later in the
// form description.
TUpDown::TUpDown(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props,
               {CommonClass(ICC_UPDOWN_CLASS, UPDOWN_CLASSA), UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, false},
               ""),
      FAssociate(Props.Text("Associate", "")),
      FPosition(Props.Integer("Position", 0)) {
  int Min = Props.Integer("Min", 0), Max = Props.Integer("Max", 100);
  SendMessageA(Handle(), UDM_SETRANGE32, Min, Max);
}

// The buddy is set before the position because UDS_SETBUDDYINT makes the control write its number
// into the buddy's text when the position is set.
void TUpDown::Loaded() {
  if (!FAssociate.empty())
    SendMessageA(Handle(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(Form().FindComponent<TControl>(FAssociate).Handle()), 0);
  SetPosition(FPosition);
}

int TUpDown::Position() const { return static_cast<int>(SendMessageA(Handle(), UDM_GETPOS32, 0, 0)); }

// The control keeps the value within its range: with a Max of 100, setting 150 gives 100. The
// constructor therefore sets the range before Loaded sets the position.
void TUpDown::SetPosition(int Value) { SendMessageA(Handle(), UDM_SETPOS32, 0, Value); }
