// SPDX-License-Identifier: MIT
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tk::platform {

namespace {
// Plays a window system in memory: each window is a pixel buffer with recorded state, and the user
// is a queue of messages plus a list of scripted steps. Input and repaint requests are appended to
// the queue; Take removes the oldest, Dispatch finds its window and Deliver turns it into a call
// on the window's sink. HandleMessage runs a step only when the queue is empty, and closes the
// front window when both have run out. Windows enter and remove themselves in the platform's list,
// so they must be destroyed before it.
std::string Upper(std::string_view S) {
  std::string u(S);
  // toupper is undefined for negative values, which a plain char above 0x7F may be; hence the
  // cast.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}
} // namespace

class HeadlessPlatform::HeadlessWindow final : public Window {
public:
  HeadlessWindow(HeadlessPlatform& Owner, const WindowParams& Params, WindowSink& Sink) : FOwner(Owner), FSink(Sink) {
    State.Params = Params;
    if (Params.Icon) State.Icon = *Params.Icon;
    // The image was copied above; the caller's pointer is dropped because it need not stay valid
    // as long as the window.
    State.Params.Icon = nullptr;
    State.Position = Params.Position;
    State.Screen.assign(static_cast<std::size_t>(Params.ClientWidth) * static_cast<std::size_t>(Params.ClientHeight),
                        0);
    FOwner.FWindows.push_back(this);
  }
  ~HeadlessWindow() override {
    std::erase(FOwner.FWindows, this);
    // Queued messages hold a bare pointer to their window. Left behind, they would dangle, or
    // reach a new window that happened to get the same address.
    std::erase_if(FOwner.FQueue, [this](const Message& m) { return m.Target == this; });
  }

  void CentreOnScreen() override {
    State.Position = {(FOwner.ScreenWidth - State.Params.ClientWidth) / 2,
                      (FOwner.ScreenHeight - State.Params.ClientHeight) / 2};
  }
  void ShowOnTop() override {
    const bool appears = !State.Visible;
    State.Visible = true;
    State.Active = true;
    ++State.Raises;
    if (appears) Invalidate(); // the window system asks a window that appears to paint itself
  }
  bool Visible() const override { return State.Visible; }
  void Invalidate() override {
    // At most one Paint per window waits in the queue, so repeated calls before it is delivered
    // cost one repaint.
    if (FPaintPending) return;
    FPaintPending = true;
    FOwner.Post({Message::Paint, this, mbLeft, {}, 0, 0});
  }
  void Present(const TPixels& Client, const TRect& Rect) override {
    const int w = State.Params.ClientWidth;
    // Clipped to both the window and the given picture, so that neither buffer is overrun. An
    // empty intersection copies nothing but still counts as a Present.
    const TRect r =
        Intersect(Rect, {0, 0, std::min(w, Client.Width), std::min(State.Params.ClientHeight, Client.Height)});
    // Row by row, the top byte cleared on the way.
    for (int y = r.Top; y < r.Bottom; ++y) {
      const std::uint32_t* from = Client.Row(y) + r.Left;
      std::uint32_t* to = State.Screen.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + r.Left;
      for (int x = 0; x < r.Width(); ++x) to[x] = from[x] & 0xFFFFFFu;
    }
    ++State.Presents;
    // The rectangle as requested, before clipping.
    State.LastPresent = Rect;
  }
  void SetCapture(bool Captured) override { State.Captured = Captured; }

  void Deliver(const Message& M) {
    if (M.What == Message::Paint) {
      // Cleared before the sink paints, so that an Invalidate made during Paint queues another
      // one. It is cleared for a hidden window too, or ShowOnTop could not ask for its first
      // paint.
      FPaintPending = false;
      if (State.Visible) FSink.Paint();
      return;
    }
    if (M.What == Message::Close) {
      FSink.CloseRequested();
      return;
    }
    if (M.What == Message::CaptureLost) {
      if (!State.Captured) return; // only the window that had it hears of it
      // Released before the sink is told, so a second CaptureLost in the queue is dropped.
      State.Captured = false;
      FSink.CaptureLost();
      return;
    }
    // The right and bottom edges are exclusive: in a client area 200 wide, X = 199 is inside and X
    // = 200 is not.
    const bool inside = M.X >= 0 && M.Y >= 0 && M.X < State.Params.ClientWidth && M.Y < State.Params.ClientHeight;
    if (!State.Captured && (!inside || !State.Visible)) return; // it went to whatever lies there
    switch (M.What) {
    case Message::Down:
      FSink.MouseDown(M.Button, M.Shift, M.X, M.Y);
      break;
    case Message::Move:
      FSink.MouseMove(M.Shift, M.X, M.Y);
      break;
    case Message::Up:
      FSink.MouseUp(M.Button, M.Shift, M.X, M.Y);
      break;
    default:
      break;
    }
  }

  WindowState State;

private:
  HeadlessPlatform& FOwner;
  WindowSink& FSink;
  bool FPaintPending = false;
};

HeadlessPlatform::HeadlessPlatform() = default;

HeadlessPlatform::~HeadlessPlatform() {
  // The window's destructor would go on to use the platform's list and queue through its
  // reference.
  if (!FWindows.empty()) std::terminate(); // a window outlived its platform
}

std::unique_ptr<Window> HeadlessPlatform::NewWindow(const WindowParams& Params, WindowSink& Sink) {
  return std::make_unique<HeadlessWindow>(*this, Params, Sink);
}

void HeadlessPlatform::Post(Message M) { FQueue.push_back(M); }

void HeadlessPlatform::Dispatch(const Message& M) {
  // A null target is resolved at delivery, not when posted, to the oldest window still alive; with
  // no window the message is dropped.
  HeadlessWindow* target = M.Target ? M.Target : (FWindows.empty() ? nullptr : FWindows.front());
  if (target && std::ranges::find(FWindows, target) != FWindows.end()) target->Deliver(M);
}

// The queue must not be empty.
HeadlessPlatform::Message HeadlessPlatform::Take() {
  Message m = FQueue.front();
  FQueue.pop_front();
  // Queued moves to X = 10, 20 and 30 become the single move to 30. A press between them ends the
  // run, so moves are never carried past another message.
  if (MergeMoves && m.What == Message::Move)
    while (!FQueue.empty() && FQueue.front().What == Message::Move && FQueue.front().Target == m.Target) {
      m = FQueue.front();
      FQueue.pop_front();
    }
  return m;
}

// Also handles messages that the handlers post on the way, but runs no scripted steps.
void HeadlessPlatform::ProcessPending() {
  while (!FQueue.empty()) Dispatch(Take());
}

// Does one thing per call. The first call with nothing to do raises FIdleCloses to 1 and closes
// the window; another such call makes it 2 and throws, so a program that ignores the close fails
// instead of waiting forever. A message or step handled in between sets the count back to 0.
void HeadlessPlatform::HandleMessage() {
  if (!FQueue.empty()) {
    Dispatch(Take());
    FIdleCloses = 0;
    return;
  }
  if (!FSteps.empty()) {
    // Taken off the list before it runs, so the step may itself add steps.
    const Step step = std::move(FSteps.front());
    FSteps.pop_front();
    step();
    FIdleCloses = 0;
    return;
  }
  // Nothing left for the user to do: the user closes the window.
  if (FWindows.empty() || ++FIdleCloses > 1)
    throw std::logic_error("headless platform: the program waits for input after its window was closed");
  FWindows.front()->Deliver({Message::Close, FWindows.front(), mbLeft, {}, 0, 0});
}

TColor HeadlessPlatform::SysColor(int Index) {
  if (auto it = FSysColors.find(Index); it != FSysColors.end()) return it->second;
  return DesktopSysColor(Index);
}

std::optional<TBytes> HeadlessPlatform::Resource(std::string_view Name, ResourceType Type) {
  if (auto it = FResources.find({Upper(Name), Type}); it != FResources.end()) {
    // An override without bytes makes the resource count as missing, rather than falling back to
    // the embedded one.
    if (!it->second) return std::nullopt;
    return TBytes(*it->second);
  }
  return Platform::Resource(Name, Type);
}

void HeadlessPlatform::SetSysColor(int Index, TColor Rgb) { FSysColors[Index] = Rgb; }

void HeadlessPlatform::OverrideResource(std::string Name, ResourceType Type,
                                        std::optional<std::vector<unsigned char>> Bytes) {
  // Stored in upper case, as Resource looks it up, so case does not matter; a repeated override
  // replaces the earlier one.
  FResources[{Upper(Name), Type}] = std::move(Bytes);
}

const HeadlessPlatform::WindowState* HeadlessPlatform::MainWindow() const {
  // Points into the window itself, so it is valid only while that window lives.
  return FWindows.empty() ? nullptr : &FWindows.front()->State;
}

// Input without a target goes to the main window as it is when delivered.
// The buttons held are the user's at the moment of the action.
void HeadlessPlatform::PostMouse(Message::Kind What, TMouseButton Button, int X, int Y, TShiftState Shift) {
  // One bit per button, updated before the shift state is built. Left held and right pressed gives
  // 1 | 2 = 3, hence ssLeft and ssRight; releasing left leaves 2.
  if (What == Message::Down) FButtons |= 1u << Button;
  if (What == Message::Up) FButtons &= ~(1u << Button);
  TShiftState shift;
  // Only the keys and ssDouble are taken from the caller; button flags in Shift are ignored in
  // favour of FButtons.
  for (TShiftStateItem key : {ssShift, ssAlt, ssCtrl, ssDouble})
    if (Shift.Contains(key)) shift.Include(key);
  if ((FButtons >> mbLeft & 1u) != 0) shift.Include(ssLeft);
  if ((FButtons >> mbRight & 1u) != 0) shift.Include(ssRight);
  if ((FButtons >> mbMiddle & 1u) != 0) shift.Include(ssMiddle);
  Post({What, nullptr, Button, shift, X, Y});
}
void HeadlessPlatform::PostMouseDown(TMouseButton Button, int X, int Y, TShiftState Shift) {
  PostMouse(Message::Down, Button, X, Y, Shift);
}
// The button is a mere filler: a move neither changes FButtons nor passes a button to the sink.
void HeadlessPlatform::PostMouseMove(int X, int Y, TShiftState Shift) { PostMouse(Message::Move, mbLeft, X, Y, Shift); }
void HeadlessPlatform::PostMouseUp(TMouseButton Button, int X, int Y, TShiftState Shift) {
  PostMouse(Message::Up, Button, X, Y, Shift);
}
void HeadlessPlatform::PostCaptureLost() { Post({Message::CaptureLost, nullptr, mbLeft, {}, 0, 0}); }
void HeadlessPlatform::PostClose() { Post({Message::Close, nullptr, mbLeft, {}, 0, 0}); }
void HeadlessPlatform::PostPaint() {
  // Goes through Invalidate, so it merges with a paint already waiting.
  if (!FWindows.empty()) FWindows.front()->Invalidate();
}

// Steps run in the order added, one per HandleMessage call that finds the queue empty.
void HeadlessPlatform::AddStep(Step S) { FSteps.push_back(std::move(S)); }

} // namespace tk::platform
