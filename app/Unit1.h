// SPDX-License-Identifier: MIT
// The program's one window, TForm1, and the unit-level state that its
// methods share.
//
// The words of the program, as the stored layout and the code use them:
//   KNOPF         the knob picture: a 111 x 111 bitmap resource, a brass disc
//                 on a pure green key colour ("Knopf" is German for knob).
//   FormCreate    loads KNOPF, paints the window colour over its green
//                 corners and has the renderer prepare itself (Rotate).
//   Vorbereitung  "preparation": the one-time set-up of the renderer, which
//                 makes the 32-bit picture and the square frame that holds it
//                 turned by any angle, and keeps their sizes, centre pixels,
//                 row addresses and strides for every frame after.
//   DoIt          renders one frame: the picture turned by an angle, nine
//                 samples a pixel, into TargetImage.
//   Zeigen        "show": draws the frame rendered last on a canvas, so that
//                 the picture's centre stays in place.
//   drin          "inside": whether a pointer position lies strictly inside
//                 the knob's circle.
//   Sektor        "sector": which quarter around the knob centre a position
//                 lies in (1 upper left, 2 upper right, 3 lower left, 4 lower
//                 right).
//   Rechnen       "compute": the pointer's clockwise angle from 12 o'clock,
//                 from whole-pixel lengths and the law of cosines.
// The handlers' names are bound by name from the stored layout (Unit1.form).
//
// The program keeps its state in unit-level variables, not in fields of the
// window object: TForm1 adds only PaintBox1 to the form. They are declared
// here and defined beside the code that owns them: the window's and the knob
// state in app/Unit1.cpp, the renderer's images and prepared values in
// app/Rotation.cpp, the pointer geometry's last results in app/Geometry.cpp.
// ResetUnit1 puts them all back to how a fresh process starts. The renderer
// and the pointer geometry themselves are the library's (render/,
// geometry/), which knows nothing of the program.
#pragma once

#include "render/Frame.h"
#include "render/Picture.h"
#include "toolkit/Forms.h"
#include "toolkit/Graphics.h"
#include "toolkit/Types.h"

#include <cstdint>

class TForm1 : public tk::TForm {
public: // published: bound by name from the stored layout
  tk::TPaintBox* PaintBox1 = nullptr;
  void FormCreate(tk::TObject* Sender);
  void FormDestroy(tk::TObject* Sender);
  void FormPaint(tk::TObject* Sender);
  void PaintBox1MouseDown(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y);
  void PaintBox1MouseMove(tk::TObject* Sender, tk::TShiftState Shift, int X, int Y);
  void PaintBox1MouseUp(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y);
  void FormShow(tk::TObject* Sender);

public:
  explicit TForm1(tk::TComponent* Owner) : tk::TForm(Owner) {}
  tk::TPoint Vorbereitung(tk::TGraphic* gr, tk::TBitmap* dm, tk::TColor cl);
  void DoIt(double Rad);
  void Rotate(tk::TGraphic* grphk, double Rad, tk::TColor cl);
  void Zeigen(tk::TCanvas* cnv, int X, int Y);
  std::uint8_t Sektor(int X, int Y);
  double Distance(tk::TPoint a, tk::TPoint b);
  double Rechnen(int X, int Y);
  bool drin(int X, int Y);
};

template <> const tk::TClassInfo& tk::Published<TForm1>();

extern TForm1* Form1;

// Puts every unit-level variable of the program back to its value at start,
// with the renderer's choice of engine: the state of a fresh process. For
// tests, which run the program many times in one process; call it when no
// form exists (the images are not freed here).
void ResetUnit1();
// The parts of ResetUnit1, each beside the variables it resets.
void ResetRendererState(); // app/Rotation.cpp
void ResetGeometryState(); // app/Geometry.cpp

// --- the window (app/Unit1.cpp) ---------------------------------------------
extern tk::TColor FormColorRGB; // the window's colour as RGB, read once at start
extern tk::TColor CornerColor;  // the picture's key colour: its top-left pixel as loaded
extern std::int32_t Radius;     // the knob's radius: the picture's height / 2, ties to even
extern tk::TPoint CenterPoint;  // (Radius, Radius): the knob centre of the pointer geometry
extern std::int32_t PaintX;     // where the unturned picture's top-left corner lies in PaintBox1
extern std::int32_t PaintY;

// The knob state: the angle of the frame shown last, the angle when the last
// drag ended, and the drag in progress with its pointer angles.
extern double KnobAngle;
extern double BaseAngle;
extern bool Dragging;
extern double StartAngle;
extern double PointerAngle;

// --- the renderer (app/Rotation.cpp) ------------------------------------------
extern tk::TBitmap* SourceImage; // the picture, 32 bits a pixel, read by DoIt
extern tk::TBitmap* TargetImage; // the square frame that DoIt renders
extern tk::TPoint DrawOffset;    // how far the frame's corner lies left of and above the picture's
extern std::uint8_t FillRed;     // the fill colour, for samples outside the picture
extern std::uint8_t FillGreen;
extern std::uint8_t FillBlue;
// The picture's centre pixel, the frame's (the frame is 2 HalfTarget + 1
// pixels square), and both images' row 0 and the distance in bytes from row
// 0 to row 1.
extern std::uint16_t HalfSourceW;
extern std::uint16_t HalfSourceH;
extern std::uint16_t HalfTarget;
extern std::uint32_t* SourceRow0;
extern std::int32_t SourceStride;
extern std::uint32_t* TargetRow0;
extern std::int32_t TargetStride;

// What Vorbereitung prepares for every frame after: the picture as the
// library's renderer reads it (turned about its centre pixel, with the fill
// colour), and the frame that DoIt renders into TargetImage.
struct TRendererState {
  render::TPicture Picture;
  render::TFrame Frame;
};
extern TRendererState Renderer;

// --- the pointer geometry (app/Geometry.cpp) --------------------------------
extern tk::TPoint PointerPoint; // what the last Rechnen worked with
extern double PointerRadius;
extern tk::TPoint RefPoint;
extern double ChordLength;

// The angle enclosed by the sides p and q of a triangle whose third side is r.
double AngleFromSides(double p, double q, double r);
