// SPDX-License-Identifier: MIT
// Where the pointer is relative to the knob: inside the circle or not, and
// its clockwise angle from 12 o'clock.
//
// The angle comes from whole-pixel lengths: the pointer's distance from the
// centre, rounded, gives a reference point at that distance straight above,
// below or right of the centre (by the pointer's sector); the rounded
// distance from the pointer to it closes an isosceles triangle, whose angle
// at the centre the law of cosines gives. The sector then turns that angle
// into the clockwise angle from 12 o'clock, without bringing it into a range.
#include "app/Unit1.h"

#include "toolkit/ExtendedMath.h"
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
// Signed 32-bit integer arithmetic, wrapping as the machine does.
std::int32_t Wrap(std::int64_t V) { return static_cast<std::int32_t>(V); }
std::int32_t Square(std::int32_t V) { return Wrap(std::int64_t{V} * V); }
} // namespace

double TForm1::Distance(TPoint a, TPoint b) {
  const std::int32_t dx = Wrap(std::int64_t{a.X} - b.X);
  const std::int32_t dy = Wrap(std::int64_t{a.Y} - b.Y);
  const std::int32_t s = Wrap(std::int64_t{Square(dx)} + Square(dy));
  if (s < 0) throw EInvalidOp(); // the square root of a sum that wrapped past 2^31
  return Dbl(Sqrt(Extended(s)));
}

// Strictly inside: a position exactly Radius from the centre is outside.
bool TForm1::drin(int X, int Y) {
  return Wrap(std::int64_t{Square(Wrap(std::int64_t{Radius} - X))} + Square(Wrap(std::int64_t{Radius} - Y))) <
         Square(Radius);
}

// 1 upper left (with the 12 o'clock half-axis), 2 upper right, 3 lower left
// (with the 6 and 9 o'clock half-axes and the centre), 4 lower right (with
// the 3 o'clock half-axis).
std::uint8_t TForm1::Sektor(int X, int Y) {
  if (X <= Radius) return Y < Radius ? 1 : 3;
  return Y < Radius ? 2 : 4;
}

// The arc cosine of the law of cosines, written as an arc tangent. Raises
// EInvalidOp where there is no angle (p and q both 0, as at the knob centre)
// or no triangle, and EZeroDivide for 2pq = 0 otherwise.
double AngleFromSides(double p, double q, double r) {
  const Extended numerator = Extended(p) * p + Extended(q) * q - Extended(r) * r;
  const Extended denominator = 2 * Extended(p) * q;
  if (denominator == 0) {
    if (numerator == 0) throw EInvalidOp(); // 0 / 0
    throw EZeroDivide();
  }
  const double x = Dbl(numerator / denominator);
  const Extended sine2 = (1 + Extended(x)) * (1 - Extended(x));
  if (sine2 < 0) throw EInvalidOp(); // |x| > 1: the square root of a negative number
  return Dbl(ArcTan2(Sqrt(sine2), x));
}

// The pointer's clockwise angle from 12 o'clock, in radians: from about
// -pi/2 in the upper left to about 3 pi/2 in the lower left. Raises
// EInvalidOp at CenterPoint, which has no angle.
double TForm1::Rechnen(int X, int Y) {
  PointerPoint = {X, Y};
  PointerRadius = static_cast<double>(Round(Distance(CenterPoint, PointerPoint)));
  const std::uint8_t s = Sektor(X, Y);
  switch (s) {
  case 1:
  case 2:
    RefPoint = {Radius, static_cast<std::int32_t>(Round(Extended(Radius) - PointerRadius))};
    break; // 12 o'clock
  case 3:
    RefPoint = {Radius, static_cast<std::int32_t>(Round(Extended(Radius) + PointerRadius))};
    break; // 6 o'clock
  default:
    RefPoint = {static_cast<std::int32_t>(Round(Extended(Radius) + PointerRadius)), Radius};
    break; // 3 o'clock
  }
  ChordLength = static_cast<double>(Round(Distance(PointerPoint, RefPoint)));
  const double angle = AngleFromSides(PointerRadius, PointerRadius, ChordLength);
  switch (s) {
  case 1:
    return -angle; // -0 on the 12 o'clock half-axis
  case 2:
    return angle;
  case 3:
    return Dbl(Extended(angle) + Pi);
  default:
    return Dbl(Extended(angle) + Pi / 2);
  }
}
