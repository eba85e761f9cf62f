// SPDX-License-Identifier: MIT
// The win32 platform in the test's own process, under Wine on a virtual
// display: the frame it gives a window, where the window stands, and what
// becomes of the window messages.
#include "tests/support/Window.h"
#include "toolkit/Resources.h"
#include "toolkit/platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tk;

// One call on the window sink, flattened into a value that can be compared. The default arguments
// let events without a mouse position, such as Paint, be built from their name alone.
struct Event {
  Event(std::string W, TMouseButton B = mbLeft, TShiftState S = {}, int AtX = 0, int AtY = 0)
      : What(std::move(W)), Button(B), Shift(S), X(AtX), Y(AtY) {}
  std::string What; // Down, Move, Up, Paint, Close
  TMouseButton Button;
  TShiftState Shift;
  int X;
  int Y;
  // Compares every field, the shift state included, so fields that a call does not supply must
  // hold the same defaults on both sides.
  friend bool operator==(const Event&, const Event&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Shift is
// left out, so two events that differ only there print alike.
void PrintTo(const Event& E, std::ostream* Out) {
  *Out << E.What << "(" << int{E.Button} << ", " << E.X << ", " << E.Y << ")";
}

class Recorder final : public platform::WindowSink {
public:
  void Paint() override { Events.push_back({"Paint"}); }
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override { Record("Down", B, S, X, Y); }
  void MouseMove(TShiftState S, int X, int Y) override { Record("Move", mbLeft, S, X, Y); }
  void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override { Record("Up", B, S, X, Y); }
  void CaptureLost() override { Events.push_back({"Lost"}); }
  void CloseRequested() override {
    Events.push_back({"Close"});
    if (OnClose) OnClose();
  }

  std::vector<Event> Events;
  bool ThrowOnMove = false;
  std::function<void()> OnClose;

private:
  // Throws before recording, so a move that fails leaves no event behind.
  void Record(const char* What, TMouseButton B, TShiftState S, int X, int Y) {
    if (ThrowOnMove && std::string(What) == "Move") throw std::runtime_error("from the handler");
    Events.push_back({What, B, S, X, Y});
  }
};

class Win32Platform : public ::testing::Test {
protected:
  void SetUp() override {
    System = platform::CreateNative();
    platform::WindowParams p;
    p.Caption = "Form1";
    p.Position = {0, 0};
    p.ClientWidth = knobtest::ClientWidth;
    p.ClientHeight = knobtest::ClientHeight;
    p.TaskBarButton = true;
    Window = System->NewWindow(p, Sink);
    Hwnd = Window->NativeHandle();
    // A fatal failure in SetUp keeps the test body from running, so no test works on a null
    // handle.
    ASSERT_NE(Hwnd, nullptr);
  }

  // Members are destroyed in reverse order: the window goes first, while the sink it reports to
  // and the platform that made it still exist.
  std::unique_ptr<platform::Platform> System;
  Recorder Sink;
  std::unique_ptr<platform::Window> Window;
  HWND Hwnd = nullptr;
};

TEST_F(Win32Platform, MakesAHiddenFixedWindowWithTheCloseButtonOnlyAndATaskbarButton) {
  EXPECT_FALSE(IsWindowVisible(Hwnd));
  EXPECT_FALSE(Window->Visible());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(Hwnd, GWL_STYLE));
  // WS_CAPTION is itself two bits (WS_BORDER and WS_DLGFRAME), so the masked style is compared
  // with the whole mask; a nonzero test would pass with only one of them set.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), DWORD{WS_CAPTION | WS_SYSMENU});
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u) << std::hex << style;
  EXPECT_NE(GetWindowLongPtrW(Hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

  // The requested size is that of the client area, while the requested position is that of the
  // outer frame, hence the two different rectangles.
  RECT client;
  GetClientRect(Hwnd, &client);
  EXPECT_EQ(client.right - client.left, knobtest::ClientWidth);
  EXPECT_EQ(client.bottom - client.top, knobtest::ClientHeight);
  RECT frame;
  GetWindowRect(Hwnd, &frame);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);

  wchar_t caption[16] = {};
  GetWindowTextW(Hwnd, caption, 16);
  EXPECT_EQ(std::wstring(caption), L"Form1");
  // The class paints no background of its own and carries the program's icon.
  EXPECT_EQ(GetClassLongPtrW(Hwnd, GCLP_HBRBACKGROUND), 0u);
  EXPECT_NE(GetClassLongPtrW(Hwnd, GCLP_HICON), 0u);
  EXPECT_EQ(SendMessageW(Hwnd, WM_ERASEBKGND, 0, 0), 1) << "the background must count as erased";
}

TEST_F(Win32Platform, CentresThenShowsOnTop) {
  Window->CentreOnScreen();
  RECT r;
  GetWindowRect(Hwnd, &r);
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  // Centred means the space left over is twice the left margin. An odd remainder cannot be halved,
  // so one pixel is allowed: with 905 pixels left over, a left edge at 452 gives 905 - 904 = 1.
  EXPECT_LE(std::abs(screenW - (r.right - r.left) - 2 * r.left), 1) << "left edge at " << r.left;
  EXPECT_LE(std::abs(screenH - (r.bottom - r.top) - 2 * r.top), 1) << "top edge at " << r.top;
  EXPECT_FALSE(IsWindowVisible(Hwnd)) << "centring must not show the window";

  Window->ShowOnTop();
  EXPECT_TRUE(Window->Visible());
  // GW_HWNDPREV asks for the next window higher in the Z order; null means there is none.
  EXPECT_EQ(GetWindow(Hwnd, GW_HWNDPREV), nullptr) << "a window lies above it";
  RECT after;
  GetWindowRect(Hwnd, &after);
  EXPECT_EQ(after.left, r.left);
  EXPECT_EQ(after.top, r.top);
}

struct MessageCase {
  UINT Message;
  WPARAM W;
  int X;
  int Y;
  Event Expected;
};

// Positions arrive as two 16-bit signed numbers: beyond the client area, as
// while the mouse is captured, they are negative or larger than it.
TEST_F(Win32Platform, TurnsMouseMessagesIntoPressesMovesAndReleases) {
  // The button that goes down is also in the expected shift state, since its MK_ flag is set in
  // wParam. A release arrives with that flag already clear, so its state is empty. Double clicks
  // count as presses with ssDouble added.
  const MessageCase cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, 5, 6, {"Down", mbLeft, {ssLeft}, 5, 6}},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, 5, 6, {"Down", mbLeft, {ssLeft, ssDouble}, 5, 6}},
      {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, 1, 2, {"Down", mbRight, {ssShift, ssRight}, 1, 2}},
      {WM_RBUTTONDBLCLK, MK_RBUTTON, 1, 2, {"Down", mbRight, {ssRight, ssDouble}, 1, 2}},
      {WM_MBUTTONDOWN, MK_MBUTTON | MK_CONTROL, 3, 4, {"Down", mbMiddle, {ssCtrl, ssMiddle}, 3, 4}},
      {WM_MOUSEMOVE, MK_LBUTTON, -3, -32768, {"Move", mbLeft, {ssLeft}, -3, -32768}},
      {WM_MOUSEMOVE, 0, 32767, 400, {"Move", mbLeft, {}, 32767, 400}},
      {WM_LBUTTONUP, 0, -60, -50, {"Up", mbLeft, {}, -60, -50}},
      {WM_RBUTTONUP, 0, 7, 8, {"Up", mbRight, {}, 7, 8}},
      {WM_MBUTTONUP, 0, 9, 10, {"Up", mbMiddle, {}, 9, 10}},
  };
  for (const MessageCase& c : cases) {
    Sink.Events.clear();
    // Each coordinate is cut to 16 bits before the two are joined; otherwise the sign bits of a
    // negative X would overwrite Y. For (-3, -32768) the halves are 0xFFFD and 0x8000, giving
    // 0x8000FFFD.
    const LPARAM l = static_cast<LPARAM>(static_cast<std::uint16_t>(c.X) |
                                         static_cast<std::uint32_t>(static_cast<std::uint16_t>(c.Y)) << 16);
    // SendMessageW to a window of the same thread calls its procedure directly, so the event is
    // recorded by the time it returns.
    EXPECT_EQ(SendMessageW(Hwnd, c.Message, c.W, l), 0);
    ASSERT_EQ(Sink.Events.size(), 1u) << "message " << std::hex << c.Message;
    EXPECT_EQ(Sink.Events[0], c.Expected) << "message " << std::hex << c.Message;
  }
}

