// What the tests share: scratch folders, the built libraries' paths, and driving real windows.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

// The folder of the test program, where the build also leaves the .pdl files and pdlhost.exe.
std::string BuildDir();
std::string BuiltFile(const std::string& Name);

// A fresh folder under the temporary folder, removed with everything in it at scope end.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Name) const { return FPath + "\\" + Name; }
  // Creates a file (and its folders) with the given content; returns its full path.
  std::string WriteFile(const std::string& Name, const std::string& Content) const;

 private:
  std::string FPath;
};

void RemoveTree(const std::string& Path);
std::string ReadWholeFile(const std::string& Path);
std::string ReadWholeFile(const std::wstring& Path);
// Every file and folder below Root (folders with a trailing backslash), relative to it, sorted.
std::vector<std::string> NamesBelow(const std::string& Root);

// The message of the TFailure that Action throws, or "(no failure)".
template <typename TFailure>
std::string FailureMessage(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const TFailure& E) {
    return E.what();
  }
  return "(no failure)";
}

// Windows of this process.
std::string WindowText(HWND Wnd);
std::string WindowClass(HWND Wnd);
// Polls until a visible top-level window of this process matches, or the timeout passes.
HWND WaitForWindow(const std::function<bool(HWND)>& Matches, DWORD TimeoutMs = 10000);
// The same for a window of another process.
HWND WaitForWindowOf(DWORD ProcessId, const std::function<bool(HWND)>& Matches, DWORD TimeoutMs = 10000);
// The text of every static control of a dialog, joined by newlines.
std::string DialogStaticText(HWND Dialog);
// Finds a child button by caption and clicks it as a user would.
bool ClickButton(HWND Dialog, const std::string& Caption);
// Presses Key on Target as a user would: the key goes down and comes up again.
void PressKey(HWND Target, WORD Key);

// Runs Action on a second thread as soon as a window matching Matches appears, while the
// calling thread runs a blocking entry. Join() waits for the action and tells whether the
// window appeared.
class TWindowDriver {
 public:
  TWindowDriver(std::function<bool(HWND)> Matches, std::function<void(HWND)> Action);
  ~TWindowDriver();
  bool Join();

 private:
  static DWORD WINAPI ThreadMain(void* Self);
  std::function<bool(HWND)> FMatches;
  std::function<void(HWND)> FAction;
  HANDLE FThread;
  bool FFound = false;
};

// Presses Button on the next message box of this process as a user would; its caption and
// text are there to look at after Join().
class TMessageBoxAnswer {
 public:
  explicit TMessageBoxAnswer(std::string Button);
  bool Join() { return FDriver.Join(); }
  std::string Caption, Text;

 private:
  std::string FButton;
  TWindowDriver FDriver;  // last: it starts with the members above in place
};
