// SPDX-License-Identifier: MIT
// Where the pointer is relative to the knob: inside the circle or not, and
// its clockwise angle from 12 o'clock, from the library's pointer geometry
// (geometry/Pointer.h). Rechnen keeps what the angle is made of in the
// unit's variables; a step without a result raises the floating-point error
// the arithmetic would.
#include "app/Unit1.h"
#include "geometry/Pointer.h"

#include "toolkit/SysUtils.h"

using namespace tk;

TPoint PointerPoint;
double PointerRadius = 0.0;
TPoint RefPoint;
double ChordLength = 0.0;

void ResetGeometryState() {
  PointerPoint = {};
  PointerRadius = 0.0;
  RefPoint = {};
  ChordLength = 0.0;
}

namespace {
void Raise(geometry::TFailure Failure) {
  if (Failure == geometry::TFailure::InvalidOp) throw EInvalidOp();
  if (Failure == geometry::TFailure::ZeroDivide) throw EZeroDivide();
}
geometry::TPoint Of(TPoint P) { return {P.X, P.Y}; }
TPoint Of(geometry::TPoint P) { return {P.X, P.Y}; }
} // namespace

// Raises EInvalidOp where the sum of the squares wraps past 2^31.
double TForm1::Distance(TPoint a, TPoint b) {
  const geometry::TDistance d = geometry::Distance(Of(a), Of(b));
  Raise(d.Failure);
  return d.Value;
}

// Strictly inside: a position exactly Radius from the centre is outside.
bool TForm1::drin(int X, int Y) { return geometry::Inside(Radius, X, Y); }

// 1 upper left (with the 12 o'clock half-axis), 2 upper right, 3 lower left
// (with the 6 and 9 o'clock half-axes and the centre), 4 lower right (with
// the 3 o'clock half-axis).
std::uint8_t TForm1::Sektor(int X, int Y) { return geometry::Sector(Radius, X, Y); }

// The arc cosine of the law of cosines, written as an arc tangent. Raises
// EInvalidOp where there is no angle (p and q both 0, as at the knob centre)
// or no triangle, and EZeroDivide for 2pq = 0 otherwise.
double AngleFromSides(double p, double q, double r) {
  const geometry::TAngle a = geometry::AngleFromSides(p, q, r);
  Raise(a.Failure);
  return a.Value;
}

// The pointer's clockwise angle from 12 o'clock, in radians, about
// CenterPoint = (Radius, Radius): from about -pi/2 in the upper left to about
// 3 pi/2 in the lower left. Raises EInvalidOp at CenterPoint, which has no
// angle; the intermediates keep what was worked out before.
double TForm1::Rechnen(int X, int Y) {
  const geometry::TPointerAngle a = geometry::PointerAngle(Radius, X, Y);
  PointerPoint = Of(a.PointerPoint);
  if (a.Reached >= geometry::TPointerAngle::AtRadius) {
    PointerRadius = a.PointerRadius;
    RefPoint = Of(a.RefPoint);
  }
  if (a.Reached >= geometry::TPointerAngle::AtChord) ChordLength = a.ChordLength;
  Raise(a.Failure);
  return a.Value;
}
