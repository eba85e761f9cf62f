// SPDX-License-Identifier: MIT
// Sends WM_CANCELMODE to the window titled "Form1", as Windows does when it
// takes the mouse away from a window (a system dialog coming up, say).
// Exits with 0 once the window has handled it, 1 when there is no such window.
#include <windows.h>

int main() {
  HWND window = FindWindowW(nullptr, L"Form1");
  if (!window) return 1;
  SendMessageW(window, WM_CANCELMODE, 0, 0);
  return 0;
}
