// What the tests share.
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "LongPaths.h"

// Gives tests scratch folders, file reading and listing, and hands that answer windows while the
// test itself is blocked. A driver starts its thread on construction; the thread polls this
// process's top-level windows, records the first match and runs the action on it. Join waits for
// that thread, so whatever the action leaves behind is to be read only after it. Paths come in as
// ANSI, but removing trees and reading whole files go on in wide form.
std::string BuildDir() {
  char Buffer[MAX_PATH];
  DWORD Length = GetModuleFileNameA(nullptr, Buffer, sizeof(Buffer));
  std::string Path(Buffer, Length);
  return Path.substr(0, Path.find_last_of('\\'));
}

std::string BuiltFile(const std::string& Name) { return BuildDir() + "\\" + Name; }

// Process id and counter keep apart test programs running together and folders within one. A
// process id can come round again, so a leftover tree of the same name is removed first to start
// empty.
TScratchDir::TScratchDir() {
  static std::atomic<int> Counter{0};
  char Temp[MAX_PATH];
  GetTempPathA(sizeof(Temp), Temp);
  FPath = std::string(Temp) + "pdltest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++Counter);
  RemoveTree(FPath);
  CreateDirectoryA(FPath.c_str(), nullptr);
}

TScratchDir::~TScratchDir() { RemoveTree(FPath); }

