// SPDX-License-Identifier: MIT
#include "toolkit/Forms.h"

#include "toolkit/Resources.h"
#include "toolkit/platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace tk {

namespace {

// An exception that escapes an event handler ends that handler only.
template <class Event, class... Args> void Fire(const Event& E, Args&&... A) {
  if (!E) return;
  try {
    E(std::forward<Args>(A)...);
  } catch (const Exception& e) {
    Application->HandleException(e);
  }
}

std::uintptr_t NextHandle = 1;
// Every form's window by its handle; never destroyed, so that a window that
// goes during shut-down still finds it.
std::map<HWND, detail::TFormWindow*>& Windows() {
  static auto* windows = new std::map<HWND, detail::TFormWindow*>;
  return *windows;
}

} // namespace

// --- the form's window -------------------------------------------------------

namespace detail {

// The form's side of its system window: the client area as it stands on the
// screen, the off-screen buffer of a double-buffered repaint, and the mouse
// dispatch with capture.
class TFormWindow final : public platform::WindowSink {
public:
  explicit TFormWindow(TForm& Form) : FForm(Form) {}
  ~TFormWindow() {
    if (FHandle) Windows().erase(FHandle);
  }

  HWND Handle() {
    if (!FSystem) {
      EnsureSurfaces(); // the client area's memory before the window's
      platform::WindowParams p;
      p.Caption = FForm.Caption();
      p.Position = {FForm.Left(), FForm.Top()};
      p.ClientWidth = FForm.ClientWidth();
      p.ClientHeight = FForm.ClientHeight();
      p.Resizable = FForm.BorderStyle() == bsSizeable;
      p.MinimizeBox = (FForm.BorderIcons() >> biMinimize & 1u) != 0;
      p.MaximizeBox = (FForm.BorderIcons() >> biMaximize & 1u) != 0;
      p.TaskBarButton = Application->MainFormOnTaskBar() || Application->MainForm() == &FForm;
      p.Icon = Application->Icon();
      FSystem = platform::Current().NewWindow(p, *this);
      FHandle = FSystem->NativeHandle();
      if (!FHandle) FHandle = reinterpret_cast<HWND>(NextHandle++);
      Windows()[FHandle] = this;
    }
    return FHandle;
  }
  bool HandleAllocated() const { return FSystem != nullptr; }
  void DestroyHandle() {
    if (FHandle) Windows().erase(FHandle);
    FHandle = nullptr;
    FSystem.reset();
  }
  platform::Window* System() const { return FSystem.get(); }
  bool Shown = false;

  // The client area as the window shows it, and the buffer a repaint is
  // composed in; both top row first.
  TPixels Client() { return View(FClient); }
  TPixels* PaintTarget() { return FPainting ? &FPaintTarget : nullptr; }

  void Present(const TRect& Rect) {
    if (FSystem) FSystem->Present(Client(), Rect);
  }

  void Paint() override {
    EnsureSurfaces();
    const bool buffered = FForm.DoubleBuffered();
    FPaintTarget = buffered ? View(FBack) : Client();
    const TRect all{0, 0, FPaintTarget.Width, FPaintTarget.Height};
    const std::uint32_t background = PixelFromColor(ColorToRGB(FForm.Color()));
    for (int y = 0; y < FPaintTarget.Height; ++y) std::fill_n(FPaintTarget.Row(y), FPaintTarget.Width, background);
    if (!buffered) Present(all);
    FPainting = true;
    struct Done {
      bool& Flag;
      ~Done() { Flag = false; }
    } done{FPainting};
    Fire(FForm.OnPaint, &FForm);
    for (TControl* c : FForm.Controls())
      if (auto* box = dynamic_cast<TPaintBox*>(c)) Fire(box->OnPaint, box);
    FPainting = false;
    if (buffered) FClient = FBack;
    Present(all);
  }

