// The answers to the plug-ins' dialogs, given as a user gives them: through the dialogs' own
// controls, found by caption or by the label beside them.
#include "DialogAnswers.h"

#include <algorithm>

#include "LongPaths.h"
#include "Terminal.h"

namespace {
// Often enough that a dialog is answered at once; each turn does one step.
constexpr DWORD TickMs = 25;
// Posted to the answerer's own window only.
constexpr UINT MarkMessage = WM_APP + 1;
TDialogAnswerer* Active = nullptr;

std::string TextOf(HWND Wnd) {
  std::wstring Text(GetWindowTextLengthW(Wnd) + 1, L'\0');
  Text.resize(GetWindowTextW(Wnd, Text.data(), static_cast<int>(Text.size())));
  return WideToUtf8(Text);
}

std::string ClassOf(HWND Wnd) {
  char Name[64] = "";
  GetClassNameA(Wnd, Name, sizeof(Name));
  return Name;
}

// A caption as read aloud: without the "&" that marks its access key.
std::string Plain(std::string Caption) {
  std::erase(Caption, '&');
  return Caption;
}

std::vector<HWND> ChildrenOf(HWND Dialog) {
  std::vector<HWND> Children;
  EnumChildWindows(
      Dialog,
      [](HWND Child, LPARAM List) WINAPI -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(List)->push_back(Child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Children));
  return Children;
}

enum class TButtonKind { Push, Box, Other };

TButtonKind KindOf(HWND Button) {
  switch (GetWindowLongA(Button, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return TButtonKind::Push;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return TButtonKind::Box;
    default: return TButtonKind::Other;
  }
}

// A shown button or box of the dialog by its caption; nullptr when it has none.
HWND FindButton(HWND Dialog, const std::string& Caption, TButtonKind Kind) {
  for (HWND Child : ChildrenOf(Dialog))
    if (IsWindowVisible(Child) && ClassOf(Child) == "Button" && KindOf(Child) == Kind && Plain(TextOf(Child)) == Caption)
      return Child;
  return nullptr;
}

RECT ScreenRect(HWND Wnd) {
  RECT R{};
  GetWindowRect(Wnd, &R);
  return R;
}

// The field right of a shown label, on its line: where a user looks for it.
HWND FindEditBeside(HWND Dialog, const std::string& Label) {
  const std::vector<HWND> Children = ChildrenOf(Dialog);
  auto Found = std::find_if(Children.begin(), Children.end(), [&](HWND C) {
    return IsWindowVisible(C) && ClassOf(C) == "Static" && Plain(TextOf(C)) == Label;
  });
  if (Found == Children.end()) return nullptr;
  const RECT L = ScreenRect(*Found);
  const LONG Middle = (L.top + L.bottom) / 2;
  HWND Edit = nullptr;
  for (HWND C : Children) {
    const RECT R = ScreenRect(C);
    if (ClassOf(C) == "Edit" && R.top <= Middle && Middle < R.bottom && R.left >= L.left &&
        (!Edit || R.left < ScreenRect(Edit).left))
      Edit = C;
  }
  return Edit;
}

// The texts of a dialog's labels, on one line.
std::string MessageOf(HWND Dialog) {
  std::string Text;
  for (HWND Child : ChildrenOf(Dialog)) {
    if (ClassOf(Child) != "Static") continue;
    std::string Part = TextOf(Child);
    std::replace(Part.begin(), Part.end(), '\r', ' ');
    std::replace(Part.begin(), Part.end(), '\n', ' ');
    if (!Part.empty()) Text += (Text.empty() ? "" : " ") + Part;
  }
  return Text;
}

// A message box by its caption and text, any other dialog by its caption.
std::string Describe(HWND Dialog) {
  const std::string Text = ClassOf(Dialog) == "#32770" ? MessageOf(Dialog) : "";
  return "\"" + TextOf(Dialog) + "\"" + (Text.empty() ? "" : " (" + Text + ")");
}

std::vector<HWND> PushButtonsOf(HWND Dialog) {
  std::vector<HWND> Buttons;
  for (HWND Child : ChildrenOf(Dialog))
    if (IsWindowVisible(Child) && ClassOf(Child) == "Button" && KindOf(Child) == TButtonKind::Push)
      Buttons.push_back(Child);
  return Buttons;
}

void Click(HWND Button) { PostMessageA(Button, BM_CLICK, 0, 0); }

// Closes a dialog the way that changes the least: Cancel, else No, else its close box.
void Dismiss(HWND Dialog) {
  for (const char* Caption : {"Cancel", "No", "OK"}) {
    if (HWND Button = FindButton(Dialog, Caption, TButtonKind::Push); Button && IsWindowEnabled(Button)) {
      Click(Button);
      return;
    }
  }
  PostMessageA(Dialog, WM_CLOSE, 0, 0);
}

// A message with nothing to choose: a box with one button.
bool IsNotice(HWND Dialog) { return ClassOf(Dialog) == "#32770" && PushButtonsOf(Dialog).size() == 1; }

std::string Ticked(bool Checked) { return Checked ? "ticked" : "unticked"; }

// Does Step in Dialog; answers what stood in its way, or "" when it is done.
std::string Perform(HWND Dialog, const TDialogStep& Step, const TDialogAnswer& Answer) {
  switch (Step.Kind) {
    case TDialogStep::SetBox: {
      HWND Box = FindButton(Dialog, Step.Names[0], TButtonKind::Box);
      if (!Box) return "it has no box \"" + Step.Names[0] + "\"";
      if (!IsWindowEnabled(Box)) return "its box \"" + Step.Names[0] + "\" is disabled";
      if ((SendMessageA(Box, BM_GETCHECK, 0, 0) == BST_CHECKED) != Step.Checked) Click(Box);
      return "";
    }
    case TDialogStep::SetEdit:
    case TDialogStep::SetEditIfShown: {
      HWND Edit = FindEditBeside(Dialog, Step.Names[0]);
      if (!Edit && Step.Kind == TDialogStep::SetEditIfShown) return "";
      if (!Edit) return "it has no field \"" + Step.Names[0] + "\"";
      if (!IsWindowVisible(Edit) && Step.Kind == TDialogStep::SetEditIfShown) return "";
      if (!IsWindowEnabled(Edit) || !IsWindowVisible(Edit)) return "its field \"" + Step.Names[0] + "\" is disabled";
      SetWindowTextW(Edit, Step.Text.c_str());
      return "";
    }
    case TDialogStep::CheckBoxes:
      for (const TDialogStep& Set : Answer.Steps) {
        if (Set.Kind != TDialogStep::SetBox) continue;
        HWND Box = FindButton(Dialog, Set.Names[0], TButtonKind::Box);
        if (Box && (SendMessageA(Box, BM_GETCHECK, 0, 0) == BST_CHECKED) != Set.Checked)
          return "it does not keep \"" + Set.Names[0] + "\" " + Ticked(Set.Checked) + " with the other answers";
      }
      return "";
    case TDialogStep::Press:
      for (const std::string& Caption : Step.Names) {
        HWND Button = FindButton(Dialog, Caption, TButtonKind::Push);
        if (!Button) continue;
        if (!IsWindowEnabled(Button)) return "its button \"" + Caption + "\" is disabled";
        Click(Button);
        return "";
      }
      return "it has no button \"" + Step.Names[0] + "\"";
  }
  return "";
}

// The dialogs that wait for a user: shown, enabled, of this process, and modal (a message box,
// or a window whose owner is disabled while it is open).
std::vector<HWND> OpenQuestions() {
  std::vector<HWND> Found;
  EnumWindows(
      [](HWND Wnd, LPARAM List) WINAPI -> BOOL {
        DWORD Process = 0;
        GetWindowThreadProcessId(Wnd, &Process);
        if (Process != GetCurrentProcessId() || !IsWindowVisible(Wnd) || !IsWindowEnabled(Wnd)) return TRUE;
        HWND Owner = GetWindow(Wnd, GW_OWNER);
        if (ClassOf(Wnd) == "#32770" || (Owner && !IsWindowEnabled(Owner)))
          reinterpret_cast<std::vector<HWND>*>(List)->push_back(Wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Found));
  return Found;
}
}  // namespace

namespace {
HWND CreateMarkWindow(WNDPROC Proc) {
  WNDCLASSA Class{};
  Class.lpfnWndProc = Proc;
  Class.hInstance = GetModuleHandleA(nullptr);
  Class.lpszClassName = "TPdlHostAnswerMarks";
  RegisterClassA(&Class);
  return CreateWindowExA(0, Class.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Class.hInstance, nullptr);
}
}  // namespace

TDialogAnswerer::TDialogAnswerer(std::vector<TDialogAnswer> Answers, bool Unattended)
    : FAnswers(std::move(Answers)),
      FUnattended(Unattended),
      FMarkWindow(CreateMarkWindow(MarkWindowProc)),
      FStop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  Active = this;
  // With no answer to give and someone to see the windows, every dialog is that user's: a thread
  // would only look through the desktop's windows 40 times a second, and slow the run it watches.
  if (!FAnswers.empty() || FUnattended) FThread.Reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
}

TDialogAnswerer::~TDialogAnswerer() {
  SetEvent(FStop.Get());
  // The answering thread may wait on a message sent to this thread's windows.
  HANDLE Thread = FThread.Get();
  while (Thread && MsgWaitForMultipleObjectsEx(1, &Thread, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 + 1) {
    MSG Msg;
    PeekMessageA(&Msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  Active = nullptr;
}

DWORD WINAPI TDialogAnswerer::ThreadMain(void* Self) {
  auto* Answerer = static_cast<TDialogAnswerer*>(Self);
  while (WaitForSingleObject(Answerer->FStop.Get(), TickMs) == WAIT_TIMEOUT) Answerer->Tick();
  return 0;
}

LRESULT CALLBACK TDialogAnswerer::MarkWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg != MarkMessage) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  if (Active) Active->FMarkSeen.store(static_cast<unsigned>(WParam), std::memory_order_release);
  return 0;
}

void TDialogAnswerer::PostMark(TWork& Work) {
  Work.Mark = ++FMarksPosted;
  PostMessageA(FMarkWindow.Get(), MarkMessage, Work.Mark, 0);
}

void TDialogAnswerer::Tick() {
  std::erase_if(FWork, [](const auto& Item) { return !IsWindowVisible(Item.first); });
  // A message box gives its owner back when it closes, while the dialog under it is still
  // open: a dialog once seen stays one until it is hidden.
  std::vector<HWND> Dialogs = OpenQuestions();
  for (const auto& [Dialog, Work] : FWork)
    if (IsWindowEnabled(Dialog) && std::find(Dialogs.begin(), Dialogs.end(), Dialog) == Dialogs.end())
      Dialogs.push_back(Dialog);
  for (HWND Dialog : Dialogs) {
    auto [Item, New] = FWork.try_emplace(Dialog);
    if (New)
      Begin(Dialog, Item->second);
    else
      Continue(Dialog, Item->second);
  }
}

// The first step waits until what showing the dialog posted (its activation, its focus) is
// handled: a click in the middle of it would be lost.
void TDialogAnswerer::Begin(HWND Dialog, TWork& Work) {
  const std::string Caption = TextOf(Dialog);
  auto Answer = std::find_if(FAnswers.begin(), FAnswers.end(), [&](const TDialogAnswer& A) { return A.Caption == Caption; });
  if (Answer != FAnswers.end()) Work.Answer = &*Answer;
  PostMark(Work);
}

void TDialogAnswerer::Continue(HWND Dialog, TWork& Work) {
  if (Work.Done || FMarkSeen.load(std::memory_order_acquire) < Work.Mark) return;
  if (!Work.Answer) return Unanswered(Dialog, Work);
  if (Work.Refused) {
    Dismiss(Dialog);
    Work.Done = true;
    return;
  }
  if (Work.Pressed) {
    // The press has been handled: a dialog that took it is closed by now, or asks again (a
    // password prompt after a wrong password), which the same answer would not mend. Seen
    // only after the mark: the dialog may have closed since this turn began.
    if (!IsWindowVisible(Dialog)) return;
    Fail(Dialog, Describe(Dialog) + " stays open, or comes back, after its answers from the command line");
    Work.Done = true;
    return;
  }
  const TDialogStep& Step = Work.Answer->Steps[Work.Step++];
  if (std::string Problem = Perform(Dialog, Step, *Work.Answer); !Problem.empty()) {
    Fail(Dialog, "the command line's answer to \"" + Work.Answer->Caption + "\" cannot be given: " + Problem);
    Work.Done = true;
    return;
  }
  Work.Pressed = Step.Kind == TDialogStep::Press;
  PostMark(Work);
}

void TDialogAnswerer::Unanswered(HWND Dialog, TWork& Work) {
  Work.Done = true;
  auto Pressed = std::find_if(FWork.begin(), FWork.end(), [](const auto& Item) {
    return Item.second.Pressed && !Item.second.Done && IsWindowVisible(Item.first);
  });
  if (Pressed != FWork.end()) {
    Pressed->second.Refused = true;
    Fail(Dialog, "\"" + Pressed->second.Answer->Caption + "\" does not take the answers from the command line: " +
                     Describe(Dialog));
    return;
  }
  // Whoever sees the display answers.
  if (!FUnattended) return;
  if (IsNotice(Dialog)) {
    PutText(stderr, "pdlhost: " + Describe(Dialog) + "\n");
    Click(PushButtonsOf(Dialog)[0]);
    return;
  }
  Fail(Dialog, "the plug-in asks " + Describe(Dialog) +
                   ", and the command line gives no answer for it (nobody sees this display; pdlhost's usage lists "
                   "the answers)");
}

void TDialogAnswerer::Fail(HWND Dialog, const std::string& Reason) {
  if (!FFailed.load(std::memory_order_relaxed)) {
    FFailure = Reason;
    FFailed.store(true, std::memory_order_release);
  }
  Dismiss(Dialog);
}
