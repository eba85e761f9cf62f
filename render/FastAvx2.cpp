// The fast renderer with AVX2, eight pairs (d, t) at a time: t to t + 7 of
// one row d, for quadrants 1 and 3 and then for 2 and 4 (FastFrame.h).
//
// Counting a pixel's samples on either side of its boundaries goes in two
// steps. First in fixed point, eight 32-bit lanes: the base position's
// distance from the boundary and each sample offset, both rounded to
// multiples of 2^-28, decide every sample that lies further than about
// 2^-27 from the boundary; nothing else can move those. If some sample of a
// pixel that reads the picture lies closer, the eight pixels are counted
// again in doubles, exactly as the portable engine does (ExactSums.h): the
// double sum decides unless it is the boundary itself, and then the sign of
// its rounding error and whether that survives rounding to 64 bits. Near the
// quarter turns and at tiny angles, where most pixels have samples right on
// an edge, the frame is counted in doubles from the start.
//
// Every function here is compiled for AVX2 by its target attribute alone,
// so that nothing else in the program, inline library code included, can
// end up with AVX2 instructions; DoIt calls RenderAvx2 only where the
// processor has AVX2.
#include "render/ExactSums.h"
#include "render/FastFrame.h"

#ifdef KNOB_RENDER_X86

#include <immintrin.h>

#include <cmath>
#include <cstring>

#define KNOB_AVX2 __attribute__((target("avx2")))

