// SPDX-License-Identifier: MIT
// Where the pointer is relative to a knob: inside its circle or not, its
// clockwise angle from 12 o'clock with the whole-pixel lengths that give it,
// and the drag that turns the knob with it. Plain functions of the knob's
// radius and the position, in the program's arithmetic: signed 32-bit
// integers for positions and their squares (wrapping as the machine does),
// 64-bit significands for the law of cosines. Nothing here throws.
#pragma once

#include <cstdint>

namespace geometry {

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(TPoint, TPoint) = default;
};

// Why a step has no result: an invalid operation (0 / 0, as at the knob's
// centre, or the square root of a sum that wrapped past 2^31) or a division
// of a non-zero number by zero.
enum class TFailure : std::uint8_t { None, InvalidOp, ZeroDivide };

// The distance of a and b, the square root of dx^2 + dy^2 formed in 32-bit
// arithmetic: InvalidOp where that sum wraps negative.
struct TDistance {
  double Value = 0;
  TFailure Failure = TFailure::None;
};
TDistance Distance(TPoint a, TPoint b);

// Strictly inside the circle of Radius about (Radius, Radius): a position
// exactly Radius from the centre is outside.
bool Inside(std::int32_t Radius, std::int32_t X, std::int32_t Y);

// 1 upper left (with the 12 o'clock half-axis), 2 upper right, 3 lower left
// (with the 6 and 9 o'clock half-axes and the centre), 4 lower right (with
// the 3 o'clock half-axis).
std::uint8_t Sector(std::int32_t Radius, std::int32_t X, std::int32_t Y);

// The angle enclosed by the sides p and q of a triangle whose third side is
// r, by the law of cosines, written as an arc tangent: in [0, pi].
// InvalidOp where there is no angle (p and q both 0) or no triangle,
// ZeroDivide for 2pq = 0 otherwise.
struct TAngle {
  double Value = 0;
  TFailure Failure = TFailure::None;
};
TAngle AngleFromSides(double p, double q, double r);

// The pointer's clockwise angle from 12 o'clock and what it is made of: the
// pointer's distance from the centre rounded to whole pixels, a reference
// point at that distance straight above, below or right of the centre (by
// the sector), and the distance from the pointer to it, rounded. Reached
// says how far the steps came: where one fails, the values after it are
// not set (at the centre all of them are, and the angle fails).
struct TPointerAngle {
  enum TStep : std::uint8_t { AtPoint, AtRadius, AtChord, AtAngle };
  TStep Reached = AtPoint;
  TFailure Failure = TFailure::None;
  TPoint PointerPoint;
  double PointerRadius = 0;
  std::uint8_t Sector = 0;
  TPoint RefPoint;
  double ChordLength = 0;
  double Value = 0; // the angle: from about -pi/2 in the upper left to about 3 pi/2 in the lower left
};
TPointerAngle PointerAngle(std::int32_t Radius, std::int32_t X, std::int32_t Y);

// The knob's radius for a picture Height pixels high: Height / 2, rounded to
// the nearest integer with ties to even (55.5 gives 56).
std::int32_t RadiusOf(std::int32_t Height);

// The drag: a press inside the circle, not at its centre, starts one; each
// move inside it while the drag lasts sets the knob's angle to its angle when
// the drag began plus the pointer's turn since the press, worked out afresh
// from the press every time; a release ends it and keeps the angle. A press
// during a drag measures afresh from it but keeps the angle the drag began
// with. Positions without an angle change nothing.
class TDrag {
public:
  TDrag(std::int32_t KnobRadius, double Angle) : FRadius(KnobRadius), FKnobAngle(Angle), FBaseAngle(Angle) {}
  bool Press(std::int32_t X, std::int32_t Y); // whether it started (or restarted) the drag
  bool Move(std::int32_t X, std::int32_t Y);  // whether it turned the knob
  void Release();
  double KnobAngle() const { return FKnobAngle; }
  double BaseAngle() const { return FBaseAngle; }
  double StartAngle() const { return FStartAngle; }
  double PointerAngle() const { return FPointerAngle; }
  bool Dragging() const { return FDragging; }

private:
  std::int32_t FRadius;
  double FKnobAngle;
  double FBaseAngle;
  double FStartAngle = 0;
  double FPointerAngle = 0;
  bool FDragging = false;
};

} // namespace geometry
