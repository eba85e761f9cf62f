// SPDX-License-Identifier: MIT
// Brings a window of its own to the front, as another program does when it
// takes the focus, and waits until the window titled "Form1" has let the
// mouse capture go. Exits with 0 then; 1 when there is no such window, 2 when
// its own window did not come to the front, 3 when Form1 kept the capture.
#include <windows.h>

namespace {
LRESULT CALLBACK Proc(HWND Window, UINT Message, WPARAM W, LPARAM L) { return DefWindowProcW(Window, Message, W, L); }

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}
} // namespace

int main() {
  HWND form = FindWindowW(nullptr, L"Form1");
  if (!form) return 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KnobTakeFocus";
  RegisterClassW(&wc);
  HWND own = CreateWindowExW(0, wc.lpszClassName, L"Another program", WS_OVERLAPPEDWINDOW, 600, 500, 120, 80, nullptr,
                             nullptr, wc.hInstance, nullptr);
  ShowWindow(own, SW_SHOW);
  if (!SetForegroundWindow(own)) return 2;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD formThread = GetWindowThreadProcessId(form, nullptr);
  // Generous; running out is a failure, not a measurement.
  for (const DWORD end = GetTickCount() + 30000; GetTickCount() < end;) {
    Pump();
    if (GetGUIThreadInfo(formThread, &info) && info.hwndCapture == nullptr) return 0;
    Sleep(10);
  }
  return 3;
}
