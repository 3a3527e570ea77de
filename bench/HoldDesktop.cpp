// Keeps the Wine session's desktop open while a bench runs. Wine ends the desktop's process about
// a second after the last program on it ends, and the next program with a window starts it again
// (0.1 s here), which a plug-in run inside a host that is already open never pays.
// Says "ready" once the desktop is up, then waits until it is ended.
#include <windows.h>

#include <cstdio>

int main() {
  GetDesktopWindow();
  std::puts("ready");
  std::fflush(stdout);
  Sleep(INFINITE);
}