namespace render {

namespace {

// --- doubles, four lanes ---------------------------------------------------

KNOB_AVX2 inline __m256d AbsMask() { return _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFF'FFFF'FFFF'FFFF)); }
KNOB_AVX2 inline __m256d SignMask() { return _mm256_set1_pd(-0.0); }
KNOB_AVX2 inline __m256d ExponentMask() { return _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0'0000'0000'0000)); }

// TwoSumError lane by lane.
KNOB_AVX2 inline __m256d TwoSumError4(__m256d a, __m256d b, __m256d s) {
  const __m256d bPart = _mm256_sub_pd(s, a);
  const __m256d aPart = _mm256_sub_pd(s, bPart);
  return _mm256_add_pd(_mm256_sub_pd(a, aPart), _mm256_sub_pd(b, bPart));
}

// ExtendedSum lane by lane: s, or its even neighbour on the side of the
// error where the error is within a 64-bit half unit of half a spacing and
// s is odd. (Where s is 0 or subnormal the step comes out 0.)
KNOB_AVX2 inline __m256d ExtendedSum4(__m256d a, __m256d b) {
  const __m256d s = _mm256_add_pd(a, b);
  const __m256d r = TwoSumError4(a, b, s);
  const __m256i one = _mm256_set1_epi64x(1);
  const __m256i odd = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_castpd_si256(s), one), one);
  const __m256d u = _mm256_mul_pd(_mm256_and_pd(s, ExponentMask()), _mm256_set1_pd(0x1p-52));
  const __m256d near =
      _mm256_cmp_pd(_mm256_and_pd(r, AbsMask()), _mm256_mul_pd(u, _mm256_set1_pd(0x1p-1 - 0x1p-12)), _CMP_GE_OQ);
  const __m256d step = _mm256_or_pd(u, _mm256_and_pd(r, SignMask())); // u with the sign of r
  return _mm256_add_pd(s, _mm256_and_pd(step, _mm256_and_pd(near, _mm256_castsi256_pd(odd))));
}

// BoundaryNear lane by lane: the integer nearest Mid, but +-1 for |Mid| < 0.5.
KNOB_AVX2 inline __m256d Boundary4(__m256d Mid) {
  const __m256d magnitude =
      _mm256_max_pd(_mm256_round_pd(_mm256_and_pd(Mid, AbsMask()), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
                    _mm256_set1_pd(1.0));
  return _mm256_or_pd(magnitude, _mm256_and_pd(Mid, SignMask()));
}

// HalfUlp64 lane by lane.
KNOB_AVX2 inline __m256d HalfUlp64x4(__m256d B) {
  const __m256d magnitude = _mm256_and_pd(B, AbsMask());
  const __m256d power = _mm256_and_pd(B, ExponentMask());
  const __m256d exact = _mm256_cmp_pd(magnitude, power, _CMP_EQ_OQ);
  return _mm256_mul_pd(power, _mm256_blendv_pd(_mm256_set1_pd(0x1p-64), _mm256_set1_pd(0x1p-65), exact));
}

// Beyond lane by lane, as all-ones 64-bit lanes. Ties (the double sum equal
// to the boundary) are rare except near the quarter turns; they cost the
// rounding error only where some lane has one.
KNOB_AVX2 inline __m256i Beyond4(__m256d P, double Offset, __m256d B, __m256d Hb, __m256d Closed) {
  const __m256d o = _mm256_set1_pd(Offset);
  const __m256d s = _mm256_add_pd(P, o);
  __m256d beyond = _mm256_cmp_pd(s, B, _CMP_GT_OQ);
  const __m256d tie = _mm256_cmp_pd(s, B, _CMP_EQ_OQ);
  if (_mm256_movemask_pd(tie) != 0) {
    const __m256d r = TwoSumError4(P, o, s);
    const __m256d reaches = _mm256_cmp_pd(r, _mm256_xor_pd(Hb, SignMask()), _CMP_GE_OQ); // r >= -Hb
    const __m256d exceeds = _mm256_cmp_pd(r, Hb, _CMP_GT_OQ);                            // r > Hb
    beyond = _mm256_or_pd(beyond, _mm256_and_pd(tie, _mm256_blendv_pd(exceeds, reaches, Closed)));
  }
  return _mm256_castpd_si256(beyond);
}

// Four lanes of 64 bits holding small integers, and the next four, as eight
// 32-bit lanes in order.
KNOB_AVX2 inline __m256i Narrow(__m256i Low, __m256i High) {
  const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i low = _mm256_permutevar8x32_epi32(Low, even);
  const __m256i high = _mm256_permutevar8x32_epi32(High, even);
  return _mm256_permute2x128_si256(low, high, 0x20);
}

// --- one chunk of eight pairs -----------------------------------------------

// Where the samples of eight pixels fall: per lane the lower column (row) of
// the block on each axis, and how many samples lie beyond the boundary in x,
// in y and in both.
struct TCounts {
  __m256i Lx, Ly;
  __m256i Cx, Cy, Cxy;
};

// The eight pixels' base positions and boundaries, by halves of four.
struct TChunk {
  __m256d Bx[2], By[2]; // base positions
  __m256d Betax[2], Betay[2];
};

// Counts in doubles, exactly; the portable engine's Classify, lane by lane.
KNOB_AVX2 void ExactCounts(const TChunk& K, const TQuadrantPair& Q, TCounts& C) {
  __m256i cx[2], cy[2], cxy[2];
  for (int h = 0; h < 2; ++h) {
    const __m256d hx = HalfUlp64x4(K.Betax[h]);
    const __m256d hy = HalfUlp64x4(K.Betay[h]);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d closedX = _mm256_cmp_pd(K.Betax[h], zero, _CMP_GT_OQ);
    const __m256d closedY = _mm256_cmp_pd(K.Betay[h], zero, _CMP_GT_OQ);
    cx[h] = cy[h] = cxy[h] = _mm256_setzero_si256();
    for (int s = 0; s < 9; ++s) {
      const __m256i ux = Beyond4(K.Bx[h], Q.X[s], K.Betax[h], hx, closedX);
      const __m256i uy = Beyond4(K.By[h], Q.Y[s], K.Betay[h], hy, closedY);
      cx[h] = _mm256_sub_epi64(cx[h], ux);
      cy[h] = _mm256_sub_epi64(cy[h], uy);
      cxy[h] = _mm256_sub_epi64(cxy[h], _mm256_and_si256(ux, uy));
    }
  }
  C.Cx = Narrow(cx[0], cx[1]);
  C.Cy = Narrow(cy[0], cy[1]);
  C.Cxy = Narrow(cxy[0], cxy[1]);
}

// Eight 32-bit lanes from two halves of four doubles, converted.
KNOB_AVX2 inline __m256i Convert(__m256d Low, __m256d High) {
  return _mm256_set_m128i(_mm256_cvtpd_epi32(High), _mm256_cvtpd_epi32(Low));
}

// Counts in fixed point where that is sure, else in doubles (see the top).
KNOB_AVX2 void Count(TChunk& K, const TQuadrantPair& Q, const TFastFrame& P, bool Exact, TCounts& C) {
  for (int h = 0; h < 2; ++h) {
    K.Betax[h] = Boundary4(_mm256_add_pd(K.Bx[h], _mm256_set1_pd(Q.MidX)));
    K.Betay[h] = Boundary4(_mm256_add_pd(K.By[h], _mm256_set1_pd(Q.MidY)));
  }
  const __m256i betaX = Convert(K.Betax[0], K.Betax[1]);
  const __m256i betaY = Convert(K.Betay[0], K.Betay[1]);
  // The lower column is B - 1 for B > 0, B for B < 0.
  C.Lx = _mm256_add_epi32(betaX, _mm256_cmpgt_epi32(betaX, _mm256_setzero_si256()));
  C.Ly = _mm256_add_epi32(betaY, _mm256_cmpgt_epi32(betaY, _mm256_setzero_si256()));
  if (Exact) {
    ExactCounts(K, Q, C);
    return;
  }

  const __m256d scale = _mm256_set1_pd(FixedScale);
  const __m256i Dx = Convert(_mm256_mul_pd(_mm256_sub_pd(K.Bx[0], K.Betax[0]), scale),
                             _mm256_mul_pd(_mm256_sub_pd(K.Bx[1], K.Betax[1]), scale));
  const __m256i Dy = Convert(_mm256_mul_pd(_mm256_sub_pd(K.By[0], K.Betay[0]), scale),
                             _mm256_mul_pd(_mm256_sub_pd(K.By[1], K.Betay[1]), scale));
  __m256i cx = _mm256_setzero_si256(), cxMaybe = cx, cy = cx, cyMaybe = cx, cxy = cx;
  for (int s = 0; s < 9; ++s) {
    const __m256i ux = _mm256_cmpgt_epi32(Dx, _mm256_set1_epi32(Q.SureX[s]));
    const __m256i uy = _mm256_cmpgt_epi32(Dy, _mm256_set1_epi32(Q.SureY[s]));
    cx = _mm256_sub_epi32(cx, ux);
    cy = _mm256_sub_epi32(cy, uy);
    cxy = _mm256_sub_epi32(cxy, _mm256_and_si256(ux, uy));
    cxMaybe = _mm256_sub_epi32(cxMaybe, _mm256_cmpgt_epi32(Dx, _mm256_set1_epi32(Q.MaybeX[s])));
    cyMaybe = _mm256_sub_epi32(cyMaybe, _mm256_cmpgt_epi32(Dy, _mm256_set1_epi32(Q.MaybeY[s])));
  }
  const __m256i sure = _mm256_and_si256(_mm256_cmpeq_epi32(cx, cxMaybe), _mm256_cmpeq_epi32(cy, cyMaybe));
  if (_mm256_movemask_epi8(sure) != -1) {
    // Unsure lanes whose block lies wholly in the frame of fill colour come
    // out as fill colour whatever the counts: only the others matter.
    const __m256i lowX = _mm256_set1_epi32(-P.HalfW - 1), highX = _mm256_set1_epi32(P.HalfW);
    const __m256i lowY = _mm256_set1_epi32(-P.HalfH - 1), highY = _mm256_set1_epi32(P.HalfH);
    const __m256i reads = _mm256_andnot_si256(
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(lowX, C.Lx), _mm256_cmpgt_epi32(C.Lx, highX)),
                        _mm256_or_si256(_mm256_cmpgt_epi32(lowY, C.Ly), _mm256_cmpgt_epi32(C.Ly, highY))),
        _mm256_set1_epi32(-1));
    if (_mm256_testz_si256(_mm256_andnot_si256(sure, _mm256_set1_epi32(-1)), reads) == 0) {
      ExactCounts(K, Q, C);
      return;
    }
  }
  C.Cx = cx;
  C.Cy = cy;
  C.Cxy = cxy;
}

// Four pixels' averages from the 2 x 2 blocks starting at Index (four 32-bit
// indices into the framed picture) with weight bytes Top and Bottom (per
// 64-bit lane: the weights of the block's left and right pixel, three times,
// then 0 for the top byte). A gather reads a block row as one 64-bit word;
// shuffled to B0 B1 G0 G1 R0 R1 T0 T1, it meets its weights in pmaddubsw.
KNOB_AVX2 inline __m256i Average4(const TFastFrame& P, __m128i Index, __m256i Top, __m256i Bottom) {
  const auto* top = reinterpret_cast<const long long*>(P.Framed);
  const auto* bottom = reinterpret_cast<const long long*>(P.Framed + P.FramedWidth);
  const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                                              7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i upper = _mm256_shuffle_epi8(_mm256_i32gather_epi64(top, Index, 4), interleave);
  const __m256i lower = _mm256_shuffle_epi8(_mm256_i32gather_epi64(bottom, Index, 4), interleave);
  const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(upper, Top), _mm256_maddubs_epi16(lower, Bottom));
  // Sums up to 2295 divided by 9, rounded down: (x * 7282) >> 16 is x / 9
  // for every x up to 2295 (the error x * 3.4e-6 stays below 1/9).
  return _mm256_mulhi_epu16(sum, _mm256_set1_epi16(7282));
}

