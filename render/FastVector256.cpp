// SPDX-License-Identifier: MIT
// The fast renderer on the 256-bit vectors of AVX2, for x86-64 processors
// that have it. Sixteen pairs a group; the counting is render/FastVector.h's,
// the weighted sums of the 2 x 2 blocks this file's, eight pairs at a time:
// both blocks of a pair in one vector (two loads of the stacked picture),
// its pixels' bytes shuffled into order and weighted with pmaddubsw, the
// reflected block with the weights in reverse order.
//
// Everything from the vector types on is compiled for AVX2 by the region's
// target attribute alone, after every header, so that nothing else in the
// program, inline library code included, can end up with AVX2 instructions;
// DoIt calls RenderAvx2 only where the processor has AVX2.
#include "render/Engines.h"

#ifdef KNOB_RENDER_AVX2

#include "render/ExactSums.h"
#include "render/Picture.h"
#include "render/Plan.h"
#include "render/Ties.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "render/FastVector.h"

namespace render {

namespace {

struct TLanes256 {
  typedef std::int16_t I16 __attribute__((vector_size(32)));
  typedef std::uint16_t U16 __attribute__((vector_size(32)));
  typedef std::int32_t I32 __attribute__((vector_size(32)));
  typedef std::uint32_t U32 __attribute__((vector_size(32)));
  typedef std::int16_t I16Half __attribute__((vector_size(16)));
  static constexpr int N = 16;
  static constexpr int P = 8;

  static I16 Iota() { return I16{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }
  static bool Any(I16 Mask) {
    const auto m = reinterpret_cast<__m256i>(Mask);
    return !_mm256_testz_si256(m, m);
  }
  static I32 Widen(I16 V, int Half) {
    const I16Half h = Half == 0 ? __builtin_shufflevector(V, V, 0, 1, 2, 3, 4, 5, 6, 7)
                                : __builtin_shufflevector(V, V, 8, 9, 10, 11, 12, 13, 14, 15);
    return __builtin_convertvector(h, I32);
  }
  // Lane k of Low in the low half and of High in the high half of word k.
  static void Interleave(I16 Low, I16 High, std::uint32_t* To) {
    Store(To, __builtin_shufflevector(Low, High, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    Store(To + 8, __builtin_shufflevector(Low, High, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
  }
  static U32 Reversed(U32 V) { return __builtin_shufflevector(V, V, 7, 6, 5, 4, 3, 2, 1, 0); }

  // The weighted sums of pair K's blocks, [near | far], each as its four
  // bytes (blue, green, red and the fourth) in 32 bits. 32 bytes are loaded from the near block on and
  // up to the far block's end, and one block kept of each: two loads and a
  // blend. A block's pixels, stacked as top left, bottom left, top right,
  // bottom right, are shuffled to b00 b01 b10 b11 g00 ... r11, the fourth
  // bytes last; the weights (pair K's word of both halves of Weights) go in
  // the same order, the reflected block's in reverse, its top left pixel
  // taking the bottom right weight.
  template <int K>
  static __m256i PairSums(const std::uint64_t* Entries, std::ptrdiff_t Mirror, const std::int32_t* Index,
                          __m256i Weights) {
    const __m256i blocks = _mm256_blend_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Entries + Index[K])),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Entries + (Mirror - Index[K] - 2))), 0xF0);
    const __m256i pixels = _mm256_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15, 0, 8, 4, 12, 1, 9, 5,
                                            13, 2, 10, 6, 14, 3, 11, 7, 15);
    constexpr char k = 4 * (K % 4);
    const __m256i spread = _mm256_setr_epi8(k, k + 1, k + 2, k + 3, k, k + 1, k + 2, k + 3, k, k + 1, k + 2, k + 3, k,
                                            k + 1, k + 2, k + 3, k + 3, k + 2, k + 1, k, k + 3, k + 2, k + 1, k, k + 3,
                                            k + 2, k + 1, k, k + 3, k + 2, k + 1, k);
    const __m256i products =
        _mm256_maddubs_epi16(_mm256_shuffle_epi8(blocks, pixels), _mm256_shuffle_epi8(Weights, spread));
    return _mm256_madd_epi16(products, _mm256_set1_epi16(1));
  }
  static void Average(const std::uint64_t* Entries, std::ptrdiff_t Mirror, const std::int32_t* Index,
                      const std::uint32_t* Weights, U32& Near, U32& Far) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Weights));
    const __m256i w0123 = _mm256_permute2x128_si256(w, w, 0x00), w4567 = _mm256_permute2x128_si256(w, w, 0x11);
    const __m256i s0 = PairSums<0>(Entries, Mirror, Index, w0123);
    const __m256i s1 = PairSums<1>(Entries, Mirror, Index, w0123);
    const __m256i s2 = PairSums<2>(Entries, Mirror, Index, w0123);
    const __m256i s3 = PairSums<3>(Entries, Mirror, Index, w0123);
    const __m256i s4 = PairSums<4>(Entries, Mirror, Index, w4567);
    const __m256i s5 = PairSums<5>(Entries, Mirror, Index, w4567);
    const __m256i s6 = PairSums<6>(Entries, Mirror, Index, w4567);
    const __m256i s7 = PairSums<7>(Entries, Mirror, Index, w4567);
    // Sums up to 2295 divided by 9, rounded down: (x * 7282) >> 16 is x / 9
    // for every x up to 2295 (the error x * 3.4e-6 stays below 1/9).
    const __m256i ninth = _mm256_set1_epi16(7282);
    const __m256i p01 = _mm256_mulhi_epu16(_mm256_packus_epi32(s0, s1), ninth); // near 0, 1 | far 0, 1
    const __m256i p23 = _mm256_mulhi_epu16(_mm256_packus_epi32(s2, s3), ninth);
    const __m256i p45 = _mm256_mulhi_epu16(_mm256_packus_epi32(s4, s5), ninth);
    const __m256i p67 = _mm256_mulhi_epu16(_mm256_packus_epi32(s6, s7), ninth);
    const __m256i p0123 = _mm256_packus_epi16(p01, p23); // near 0-3 | far 0-3
    const __m256i p4567 = _mm256_packus_epi16(p45, p67);
    Near = reinterpret_cast<U32>(_mm256_permute2x128_si256(p0123, p4567, 0x20));
    Far = reinterpret_cast<U32>(_mm256_permute2x128_si256(p0123, p4567, 0x31));
  }
};

void Render256(const TRenderJob& Job, const TPicture& Picture) { RenderWith<TLanes256>(Job, Picture); }

} // namespace

} // namespace render

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace render {

// Not itself compiled for AVX2: a declaration and a definition with different
// targets would be two versions of the function to C++ compilers.
void RenderAvx2(const TRenderJob& Job, const TPicture& Picture) { Render256(Job, Picture); }

} // namespace render

#endif
