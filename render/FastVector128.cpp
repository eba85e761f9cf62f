// SPDX-License-Identifier: MIT
// The fast renderer on 128-bit vectors: SSE2, which every x86-64 processor
// has, or NEON on 64-bit ARM. Eight pairs a group; the counting is
// render/FastVector.h's, the weighted sums of the 2 x 2 blocks this file's,
// four pairs at a time: with pmaddwd on SSE2 (bytes widened to 16 bits, the
// two pixels of a block row and their weights side by side), with vmull and
// vmlal on NEON.
#include "render/Engines.h"

#ifdef KNOB_RENDER_VECTOR128

#include "render/ExactSums.h"
#include "render/Picture.h"
#include "render/Plan.h"
#include "render/Ties.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#else
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "render/FastVector.h"

namespace render {

namespace {

struct TLanes128 {
  typedef std::int16_t I16 __attribute__((vector_size(16)));
  typedef std::uint16_t U16 __attribute__((vector_size(16)));
  typedef std::int32_t I32 __attribute__((vector_size(16)));
  typedef std::uint32_t U32 __attribute__((vector_size(16)));
  typedef std::int16_t I16Half __attribute__((vector_size(8)));
  static constexpr int N = 8;
  static constexpr int P = 4;

  static I16 Iota() { return I16{0, 1, 2, 3, 4, 5, 6, 7}; }
  static bool Any(I16 Mask) {
#if defined(__aarch64__)
    return vmaxvq_u16(reinterpret_cast<uint16x8_t>(Mask)) != 0;
#else
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(Mask)) != 0;
#endif
  }
  static I32 Widen(I16 V, int Half) {
    const I16Half h = Half == 0 ? __builtin_shufflevector(V, V, 0, 1, 2, 3) : __builtin_shufflevector(V, V, 4, 5, 6, 7);
    return __builtin_convertvector(h, I32);
  }
  // Lane k of Low in the low half and of High in the high half of word k.
  static void Interleave(I16 Low, I16 High, std::uint32_t* To) {
    Store(To, __builtin_shufflevector(Low, High, 0, 8, 1, 9, 2, 10, 3, 11));
    Store(To + 4, __builtin_shufflevector(Low, High, 4, 12, 5, 13, 6, 14, 7, 15));
  }
  static U32 Reversed(U32 V) { return __builtin_shufflevector(V, V, 3, 2, 1, 0); }
#if !defined(__aarch64__)
  // Centre + Ly x Width + Lx in 32 bits with pmaddwd, SSE2 having no 32-bit
  // product: the columns and rows side by side, times 1 and Width (below
  // 2^15 for every picture the set-up takes).
  static void Indices(I16 Lx, I16 Ly, std::int32_t Centre, std::int32_t Width, std::int32_t* To) {
    const __m128i x = reinterpret_cast<__m128i>(Lx), y = reinterpret_cast<__m128i>(Ly);
    const __m128i steps = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(Width) << 16 | 1));
    const __m128i centre = _mm_set1_epi32(Centre);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To),
                     _mm_add_epi32(centre, _mm_madd_epi16(_mm_unpacklo_epi16(x, y), steps)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + 4),
                     _mm_add_epi32(centre, _mm_madd_epi16(_mm_unpackhi_epi16(x, y), steps)));
  }
#endif

#if defined(__aarch64__)
  // The channel sums of one block, stacked as top left, bottom left, top
  // right, bottom right: the left pixels times (w00, w10) and the right ones
  // times (w01, w11), each weight repeated for the four bytes of its pixel.
  static uint16x4_t BlockSums(const std::uint64_t* Block, uint8x8_t Left, uint8x8_t Right) {
    const uint8x16_t pixels = vld1q_u8(reinterpret_cast<const std::uint8_t*>(Block));
    const uint16x8_t sums = vmlal_u8(vmull_u8(vget_low_u8(pixels), Left), vget_high_u8(pixels), Right);
    return vadd_u16(vget_low_u16(sums), vget_high_u16(sums));
  }
  // Four sums of at most 2295 divided by 9, as pixels.
  static uint16x4_t Ninth(uint16x4_t S) { return vshrn_n_u32(vmull_n_u16(S, 7282), 16); }
  static U32 Ninths(uint16x4_t A, uint16x4_t B, uint16x4_t C, uint16x4_t D) {
    const uint8x8_t ab = vmovn_u16(vcombine_u16(Ninth(A), Ninth(B)));
    const uint8x8_t cd = vmovn_u16(vcombine_u16(Ninth(C), Ninth(D)));
    return reinterpret_cast<U32>(vcombine_u8(ab, cd));
  }
  static void Average(const std::uint64_t* Entries, std::ptrdiff_t Mirror, const std::int32_t* Index,
                      const std::uint32_t* Weights, U32& Near, U32& Far) {
    // The bytes of a pair's weights word, w00 w01 w10 w11, spread over the
    // pixels; for the reflected block in reverse.
    static constexpr std::uint8_t left[8] = {0, 0, 0, 0, 2, 2, 2, 2}, right[8] = {1, 1, 1, 1, 3, 3, 3, 3};
    static constexpr std::uint8_t farLeft[8] = {3, 3, 3, 3, 1, 1, 1, 1}, farRight[8] = {2, 2, 2, 2, 0, 0, 0, 0};
    uint16x4_t near[4], far[4];
    for (int k = 0; k < 4; ++k) {
      const uint8x8_t w = vcreate_u8(Weights[k]);
      near[k] = BlockSums(Entries + Index[k], vtbl1_u8(w, vld1_u8(left)), vtbl1_u8(w, vld1_u8(right)));
      far[k] = BlockSums(Entries + (Mirror - Index[k]), vtbl1_u8(w, vld1_u8(farLeft)), vtbl1_u8(w, vld1_u8(farRight)));
    }
    Near = Ninths(near[0], near[1], near[2], near[3]);
    Far = Ninths(far[0], far[1], far[2], far[3]);
  }