// Weight bytes for Average4 from 16-bit weight pairs (left | right << 8) in
// eight 32-bit lanes: the pairs of lanes 0, 1, 4, 5 (First) or 2, 3, 6, 7.
KNOB_AVX2 inline __m256i Spread(__m256i Pairs, bool First) {
  const __m256i first = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, -1, -1, 4, 5, 4, 5, 4, 5, -1, -1, 0, 1, 0, 1, 0, 1, -1, -1,
                                         4, 5, 4, 5, 4, 5, -1, -1);
  const __m256i second = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, -1, -1, 12, 13, 12, 13, 12, 13, -1, -1, 8, 9, 8, 9, 8, 9,
                                          -1, -1, 12, 13, 12, 13, 12, 13, -1, -1);
  return _mm256_shuffle_epi8(Pairs, First ? first : second);
}

// Eight pixels, in lane order, from eight blocks and their weights.
KNOB_AVX2 inline __m256i Average8(const TFastFrame& P, __m256i Index, __m256i Top, __m256i Bottom) {
  // Lanes 0, 1, 4, 5 and 2, 3, 6, 7 go together: pmaddubsw's results of the
  // two then pack (packus works per 128 bits) straight into lane order.
  const __m256i grouped = _mm256_permute4x64_epi64(Index, 0xD8);
  const __m256i a = Average4(P, _mm256_castsi256_si128(grouped), Spread(Top, true), Spread(Bottom, true));
  const __m256i b = Average4(P, _mm256_extracti128_si256(grouped, 1), Spread(Top, false), Spread(Bottom, false));
  return _mm256_packus_epi16(a, b);
}

