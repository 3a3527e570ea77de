// Answers the plug-ins' dialogs as the command line says, the way a user would: finds a dialog
// of this process by its caption, sets its boxes and fields and presses its buttons, one step per
// turn, from a thread of its own while the plug-ins' modal loops run.
#pragma once
#include <atomic>
#include <map>
#include <string>
#include <vector>
#include <windows.h>

#include "Handles.h"

// One thing a user does in a dialog.
struct TDialogStep {
  enum TKind {
    SetBox,         // ticks or unticks the check box Names[0] (a click when it differs)
    SetEdit,        // types Text into the field beside the label Names[0]
    SetEditIfShown, // the same, when that field is shown at all
    CheckBoxes,     // every box set before still shows what it was set to
    Press,          // presses the first of the buttons Names that the dialog has
  };
  TKind Kind;
  std::vector<std::string> Names;
  std::wstring Text;
  bool Checked = false;
};

struct TDialogAnswer {
  std::string Caption;
  std::vector<TDialogStep> Steps;  // the last presses the button that closes the dialog
};

// Requires: it is made and destroyed on the thread that shows the dialogs.
// While it lives, answers every dialog of this process that one of Answers names. A dialog that
// refuses its answers (it shows a message, or stays open, after its closing button) is cancelled
// and named in Failure. Unattended means that nobody sees the windows: a message with only an OK
// button is then put out on stderr and closed, and any other dialog without an answer is
// cancelled and named in Failure.
class TDialogAnswerer {
 public:
  TDialogAnswerer(std::vector<TDialogAnswer> Answers, bool Unattended);
  ~TDialogAnswerer();
  TDialogAnswerer(const TDialogAnswerer&) = delete;
  TDialogAnswerer& operator=(const TDialogAnswerer&) = delete;

  // Why the run must end, in UTF-8; empty while every dialog got its answer.
  std::string Failure() const { return FFailed.load(std::memory_order_acquire) ? FFailure : std::string(); }

 private:
  struct TWork {
    const TDialogAnswer* Answer = nullptr;
    size_t Step = 0;
    bool Pressed = false;  // its closing button is pressed; a dialog now is its refusal, and so
                           // is the dialog itself still open, or asked again
    bool Refused = false;  // to be cancelled once its refusal is closed
    bool Done = false;
    unsigned Mark = 0;     // the mark posted after its last step: the step is done once it is seen
  };
  static DWORD WINAPI ThreadMain(void* Self);
  static LRESULT CALLBACK MarkWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  void Tick();
  void PostMark(TWork& Work);
  void Begin(HWND Dialog, TWork& Work);
  void Continue(HWND Dialog, TWork& Work);
  void Unanswered(HWND Dialog, TWork& Work);
  void Fail(HWND Dialog, const std::string& Reason);

  std::vector<TDialogAnswer> FAnswers;
  bool FUnattended;
  std::map<HWND, TWork> FWork;  // the answering thread's own
  std::string FFailure;         // written once, before FFailed
  std::atomic<bool> FFailed{false};
  // What the answering thread posts reaches the dialogs' thread in order: a mark posted to a
  // window of that thread after a click is dispatched once the click has been handled.
  TWindowHandle FMarkWindow;
  unsigned FMarksPosted = 0;
  std::atomic<unsigned> FMarkSeen{0};
  TKernelHandle FStop, FThread;
};