#else
  // The channel sums of one block, blue, green, red and 0 in 32 bits: its
  // pixels, stacked as top left, bottom left, top right, bottom right, side
  // by side byte by byte, left with right, widened to 16 bits and multiplied
  // pairwise by the weights of each row with pmaddwd. Top is (w00, w01) and
  // Bottom (w10, w11) in every 32 bits. The reflected block (Reflected) takes
  // the weights in reverse, w11 for its top left pixel: with its right pixels
  // first, (TR, TL) x (w10, w11) and (BR, BL) x (w00, w01), the same weights
  // with the rows swapped.
  template <bool Reflected> static __m128i BlockSums(const std::uint64_t* Block, __m128i Top, __m128i Bottom) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block));
    const __m128i right = _mm_srli_si128(block, 8);
    const __m128i paired = Reflected ? _mm_unpacklo_epi8(right, block) : _mm_unpacklo_epi8(block, right);
    return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(paired, zero), Reflected ? Bottom : Top),
                         _mm_madd_epi16(_mm_unpackhi_epi8(paired, zero), Reflected ? Top : Bottom));
  }
  // Four blocks' sums, at most 2295 each, divided by 9: (x * 7282) >> 16 is
  // x / 9 for every x up to 2295 (the error x * 3.4e-6 stays below 1/9).
  static U32 Ninths(__m128i A, __m128i B, __m128i C, __m128i D) {
    const __m128i ninth = _mm_set1_epi16(7282);
    const __m128i ab = _mm_mulhi_epu16(_mm_packs_epi32(A, B), ninth);
    const __m128i cd = _mm_mulhi_epu16(_mm_packs_epi32(C, D), ninth);
    return reinterpret_cast<U32>(_mm_packus_epi16(ab, cd));
  }
  // Pair K's blocks; W holds the weights of pairs K & ~1 and K | 1 in 16
  // bits, w00 w01 w10 w11 each.
  template <int K>
  static void Pair(const std::uint64_t* Entries, std::ptrdiff_t Mirror, const std::int32_t* Index, __m128i W,
                   __m128i& Near, __m128i& Far) {
    constexpr int top = K % 2 * 2;
    const __m128i upper = _mm_shuffle_epi32(W, top * 0x55), lower = _mm_shuffle_epi32(W, (top + 1) * 0x55);
    Near = BlockSums<false>(Entries + Index[K], upper, lower);
    Far = BlockSums<true>(Entries + (Mirror - Index[K]), upper, lower);
  }
  static void Average(const std::uint64_t* Entries, std::ptrdiff_t Mirror, const std::int32_t* Index,
                      const std::uint32_t* Weights, U32& Near, U32& Far) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Weights));
    const __m128i w01 = _mm_unpacklo_epi8(w, _mm_setzero_si128()), w23 = _mm_unpackhi_epi8(w, _mm_setzero_si128());
    __m128i near[4], far[4];
    Pair<0>(Entries, Mirror, Index, w01, near[0], far[0]);
    Pair<1>(Entries, Mirror, Index, w01, near[1], far[1]);
    Pair<2>(Entries, Mirror, Index, w23, near[2], far[2]);
    Pair<3>(Entries, Mirror, Index, w23, near[3], far[3]);
    Near = Ninths(near[0], near[1], near[2], near[3]);
    Far = Ninths(far[0], far[1], far[2], far[3]);
  }
#endif
};

} // namespace

void RenderVector128(const TRenderJob& Job, const TPicture& Picture) { RenderWith<TLanes128>(Job, Picture); }

} // namespace render

#endif