KNOB_AVX2 inline __m256i Reversed(__m256i V) {
  return _mm256_permutevar8x32_epi32(V, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

// Stores eight pixels of t = T to T + 7 at Row[H + t] (Rising) or Row[H - t],
// only those with t <= H.
KNOB_AVX2 inline void Store(std::uint32_t* Row, int H, int T, bool Rising, __m256i Pixels) {
  if (T + 7 <= H) {
    if (Rising) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Row + H + T), Pixels);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(Row + H - T - 7), Reversed(Pixels));
    return;
  }
  alignas(32) std::uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), Pixels);
  for (int i = 0; T + i <= H; ++i) Row[Rising ? H + T + i : H - T - i] = lanes[i];
}

struct TRowPass {
  const TQuadrantPair* Q;
  double DC, DS;
  bool ExactSums, ExactCounts;
  bool First; // quadrants 1 and 3; else 2 and 4
};

// Pixels t to t + 7 of one row and one pair of quadrants.
KNOB_AVX2 void Chunk(const TFastFrame& P, const TRowPass& R, int T, std::uint32_t* Below, std::uint32_t* Above,
                     bool CentreRow) {
  TChunk k;
  // Quadrants 1 and 3: bx = TC + DS, by = DC - TS; 2 and 4: bx = DS - TC,
  // by = DC + TS (quadrants 3 and 4 are the negatives).
  const __m256d flipT = R.First ? _mm256_setzero_pd() : SignMask();
  const __m256d flipS = R.First ? SignMask() : _mm256_setzero_pd();
  const __m256d dc = _mm256_set1_pd(R.DC), ds = _mm256_set1_pd(R.DS);
  __m256d outside = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d farX = _mm256_set1_pd(P.HalfW + 2), farY = _mm256_set1_pd(P.HalfH + 2);
  for (int h = 0; h < 2; ++h) {
    const __m256d tc = _mm256_xor_pd(_mm256_loadu_pd(P.TC + T + 4 * h), flipT);
    const __m256d ts = _mm256_xor_pd(_mm256_loadu_pd(P.TS + T + 4 * h), flipS);
    k.Bx[h] = R.ExactSums ? ExtendedSum4(ds, tc) : _mm256_add_pd(ds, tc);
    k.By[h] = R.ExactSums ? ExtendedSum4(dc, ts) : _mm256_add_pd(dc, ts);
    // As in the portable engine: far from the picture, a pair is fill colour.
    outside = _mm256_and_pd(outside, _mm256_or_pd(_mm256_cmp_pd(_mm256_and_pd(k.Bx[h], AbsMask()), farX, _CMP_GT_OQ),
                                                  _mm256_cmp_pd(_mm256_and_pd(k.By[h], AbsMask()), farY, _CMP_GT_OQ)));
  }
  __m256i near, far;
  if (_mm256_movemask_pd(outside) == 0xF) {
    near = far = _mm256_set1_epi32(static_cast<int>(P.Fill));
  } else {
    TCounts c;
    Count(k, *R.Q, P, R.ExactCounts, c);
    // Weights of the block's pixels, [row][column]: w00 = 9 - cx - cy + cxy,
    // w01 = cx - cxy, w10 = cy - cxy, w11 = cxy.
    const __m256i w01 = _mm256_sub_epi32(c.Cx, c.Cxy);
    const __m256i w10 = _mm256_sub_epi32(c.Cy, c.Cxy);
    const __m256i w00 = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_set1_epi32(9), c.Cx), w10);
    const __m256i w11 = c.Cxy;
    const __m256i nearTop = _mm256_or_si256(w00, _mm256_slli_epi32(w01, 8));
    const __m256i nearBottom = _mm256_or_si256(w10, _mm256_slli_epi32(w11, 8));
    // The reflected block: its top row and left column take the others' weights.
    const __m256i farTop = _mm256_or_si256(w11, _mm256_slli_epi32(w10, 8));
    const __m256i farBottom = _mm256_or_si256(w01, _mm256_slli_epi32(w00, 8));
    const __m256i x =
        _mm256_min_epi32(_mm256_max_epi32(c.Lx, _mm256_set1_epi32(-P.HalfW - 2)), _mm256_set1_epi32(P.HalfW + 1));
    const __m256i y =
        _mm256_min_epi32(_mm256_max_epi32(c.Ly, _mm256_set1_epi32(-P.HalfH - 2)), _mm256_set1_epi32(P.HalfH + 1));
    const __m256i index = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(P.Centre)),
                                                            _mm256_mullo_epi32(y, _mm256_set1_epi32(P.FramedWidth))),
                                           x);
    const __m256i mirrored = _mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(P.Mirror)), index);
    near = Average8(P, index, nearTop, nearBottom);
    far = Average8(P, mirrored, farTop, farBottom);
  }
  const int H = P.H;
  if (R.First) {
    Store(Below, H, T, true, near); // quadrant 1
    Store(Above, H, T, false, far); // quadrant 3
  } else {
    // Quadrant 2 comes after 3 here, not before: on the centre row, where
    // the two write the same pixels, it is left out.
    if (!CentreRow) Store(Below, H, T, false, near);
    Store(Above, H, T, true, far); // quadrant 4
  }
}

KNOB_AVX2 void Render(const TFrame& F) {
  const TFastFrame& P = PrepareFastFrame(F);
  const int H = P.H;
  // Within a 2^-30 of a quarter turn nearly every pixel has samples closer to
  // an edge than fixed point can tell: count in doubles from the start.
  const bool exactCounts = std::fabs(F.C) < 0x1p-30 || std::fabs(F.S) < 0x1p-30;
  for (int d = 0; d <= H; ++d) {
    std::uint32_t* below = RowOf(F.TargetRow0, F.TargetStride, H + d);
    std::uint32_t* above = RowOf(F.TargetRow0, F.TargetStride, H - d);
    for (int pair = 0; pair < 2; ++pair) {
      const TRowPass r{&P.Pairs[pair], P.TC[d], P.TS[d], P.ExactSums[d] != 0, exactCounts, pair == 0};
      for (int t = 0; t <= H; t += 8) Chunk(P, r, t, below, above, d == 0);
    }
  }
}

} // namespace

// Not itself compiled for AVX2: a declaration and a definition with different
// targets would be two versions of the function to C++ compilers.
void RenderAvx2(const TFrame& F) { Render(F); }

} // namespace render

#endif
