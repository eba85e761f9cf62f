// SPDX-License-Identifier: MIT
// The window's event handlers: start-up, painting and turning the knob by
// dragging, and the knob state they keep.
#include "app/Unit1.h"

#include "toolkit/ExtendedMath.h"
#include "toolkit/Resources.h"
#include "toolkit/WinApi.h"

#include <new>
#include <string>

using namespace tk;

TForm1* Form1 = nullptr;

TColor FormColorRGB = 0;
TColor CornerColor = 0;
std::int32_t Radius = 0;
TPoint CenterPoint;
std::int32_t PaintX = 0;
std::int32_t PaintY = 0;

double KnobAngle = 0.0;
double BaseAngle = 0.0;
bool Dragging = false;
double StartAngle = 0.0;
double PointerAngle = 0.0;

void ResetUnit1() {
  Form1 = nullptr;
  FormColorRGB = 0;
  CornerColor = 0;
  Radius = 0;
  CenterPoint = {};
  PaintX = 0;
  PaintY = 0;
  KnobAngle = 0.0;
  BaseAngle = 0.0;
  Dragging = false;
  StartAngle = 0.0;
  PointerAngle = 0.0;
  ResetRendererState();
  ResetGeometryState();
}

template <> const TClassInfo& tk::Published<TForm1>() {
  static const TClassInfo info = TClassInfo("TForm1")
                                     .Field("PaintBox1", &TForm1::PaintBox1)
                                     .Method("FormCreate", &TForm1::FormCreate)
                                     .Method("FormDestroy", &TForm1::FormDestroy)
                                     .Method("FormPaint", &TForm1::FormPaint)
                                     .Method("PaintBox1MouseDown", &TForm1::PaintBox1MouseDown)
                                     .Method("PaintBox1MouseMove", &TForm1::PaintBox1MouseMove)
                                     .Method("PaintBox1MouseUp", &TForm1::PaintBox1MouseUp)
                                     .Method("FormShow", &TForm1::FormShow);
  return info;
}

// Loads the knob picture, puts the window colour where its green key colour
// was, and has the renderer prepare itself and render the first frame.
// Memory that cannot be had for it stops start-up with a message that names
// what could not be allocated and for which resource.
void TForm1::FormCreate(TObject*) {
  try {
    // A layout may run this more than once: what an earlier run made goes.
    delete SourceImage;
    delete TargetImage;
    SourceImage = new TBitmap;
    SourceImage->SetHandle(LoadBitmapW(HInstance, L"knopf"));
    if (!SourceImage->Handle())
      throw EResNotFound(FindProgramResource("KNOPF", ResourceType::Bitmap)
                             ? "The knob picture (bitmap resource KNOPF) cannot be read: it is not a bitmap that the "
                               "program can load"
                             : "The knob picture (bitmap resource KNOPF) is missing");
    TargetImage = new TBitmap;
    FormColorRGB = ColorToRGB(Color());
    CornerColor = SourceImage->Canvas()->Pixels(0, 0);
    SourceImage->Canvas()->Brush.Color = FormColorRGB;
    // The disc touches all four edges, so each corner region needs a fill of
    // its own; a fill whose start pixel is no longer CornerColor changes nothing.
    SourceImage->Canvas()->FloodFill(0, 0, CornerColor, fsSurface);
    SourceImage->Canvas()->FloodFill(SourceImage->Width() - 1, 0, CornerColor, fsSurface);
    SourceImage->Canvas()->FloodFill(0, SourceImage->Height() - 1, CornerColor, fsSurface);
    SourceImage->Canvas()->FloodFill(SourceImage->Width() - 1, SourceImage->Height() - 1, CornerColor, fsSurface);
    SetDoubleBuffered(true);
    TargetImage->Assign(SourceImage);
    PaintBox1->SetWidth(SourceImage->Width());
    PaintBox1->SetHeight(SourceImage->Height());
    Radius = static_cast<std::int32_t>(Round(Extended(SourceImage->Height()) / 2.0)); // 55.5 gives 56
    PaintX = 0;
    PaintY = 0;
    try {
      Rotate(SourceImage, KnobAngle, FormColorRGB);
    } catch (const EInvalidGraphicOperation& e) {
      throw EResNotFound("The knob picture (bitmap resource KNOPF) cannot be shown: " + std::string(e.what()));
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory("the renderer's set-up and first frame");
    }
    CenterPoint = {Radius, Radius};
  } catch (const EOutOfMemory& e) {
    throw EOutOfMemory(e.Allocation() + " for the knob picture (bitmap resource KNOPF)");
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("preparing the knob picture (bitmap resource KNOPF)");
  }
}

void TForm1::FormShow(TObject*) {
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  Application->ProcessMessages(); // the first paint
  Zeigen(PaintBox1->Canvas(), PaintX, PaintY);
}

// A repaint shows the frame rendered last; it never renders.
void TForm1::FormPaint(TObject*) { Zeigen(PaintBox1->Canvas(), PaintX, PaintY); }

void TForm1::FormDestroy(TObject*) {
  delete SourceImage;
  SourceImage = nullptr;
  delete TargetImage;
  TargetImage = nullptr;
}

// A press inside the circle starts a drag; at the centre Rechnen raises and
// the press changes nothing.
void TForm1::PaintBox1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  if (!drin(X, Y)) return;
  StartAngle = Rechnen(X, Y);
  Dragging = true;
}

// The knob's angle is worked out afresh from the press on every move, so no
// error builds up over a drag; no angle is ever brought into a range.
void TForm1::PaintBox1MouseMove(TObject*, TShiftState, int X, int Y) {
  if (!Dragging) return;
  if (!drin(X, Y)) return;
  PointerAngle = Rechnen(X, Y);
  KnobAngle = Dbl(Extended(BaseAngle) + PointerAngle - StartAngle); // the sum first, rounded once
  DoIt(KnobAngle);
  Zeigen(PaintBox1->Canvas(), PaintX, PaintY);
}

void TForm1::PaintBox1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  Dragging = false;
  BaseAngle = KnobAngle;
}
