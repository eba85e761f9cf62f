// SPDX-License-Identifier: MIT
// Bursts of mouse input that are all waiting in the queue at once, as when
// the pointer moves faster than the program draws, and what of each burst a
// program that merges moves as Windows does hands to its handlers. The same
// cases drive the headless program and the real window on Xvfb.
#pragma once

#include "tests/support/HeadlessKnob.h"

#include <ostream>
#include <string>
#include <vector>

namespace knobtest {

struct BurstCase {
  std::string Name;
  // Handled one at a time, each before the next one is sent.
  std::vector<Input> Before;
  // Waiting all at once. A press or release follows a move to its position.
  std::vector<Input> Burst;
  // What of Burst reaches the handlers when moves are merged: of every run
  // of moves only the last one.
  std::vector<Input> Handled;
  // Handling every move of Burst would leave another frame on the screen.
  bool EveryMoveShowsOtherFrame = false;
};

inline void PrintTo(const BurstCase& C, std::ostream* Out) { *Out << C.Name; }

const std::vector<BurstCase>& BurstCases();

} // namespace knobtest
