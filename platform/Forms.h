// The application object and the screen cursor of the platform layer.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

// Inside a library the application is the host: its executable name is the host's, and its
// owner-window handle owns the library's forms and message boxes.
class TApplication {
 public:
  HWND Handle() const { return FHandle; }
  void SetHandle(HWND Wnd) { FHandle = Wnd; }
  std::string ExeName() const;
  // The caption of the library's error boxes: the host program's name without its extension.
  std::string Title() const;
  // Dispatches every pending message of the calling thread, then returns.
  void ProcessMessages();
  // Owned by Handle(); the library's other windows are disabled meanwhile (TTaskWindowsScope).
  int ShowMessageBox(const std::string& Text, const std::string& Caption, UINT Flags);

 private:
  HWND FHandle = nullptr;
};

extern TApplication Application;

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crHourGlass = -11;

class TScreen {
 public:
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The screen's pixels per inch (vertical), read at first use; forms scale to it.
  int PixelsPerInch();
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

 private:
  TCursor FCursor = crDefault;
  int FPixelsPerInch = 0;
};

extern TScreen Screen;

// Makes Wnd the owner of the library's windows until the scope ends.
class TOwnerWindowScope {
 public:
  explicit TOwnerWindowScope(HWND Wnd) : FSaved(Application.Handle()) { Application.SetHandle(Wnd); }
  ~TOwnerWindowScope() { Application.SetHandle(FSaved); }
  TOwnerWindowScope(const TOwnerWindowScope&) = delete;
  TOwnerWindowScope& operator=(const TOwnerWindowScope&) = delete;

 private:
  HWND FSaved;
};

// Shows Cursor until the scope ends, then the cursor that was shown before.
class TCursorScope {
 public:
  explicit TCursorScope(TCursor Cursor) : FSaved(Screen.Cursor()) { Screen.SetCursor(Cursor); }
  ~TCursorScope() { Screen.SetCursor(FSaved); }
  TCursorScope(const TCursorScope&) = delete;
  TCursorScope& operator=(const TCursorScope&) = delete;

 private:
  TCursor FSaved;
};

// Disables the calling thread's visible windows and the application's owner window, except Keep,
// until the scope ends; then enables them again and gives the activation and the focus back to the
// windows that had them. What a modal window needs, since the library's windows are owned by the
// host's window and not by each other.
class TTaskWindowsScope {
 public:
  explicit TTaskWindowsScope(HWND Keep);
  ~TTaskWindowsScope();
  TTaskWindowsScope(const TTaskWindowsScope&) = delete;
  TTaskWindowsScope& operator=(const TTaskWindowsScope&) = delete;

 private:
  void Disable(HWND Wnd);
  std::vector<HWND> FDisabled;
  HWND FKeep;
  HWND FActive;
  HWND FFocus;
};
