// SPDX-License-Identifier: MIT
// The hit test, the pointer angle and the drag (geometry/Pointer.h).
//
// The angle comes from whole-pixel lengths: the pointer's distance from the
// centre, rounded, gives a reference point at that distance straight above,
// below or right of the centre (by the pointer's sector); the rounded
// distance from the pointer to it closes an isosceles triangle, whose angle
// at the centre the law of cosines gives. The sector then turns that angle
// into the clockwise angle from 12 o'clock, without bringing it into a range.
#include "geometry/Pointer.h"

#include "toolkit/ExtendedMath.h"

using namespace tk;

namespace geometry {

namespace {
// Signed 32-bit integer arithmetic, wrapping as the machine does.
std::int32_t Wrap(std::int64_t V) { return static_cast<std::int32_t>(V); }
std::int32_t Square(std::int32_t V) { return Wrap(std::int64_t{V} * V); }
} // namespace

TDistance Distance(TPoint a, TPoint b) {
  const std::int32_t dx = Wrap(std::int64_t{a.X} - b.X);
  const std::int32_t dy = Wrap(std::int64_t{a.Y} - b.Y);
  const std::int32_t s = Wrap(std::int64_t{Square(dx)} + Square(dy));
  if (s < 0) return {0, TFailure::InvalidOp}; // the square root of a sum that wrapped past 2^31
  return {Dbl(Sqrt(Extended(s))), TFailure::None};
}

bool Inside(std::int32_t Radius, std::int32_t X, std::int32_t Y) {
  return Wrap(std::int64_t{Square(Wrap(std::int64_t{Radius} - X))} + Square(Wrap(std::int64_t{Radius} - Y))) <
         Square(Radius);
}

std::uint8_t Sector(std::int32_t Radius, std::int32_t X, std::int32_t Y) {
  if (X <= Radius) return Y < Radius ? 1 : 3;
  return Y < Radius ? 2 : 4;
}

TAngle AngleFromSides(double p, double q, double r) {
  const Extended numerator = Extended(p) * p + Extended(q) * q - Extended(r) * r;
  const Extended denominator = 2 * Extended(p) * q;
  if (denominator == 0) return {0, numerator == 0 ? TFailure::InvalidOp : TFailure::ZeroDivide}; // 0 / 0, or x / 0
  const double x = Dbl(numerator / denominator);
  const Extended sine2 = (1 + Extended(x)) * (1 - Extended(x));
  if (sine2 < 0) return {0, TFailure::InvalidOp}; // |x| > 1: the square root of a negative number
  return {Dbl(ArcTan2(Sqrt(sine2), x)), TFailure::None};
}

TPointerAngle PointerAngle(std::int32_t Radius, std::int32_t X, std::int32_t Y) {
  TPointerAngle a;
  a.PointerPoint = {X, Y};
  const TDistance radius = Distance({Radius, Radius}, a.PointerPoint);
  if (radius.Failure != TFailure::None) {
    a.Failure = radius.Failure;
    return a;
  }
  a.PointerRadius = static_cast<double>(Round(radius.Value));
  a.Reached = TPointerAngle::AtRadius;
  a.Sector = Sector(Radius, X, Y);
  switch (a.Sector) {
  case 1:
  case 2:
    a.RefPoint = {Radius, static_cast<std::int32_t>(Round(Extended(Radius) - a.PointerRadius))};
    break; // 12 o'clock
  case 3:
    a.RefPoint = {Radius, static_cast<std::int32_t>(Round(Extended(Radius) + a.PointerRadius))};
    break; // 6 o'clock
  default:
    a.RefPoint = {static_cast<std::int32_t>(Round(Extended(Radius) + a.PointerRadius)), Radius};
    break; // 3 o'clock
  }
  const TDistance chord = Distance(a.PointerPoint, a.RefPoint);
  if (chord.Failure != TFailure::None) {
    a.Failure = chord.Failure;
    return a;
  }
  a.ChordLength = static_cast<double>(Round(chord.Value));
  a.Reached = TPointerAngle::AtChord;
  const TAngle angle = AngleFromSides(a.PointerRadius, a.PointerRadius, a.ChordLength);
  if (angle.Failure != TFailure::None) {
    a.Failure = angle.Failure;
    return a;
  }
  a.Reached = TPointerAngle::AtAngle;
  switch (a.Sector) {
  case 1:
    a.Value = -angle.Value; // -0 on the 12 o'clock half-axis
    break;
  case 2:
    a.Value = angle.Value;
    break;
  case 3:
    a.Value = Dbl(Extended(angle.Value) + Pi);
    break;
  default:
    a.Value = Dbl(Extended(angle.Value) + Pi / 2);
    break;
  }
  return a;
}

std::int32_t RadiusOf(std::int32_t Height) { return static_cast<std::int32_t>(Round(Extended(Height) / 2.0)); }

bool TDrag::Press(std::int32_t X, std::int32_t Y) {
  if (!Inside(FRadius, X, Y)) return false;
  const TPointerAngle a = geometry::PointerAngle(FRadius, X, Y);
  if (a.Failure != TFailure::None) return false;
  FStartAngle = a.Value;
  FDragging = true;
  return true;
}

bool TDrag::Move(std::int32_t X, std::int32_t Y) {
  if (!FDragging || !Inside(FRadius, X, Y)) return false;
  const TPointerAngle a = geometry::PointerAngle(FRadius, X, Y);
  if (a.Failure != TFailure::None) return false;
  FPointerAngle = a.Value;
  FKnobAngle = Dbl(Extended(FBaseAngle) + FPointerAngle - FStartAngle); // the sum first, rounded once
  return true;
}

void TDrag::Release() {
  FDragging = false;
  FBaseAngle = FKnobAngle;
}

} // namespace geometry
