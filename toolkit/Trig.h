// SPDX-License-Identifier: MIT
// The program's sine, cosine and arc tangent, each correctly rounded: the
// same bits on every platform and compiler, since the evaluation is integer
// arithmetic throughout (toolkit/SinCos.cpp, toolkit/ArcTan.cpp on the
// fixed-point numbers of toolkit/FixedPoint.h).
#pragma once

#include "toolkit/Extended.h"

namespace tk {

// Sine and cosine of a double, each correctly rounded to double: the double
// nearest the exact value (no exact value is ever halfway between two
// doubles).
//
// Every finite double is a valid argument, from subnormals to the largest;
// sin(-0) is -0. Infinities and NaN give NaN. The first evaluation, at 64
// bits, settles about 31 arguments in 32; the others take a second one at
// 128 bits, about four times as long, and the rare ones that this leaves
// open a third at 256 bits (toolkit/SinCos.cpp).
double Sin(double x);
double Cos(double x);

// The angle of the point (x, y) from the positive x axis, in (-pi, pi]: the
// exact arc tangent of the two arguments as they stand, correctly rounded to
// a 64-bit significand. Signed zeros, infinities and NaN give what IEEE 754
// arithmetic gives: atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi,
// atan2(y, +-0) = +-pi/2 for y != 0, and so on.
Extended ArcTan2(Extended y, Extended x);

} // namespace tk
