// SPDX-License-Identifier: MIT
// The Windows window, on USER32 and GDI only: one top-level window per form
// with a fixed frame, its own device context, and the window messages turned
// into the toolkit's paint, mouse and close calls.
//
// The client area is put on the screen with SetDIBitsToDevice from the
// toolkit's composed 0x00RRGGBB pixels, which are exactly a 32-bit DIB's
// rows. That copy is the only GDI call of a frame.
#include "toolkit/SysUtils.h"
#include "toolkit/platform/Platform.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tk::platform {
namespace {

constexpr wchar_t WindowClass[] = L"TForm";

std::wstring Widen(const std::string& Text) {
  if (Text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), wide.data(), n);
  return wide;
}

// Mouse positions arrive as two signed 16-bit numbers; outside the client
// area (while captured) they are negative or beyond its size.
int XOf(LPARAM L) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(L & 0xFFFF)); }
int YOf(LPARAM L) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(L >> 16 & 0xFFFF)); }

TShiftState ShiftState(WPARAM W, bool Double) {
  TShiftState shift;
  if (W & MK_SHIFT) shift.Include(ssShift);
  if (W & MK_CONTROL) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  if (W & MK_LBUTTON) shift.Include(ssLeft);
  if (W & MK_RBUTTON) shift.Include(ssRight);
  if (W & MK_MBUTTON) shift.Include(ssMiddle);
  if (Double) shift.Include(ssDouble);
  return shift;
}

class Win32Platform;

class Win32Window final : public Window {
public:
  Win32Window(Win32Platform& Owner, const WindowParams& Params, WindowSink& Sink);
  ~Win32Window() override;

  void CentreOnScreen() override;
  void ShowOnTop() override;
  bool Visible() const override { return IsWindowVisible(FHwnd) != FALSE; }
  void Invalidate() override { InvalidateRect(FHwnd, nullptr, FALSE); }
  void Present(const TPixels& Client, const TRect& Rect) override;
  void SetCapture(bool Captured) override;
  HWND NativeHandle() const override { return FHwnd; }

  // The system window, known from its first message on.
  void Attach(HWND Hwnd) { FHwnd = Hwnd; }
  LRESULT Message(UINT Msg, WPARAM W, LPARAM L);

private:
  void Paint();
  void Press(TMouseButton Button, WPARAM Mask, WPARAM W, LPARAM L, bool Double);
  // The mouse is captured here, and the drag that it stands for has lost
  // its release: the toolkit hears of it as of a capture taken away.
  void LoseCaptureIfHeld();

  Win32Platform& FOwner;
  WindowSink& FSink;
  HWND FHwnd = nullptr;
  HDC FDC = nullptr; // the window's own device context (CS_OWNDC)
  bool FReleasing = false;
  WPARAM FButtonsHeld = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON as the last mouse message showed them
};

class Win32Platform final : public Platform {
public:
  Win32Platform();
  ~Win32Platform() override;

  std::unique_ptr<Window> NewWindow(const WindowParams& Params, WindowSink& Sink) override {
    return std::make_unique<Win32Window>(*this, Params, Sink);
  }
  void ProcessPending() override {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) Dispatch(msg);
  }
  void HandleMessage() override {
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) throw Exception("The message queue cannot be read");
    Dispatch(msg);
  }
  TColor SysColor(int Index) override { return GetSysColor(Index); }
  std::optional<TBytes> Resource(std::string_view Name, ResourceType Type) override;

  // An exception must not unwind through the system's message dispatch: the
  // window procedure keeps it, and it goes on from here.
  void Keep(std::exception_ptr E) {
    if (!FPending) FPending = E;
  }
  void Enter(Win32Window* W) { FWindows.insert(W); }
  void Leave(Win32Window* W) { FWindows.erase(W); }