  // The capture lasts from a press on a control until the message that shows
  // no button held: normally the last release, but a move that shows none
  // ends it too, and so does the window system taking the capture away. The
  // buttons held come from each message, never from counting presses and
  // releases, so a release that went elsewhere leaves nothing behind.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    const TPoint p = ClientPoint(X, Y);
    FLastPoint = p;
    TControl* target = FCaptured ? FCaptured : ControlAt(p);
    if (!target) return;
    if (!FCaptured) {
      FCaptured = target;
      FCaptureButton = Button;
      FSystem->SetCapture(true);
    }
    const TPoint q = ControlPoint(*target, p);
    Fire(target->OnMouseDown, target, Button, Shift, q.X, q.Y);
  }

  void MouseMove(TShiftState Shift, int X, int Y) override {
    const TPoint p = ClientPoint(X, Y);
    FLastPoint = p;
    if (FCaptured && HeldButtons(Shift) == 0) EndCapture(); // the release went elsewhere
    TControl* target = FCaptured ? FCaptured : ControlAt(p);
    if (!target) return;
    const TPoint q = ControlPoint(*target, p);
    Fire(target->OnMouseMove, target, Shift, q.X, q.Y);
  }

  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    const TPoint p = ClientPoint(X, Y);
    FLastPoint = p;
    TControl* target = FCaptured ? FCaptured : ControlAt(p);
    if (FCaptured && (HeldButtons(Shift) & ~(1u << Button)) == 0) {
      FCaptured = nullptr;
      FSystem->SetCapture(false);
    }
    if (!target) return;
    const TPoint q = ControlPoint(*target, p);
    Fire(target->OnMouseUp, target, Button, Shift, q.X, q.Y);
  }

  void CaptureLost() override {
    if (FCaptured) EndCapture();
  }

  void CloseRequested() override { FForm.Close(); }

  void ControlGone(const TControl* Control) {
    if (FCaptured == Control) FCaptured = nullptr;
  }

private:
  // Ends the capture without the release having come: the control that had
  // the capture gets the release once, with no button held, at the last
  // position the window heard of.
  void EndCapture() {
    TControl* target = std::exchange(FCaptured, nullptr);
    FSystem->SetCapture(false);
    const TPoint q = ControlPoint(*target, FLastPoint);
    Fire(target->OnMouseUp, target, FCaptureButton, TShiftState{}, q.X, q.Y);
  }
  static unsigned HeldButtons(TShiftState Shift) {
    return (Shift.Contains(ssLeft) ? 1u << mbLeft : 0u) | (Shift.Contains(ssRight) ? 1u << mbRight : 0u) |
           (Shift.Contains(ssMiddle) ? 1u << mbMiddle : 0u);
  }

  void EnsureSurfaces() {
    const auto size = static_cast<std::size_t>(FForm.ClientWidth()) * static_cast<std::size_t>(FForm.ClientHeight());
    if (FClient.size() != size) FClient.assign(size, 0);
    if (FBack.size() != size) FBack.assign(size, 0);
  }
  TPixels View(std::vector<std::uint32_t>& Bits) {
    EnsureSurfaces();
    if (Bits.empty()) return {nullptr, 0, 0, 0};
    return {Bits.data(), -static_cast<std::ptrdiff_t>(FForm.ClientWidth()) * 4, FForm.ClientWidth(),
            FForm.ClientHeight()};
  }

  // Mouse positions travel as 16-bit signed numbers, in the client area and
  // again in the control's own coordinates.
  static TPoint ClientPoint(int X, int Y) { return {static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y)}; }
  static TPoint ControlPoint(const TControl& C, TPoint P) {
    return {static_cast<std::int16_t>(P.X - C.Left()), static_cast<std::int16_t>(P.Y - C.Top())};
  }
  TControl* ControlAt(TPoint P) const {
    const auto& controls = FForm.Controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
      if ((*it)->BoundsRect().Contains(P.X, P.Y)) return *it;
    return nullptr;
  }

  TForm& FForm;
  std::unique_ptr<platform::Window> FSystem;
  HWND FHandle = nullptr;
  std::vector<std::uint32_t> FClient;
  std::vector<std::uint32_t> FBack;
  TPixels FPaintTarget;
  bool FPainting = false;
  TControl* FCaptured = nullptr;
  TMouseButton FCaptureButton = mbLeft; // the press that took the capture
  TPoint FLastPoint;                    // of the latest mouse message, in the client area
};

} // namespace detail

