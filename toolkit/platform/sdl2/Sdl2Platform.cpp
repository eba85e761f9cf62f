// SPDX-License-Identifier: MIT
// The Linux desktop window on SDL2: one SDL window per form, its window
// surface as the screen of the client area, and SDL's events turned into the
// toolkit's paint, mouse and close calls, mouse moves that queue up merged
// into the latest as Windows merges them.
//
// SDL's window surface is the X server's own framebuffer of the window (an
// XImage, shared memory where it can), so the composed 0x00RRGGBB words reach
// a 24-bit TrueColor display exactly as they are; no GPU texture lies between.
#include "toolkit/SysUtils.h"
#include "toolkit/platform/Platform.h"
#include "toolkit/platform/sdl2/Sdl2X11.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tk::platform {
namespace {

// The client area's pixels, as TPixels holds them: one little-endian word
// 0x00RRGGBB a pixel. SDL calls that layout RGB888 (XRGB8888).
constexpr Uint32 ClientFormat = SDL_PIXELFORMAT_RGB888;

std::string SdlError(const char* What) { return std::string(What) + ": " + SDL_GetError(); }

// The buttons that the toolkit knows, as SDL's button masks.
constexpr Uint32 LeftMask = 1u << (SDL_BUTTON_LEFT - 1);
constexpr Uint32 MiddleMask = 1u << (SDL_BUTTON_MIDDLE - 1);
constexpr Uint32 RightMask = 1u << (SDL_BUTTON_RIGHT - 1);

// The side buttons have no toolkit meaning.
std::optional<TMouseButton> ToolkitButton(Uint8 SdlButton) {
  if (SdlButton == SDL_BUTTON_LEFT) return mbLeft;
  if (SdlButton == SDL_BUTTON_RIGHT) return mbRight;
  if (SdlButton == SDL_BUTTON_MIDDLE) return mbMiddle;
  return std::nullopt;
}

Uint32 MaskOf(Uint8 SdlButton) { return 1u << (SdlButton - 1u); }

// Held buttons from the mouse state, modifier keys from the keyboard's.
TShiftState ShiftState(Uint32 HeldButtons, bool Double) {
  TShiftState shift;
  const unsigned mods = SDL_GetModState();
  if (mods & KMOD_SHIFT) shift.Include(ssShift);
  if (mods & KMOD_ALT) shift.Include(ssAlt);
  if (mods & KMOD_CTRL) shift.Include(ssCtrl);
  if (HeldButtons & LeftMask) shift.Include(ssLeft);
  if (HeldButtons & RightMask) shift.Include(ssRight);
  if (HeldButtons & MiddleMask) shift.Include(ssMiddle);
  if (Double) shift.Include(ssDouble);
  return shift;
}

class Sdl2Platform;

class Sdl2Window final : public Window {
public:
  Sdl2Window(Sdl2Platform& Owner, const WindowParams& Params, WindowSink& Sink);
  ~Sdl2Window() override;

  void CentreOnScreen() override;
  void ShowOnTop() override;
  bool Visible() const override;
  void Invalidate() override;
  void Present(const TPixels& Client, const TRect& Rect) override;
  void SetCapture(bool Captured) override;

  Uint32 Id() const { return FId; }
  SDL_Window* Sdl() const { return FWindow; }
  WindowSink& Sink() const { return FSink; }
  // The platform goes first (at exit): the window only lets go of SDL's.
  void Orphan() { FOwner = nullptr; }
  // A paint that Invalidate asked for arrives. False when a paint since then
  // has made it unnecessary.
  bool TakePostedPaint() {
    const bool posted = FPaintPosted;
    FPaintPosted = false;
    return posted;
  }
  bool CaptureWanted() const { return FCaptureWanted; }

private:
  Sdl2Platform* FOwner;
  WindowSink& FSink;
  SDL_Window* FWindow = nullptr;
  Uint32 FId = 0;
  bool FPaintPosted = false;
  bool FCaptureWanted = false;
};

class Sdl2Platform final : public Platform {
public:
  Sdl2Platform();
  ~Sdl2Platform() override;

  std::unique_ptr<Window> NewWindow(const WindowParams& Params, WindowSink& Sink) override;
  void ProcessPending() override;
  void HandleMessage() override;
  TColor SysColor(int Index) override { return DesktopSysColor(Index); }

