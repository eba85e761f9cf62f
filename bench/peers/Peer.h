// SPDX-License-Identifier: MIT
// What every benchmark of another library shares: the next of the 1,000
// angles, and the check that skips a benchmark whose frame is wrong.
#pragma once

#include "bench/Angles.h"
#include "bench/peers/Knob.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// Skips the benchmark with an error if Frame is not the knob turned by
// bench::Angle(Knob().CheckIndex); returns whether it may go on.
inline bool FrameIsRight(benchmark::State& State, const FrameView& Frame) {
  const std::string wrong = CheckFrame(Frame);
  if (wrong.empty()) return true;
  // Kept until the report is written, whatever the library keeps of it.
  static std::string message;
  message = "wrong frame at angle " + std::to_string(Knob().CheckIndex) + ": " + wrong;
  State.SkipWithError(message.c_str());
  return false;
}

} // namespace bench