// --- controls ----------------------------------------------------------------

TControl::TControl(TForm* Parent) : TComponent(Parent), FParent(Parent) { FParent->FControls.push_back(this); }

void TControl::SetBounds(const TRect& Value) {
  if (Value == FBounds) return;
  FBounds = Value;
  FParent->Invalidate();
}
void TControl::SetLeft(int Value) { SetBounds({Value, FBounds.Top, Value + Width(), FBounds.Bottom}); }
void TControl::SetTop(int Value) { SetBounds({FBounds.Left, Value, FBounds.Right, Value + Height()}); }
void TControl::SetWidth(int Value) { SetBounds({FBounds.Left, FBounds.Top, FBounds.Left + Value, FBounds.Bottom}); }
void TControl::SetHeight(int Value) { SetBounds({FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Top + Value}); }

// Draws on the form: into the repaint while one is composed, otherwise on
// the client area as it stands, which goes to the screen at once.
class TPaintBox::TControlCanvas final : public TCanvas {
public:
  explicit TControlCanvas(TPaintBox& Box) : FBox(Box) {}

protected:
  TSurface Surface() override {
    detail::TFormWindow& w = *FBox.Parent()->FWindow;
    const TPixels* painting = w.PaintTarget();
    const TPixels pixels = painting ? *painting : w.Client();
    const TRect bounds = FBox.BoundsRect();
    return {pixels, {bounds.Left, bounds.Top}, Intersect(bounds, {0, 0, pixels.Width, pixels.Height})};
  }
  void Changed(const TRect& Rect) override {
    detail::TFormWindow& w = *FBox.Parent()->FWindow;
    if (!w.PaintTarget()) w.Present(Rect);
  }

private:
  TPaintBox& FBox;
};

TPaintBox::TPaintBox(TForm* Parent) : TControl(Parent), FCanvas(std::make_unique<TControlCanvas>(*this)) {}
TPaintBox::~TPaintBox() = default;
TCanvas* TPaintBox::Canvas() { return FCanvas.get(); }

// --- form --------------------------------------------------------------------

TForm::TForm(TComponent* Owner) : TComponent(Owner), FWindow(std::make_unique<detail::TFormWindow>(*this)) {}

TForm::~TForm() {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    FWindow->ControlGone(*it);
    delete *it;
  }
}

void TForm::SetClientWidth(int Value) { FClientWidth = std::max(Value, 0); }
void TForm::SetClientHeight(int Value) { FClientHeight = std::max(Value, 0); }

void TForm::SetColor(TColor Value) {
  FColor = Value;
  Invalidate();
}

HWND TForm::Handle() { return FWindow->Handle(); }
bool TForm::HandleAllocated() const { return FWindow->HandleAllocated(); }
bool TForm::Visible() const { return FWindow->System() && FWindow->System()->Visible(); }

void TForm::Show() {
  Handle();
  if (!FWindow->Shown && FPosition == poScreenCenter) FWindow->System()->CentreOnScreen();
  FWindow->Shown = true;
  Fire(OnShow, this);
  FWindow->System()->ShowOnTop();
}

void TForm::Close() {
  if (Application->MainForm() == this) Application->Terminate();
}

void TForm::Invalidate() {
  if (FWindow->System()) FWindow->System()->Invalidate();
}

// --- class information ---------------------------------------------------------

const TClassInfo::FieldSetter* TClassInfo::FindField(const std::string& Name) const {
  auto it = FFields.find(Name);
  return it == FFields.end() ? nullptr : &it->second;
}

std::vector<std::string> TClassInfo::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& [name, setter] : FFields) names.push_back(name);
  return names;
}