std::string TScratchDir::WriteFile(const std::string& Name, const std::string& Content) const {
  std::string Full = *this / Name;
  // Creates each parent in turn: for "a\b\c.txt" first a, then a\b; no backslash follows c.txt, so
  // it is left for CreateFileA. A folder that already exists only makes its call fail, which is
  // harmless.
  for (size_t Pos = FPath.size() + 1; (Pos = Full.find('\\', Pos)) != std::string::npos; ++Pos)
    CreateDirectoryA(Full.substr(0, Pos).c_str(), nullptr);
  HANDLE File = CreateFileA(Full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD Written = 0;
  if (File != INVALID_HANDLE_VALUE) {
    ::WriteFile(File, Content.data(), static_cast<DWORD>(Content.size()), &Written, nullptr);
    CloseHandle(File);
  }
  return Full;
}

// Without recursion and through the wide calls: tests leave trees deeper than MAX_PATH and
// names that the ANSI code page lacks.
void RemoveTree(const std::string& Path) {
  std::vector<std::wstring> Folders = {AnsiToWide(Path)};
  // Goes by index because the list grows while it is walked; each folder is appended after its
  // parent.
  for (size_t I = 0; I < Folders.size(); ++I) {
    WIN32_FIND_DATAW Data;
    // A copy, since push_back below may move the list's elements.
    std::wstring Folder = Folders[I];
    HANDLE Find = FindFirstFileW(LongPathForm(Folder + L"\\*").c_str(), &Data);
    if (Find == INVALID_HANDLE_VALUE) continue;
    do {
      std::wstring Name = Data.cFileName;
      if (Name == L"." || Name == L"..") continue;
      std::wstring Child = LongPathForm(Folder + L"\\" + Name);
      // Clears the read-only attribute, which would make the deletion fail.
      SetFileAttributesW(Child.c_str(), FILE_ATTRIBUTE_NORMAL);
      bool IsFolder = Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      // A junction or folder link is removed itself and never entered, so what it points to
      // outside the tree survives.
      if (IsFolder && !(Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        Folders.push_back(Folder + L"\\" + Name);
      else if (IsFolder)
        RemoveDirectoryW(Child.c_str());
      else
        DeleteFileW(Child.c_str());
    } while (FindNextFileW(Find, &Data));
    FindClose(Find);
  }
  // Backwards, so subfolders go before the folders that hold them; RemoveDirectoryW takes only
  // empty ones.
  for (auto Folder = Folders.rbegin(); Folder != Folders.rend(); ++Folder)
    RemoveDirectoryW(LongPathForm(*Folder).c_str());
}

std::string ReadWholeFile(const std::string& Path) { return ReadWholeFile(AnsiToWide(Path)); }

std::string ReadWholeFile(const std::wstring& Path) {
  HANDLE File = CreateFileW(LongPathForm(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened reads the same as an empty one.
  if (File == INVALID_HANDLE_VALUE) return {};
  std::string Content(GetFileSize(File, nullptr), '\0');
  DWORD Read = 0;
  ReadFile(File, Content.data(), static_cast<DWORD>(Content.size()), &Read, nullptr);
  CloseHandle(File);
  Content.resize(Read);
  return Content;
}

std::string WindowText(HWND Wnd) {
  char Buffer[4096];
  int Length = GetWindowTextA(Wnd, Buffer, sizeof(Buffer));
  return std::string(Buffer, Length > 0 ? Length : 0);
}

std::string WindowClass(HWND Wnd) {
  char Buffer[256];
  int Length = GetClassNameA(Wnd, Buffer, sizeof(Buffer));
  return std::string(Buffer, Length > 0 ? Length : 0);
}

HWND WaitForWindow(const std::function<bool(HWND)>& Matches, DWORD TimeoutMs) {
  return WaitForWindowOf(GetCurrentProcessId(), Matches, TimeoutMs);
}

HWND WaitForWindowOf(DWORD ProcessId, const std::function<bool(HWND)>& Matches, DWORD TimeoutMs) {
  struct TSearch {
    DWORD ProcessId;
    const std::function<bool(HWND)>* Matches;
    HWND Found;
  };
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  for (DWORD Start = GetTickCount(); GetTickCount() - Start < TimeoutMs; Sleep(50)) {
    TSearch Search{ProcessId, &Matches, nullptr};
    EnumWindows(
        [](HWND Wnd, LPARAM Param) WINAPI -> BOOL {
          auto* S = reinterpret_cast<TSearch*>(Param);
          DWORD Pid = 0;
          GetWindowThreadProcessId(Wnd, &Pid);
          // TRUE goes on to the next window, FALSE ends the enumeration; the cheap tests come
          // first, so Matches sees only visible windows of the wanted process.
          if (Pid != S->ProcessId || !IsWindowVisible(Wnd) || !(*S->Matches)(Wnd)) return TRUE;
          S->Found = Wnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&Search));
    if (Search.Found) return Search.Found;
  }
  return nullptr;
}

std::string DialogStaticText(HWND Dialog) {
  std::string Text;
  EnumChildWindows(
      Dialog,
      [](HWND Child, LPARAM Param) WINAPI -> BOOL {
        if (WindowClass(Child) == "Static") {
          auto* T = reinterpret_cast<std::string*>(Param);
          std::string Part = WindowText(Child);
          if (!Part.empty()) *T += (T->empty() ? "" : "\n") + Part;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Text));
  return Text;
}

bool ClickButton(HWND Dialog, const std::string& Caption) {
  struct TSearch {
    const std::string* Caption;
    HWND Found;
  } Search{&Caption, nullptr};
  EnumChildWindows(
      Dialog,
      [](HWND Child, LPARAM Param) WINAPI -> BOOL {
        auto* S = reinterpret_cast<TSearch*>(Param);
        std::string Text = WindowText(Child);
        // The caption without its access key marks, so "&Cancel" is found as "Cancel".
        std::string Plain;
        for (char C : Text)
          if (C != '&') Plain += C;
        if (WindowClass(Child) == "Button" && Plain == *S->Caption) S->Found = Child;
        return S->Found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&Search));
  if (!Search.Found) return false;
  // Posted, not sent: the click is handled by the dialog's own thread, and this call returns
  // without waiting for it.
  PostMessageA(Search.Found, BM_CLICK, 0, 0);
  return true;
}

TWindowDriver::TWindowDriver(std::function<bool(HWND)> Matches, std::function<void(HWND)> Action)
    : FMatches(std::move(Matches)), FAction(std::move(Action)) {
  // Started last, when both functions and FFound are already initialised for the thread to use.
  FThread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
}

TWindowDriver::~TWindowDriver() { Join(); }

// Clearing the handle makes a second call, such as the destructor's after an explicit one, just
// repeat the answer. FFound needs no lock because it is read after the thread has ended.
bool TWindowDriver::Join() {
  if (FThread) {
    WaitForSingleObject(FThread, INFINITE);
    CloseHandle(FThread);
    FThread = nullptr;
  }
  return FFound;
}

DWORD WINAPI TWindowDriver::ThreadMain(void* Self) {
  auto* Driver = static_cast<TWindowDriver*>(Self);
  if (HWND Wnd = WaitForWindow(Driver->FMatches)) {
    Driver->FFound = true;
    Driver->FAction(Wnd);
  }
  return 0;
}

TMessageBoxAnswer::TMessageBoxAnswer(std::string Button)
    : FButton(std::move(Button)),
      FDriver([](HWND W) { return WindowClass(W) == "#32770"; },
              [this](HWND W) {
                // Both texts are taken before the click, which closes the box.
                Caption = WindowText(W);
                Text = DialogStaticText(W);
                ClickButton(W, FButton);
              }) {}

// Every file and folder below Root (folders with a trailing backslash), sorted.
namespace {
// Relative is empty or ends with a backslash: with Root "C:\t" and Relative "a\" the search is for
// "C:\t\a\*".
void CollectBelow(const std::string& Root, const std::string& Relative, std::vector<std::string>& Names) {
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((Root + "\\" + Relative + "*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return;
  do {
    std::string Name = Data.cFileName;
    if (Name == "." || Name == "..") continue;
    if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Names.push_back(Relative + Name + "\\");
      CollectBelow(Root, Relative + Name + "\\", Names);
    } else {
      Names.push_back(Relative + Name);
    }
  } while (FindNextFileA(Find, &Data));
  FindClose(Find);
}

}  // namespace

std::vector<std::string> NamesBelow(const std::string& Root) {
  std::vector<std::string> Names;
  CollectBelow(Root, "", Names);
  // The order in which a search returns names depends on the file system; sorting makes lists
  // comparable.
  std::sort(Names.begin(), Names.end());
  return Names;
}

void PressKey(HWND Target, WORD Key) {
  PostMessageA(Target, WM_KEYDOWN, Key, 1);
  // Repeat count 1 with bits 30 and 31 set: the key was down and is being released.
  PostMessageA(Target, WM_KEYUP, Key, 0xC0000001);
}
