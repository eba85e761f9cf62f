// SPDX-License-Identifier: MIT
// A user who moves, presses and releases at random: every button, positions
// at the knob's centre, on its circle, across the window, far outside it and
// at the edges of the 16-bit range. The soak test and the drag object's test
// take their events from it.
#pragma once

#include "tests/support/HeadlessKnob.h"
#include "toolkit/Types.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <random>

namespace knobtest {

// The knob's centre in the client area: the drawing area's corner plus
// CenterPoint (56, 56).
constexpr int CentreX = PaintBoxLeft + 56;
constexpr int CentreY = PaintBoxTop + 56;

class RandomUser {
public:
  explicit RandomUser(std::uint64_t S) : FRandom(S) {}

  int Below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(FRandom); }
  int Between(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FRandom); }
  tk::TMouseButton Button() { return static_cast<tk::TMouseButton>(Below(3)); }

  // A position in the client area's coordinates. Moves inside the circle
  // during a drag render a frame each, the bulk of the run's time: they are
  // a few in a hundred events.
  tk::TPoint Position() {
    const int kind = Below(100);
    if (kind < 4) { // around the knob, mostly inside the circle
      return {CentreX + Between(-55, 55), CentreY + Between(-55, 55)};
    }
    if (kind < 5) return {CentreX, CentreY};
    if (kind < 15) { // on the circle's edge, just inside or just outside
      const double a = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(FRandom);
      const double r = 56 + std::uniform_real_distribution<double>(-0.7, 0.7)(FRandom);
      return {CentreX + static_cast<int>(std::lround(r * std::sin(a))),
              CentreY - static_cast<int>(std::lround(r * std::cos(a)))};
    }
    if (kind < 50) return {Between(-2, 362), Between(-2, 235)}; // across the window
    if (kind < 75) return {Between(-5000, 5000), Between(-5000, 5000)};
    // The 16-bit extremes and just beyond, on either axis or both.
    static constexpr int edges[] = {-65537, -65536, -32769, -32768, -32767, 32766, 32767, 32768, 32769, 65535, 65536};
    const auto edge = [&] { return edges[Below(static_cast<int>(std::size(edges)))]; };
    switch (Below(3)) {
    case 0:
      return {edge(), CentreY + Between(-60, 60)};
    case 1:
      return {CentreX + Between(-60, 60), edge()};
    default:
      return {edge(), edge()};
    }
  }

private:
  std::mt19937_64 FRandom;
};

} // namespace knobtest