  // --- for the windows --------------------------------------------------------
  void Register(Sdl2Window& W) { FWindows[W.Id()] = &W; }
  void Unregister(Sdl2Window& W);
  void PostPaint(Uint32 WindowId);
  void SetCaptureWindow(Sdl2Window* W) { FCapture = W; }

private:
  void Dispatch(const SDL_Event& E);
  // Move, or the latest of the moves that wait right behind it in the queue
  // for the same window, which it takes out of the queue: as Windows merges
  // mouse moves, a move is handled only at the latest position, with the
  // buttons as they were held there. Anything else in between (a press, a
  // release, any other event) ends the run, so presses and releases keep
  // their order and their positions, and so does the move right before one.
  static SDL_MouseMotionEvent LatestMove(const SDL_MouseMotionEvent& Move);
  void DispatchWindowEvent(const SDL_WindowEvent& E);
  Sdl2Window* Find(Uint32 WindowId) const;
  // The window system took the pointer away from W (W lost the focus or
  // was unmapped): the releases of the buttons held go to another window.
  // SDL has been told of them (WatchPointerTakenAway), the toolkit hears of
  // the lost capture.
  void PointerTakenAway(Sdl2Window& W);
  // An event watch, called while SDL handles the X event that takes the
  // pointer away, before it reads any later one: tells SDL of the releases
  // that went elsewhere, ahead of a press that may wait behind that event.
  static int WatchPointerTakenAway(void* Platform, SDL_Event* E);
  // Mouse input for a window: the one SDL names, else the captured one (a
  // release outside the window while the window had no mouse focus comes
  // without a window).
  Sdl2Window* MouseTarget(Uint32 WindowId) const;
  void Paint(Sdl2Window& W);

  std::map<Uint32, Sdl2Window*> FWindows;
  Sdl2Window* FCapture = nullptr;
  Uint32 FPaintEvent = 0;
  Uint32 FHeldButtons = 0;  // as of the last mouse event handled
  Uint32 FStaleButtons = 0; // held when the pointer was taken away: SDL hears of their releases from the platform
};

// --- Sdl2Window ---------------------------------------------------------------

Sdl2Window::Sdl2Window(Sdl2Platform& Owner, const WindowParams& Params, WindowSink& Sink)
    : FOwner(&Owner), FSink(Sink) {
  // A window that cannot be resized gets equal minimum and maximum sizes, and
  // with them no maximise command from the window manager. SDL has no way to
  // take the minimise and maximise buttons off the frame on X11 beyond that:
  // what the window manager draws for a fixed-size window is what it gets.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (Params.Resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!Params.TaskBarButton) flags |= SDL_WINDOW_SKIP_TASKBAR;
  FWindow = SDL_CreateWindow(Params.Caption.c_str(), Params.Position.X, Params.Position.Y, Params.ClientWidth,
                             Params.ClientHeight, flags);
  if (!FWindow) throw Exception(SdlError("Cannot create the window"));
  FId = SDL_GetWindowID(FWindow);
  sdl2x11::WindowCreated(FWindow);

  const TIconImage* icon = Params.Icon;
  if (icon && icon->Width > 0 && icon->Height > 0 &&
      icon->Pixels.size() == static_cast<std::size_t>(icon->Width) * static_cast<std::size_t>(icon->Height)) {
    // 0xAARRGGBB words, top row first: SDL's ARGB8888. SDL only reads them.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon->Pixels.data()), icon->Width, icon->Height,
                                           32, 4 * icon->Width, SDL_PIXELFORMAT_ARGB8888);
    if (surface) {
      SDL_SetWindowIcon(FWindow, surface);
      SDL_FreeSurface(surface);
    }
  }
  Owner.Register(*this);
}

Sdl2Window::~Sdl2Window() {
  if (FOwner) {
    if (FCaptureWanted) SDL_CaptureMouse(SDL_FALSE);
    FOwner->Unregister(*this);
  }
  sdl2x11::WindowDestroying(FWindow);
  SDL_DestroyWindow(FWindow);
}

void Sdl2Window::CentreOnScreen() {
  int display = SDL_GetWindowDisplayIndex(FWindow);
  if (display < 0) display = 0;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(FWindow, &width, &height);
  SDL_SetWindowPosition(FWindow, bounds.x + (bounds.w - width) / 2, bounds.y + (bounds.h - height) / 2);
}

