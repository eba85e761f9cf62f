// The tied samples of frames at and near a quarter turn.
#pragma once

#include "render/Job.h"
#include "render/Plan.h"

#include <cstdint>
#include <vector>

namespace render {

struct TTiedAxis {
  unsigned Tied = 0;  // bit s: sample s is tied
  int Sample[3] = {}; // the tied samples
  bool RowBoundary = false;
  bool Rising[3] = {};
  std::vector<std::int16_t> Row[3];
  std::vector<std::int16_t> Lane[3];
};

struct TTies {
  bool Active = false;
  TTiedAxis Axes[2][2]; // [diagonal][x, y]
};

inline TTies PrepareTies(const TRenderJob&, const TPlan&) { return {}; }

} // namespace render