private:
  void Dispatch(const MSG& Msg) {
    if (Msg.message == WM_QUIT) {
      // Nobody here posts one; if someone does, the windows close. Closing
      // one may destroy others: each is asked only while it still exists.
      const std::vector<Win32Window*> windows(FWindows.begin(), FWindows.end());
      for (Win32Window* w : windows)
        if (FWindows.contains(w)) w->Message(WM_CLOSE, 0, 0);
    } else {
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    }
    if (FPending) std::rethrow_exception(std::exchange(FPending, nullptr));
  }

  ATOM FClass = 0;
  std::exception_ptr FPending;
  std::set<Win32Window*> FWindows;
};

LRESULT CALLBACK WindowProc(HWND Hwnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(L);
    SetWindowLongPtrW(Hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Win32Window*>(create->lpCreateParams)->Attach(Hwnd);
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(Hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(Hwnd, Msg, W, L);
  return window->Message(Msg, W, L);
}

Win32Platform::Win32Platform() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // CS_OWNDC: one device context for the window's life, so drawing outside a
  // repaint needs no GetDC. CS_DBLCLKS: the second press of a double click
  // arrives as WM_xBUTTONDBLCLK, and the window hands it on as a press.
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = HInstance;
  wc.hIcon = LoadIconW(HInstance, L"MAINICON");
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hIconSm = static_cast<HICON>(LoadImageW(HInstance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = nullptr; // the toolkit paints the whole client area itself
  wc.lpszClassName = WindowClass;
  FClass = RegisterClassExW(&wc);
  if (!FClass) throw Exception("The window class cannot be registered");
}

Win32Platform::~Win32Platform() { UnregisterClassW(WindowClass, HInstance); }

std::optional<TBytes> Win32Platform::Resource(std::string_view Name, ResourceType Type) {
  const std::wstring name = Widen(std::string(Name));
  HRSRC found = FindResourceW(HInstance, name.c_str(), MAKEINTRESOURCEW(static_cast<WORD>(Type)));
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(HInstance, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  return TBytes(static_cast<const unsigned char*>(bytes), SizeofResource(HInstance, found));
}

Win32Window::Win32Window(Win32Platform& Owner, const WindowParams& Params, WindowSink& Sink)
    : FOwner(Owner), FSink(Sink) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (Params.Resizable) style |= WS_THICKFRAME;
  if (Params.MinimizeBox) style |= WS_MINIMIZEBOX;
  if (Params.MaximizeBox) style |= WS_MAXIMIZEBOX;
  const DWORD exStyle = Params.TaskBarButton ? WS_EX_APPWINDOW : 0;
  RECT frame{0, 0, Params.ClientWidth, Params.ClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  FHwnd =
      CreateWindowExW(exStyle, WindowClass, Widen(Params.Caption).c_str(), style, Params.Position.X, Params.Position.Y,
                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, HInstance, this);
  if (!FHwnd) throw Exception("The window cannot be created");
  FDC = GetDC(FHwnd);
  FOwner.Enter(this);
}

Win32Window::~Win32Window() {
  FOwner.Leave(this);
  SetWindowLongPtrW(FHwnd, GWLP_USERDATA, 0);
  DestroyWindow(FHwnd);
}

void Win32Window::CentreOnScreen() {
  RECT r;
  GetWindowRect(FHwnd, &r);
  const int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
  ::SetWindowPos(FHwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::ShowOnTop() { ::SetWindowPos(FHwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW); }

// Client holds the client area top row first, as a top-down 32-bit DIB; the
// rows of Rect go to the screen in one call.
void Win32Window::Present(const TPixels& Client, const TRect& Rect) {
  const int left = std::max(Rect.Left, 0);
  const int top = std::max(Rect.Top, 0);
  const int right = std::min(Rect.Right, Client.Width);
  const int bottom = std::min(Rect.Bottom, Client.Height);
  if (!Client.Row0 || left >= right || top >= bottom) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = static_cast<LONG>(-Client.Stride / 4); // the rows' full width
  bi.bmiHeader.biHeight = -(bottom - top);                      // top-down: these rows only
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(FDC, left, top, static_cast<DWORD>(right - left), static_cast<DWORD>(bottom - top), left, 0, 0,
                    static_cast<UINT>(bottom - top), Client.Row(top), &bi, DIB_RGB_COLORS);
}

void Win32Window::SetCapture(bool Captured) {
  if (Captured) {
    ::SetCapture(FHwnd);
  } else if (GetCapture() == FHwnd) {
    FReleasing = true; // the WM_CAPTURECHANGED on the way is the toolkit's own doing
    ReleaseCapture();
    FReleasing = false;
  }
}

void Win32Window::LoseCaptureIfHeld() {
  if (GetCapture() == FHwnd) FSink.CaptureLost(); // the toolkit lets the capture go
}

void Win32Window::Press(TMouseButton Button, WPARAM Mask, WPARAM W, LPARAM L, bool Double) {
  // A press of a button that the last mouse message showed held: its release
  // never came. Wine, for one, never hears it when another program unmaps
  // the window during a drag and the button is let go meanwhile, and goes on
  // showing the button held. The drag ended there, and this press starts
  // the next one.
  if (FButtonsHeld & Mask) LoseCaptureIfHeld();
  FButtonsHeld = W & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  FSink.MouseDown(Button, ShiftState(W, Double), XOf(L), YOf(L));
}

void Win32Window::Paint() {
  PAINTSTRUCT ps;
  BeginPaint(FHwnd, &ps); // the same device context as FDC
  try {
    FSink.Paint();
  } catch (...) {
    FOwner.Keep(std::current_exception());
  }
  EndPaint(FHwnd, &ps);
}

LRESULT Win32Window::Message(UINT Msg, WPARAM W, LPARAM L) {
  try {
    switch (Msg) {
    case WM_ERASEBKGND:
      return 1; // no background of its own: a repaint covers the whole client area
    case WM_PAINT:
      Paint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Press(mbLeft, MK_LBUTTON, W, L, Msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Press(mbRight, MK_RBUTTON, W, L, Msg == WM_RBUTTONDBLCLK);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      Press(mbMiddle, MK_MBUTTON, W, L, Msg == WM_MBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      // A move that shows no button held during a drag ends it as a release
      // would: the toolkit sees to that.
      FButtonsHeld = W & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
      FSink.MouseMove(ShiftState(W, false), XOf(L), YOf(L));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      FButtonsHeld = W & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
      FSink.MouseUp(Msg == WM_LBUTTONUP   ? mbLeft
                    : Msg == WM_RBUTTONUP ? mbRight
                                          : mbMiddle,
                    ShiftState(W, false), XOf(L), YOf(L));
      return 0;
    case WM_ACTIVATE:
      // Another window became the active one during a drag (another program
      // brought its own to the front): Windows, and Wine, leave the capture
      // here, and the moves with the button held go on coming. The drag ends
      // as when the capture is taken away; the release may never come.
      if (LOWORD(W) == WA_INACTIVE) LoseCaptureIfHeld();
      break; // the default handling moves the keyboard focus
    case WM_CAPTURECHANGED:
      // Another window took the capture, or the system released it: the
      // default handling of WM_CANCELMODE (sent when a system dialog comes
      // up, say) does so. The release of the buttons held goes elsewhere.
      if (!FReleasing && reinterpret_cast<HWND>(L) != FHwnd) FSink.CaptureLost();
      return 0;
    case WM_CLOSE:
      FSink.CloseRequested(); // the toolkit destroys the window when it shuts down
      return 0;
    default:
      break;
    }
  } catch (...) {
    FOwner.Keep(std::current_exception());
    return 0;
  }
  return DefWindowProcW(FHwnd, Msg, W, L);
}

} // namespace

std::unique_ptr<Platform> CreateNative() { return std::make_unique<Win32Platform>(); }

} // namespace tk::platform