TEST_F(Win32Platform, CapturesTheMouseAndLetsItGo) {
  Window->ShowOnTop();
  Window->SetCapture(true);
  EXPECT_EQ(GetCapture(), Hwnd);
  Window->SetCapture(false);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The window says when the system takes the capture away: WM_CANCELMODE
// (whose default handling releases it) or another window taking it. Letting
// it go itself says nothing.
TEST_F(Win32Platform, SaysWhenTheSystemTakesTheCaptureAway) {
  Window->ShowOnTop();
  const auto losses = [&] { return std::ranges::count(Sink.Events, Event{"Lost"}); };
  Window->SetCapture(true);
  Window->SetCapture(false);
  EXPECT_EQ(losses(), 0);

  Window->SetCapture(true);
  SendMessageW(Hwnd, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(losses(), 1);

  Window->SetCapture(true);
  // Hidden, so that it takes the capture without becoming the active window.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 500, 500, 20, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  ::SetCapture(other);
  EXPECT_EQ(losses(), 2);
  ReleaseCapture();
  DestroyWindow(other);
  EXPECT_EQ(losses(), 2);
}

// Two more ends of a drag whose release may never come, said as a capture
// taken away, and only while the mouse is captured here: another window
// becoming the active one (Windows leaves the capture here), and a press of
// a button that the last mouse message showed held (the release was lost:
// Wine never hears it when the window is unmapped during a drag), which
// then goes on as a press.
TEST_F(Win32Platform, SaysTheCaptureIsLostOnDeactivationAndOnAPressOfAButtonStillHeld) {
  Window->ShowOnTop();
  const auto send = [&](UINT Message, WPARAM W) { SendMessageW(Hwnd, Message, W, 0); };
  const std::vector<Event> pressMoveRelease{{"Down", mbLeft, {ssLeft}}, {"Move", mbLeft, {ssLeft}}, {"Up"}};
  struct Case {
    const char* Name;
    bool Captured;
    std::vector<std::pair<UINT, WPARAM>> Messages;
    std::vector<Event> Expected;
  } cases[] = {
      {"deactivated", true, {{WM_ACTIVATE, WA_INACTIVE}}, {{"Lost"}}},
      {"deactivated, not captured", false, {{WM_ACTIVATE, WA_INACTIVE}}, {}},
      {"pressed again",
       true,
       {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_MOUSEMOVE, MK_LBUTTON}, {WM_LBUTTONDOWN, MK_LBUTTON}},
       {{"Down", mbLeft, {ssLeft}}, {"Move", mbLeft, {ssLeft}}, {"Lost"}, {"Down", mbLeft, {ssLeft}}}},
      {"pressed again, not captured",
       false,
       {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONDOWN, MK_LBUTTON}},
       {{"Down", mbLeft, {ssLeft}}, {"Down", mbLeft, {ssLeft}}}},
      {"released between",
       true,
       {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_MOUSEMOVE, MK_LBUTTON}, {WM_LBUTTONUP, 0}},
       pressMoveRelease},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    send(WM_LBUTTONUP, 0); // no button held to begin with
    Sink.Events.clear();
    Window->SetCapture(c.Captured);
    for (const auto& [message, w] : c.Messages) send(message, w);
    EXPECT_EQ(Sink.Events, c.Expected);
    Window->SetCapture(false);
  }
}

