// SPDX-License-Identifier: MIT
// The inside of Sin and Cos, for their tests: one evaluation at a chosen
// precision together with the verdict whether its error bound settles the
// rounding, and the constants the evaluations are built on.
//
// Sin and Cos evaluate at 64 bits, which settles the rounding for about 31
// arguments in 32; where it stays open, at 128 bits; and where it is still
// open, at 256 bits, whose verdict is final. ArcTan2 evaluates at 128 bits
// and, where that leaves the rounding open, at 256 bits.
#pragma once

#include "toolkit/Extended.h"

#include <cstdint>
#include <span>

namespace tk::trig {

enum class TPrecision { Bits64, Bits128, Bits256 };

struct TResult {
  double Value; // the nearest double to the evaluated value
  bool Certain; // the error bound proves Value correctly rounded
};

TResult SinAt(TPrecision precision, double x);
TResult CosAt(TPrecision precision, double x);

struct TExtendedResult {
  Extended Value; // the nearest 64-bit number to the evaluated value
  bool Certain;   // the error bound proves Value correctly rounded
};

// ArcTan2 evaluated at 128 bits (Bits64 and Bits128) or at 256 bits.
TExtendedResult ArcTan2At(TPrecision precision, Extended y, Extended x);

// The bits of 2/pi after the binary point, 64 to a word, most significant
// first: word j holds floor(2/pi * 2^(64 (j + 1))) mod 2^64.
std::span<const std::uint64_t> TwoOverPiWords();
// The same for pi/4.
std::span<const std::uint64_t> PiOver4Words();
// The same for atan(k/16), k = 0 to 16.
std::span<const std::uint64_t> ArcTanOfSixteenthWords(int k);

} // namespace tk::trig
