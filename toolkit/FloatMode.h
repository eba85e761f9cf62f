// SPDX-License-Identifier: MIT
// The floating-point arithmetic the program's exactness rests on, checked
// where the arithmetic is compiled: every double operation rounded to double,
// once, in the order the code gives. The extended-precision steps
// (toolkit/Extended.h) are integer arithmetic, but the renderer's fast
// engines reproduce them with doubles and the exact rounding errors of double
// sums (render/ExactSums.h), which only hold in that arithmetic. A mode that
// reassociates, or carries doubles with excess precision, changes pixels;
// the build stops here instead, saying which flag to drop.
//
// Contraction into fused multiply-adds stays off too (-ffp-contract=off,
// cmake/Warnings.cmake). On 32-bit x86 the build selects SSE2 arithmetic
// (-msse2 -mfpmath=sse, cmake/FloatMode.cmake), so that a compiler whose
// default is the x87 unit still builds a correct program.
#pragma once

#include <cfloat>

// clang-format off
#if defined(__FAST_MATH__)
#error "built with -ffast-math (or -Ofast), which reassociates the exact rounding steps that decide the pixels: drop -ffast-math"
#elif defined(_M_FP_FAST)
#error "built with /fp:fast, which reassociates the exact rounding steps that decide the pixels: drop /fp:fast (the default /fp:precise is right)"
#elif !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "doubles are evaluated with excess precision (FLT_EVAL_METHOD is not 0: the x87 unit), which changes the pixels: drop -mfpmath=387 (on 32-bit x86, -msse2 -mfpmath=sse; MSVC: drop /arch:IA32)"
#endif
// clang-format on
