// SPDX-License-Identifier: MIT
// The Linux desktop window on SDL2: one SDL window per form, the client
// area put on the screen through what the video driver offers, and SDL's
// events turned into the toolkit's paint, mouse and close calls, mouse
// moves that queue up merged into the latest as Windows merges them.
//
// The frame reaches the screen one of two ways, the same pixels either way:
// - SDL's window surface, where the driver has one (X11: the X server's own
//   framebuffer of the window, an XImage in shared memory where it can). The
//   composed 0x00RRGGBB words go into it as they are where the window's
//   format is the client's, and otherwise each channel as the nearest level
//   the window's format has: exact with 8 bits a channel, the nearest
//   colours with 5 or 6 (15- and 16-bit displays).
// - An SDL renderer, where the driver has no window surface (Wayland) or
//   SDL cannot make one for the window's format (a 30-bit X display): a
//   streaming texture of the client's 0x00RRGGBB words, copied onto the
//   window pixel for pixel (nearest scaling, no blending), which the GPU
//   driver converts to the window's format (at 10 bits a channel, to the
//   nearest level too).
// A display of 8 bits or fewer (a colour palette) can show neither; the
// window then cannot be created, and the program says so with the depth.
//
// What the platform relies on SDL for, read in SDL 2.26's sources (older
// SDL is refused at start), and the tests that check each:
// - SDL_SYSWMEVENT carries each X event before SDL handles it (DestroyNotify
//   too, which SDL otherwise ignores), and SDL drops the press of a button
//   that it believes held (its own button state, not the server's,
//   decides): a press that SDL would drop is handed on from the X event.
//   KnobWindow.UnmappedDuringADragTheNextPressStartsADrag,
//   KnobWindowDrag.*CaptureTakenAwayTheSameButtonDragsNext,
//   KnobWindowConnectionEnd.*WindowDestroyed*.
// - SDL sends its window a wake-up over a second connection only from
//   SDL_WaitEvent, and SDL_PumpEvents reads everything that Xlib has read:
//   on X11 the platform waits for the server itself.
//   KnobWindowManaged.ClosesCleanlyEveryTimeWhileThePointerMovesOnABusyMachine.
// - SDL sets its X error handler in SDL_Init and otherwise only around
//   requests of its own, putting back the one it found.
//   KnobWindowConnectionEnd.*.
// - SDL replaces the X window to give it an OpenGL framebuffer (so the
//   framebuffer is made while the window is hidden), and SDL_GetWindowWMInfo
//   reports the window it has then. KnobWindowFramebuffer.*,
//   KnobWindowDepth.*Bits30.
// - SDL's Wayland driver has no window surface of its own, and sends a
//   fixed size only from SDL_SetWindowMinimumSize and SDL_SetWindowMaximumSize
//   once the window is shown. KnobOnWayland.StandsAtItsOwnSizeCentredOnTheOutput,
//   KnobOnWaylandFramebuffer.*.
// - SDL turns the end of the Wayland connection into SDL_QUIT.
//   KnobOnWaylandGone.*.
// - SDL_PeepEvents passes over SDL's own end-of-poll marker.
//   Sdl2Platform.MergesWaitingMovesIntoTheLatest.
// On Wayland, SDL hands on no events of the compositor's, so a press that
// SDL drops cannot be handed on; a compositor that keeps the pointer with
// the window from a press to its release (sway, even when it shows another
// workspace meanwhile) never makes SDL drop one.
// KnobOnWayland.PointerTakenAwayDuringADragTheNextDragTurnsOnFromThere.
#include "toolkit/SysUtils.h"
#include "toolkit/platform/Platform.h"
#include "toolkit/platform/sdl2/Sdl2Wayland.h"
#include "toolkit/platform/sdl2/Sdl2X11.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#if !SDL_VERSION_ATLEAST(2, 26, 0)
#error "The sdl2 platform needs SDL 2.26 or later: what it relies on SDL for was read and tested there"
#endif

