// SPDX-License-Identifier: MIT
// The angles at which the benchmarks turn the knob: 1,000 spread evenly
// over one turn, none of them a multiple of a quarter turn.
#pragma once

#include <numbers>

namespace bench {

inline constexpr int AngleCount = 1000;

inline double Angle(int i) { return (i % AngleCount + 0.5) * (2 * std::numbers::pi / AngleCount); }

} // namespace bench