TEST_F(Win32Platform, PaintsWhenAskedAndHandsCloseRequestsOn) {
  Window->ShowOnTop();
  // Showing the window causes paints of its own; they are drained and cleared first, so that the
  // one counted below comes from Invalidate.
  System->ProcessPending();
  Sink.Events.clear();
  Window->Invalidate();
  System->ProcessPending();
  EXPECT_EQ(Sink.Events, (std::vector<Event>{{"Paint"}}));
  // Windows keeps producing WM_PAINT while a window has an invalid region, so a second round
  // without a paint shows that the first one validated it.
  System->ProcessPending();
  EXPECT_EQ(Sink.Events.size(), 1u) << "a paint validates the window";

  Sink.Events.clear();
  PostMessageW(Hwnd, WM_CLOSE, 0, 0);
  System->ProcessPending();
  EXPECT_EQ(Sink.Events, (std::vector<Event>{{"Close"}}));
  EXPECT_TRUE(IsWindow(Hwnd)) << "the toolkit destroys the window, not the close request";
}

// A quit message, which nothing of the program posts, asks the windows to
// close; one whose close destroys every window, itself included, is the only
// one asked, and nothing touches the windows it destroyed.
TEST_F(Win32Platform, AQuitMessageAsksOnlyTheWindowsThatStillExist) {
  Recorder second;
  platform::WindowParams p;
  p.Caption = "Second";
  p.ClientWidth = 40;
  p.ClientHeight = 30;
  std::unique_ptr<platform::Window> other = System->NewWindow(p, second);
  const auto closeAll = [&] {
    Window.reset();
    other.reset();
  };
  Sink.OnClose = closeAll;
  second.OnClose = closeAll;
  PostQuitMessage(0);
  System->ProcessPending();
  EXPECT_EQ(Sink.Events.size() + second.Events.size(), 1u);
  EXPECT_FALSE(Window);
  EXPECT_FALSE(other);
}