void Sdl2Window::ShowOnTop() {
  SDL_ShowWindow(FWindow);  // returns once the window is mapped
  SDL_RaiseWindow(FWindow); // to the top, and asks the window manager to activate it
  // Without a window manager nobody else gives the window the keyboard
  // focus, and SDL captures the mouse only for the focused window.
  SDL_SetWindowInputFocus(FWindow);
}

bool Sdl2Window::Visible() const { return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_SHOWN) != 0; }

void Sdl2Window::Invalidate() {
  if (FPaintPosted || !FOwner) return; // one paint on its way is enough
  FPaintPosted = true;
  FOwner->PostPaint(FId);
}

void Sdl2Window::Present(const TPixels& Client, const TRect& Rect) {
  SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
  if (!surface) throw Exception(SdlError("Cannot draw on the window"));
  const TRect area = Intersect(Rect, TRect{0, 0, Client.Width < surface->w ? Client.Width : surface->w,
                                           Client.Height < surface->h ? Client.Height : surface->h});
  if (area.IsEmpty()) return;

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) throw Exception(SdlError("Cannot draw on the window"));
  const Uint32 format = surface->format->format;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  const int width = area.Width();
  auto* base = static_cast<unsigned char*>(surface->pixels);
  for (int y = area.Top; y < area.Bottom; ++y) {
    const std::uint32_t* from = Client.Row(y) + area.Left;
    unsigned char* to =
        base + static_cast<std::ptrdiff_t>(y) * surface->pitch + static_cast<std::ptrdiff_t>(area.Left) * bytesPerPixel;
    if (format == ClientFormat) {
      std::memcpy(to, from, static_cast<std::size_t>(width) * 4u);
    } else {
      // Another visual: one row at a time, so that the client's row order
      // (either stride sign) never reaches SDL.
      SDL_ConvertPixels(width, 1, ClientFormat, from, 4 * width, format, to, surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

  // On X11, SDL 2.26 puts the rectangle from the window surface's shared
  // memory (MIT-SHM) and then waits for the X server (XSync): one round trip
  // a frame. That wait is what keeps the next frame from being written into
  // the shared image while the server still reads it, so no partly drawn
  // frame is ever shown; SDL has no way to leave it out. Moves that queue
  // up meanwhile are merged, so only frames that reach the screen pay it.
  const SDL_Rect rect{area.Left, area.Top, width, area.Height()};
  if (SDL_UpdateWindowSurfaceRects(FWindow, &rect, 1) != 0) throw Exception(SdlError("Cannot draw on the window"));
}

void Sdl2Window::SetCapture(bool Captured) {
  FCaptureWanted = Captured;
  if (FOwner) FOwner->SetCaptureWindow(Captured ? this : nullptr);
  // On X11 the server keeps the pointer with the window from a press to the
  // release. SDL's capture (SDL also takes it by itself while a button is
  // held) turns that into a pointer grab of its own and lets SDL pass on the
  // moves outside the client area, with positions relative to it: negative
  // left of and above it, and the release wherever it happens. SDL refuses
  // while the window lacks the keyboard focus; the capture is asked for
  // again when the focus arrives.
  //
  // A gap that SDL 2.26 leaves on X11: it gives up every pointer grab of the
  // program whenever it handles the pointer entering the window. When it
  // handles an entering only after a press that followed it, the server's
  // grab of that press ends too; SDL's capture puts a grab back when it
  // handles the press, but only if the pointer is still in the window then.
  // So a pointer that enters, presses and leaves before the program has
  // handled any of it (a program busy for that long) may lose the moves and
  // the release outside until it comes back. A program that keeps up is
  // never affected; the end-to-end tests wait for the window before they
  // move out of it.
  SDL_CaptureMouse(Captured ? SDL_TRUE : SDL_FALSE);
}

// --- Sdl2Platform -------------------------------------------------------------

Sdl2Platform::Sdl2Platform() {
  // The window surface is the window system's framebuffer, not a texture of
  // a GPU renderer: pixels stay exact and nothing more is loaded.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that activates the window is a click like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The toolkit decides what closing the last window means; SDL_QUIT then
  // comes only from a signal (SIGINT, SIGTERM) or the session ending.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // An ordinary desktop window: a compositor may go on compositing it.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Where the X server offers a DirectColor visual, SDL takes it and puts a
  // colour ramp of its own between pixel and screen; on the TrueColor visual
  // a pixel word is its colour. SDL reads this only from the environment.
  setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
  sdl2x11::InstallErrorHandlers(); // before SDL connects
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    sdl2x11::RestoreErrorHandlers();
    throw Exception(SdlError("Cannot open a display for the window (SDL video)"));
  }
  // With neither an X11 nor a Wayland display SDL falls back to a driver
  // that shows nothing: then nobody could see the window or close it.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_Quit();
    sdl2x11::RestoreErrorHandlers();
    throw Exception("No display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY names one that opens");
  }
  SDL_AddEventWatch(WatchPointerTakenAway, this);
  FPaintEvent = SDL_RegisterEvents(1);
  if (FPaintEvent == static_cast<Uint32>(-1)) {
    SDL_Quit();
    sdl2x11::RestoreErrorHandlers();
    throw Exception("Cannot register the paint event with SDL");
  }
}

