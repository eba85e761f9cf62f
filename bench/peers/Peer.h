// SPDX-License-Identifier: MIT
// What every benchmark of another library shares: the check that skips a
// benchmark whose frame is wrong, and the timing of frames at the 1,000
// angles.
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

// Times Render(angle), which draws the frame that View shows, at the
// benchmarks' angles one after another; first, where Check is set, the frame
// at the check's angle must be right.
template <class TRender>
void TimeFrames(benchmark::State& State, const FrameView& View, TRender&& Render, bool Check = true) {
  Render(Angle(Knob().CheckIndex));
  if (Check && !FrameIsRight(State, View)) return;
  int i = 0;
  for (auto _ : State) {
    Render(Angle(i++));
    benchmark::DoNotOptimize(View.Row0);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}

} // namespace bench