// An exception from the toolkit's side never unwinds through the system's
// dispatch: it comes out of ProcessPending after the message.
TEST_F(Win32Platform, AnExceptionFromTheSinkComesOutOfTheMessageLoop) {
  // The message is posted, not sent, so that it is dispatched inside ProcessPending, where the
  // exception must surface.
  Sink.ThrowOnMove = true;
  PostMessageW(Hwnd, WM_MOUSEMOVE, 0, 0);
  EXPECT_THROW(System->ProcessPending(), std::runtime_error);
  Sink.ThrowOnMove = false;
  // A second move shows that the exception was reported once and is not kept for later calls.
  PostMessageW(Hwnd, WM_MOUSEMOVE, 0, 0);
  EXPECT_NO_THROW(System->ProcessPending());
}

// The resources come from the executable's resource section, made by the
// resource compiler, with the same bytes as the files they came from.
TEST_F(Win32Platform, FindsTheResourcesInTheResourceSection) {
  // The first pair is spelled out because the list's element type is deduced from it; the second
  // is converted to that type.
  for (const auto& [name, type] : {std::pair{"KNOPF", ResourceType::Bitmap}, {"TFORM1", ResourceType::RcData}}) {
    const auto found = System->Resource(name, type);
    const auto embedded = FindEmbeddedResource(name, type);
    ASSERT_TRUE(found) << name;
    ASSERT_TRUE(embedded) << name;
    EXPECT_TRUE(std::ranges::equal(*found, *embedded)) << name;
  }
  EXPECT_TRUE(System->Resource("knopf", ResourceType::Bitmap)) << "names are matched without regard to case";
  // Name and type must both match: KNOPF exists, but as a bitmap.
  EXPECT_FALSE(System->Resource("KNOPF", ResourceType::RcData));
  EXPECT_FALSE(System->Resource("MISSING", ResourceType::Bitmap));
}

} // namespace