Sdl2Platform::~Sdl2Platform() {
  for (auto& [id, window] : FWindows) window->Orphan();
  SDL_DelEventWatch(WatchPointerTakenAway, this);
  SDL_Quit();
  sdl2x11::RestoreErrorHandlers();
}

std::unique_ptr<Window> Sdl2Platform::NewWindow(const WindowParams& Params, WindowSink& Sink) {
  return std::make_unique<Sdl2Window>(*this, Params, Sink);
}

void Sdl2Platform::Unregister(Sdl2Window& W) {
  FWindows.erase(W.Id());
  if (FCapture == &W) FCapture = nullptr;
}

void Sdl2Platform::PostPaint(Uint32 WindowId) {
  SDL_Event event{};
  event.type = FPaintEvent;
  event.user.windowID = WindowId;
  SDL_PushEvent(&event);
}

void Sdl2Platform::ProcessPending() {
  SDL_Event event;
  // What SDL has queued already goes first, before SDL reads what the X
  // server has sent since: the window's first paint, which SDL queues as it
  // shows the window, does not wait for SDL to work through the events of
  // the mapping. Only as many as were there, so that a paint that a handler
  // asks for is not handled here over and over.
  for (int queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT); queued > 0; --queued) {
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) break;
    Dispatch(event);
  }
  while (SDL_PollEvent(&event)) Dispatch(event);
}

void Sdl2Platform::HandleMessage() {
  SDL_Event event;
  if (!SDL_WaitEvent(&event)) throw Exception(SdlError("Cannot wait for the next event"));
  Dispatch(event);
  ProcessPending();
}

Sdl2Window* Sdl2Platform::Find(Uint32 WindowId) const {
  auto it = FWindows.find(WindowId);
  return it == FWindows.end() ? nullptr : it->second;
}

Sdl2Window* Sdl2Platform::MouseTarget(Uint32 WindowId) const {
  Sdl2Window* window = Find(WindowId);
  return window ? window : FCapture;
}

int Sdl2Platform::WatchPointerTakenAway(void* Platform, SDL_Event* E) {
  if (E->type != SDL_WINDOWEVENT ||
      (E->window.event != SDL_WINDOWEVENT_FOCUS_LOST && E->window.event != SDL_WINDOWEVENT_HIDDEN))
    return 0;
  const Sdl2Window* window = static_cast<Sdl2Platform*>(Platform)->Find(E->window.windowID);
  if (!window) return 0;
  // The releases go to whatever lies under the pointer then, and SDL never
  // hears of them: it would go on reporting those buttons as held and take
  // the next press of each for no change.
  int x = 0;
  int y = 0;
  const Uint32 held = SDL_GetMouseState(&x, &y);
  sdl2x11::ReleaseButtons(window->Sdl(), held, x, y);
  return 0;
}

void Sdl2Platform::PointerTakenAway(Sdl2Window& W) {
  // The buttons held count as released from here on; the releases that SDL
  // has been told of (WatchPointerTakenAway) follow in the queue, and the
  // toolkit hears nothing of them.
  FStaleButtons |= FHeldButtons;
  FHeldButtons = 0;
  if (W.CaptureWanted()) W.Sink().CaptureLost();
}

void Sdl2Platform::Paint(Sdl2Window& W) {
  W.TakePostedPaint(); // this paint covers what Invalidate asked for
  W.Sink().Paint();
}