namespace tk::platform {
namespace {

// The client area's pixels, as TPixels holds them: one little-endian word
// 0x00RRGGBB a pixel. SDL calls that layout RGB888 (XRGB8888).
constexpr Uint32 ClientFormat = SDL_PIXELFORMAT_RGB888;

std::string SdlError(const std::string& What) { return What + ": " + SDL_GetError(); }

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

std::string Variable(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? std::string(Name) + "=\"" + value + "\"" : std::string(Name) + " not set";
}

// What the program tried to show its window on, for the message that says
// it found nothing: DISPLAY's and WAYLAND_DISPLAY's values, and the video
// drivers asked for.
std::string DisplaysTried() {
  std::string tried = Variable("DISPLAY") + ", " + Variable("WAYLAND_DISPLAY");
  if (!sdl2wayland::Reachable()) tried += " and XDG_RUNTIME_DIR not set";
  if (std::getenv("SDL_VIDEODRIVER")) tried += "; " + Variable("SDL_VIDEODRIVER");
  return tried;
}

// The video drivers for SDL to try, in SDL's order: those SDL_VIDEODRIVER
// names, else every one SDL has but those that show nothing (offscreen,
// dummy, evdev), so that a program without a display says so rather than
// run with a window nobody can see or close. Wayland is left out where
// libwayland could not look for a compositor, which it would say in a line
// of its own before the program's message.
std::string DriversToTry() {
  std::vector<std::string> names;
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
    const std::string list = asked;
    for (std::size_t from = 0; from <= list.size();) {
      const std::size_t comma = std::min(list.find(',', from), list.size());
      names.push_back(list.substr(from, comma - from));
      from = comma + 1;
    }
  } else {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const std::string name = SDL_GetVideoDriver(i);
      if (name != "offscreen" && name != "dummy" && name != "evdev") names.push_back(name);
    }
  }
  std::string drivers;
  for (const std::string& name : names) {
    if (name.empty() || (SDL_strcasecmp(name.c_str(), "wayland") == 0 && !sdl2wayland::Reachable())) continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  return drivers;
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
  // The window's framebuffer, made while the window is hidden: SDL's
  // window surface where it has a usable one, else a renderer and texture.
  void MakeFramebuffer();
  [[noreturn]] void CannotDraw(const std::string& Why) const;
  void PresentOnSurface(SDL_Surface& Surface, const TPixels& Client, const TRect& Area);
  void PresentThroughRenderer(const TPixels& Client, const TRect& Area);

  Sdl2Platform* FOwner;
  WindowSink& FSink;
  SDL_Window* FWindow = nullptr;
  Uint32 FId = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FFixedSize = false;
  bool FShownOnce = false;
  bool FPaintPosted = false;
  bool FCaptureWanted = false;
  SDL_Renderer* FRenderer = nullptr;
  SDL_Texture* FTexture = nullptr;
  // The window surface's format, and each channel's nearest level for each
  // 8-bit value, shifted into place (alpha, if any, opaque).
  Uint32 FSurfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
  std::array<Uint32, 256> FRed{}, FGreen{}, FBlue{};
  Uint32 FOpaque = 0;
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
  void DispatchButton(bool Down, Uint8 SdlButton, Uint32 WindowId, int X, int Y, bool Twice);
  Sdl2Window* Find(Uint32 WindowId) const;
  // The window system took the pointer away from W (W lost the focus or
  // was unmapped; on Wayland, the pointer left it with a button held): the
  // releases of the buttons held may go to another window, and SDL would
  // go on reporting them held. The toolkit hears of the lost capture.
  void PointerTakenAway(Sdl2Window& W);
  // SDL's event filter: reads the X events that SDL hands on as it reads
  // them, and keeps in the queue only those whose press SDL drops.
  static int Filter(void* Platform, SDL_Event* E);
  // Mouse input for a window: the one SDL names, else the captured one (a
  // release outside the window while the window had no mouse focus comes
  // without a window).
  Sdl2Window* MouseTarget(Uint32 WindowId) const;
  void Paint(Sdl2Window& W);
  [[noreturn]] void ConnectionLost(const std::string& Message);

  std::map<Uint32, Sdl2Window*> FWindows;
  Sdl2Window* FCapture = nullptr;
  Uint32 FPaintEvent = 0;
  bool FWayland = false;
  bool FX11 = false;
  Uint32 FHeldButtons = 0;  // as of the last mouse event handled
  Uint32 FStaleButtons = 0; // held when the pointer was taken away: SDL may still count them held
};

// --- Sdl2Window ---------------------------------------------------------------

Sdl2Window::Sdl2Window(Sdl2Platform& Owner, const WindowParams& Params, WindowSink& Sink)
    : FOwner(&Owner), FSink(Sink), FWidth(Params.ClientWidth), FHeight(Params.ClientHeight),
      FFixedSize(!Params.Resizable) {
  // SDL has no way to take the minimise and maximise buttons off the frame
  // beyond the fixed size: what the window manager draws for a fixed-size
  // window is what it gets.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (Params.Resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!Params.TaskBarButton) flags |= SDL_WINDOW_SKIP_TASKBAR;
  FWindow = SDL_CreateWindow(Params.Caption.c_str(), Params.Position.X, Params.Position.Y, Params.ClientWidth,
                             Params.ClientHeight, flags);
  if (!FWindow) throw EWindowSystem(SdlError("Cannot create the window"));
  FId = SDL_GetWindowID(FWindow);
  try {
    MakeFramebuffer();
  } catch (...) {
    sdl2x11::WindowDestroying(FWindow);
    SDL_DestroyWindow(FWindow);
    throw;
  }
  sdl2x11::WindowCreated(FWindow); // the X window SDL has now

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
  if (FTexture) SDL_DestroyTexture(FTexture);
  if (FRenderer) SDL_DestroyRenderer(FRenderer);
  SDL_DestroyWindow(FWindow);
}

void Sdl2Window::CannotDraw(const std::string& Why) const {
  std::string where = sdl2x11::DisplayOf(FWindow);
  if (const std::optional<int> depth = sdl2x11::Depth(FWindow)) {
    where += " (colour depth " + std::to_string(*depth) + " bits";
    if (*depth < 15) where += "; the window needs 15 bits or more";
    where += ")";
  }
  throw EWindowSystem("Cannot draw on the window" + (where.empty() ? "" : " on " + where) + ": " + Why);
}

void Sdl2Window::MakeFramebuffer() {
  // Whatever SDL does to give the window its framebuffer happens here, while
  // the window is hidden: with a GPU renderer behind it (asked for through
  // SDL_FRAMEBUFFER_ACCELERATION), SDL replaces the X window by one that
  // takes OpenGL, which is harmless before the window is first shown.
  std::string why;
  if (SDL_Surface* surface = SDL_GetWindowSurface(FWindow)) {
    const SDL_PixelFormat& f = *surface->format;
    if (!SDL_ISPIXELFORMAT_INDEXED(f.format) && (f.BytesPerPixel == 2 || f.BytesPerPixel == 4)) return;
    why = std::string("the window's pixel format is ") + SDL_GetPixelFormatName(f.format);
  } else {
    why = SDL_GetError();
  }
  // No window surface that the client's colours fit into: a renderer. A
  // display with a palette of colours cannot show them either way.
  if (const std::optional<int> depth = sdl2x11::Depth(FWindow); depth && *depth < 15) CannotDraw(why);
  FRenderer = SDL_CreateRenderer(FWindow, -1, 0);
  if (!FRenderer) CannotDraw(why + "; " + SDL_GetError());
  FTexture = SDL_CreateTexture(FRenderer, ClientFormat, SDL_TEXTUREACCESS_STREAMING, FWidth, FHeight);
  if (!FTexture || SDL_SetTextureScaleMode(FTexture, SDL_ScaleModeNearest) != 0 ||
      SDL_SetTextureBlendMode(FTexture, SDL_BLENDMODE_NONE) != 0)
    CannotDraw(why + "; " + SDL_GetError());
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
  SDL_ShowWindow(FWindow); // returns once the window is mapped (X11) or configured (Wayland)
  if (FFixedSize && !FShownOnce) {
    // A window that cannot be resized tells the window system its size as
    // its minimum and its maximum. On X11 SDL does so itself (and the window
    // manager then offers no maximise command); on Wayland SDL 2.26 sends
    // them only from these calls, and only once the window is shown. A
    // tiling compositor gives a window without them a tile of another size,
    // and floats one with equal sizes at its size.
    SDL_SetWindowMinimumSize(FWindow, FWidth, FHeight);
    SDL_SetWindowMaximumSize(FWindow, FWidth, FHeight);
  }
  FShownOnce = true;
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
  const TRect area = Intersect(Rect, TRect{0, 0, Client.Width < FWidth ? Client.Width : FWidth,
                                           Client.Height < FHeight ? Client.Height : FHeight});
  if (area.IsEmpty()) return;
  if (FRenderer) {
    PresentThroughRenderer(Client, area);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
  if (!surface) CannotDraw(SDL_GetError());
  PresentOnSurface(*surface, Client, Intersect(area, TRect{0, 0, surface->w, surface->h}));
}

void Sdl2Window::PresentOnSurface(SDL_Surface& Surface, const TPixels& Client, const TRect& Area) {
  if (Area.IsEmpty()) return;
  const SDL_PixelFormat& f = *Surface.format;
  if (f.format != FSurfaceFormat) {
    // Each channel's nearest level: v * max / 255 rounded, which never ties
    // (255 is odd); with 8 bits a channel the value itself.
    const auto levels = [](std::array<Uint32, 256>& Table, Uint8 Loss, Uint8 Shift) {
      const Uint32 max = 255u >> Loss;
      for (Uint32 v = 0; v < 256; ++v) Table[v] = ((v * max + 127u) / 255u) << Shift;
    };
    levels(FRed, f.Rloss, f.Rshift);
    levels(FGreen, f.Gloss, f.Gshift);
    levels(FBlue, f.Bloss, f.Bshift);
    FOpaque = f.Amask;
    FSurfaceFormat = f.format;
  }
  if (SDL_MUSTLOCK(&Surface) && SDL_LockSurface(&Surface) != 0) CannotDraw(SDL_GetError());
  const int width = Area.Width();
  auto* base = static_cast<unsigned char*>(Surface.pixels);
  for (int y = Area.Top; y < Area.Bottom; ++y) {
    const std::uint32_t* from = Client.Row(y) + Area.Left;
    unsigned char* to = base + static_cast<std::ptrdiff_t>(y) * Surface.pitch +
                        static_cast<std::ptrdiff_t>(Area.Left) * f.BytesPerPixel;
    if (f.format == ClientFormat) {
      std::memcpy(to, from, static_cast<std::size_t>(width) * 4u);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = from[x];
      const Uint32 word = FRed[p >> 16 & 0xFFu] | FGreen[p >> 8 & 0xFFu] | FBlue[p & 0xFFu] | FOpaque;
      if (f.BytesPerPixel == 2) {
        const auto half = static_cast<Uint16>(word);
        std::memcpy(to + 2 * x, &half, 2);
      } else {
        std::memcpy(to + 4 * x, &word, 4);
      }
    }
  }
  if (SDL_MUSTLOCK(&Surface)) SDL_UnlockSurface(&Surface);

  // On X11, SDL 2.26 puts the rectangle from the window surface's shared
  // memory (MIT-SHM) and then waits for the X server (XSync): one round trip
  // a frame. That wait is what keeps the next frame from being written into
  // the shared image while the server still reads it, so no partly drawn
  // frame is ever shown; SDL has no way to leave it out. Moves that queue
  // up meanwhile are merged, so only frames that reach the screen pay it.
  const SDL_Rect rect{Area.Left, Area.Top, width, Area.Height()};
  if (SDL_UpdateWindowSurfaceRects(FWindow, &rect, 1) != 0) CannotDraw(SDL_GetError());
}

void Sdl2Window::PresentThroughRenderer(const TPixels& Client, const TRect& Area) {
  // The texture holds the whole client area; the rectangle is written into
  // it row by row (either stride sign), and the whole goes to the window.
  void* pixels = nullptr;
  int pitch = 0;
  const SDL_Rect rect{Area.Left, Area.Top, Area.Width(), Area.Height()};
  if (SDL_LockTexture(FTexture, &rect, &pixels, &pitch) != 0) CannotDraw(SDL_GetError());
  for (int y = Area.Top; y < Area.Bottom; ++y)
    std::memcpy(static_cast<unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y - Area.Top) * pitch,
                Client.Row(y) + Area.Left, static_cast<std::size_t>(Area.Width()) * 4u);
  SDL_UnlockTexture(FTexture);
  const SDL_Rect all{0, 0, FWidth, FHeight};
  if (SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255) != 0 || SDL_RenderClear(FRenderer) != 0 ||
      SDL_RenderCopy(FRenderer, FTexture, &all, &all) != 0)
    CannotDraw(SDL_GetError());
  SDL_RenderPresent(FRenderer);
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
  // again when the focus arrives. On Wayland the compositor keeps the
  // pointer with the window while a button is held, and SDL has no capture.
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
  // The window system's own framebuffer where it has one, not a texture of
  // a GPU renderer: nothing more is loaded. SDL_FRAMEBUFFER_ACCELERATION in
  // the environment still chooses otherwise, with the same pixels.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that activates the window is a click like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The toolkit decides what closing the last window means; SDL_QUIT then
  // comes only from a signal (SIGINT, SIGTERM), the session ending or the
  // end of the Wayland connection.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // An ordinary desktop window: a compositor may go on compositing it.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Where the X server offers a DirectColor visual, SDL takes it and puts a
  // colour ramp of its own between pixel and screen; on the TrueColor visual
  // a pixel word is its colour. SDL reads this only from the environment.
  setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
  // What the platform relies on SDL for (see the top of this file) was read
  // in SDL 2.26 and is checked by the tests there: an older SDL is refused.
  SDL_version linked;
  SDL_GetVersion(&linked);
  if (SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_VERSIONNUM(2, 26, 0))
    throw EWindowSystem("The window needs SDL 2.26 or later; this is SDL " + std::to_string(linked.major) + "." +
                        std::to_string(linked.minor) + "." + std::to_string(linked.patch));
  const std::string drivers = DriversToTry();
  if (drivers.empty()) throw EWindowSystem("No display to show the window on (" + DisplaysTried() + ")");
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  // SDL's own reason ("x11,wayland not available") says no more.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw EWindowSystem("No display to show the window on (" + DisplaysTried() + ")");
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  FX11 = driver == "x11";
  FWayland = driver == "wayland";
  if (FX11) {
    sdl2x11::InstallErrorHandlers();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  SDL_SetEventFilter(Filter, this);
  FPaintEvent = SDL_RegisterEvents(1);
  if (FPaintEvent == static_cast<Uint32>(-1)) {
    SDL_SetEventFilter(nullptr, nullptr);
    sdl2x11::RestoreErrorHandler();
    SDL_Quit();
    sdl2x11::RestoreConnectionEndHandler();
    throw EWindowSystem("Cannot register the paint event with SDL");
  }
}

Sdl2Platform::~Sdl2Platform() {
  for (auto& [id, window] : FWindows) window->Orphan();
  SDL_SetEventFilter(nullptr, nullptr);
  sdl2x11::RestoreErrorHandler();
  SDL_Quit();
  sdl2x11::RestoreConnectionEndHandler();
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
  if (sdl2x11::WaitsItself()) {
    // On X11 the platform waits for the server itself (see WaitForEvents):
    // SDL_PollEvent sends no wake-up.
    while (!SDL_PollEvent(&event)) sdl2x11::WaitForEvents();
  } else if (!SDL_WaitEvent(&event)) {
    for (const auto& [id, window] : FWindows)
      if (const std::optional<std::string> lost = sdl2wayland::ConnectionLost(window->Sdl())) ConnectionLost(*lost);
    throw EWindowSystem(SdlError("Cannot wait for the next event"));
  }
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

int Sdl2Platform::Filter(void*, SDL_Event* E) {
  if (E->type != SDL_SYSWMEVENT) return 1;
  sdl2x11::Watch(*E->syswm.msg);
  // SDL is about to handle the X event. A press of a button that SDL
  // believes held (its release went elsewhere while the window system had
  // taken the pointer away) makes no change to SDL's button state, and SDL
  // drops it: the X event stays in the queue, and Dispatch hands the press
  // on in its place.
  const std::optional<sdl2x11::Press> press = sdl2x11::PressOf(*E->syswm.msg);
  return press && (SDL_GetMouseState(nullptr, nullptr) & MaskOf(press->SdlButton)) ? 1 : 0;
}

void Sdl2Platform::PointerTakenAway(Sdl2Window& W) {
  // The buttons held count as released from here on; a release of one that
  // SDL still reports (the real one, if it reached the window after all)
  // is not handed on again.
  FStaleButtons |= FHeldButtons;
  FHeldButtons = 0;
  if (W.CaptureWanted()) W.Sink().CaptureLost();
}

void Sdl2Platform::ConnectionLost(const std::string& Message) { EndAtOnce(Message); }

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

void Sdl2Platform::DispatchButton(bool Down, Uint8 SdlButton, Uint32 WindowId, int X, int Y, bool Twice) {
  const Uint32 mask = MaskOf(SdlButton);
  if (FStaleButtons & mask) {
    // SDL knows this button's state again. A release is the real one that
    // came after all; the toolkit heard of the release when the pointer was
    // taken away.
    FStaleButtons &= ~mask;
    if (!Down) return;
  }
  // The state as the toolkit reports it: a press includes its button, a
  // release no longer does.
  FHeldButtons = Down ? FHeldButtons | mask : FHeldButtons & ~mask;
  const std::optional<TMouseButton> button = ToolkitButton(SdlButton);
  if (!button) return;
  Sdl2Window* window = MouseTarget(WindowId);
  if (!window) return;
  const TShiftState shift = ShiftState(FHeldButtons, Twice);
  if (Down) {
    window->Sink().MouseDown(*button, shift, X, Y);
  } else {
    window->Sink().MouseUp(*button, shift, X, Y);
  }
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
  case SDL_MOUSEBUTTONUP:
    // SDL counts the clicks in quick succession; every second one is a
    // double click, and the one after it starts afresh.
    DispatchButton(E.type == SDL_MOUSEBUTTONDOWN, E.button.button, E.button.windowID, E.button.x, E.button.y,
                   E.type == SDL_MOUSEBUTTONDOWN && E.button.clicks >= 2 && E.button.clicks % 2 == 0);
    break;
  case SDL_SYSWMEVENT:
    // Only the presses that SDL drops are kept (Filter). If the toolkit
    // still counts the button held, its release went elsewhere unnoticed:
    // the toolkit hears of a release first, then of the press.
    if (const std::optional<sdl2x11::Press> press = sdl2x11::PressOf(*E.syswm.msg)) {
      const Uint32 id = SDL_GetWindowID(press->Window);
      FStaleButtons &= ~MaskOf(press->SdlButton);
      if (FHeldButtons & MaskOf(press->SdlButton))
        DispatchButton(false, press->SdlButton, id, press->X, press->Y, false);
      DispatchButton(true, press->SdlButton, id, press->X, press->Y, false);
    }
    break;
  case SDL_QUIT: {
    // The end of the Wayland connection comes as SDL_QUIT too.
    for (const auto& [id, window] : FWindows)
      if (const std::optional<std::string> lost = sdl2wayland::ConnectionLost(window->Sdl())) ConnectionLost(*lost);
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
  case SDL_WINDOWEVENT_LEAVE:
    // While a button is held, a Wayland compositor keeps the pointer with
    // the window; it leaves only when the compositor takes it away (another
    // window or workspace shown, say). On X11 the pointer leaves during a
    // drag as it moves out of the window, captured all the same.
    if (FWayland && FHeldButtons != 0) PointerTakenAway(*window);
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
