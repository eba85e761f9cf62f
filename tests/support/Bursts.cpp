// SPDX-License-Identifier: MIT
#include "tests/support/Bursts.h"

#include <cmath>
#include <numbers>

namespace knobtest {

namespace {

// Count moves on a circle of Radius about the knob's centre (56, 56), from
// clockwise angle From to To (degrees from 12 o'clock), the last at To.
std::vector<Input> Arc(double From, double To, int Count, double Radius = 40) {
  std::vector<Input> moves;
  for (int i = 1; i <= Count; ++i) {
    const double a = (From + (To - From) * i / Count) * std::numbers::pi / 180;
    moves.push_back({Input::Move, static_cast<int>(std::lround(56 + Radius * std::sin(a))),
                     static_cast<int>(std::lround(56 - Radius * std::cos(a)))});
  }
  return moves;
}

std::vector<Input> Join(std::initializer_list<std::vector<Input>> Parts) {
  std::vector<Input> all;
  for (const auto& p : Parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Input At(Input::Kind What, const Input& Move) { return {What, Move.X, Move.Y}; }

// A drag begun at 12 o'clock and turned to about half past one.
const std::vector<Input> Started{{Input::Move, 56, 1}, {Input::Down, 56, 1}, {Input::Move, 92, 20}};

std::vector<BurstCase> MakeCases() {
  std::vector<BurstCase> cases;

  const std::vector<Input> sweep = Arc(50, 200, 40);
  cases.push_back({"EndsInsideTheCircle", Started, sweep, {sweep.back()}});

  // Released at about 4 o'clock, moved idly, pressed again at 11 and
  // turned to 7 o'clock: both at their own positions.
  const std::vector<Input> toRelease = Arc(50, 120, 15);
  const std::vector<Input> idle = Arc(120, 330, 20, 30);
  const std::vector<Input> turn = Arc(330, 210, 25);
  cases.push_back(
      {"PressAndReleaseInTheMiddle",
       Started,
       Join({toRelease, {At(Input::Up, toRelease.back())}, idle, {At(Input::Down, idle.back())}, turn}),
       {toRelease.back(), At(Input::Up, toRelease.back()), idle.back(), At(Input::Down, idle.back()), turn.back()}});

  // The burst ends outside the circle: the drag keeps the angle of the last
  // move that was handled, from before the burst, and the release makes it
  // the base of the next drag, which shows it.
  const std::vector<Input> inside = Arc(50, 160, 30);
  const Input outside{Input::Move, 120, 56};
  const Input again{Input::Move, 56, 100};
  const Input next{Input::Move, 12, 56};
  cases.push_back({"EndsOutsideTheCircle",
                   Started,
                   Join({inside, {outside, At(Input::Up, outside), again, At(Input::Down, again), next}}),
                   {outside, At(Input::Up, outside), again, At(Input::Down, again), next},
                   true});
  return cases;
}

} // namespace

const std::vector<BurstCase>& BurstCases() {
  static const std::vector<BurstCase> cases = MakeCases();
  return cases;
}

} // namespace knobtest