SDL_MouseMotionEvent Sdl2Platform::LatestMove(const SDL_MouseMotionEvent& Move) {
  // What the X server has sent meanwhile joins the queue first, so that a
  // burst that came in while the last frame was drawn is merged as a whole.
  SDL_PumpEvents();
  SDL_MouseMotionEvent latest = Move;
  SDL_Event next;
  // SDL_PeepEvents passes over SDL's own end-of-poll marker, so a run of
  // moves goes on across it.
  while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_MOUSEMOTION &&
         next.motion.windowID == latest.windowID && next.motion.which == latest.which) {
    if (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) != 1) break;
    latest = next.motion;
  }
  return latest;
}

void Sdl2Platform::Dispatch(const SDL_Event& E) {
  // A sink call may destroy its window: nothing of the window is used after.
  switch (E.type) {
  case SDL_WINDOWEVENT:
    DispatchWindowEvent(E.window);
    break;
  case SDL_MOUSEMOTION: {
    const SDL_MouseMotionEvent move = LatestMove(E.motion);
    FHeldButtons = move.state & ~FStaleButtons;
    if (Sdl2Window* window = MouseTarget(move.windowID))
      window->Sink().MouseMove(ShiftState(FHeldButtons, false), move.x, move.y);
    break;
  }
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    const bool down = E.type == SDL_MOUSEBUTTONDOWN;
    if (FStaleButtons & MaskOf(E.button.button)) {
      // SDL knows this button's state again. Its release is the one that
      // the platform sent when the pointer was taken away (or the real one,
      // if it came first), and the toolkit heard of the release then.
      FStaleButtons &= ~MaskOf(E.button.button);
      if (!down) break;
    }
    // The state as the toolkit reports it: a press includes its button, a
    // release no longer does.
    FHeldButtons = down ? FHeldButtons | MaskOf(E.button.button) : FHeldButtons & ~MaskOf(E.button.button);
    const std::optional<TMouseButton> button = ToolkitButton(E.button.button);
    if (!button) break;
    Sdl2Window* window = MouseTarget(E.button.windowID);
    if (!window) break;
    // SDL counts the clicks in quick succession; every second one is a
    // double click, and the one after it starts afresh.
    const bool twice = down && E.button.clicks >= 2 && E.button.clicks % 2 == 0;
    const TShiftState shift = ShiftState(FHeldButtons, twice);
    if (down) {
      window->Sink().MouseDown(*button, shift, E.button.x, E.button.y);
    } else {
      window->Sink().MouseUp(*button, shift, E.button.x, E.button.y);
    }
    break;
  }
  case SDL_QUIT: {
    // Every window is asked; one answer may close others, so look each up.
    std::vector<Uint32> ids;
    for (const auto& [id, window] : FWindows) ids.push_back(id);
    for (Uint32 id : ids)
      if (Sdl2Window* window = Find(id)) window->Sink().CloseRequested();
    break;
  }
  default:
    if (E.type == FPaintEvent) {
      Sdl2Window* window = Find(E.user.windowID);
      if (window && window->TakePostedPaint()) window->Sink().Paint();
    }
    break;
  }
}

void Sdl2Platform::DispatchWindowEvent(const SDL_WindowEvent& E) {
  Sdl2Window* window = Find(E.windowID);
  if (!window) return;
  switch (E.event) {
  case SDL_WINDOWEVENT_SHOWN:
  case SDL_WINDOWEVENT_EXPOSED:
    Paint(*window);
    break;
  case SDL_WINDOWEVENT_CLOSE:
    window->Sink().CloseRequested();
    break;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    // SDL gives up the capture of a window that loses the keyboard focus,
    // and with it the server's grab of the press.
    PointerTakenAway(*window);
    break;
  case SDL_WINDOWEVENT_HIDDEN:
    // An unmapped window loses the server's grab of the pointer; and a
    // window that another program destroyed is unmapped first.
    sdl2x11::CheckWindowExists(window->Sdl());
    PointerTakenAway(*window);
    break;
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    // A press that came before the focus (a window manager that activates
    // on the click) asked for the capture in vain; ask again.
    if (window->CaptureWanted() && FHeldButtons != 0) SDL_CaptureMouse(SDL_TRUE);
    break;
  default:
    break;
  }
}

} // namespace

std::unique_ptr<Platform> CreateNative() { return std::make_unique<Sdl2Platform>(); }

} // namespace tk::platform