const TClassInfo::EventMaker* TClassInfo::FindMethod(const std::string& Name) const {
  auto it = FMethods.find(Name);
  return it == FMethods.end() ? nullptr : &it->second;
}

// --- application ---------------------------------------------------------------

namespace {
// "the client area of the window Form1, 361 x 234 pixels (window layout
// TFORM1)", for EOutOfMemory.
std::string ClientAreaOf(const TForm& Form, const std::string& Resource) {
  return "the client area of the window " + Form.Name() + ", " + std::to_string(Form.ClientWidth()) + " x " +
         std::to_string(Form.ClientHeight()) + " pixels (window layout " + Resource + ")";
}

TApplication TheApplication;
} // namespace
TApplication* Application = &TheApplication;

TApplication::TApplication() : TComponent(nullptr) {}
TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (auto bytes = FindProgramResource("MAINICON", ResourceType::GroupIcon)) FIcon = DecodeIcon(*bytes);
}

void TApplication::AddForm(std::unique_ptr<TForm> Form, const TClassInfo& Info) {
  TForm& form = *Form;
  // A form whose layout could not be read is half built: none of its
  // handlers runs, OnDestroy neither.
  std::string resource = Info.ClassName();
  std::ranges::transform(resource, resource.begin(),
                         [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  const auto layout = FindProgramResource(resource, ResourceType::RcData);
  if (!layout) throw EResNotFound("The window layout (resource " + resource + ") is missing");
  ReadLayout(form, Info, {reinterpret_cast<const char*>(layout->data()), layout->size()}, resource);
  FForms.push_back(std::move(Form));
  try {
    if (form.OnCreate) form.OnCreate(&form);
    if (!FMainForm) FMainForm = &form;
    try {
      form.Handle();
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(ClientAreaOf(form, resource));
    } catch (const std::length_error&) {
      throw EOutOfMemory(ClientAreaOf(form, resource));
    }
  } catch (...) {
    if (FMainForm == &form) FMainForm = nullptr;
    Fire(form.OnDestroy, &form);
    FForms.pop_back();
    throw;
  }
}

void TApplication::Run() {
  if (!FMainForm) return;
  FMainForm->Show();
  while (!FTerminated) platform::Current().HandleMessage();
}

void TApplication::ProcessMessages() { platform::Current().ProcessPending(); }

void TApplication::HandleException(const Exception& E) {
  if (OnException) OnException(E);
}

void TApplication::Shutdown() {
  while (!FForms.empty()) {
    TForm& form = *FForms.back();
    form.FWindow->DestroyHandle(); // the window goes first, then OnDestroy runs
    Fire(form.OnDestroy, &form);
    FForms.pop_back();
  }
  FMainForm = nullptr;
  FTerminated = false;
  FMainFormOnTaskBar = false;
  FIcon.reset();
}

int RunProgram(const char* ProgramName, void (*MainBlock)()) {
  platform::SetProgramName(ProgramName);
  int code = 0;
  const auto report = [&](const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, e.what());
    code = 1;
  };
  try {
    MainBlock();
  } catch (const std::exception& e) {
    report(e);
  }
  try {
    Application->Shutdown();
  } catch (const std::exception& e) {
    report(e);
  }
  // The window system goes here, where the program ends, and not with the
  // static objects after main.
  platform::EndNative();
  return code;
}

} // namespace tk

// --- the Win32 call that reaches a form's window ---------------------------------

#ifndef _WIN32
BOOL SetWindowPos(HWND Window, HWND InsertAfter, int, int, int, int, UINT Flags) {
  const auto it = tk::Windows().find(Window);
  if (it == tk::Windows().end() || InsertAfter != HWND_TOP) return FALSE;
  if ((Flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE) ||
      (Flags & ~(SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW)) != 0)
    return FALSE;
  tk::platform::Window* system = it->second->System();
  if ((Flags & SWP_SHOWWINDOW) != 0 || system->Visible()) system->ShowOnTop();
  return TRUE;
}
#endif
