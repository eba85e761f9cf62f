// SPDX-License-Identifier: MIT
// The program's rounding rules, written once.
//
// Every intermediate result is carried with a 64-bit significand (Extended,
// toolkit/Extended.h) and rounded to double where it is stored or passed as
// a double; write such a step as Dbl(Extended(a) * b). Integer results come
// from Round (nearest, ties to even) and Trunc (toward zero), both 64-bit;
// callers keep the low 32 or 16 bits they need with a static_cast. Sqrt and
// ArcTan2 (toolkit/Trig.h) are correctly rounded to 64 bits, and Pi is pi
// rounded to 64 bits, so that no result depends on the processor or the
// compiler.
#pragma once

#include "toolkit/Extended.h"
#include "toolkit/Trig.h"
