// SPDX-License-Identifier: MIT
// No window system at all: an in-memory screen of each window's client
// area, and mouse input injected by the caller that goes through the same
// dispatch, capture included, as a real window's. The tests run on it.
#pragma once

#include "toolkit/platform/Platform.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tk::platform {

class HeadlessPlatform final : public Platform {
public:
  // What a window looks like from outside.
  struct WindowState {
    WindowParams Params; // as created (Icon copied below)
    std::optional<TIconImage> Icon;
    TPoint Position; // of the client area on the screen
    bool Visible = false;
    bool Active = false;
    bool Captured = false;
    int Raises = 0;   // how often it was brought to the top
    int Presents = 0; // how often pixels were put on the screen
    TRect LastPresent;
    // The client area as last presented, 0x00RRGGBB, top row first.
    std::vector<std::uint32_t> Screen;
    std::uint32_t ScreenPixel(int X, int Y) const {
      return Screen[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Params.ClientWidth) +
                    static_cast<std::size_t>(X)];
    }
  };

  using Step = std::function<void()>;

  HeadlessPlatform();
  ~HeadlessPlatform() override;

  std::unique_ptr<Window> NewWindow(const WindowParams& Params, WindowSink& Sink) override;
  void ProcessPending() override;
  void HandleMessage() override;
  TColor SysColor(int Index) override;
  std::optional<TBytes> Resource(std::string_view Name, ResourceType Type) override;

  // --- the test's side ------------------------------------------------------
  int ScreenWidth = 1024;
  int ScreenHeight = 768;
  // Stands another colour in for a system colour (otherwise DesktopSysColor).
  void SetSysColor(int Index, TColor Rgb);
  // Stands other bytes in for a resource, or removes it (nullopt).
  void OverrideResource(std::string Name, ResourceType Type, std::optional<std::vector<unsigned char>> Bytes);

  // The first window created that still exists, or null.
  const WindowState* MainWindow() const;

  // Merge mouse moves as Windows does: a move taken from the queue while more
  // moves for the same window wait right behind it is handled only at the
  // latest of them; a press, a release or any other message in between ends
  // the run. Off by default: every posted move is then delivered.
  bool MergeMoves = false;

  // Input for the main window, queued as if it were already waiting (it may
  // be posted before the window exists). X and Y are client coordinates;
  // without capture, input outside the client area goes to whatever lies
  // there instead and is lost for the window. Shift gives the keys and
  // ssDouble; the buttons in it are the mouse's, as the user holds them: a
  // press adds its button and a release takes it away, whether or not the
  // window hears of it.
  void PostMouseDown(TMouseButton Button, int X, int Y, TShiftState Shift = {});
  void PostMouseMove(int X, int Y, TShiftState Shift = {});
  void PostMouseUp(TMouseButton Button, int X, int Y, TShiftState Shift = {});
  // The window system takes the mouse capture away from the main window, as
  // when another window takes it or a system dialog comes up during a drag.
  void PostCaptureLost();
  // The user releases Button and the window system delivers the release
  // elsewhere (to a window that took the pointer, say): the window hears of
  // it only from the buttons that its next messages show.
  void ReleaseElsewhere(TMouseButton Button) { FButtons &= ~(1u << Button); }
  void PostClose();
  // The buttons the user holds now (bit i: TMouseButton i).
  unsigned HeldButtons() const { return FButtons; }
  // A repaint of the whole client area, as after the window was uncovered.
  void PostPaint();

  // The user's actions: whenever the program waits for a message and none is
  // queued, the next step runs (it may post input or look at the program).
  // With no step left the user closes the main window.
  void AddStep(Step S);

private:
  class HeadlessWindow;
  struct Message {
    enum Kind : std::uint8_t { Down, Move, Up, CaptureLost, Close, Paint } What;
    HeadlessWindow* Target;
    TMouseButton Button;
    TShiftState Shift;
    int X;
    int Y;
  };
  void Post(Message M);
  void PostMouse(Message::Kind What, TMouseButton Button, int X, int Y, TShiftState Shift);
  // The next message out of the queue, moves merged where asked for.
  Message Take();
  void Dispatch(const Message& M);

  std::deque<Message> FQueue;
  unsigned FButtons = 0; // held by the user
  int FIdleCloses = 0;
  std::deque<Step> FSteps;
  std::vector<HeadlessWindow*> FWindows;
  std::map<int, TColor> FSysColors;
  std::map<std::pair<std::string, ResourceType>, std::optional<std::vector<unsigned char>>> FResources;
};

} // namespace tk::platform
