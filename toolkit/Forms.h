// SPDX-License-Identifier: MIT
// The application object, the form built from its stored layout and the
// paint box: the window side of the toolkit. Which window system runs stays
// behind toolkit/platform/.
#pragma once

#include "toolkit/Graphics.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Types.h"
#include "toolkit/WinApi.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tk {

class TForm;

class TComponent : public TObject {
public:
  explicit TComponent(TComponent* Owner) : FOwner(Owner) {}
  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  TComponent* Owner() const { return FOwner; }

private:
  TComponent* FOwner;
  std::string FName;
};

class TControl : public TComponent {
public:
  explicit TControl(TForm* Parent);
  TForm* Parent() const { return FParent; }

  int Left() const { return FBounds.Left; }
  int Top() const { return FBounds.Top; }
  int Width() const { return FBounds.Width(); }
  int Height() const { return FBounds.Height(); }
  // The top-left corner stays where it is when the size changes.
  void SetLeft(int Value);
  void SetTop(int Value);
  void SetWidth(int Value);
  void SetHeight(int Value);
  // In the form's client coordinates.
  TRect BoundsRect() const { return FBounds; }

  // Positions in the control's own coordinates, as 16-bit signed numbers
  // widened to int. From a press on the control until the last held button
  // is released, every move, press and release goes to it wherever the
  // pointer is. When the release cannot come (the window system took the
  // capture away, or a move shows no button held any more), the capture ends
  // and the control gets OnMouseUp once, with no button held.
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

private:
  void SetBounds(const TRect& Value);
  TForm* FParent;
  TRect FBounds;
};

// A drawing area with no look of its own: it is not opaque, so the form's
// background painting covers it, and its canvas draws straight on the form.
class TPaintBox : public TControl {
public:
  explicit TPaintBox(TForm* Parent);
  ~TPaintBox() override;
  // Origin at the paint box's top-left corner, clipped to its bounds. During
  // a repaint it draws into the repaint; outside one, what is drawn reaches
  // the screen at once.
  TCanvas* Canvas();
  TNotifyEvent OnPaint;

private:
  class TControlCanvas;
  std::unique_ptr<TControlCanvas> FCanvas;
};

enum TBorderStyle : std::uint8_t { bsSingle, bsSizeable };
enum TPosition : std::uint8_t { poDesigned, poScreenCenter };
enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize };
using TBorderIcons = std::uint8_t; // bit i set: TBorderIcon i is present

struct TFont {
  std::string Charset = "DEFAULT_CHARSET";
  TColor Color = clWindowText;
  int Height = -11;
  std::string Name = "Tahoma";
};

namespace detail {
class TFormWindow;
}

class TForm : public TComponent {
public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  // Stored properties, set by the layout reader.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string Value) { FCaption = std::move(Value); }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  void SetLeft(int Value) { FLeft = Value; }
  void SetTop(int Value) { FTop = Value; }
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFont Font;
  bool Scaled = true;
  int PixelsPerInch = 96;
  int TextHeight = 13;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }

  // The window's system handle; creates the (hidden) system window if it
  // does not exist yet.
  HWND Handle();
  bool HandleAllocated() const;
  bool Visible() const;

  // Shows the form: centres it the first time if Position is poScreenCenter,
  // runs OnShow, and makes it visible and active.
  void Show();
  // Asks for the form to close; closing the main form ends the application.
  void Close();
  // Asks for a repaint of the whole client area.
  void Invalidate();

  const std::vector<TControl*>& Controls() const { return FControls; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnPaint;
  TNotifyEvent OnDestroy;

private:
  friend class TControl;
  friend class TPaintBox;
  friend class TApplication;
  friend class detail::TFormWindow;

  std::string FCaption;
  int FLeft = 0;
  int FTop = 0;
  int FClientWidth = 0;
  int FClientHeight = 0;
  TBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = 1u << biSystemMenu | 1u << biMinimize | 1u << biMaximize;
  TPosition FPosition = poDesigned;
  TColor FColor = clBtnFace;
  bool FDoubleBuffered = false;
  std::vector<TControl*> FControls; // owned, in creation order
  std::unique_ptr<detail::TFormWindow> FWindow;
};

// What a form class publishes to its stored layout: its component fields and
// its event handlers, by name. Each form class T specialises Published<T>.
class TClassInfo {
public:
  using FieldSetter = std::function<bool(TForm&, TComponent&)>;
  using EventMaker = std::variant<std::function<TNotifyEvent(TForm&)>, std::function<TMouseEvent(TForm&)>,
                                  std::function<TMouseMoveEvent(TForm&)>>;

  explicit TClassInfo(std::string ClassName) : FClassName(std::move(ClassName)) {}
  const std::string& ClassName() const { return FClassName; }

  template <class T, class C> TClassInfo& Field(const std::string& Name, C* T::*Member) {
    FFields[Name] = [Member](TForm& form, TComponent& component) {
      auto* typed = dynamic_cast<C*>(&component);
      if (typed) static_cast<T&>(form).*Member = typed;
      return typed != nullptr;
    };
    return *this;
  }
  template <class T> TClassInfo& Method(const std::string& Name, void (T::*Handler)(TObject*)) {
    FMethods.emplace(Name, std::function<TNotifyEvent(TForm&)>([Handler](TForm& form) {
                       return TNotifyEvent([&form, Handler](TObject* s) { (static_cast<T&>(form).*Handler)(s); });
                     }));
    return *this;
  }
  template <class T>
  TClassInfo& Method(const std::string& Name, void (T::*Handler)(TObject*, TMouseButton, TShiftState, int, int)) {
    FMethods.emplace(Name, std::function<TMouseEvent(TForm&)>([Handler](TForm& form) {
                       return TMouseEvent([&form, Handler](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
                         (static_cast<T&>(form).*Handler)(s, b, sh, x, y);
                       });
                     }));
    return *this;
  }
  template <class T> TClassInfo& Method(const std::string& Name, void (T::*Handler)(TObject*, TShiftState, int, int)) {
    FMethods.emplace(Name, std::function<TMouseMoveEvent(TForm&)>([Handler](TForm& form) {
                       return TMouseMoveEvent([&form, Handler](TObject* s, TShiftState sh, int x, int y) {
                         (static_cast<T&>(form).*Handler)(s, sh, x, y);
                       });
                     }));
    return *this;
  }

  const FieldSetter* FindField(const std::string& Name) const;
  std::vector<std::string> FieldNames() const;
  const EventMaker* FindMethod(const std::string& Name) const;

private:
  std::string FClassName;
  std::map<std::string, FieldSetter> FFields;
  std::map<std::string, EventMaker> FMethods;
};

template <class T> const TClassInfo& Published();

// Builds Form's components and properties from the layout text Layout
// (resource ResourceName, named in messages). Raises EReadError naming any
// unknown component, property, value or handler, a component named twice,
// and a published component field that the layout leaves unbound.
void ReadLayout(TForm& Form, const TClassInfo& Info, std::string_view Layout, std::string_view ResourceName);

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  void Initialize();
  bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool Value) { FMainFormOnTaskBar = Value; }

  // Creates a form of class T from its stored layout (the resource named
  // after the class in capitals, TFORM1 for TForm1), stores it in Reference,
  // runs OnCreate and creates its hidden system window. The first form
  // created becomes the main form.
  template <class T> void CreateForm(T*& Reference) {
    auto form = std::make_unique<T>(this);
    Reference = form.get();
    try {
      AddForm(std::move(form), Published<T>());
    } catch (...) {
      Reference = nullptr;
      throw;
    }
  }

  // Shows the main form and handles messages until it closes.
  void Run();
  // Handles every message that is already waiting, then returns.
  void ProcessMessages();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  TForm* MainForm() const { return FMainForm; }
  const TIconImage* Icon() const { return FIcon ? &*FIcon : nullptr; }

  // Receives an exception that ended an event handler; silent unless
  // OnException is set.
  void HandleException(const Exception& E);
  std::function<void(const Exception&)> OnException;

  // Destroys every form (OnDestroy runs, the windows go) and resets the
  // application for another run.
  void Shutdown();

private:
  void AddForm(std::unique_ptr<TForm> Form, const TClassInfo& Info);

  bool FMainFormOnTaskBar = false;
  bool FTerminated = false;
  TForm* FMainForm = nullptr;
  std::optional<TIconImage> FIcon;
  std::vector<std::unique_ptr<TForm>> FForms;
};

extern TApplication* Application;

// The run-time library's part: runs the program's main block, reports an
// exception that escapes it on the standard error stream, prefixed with
// ProgramName (exit code 1), and destroys the forms and then the native
// platform at the end. ProgramName also begins the platform's messages.
int RunProgram(const char* ProgramName, void (*MainBlock)());

} // namespace tk
