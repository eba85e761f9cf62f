// The fast renderer with AVX2, eight pairs (d, t) at a time: t to t + 7 of
// one row d, for one diagonal and then the other, in the row loop of
// FastRows.h, with the two-step counting of FastPlan.h: in floats first, in
// doubles where a sample of a pixel that reads the picture lies too close to
// the boundary to call.
//
// The picture is read as stacked pixels (TStacked), so that a 2 x 2 block is
// one 16-byte load, and weighted with pmaddubsw: both pixels of a diagonal
// at once, the reflected block with the weights in reverse order. The stacked
// picture is built from the picture, and built again only when a frame finds
// the picture or the fill colour changed.
//
// Every function here is compiled for AVX2 by its target attribute alone,
// so that nothing else in the program, inline library code included, can
// end up with AVX2 instructions; DoIt calls RenderAvx2 only where the
// processor has AVX2.
#include "render/Engines.h"
#include "render/ExactSums.h"
#include "render/FastPlan.h"
#include "render/FastRows.h"

#ifdef KNOB_RENDER_X86

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#define KNOB_AVX2 __attribute__((target("avx2")))

namespace render {

namespace {

// --- doubles, four lanes -------------------------------------------------------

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

// HalfUlp64 lane by lane.
KNOB_AVX2 inline __m256d HalfUlp64x4(__m256d B) {
  const __m256d magnitude = _mm256_and_pd(B, AbsMask());
  const __m256d power = _mm256_and_pd(B, ExponentMask());
  const __m256d exact = _mm256_cmp_pd(magnitude, power, _CMP_EQ_OQ);
  return _mm256_mul_pd(power, _mm256_blendv_pd(_mm256_set1_pd(0x1p-64), _mm256_set1_pd(0x1p-65), exact));
}

// Beyond lane by lane, as all-ones 64-bit lanes. Ties (the double sum equal
// to the boundary) cost the rounding error only where some lane has one.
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

// Two times four 64-bit lanes (all ones or zero) as eight 32-bit lanes in order.
KNOB_AVX2 inline __m256i Narrow(__m256i Low, __m256i High) {
  const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(Low, even), _mm256_permutevar8x32_epi32(High, even),
                                   0x20);
}

// --- floats, eight lanes -------------------------------------------------------

KNOB_AVX2 inline __m256 AbsMaskF() { return _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFF'FFFF)); }

// BoundaryNear lane by lane: the integer nearest Mid, but +-1 for |Mid| < 0.5.
KNOB_AVX2 inline __m256 Boundary8(__m256 Mid) {
  const __m256 magnitude =
      _mm256_max_ps(_mm256_round_ps(_mm256_and_ps(Mid, AbsMaskF()), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
                    _mm256_set1_ps(1.0f));
  return _mm256_or_ps(magnitude, _mm256_and_ps(Mid, _mm256_set1_ps(-0.0f)));
}

// One axis of eight pixels placed in floats.
struct TAxis8 {
  __m256 D;    // distance of the base position from the boundary
  __m256 Beta; // the boundary
  __m256i Low; // the lower column (row) of the block
};

// One axis of eight pixels from their float base positions.
KNOB_AVX2 inline TAxis8 Place(__m256 Base, __m256 Mid) {
  TAxis8 a;
  a.Beta = Boundary8(_mm256_add_ps(Base, Mid));
  a.D = _mm256_sub_ps(Base, a.Beta);
  const __m256i beta = _mm256_cvtps_epi32(a.Beta);
  a.Low = _mm256_add_epi32(beta, _mm256_cmpgt_epi32(beta, _mm256_setzero_si256())); // B - 1 for B > 0
  return a;
}

// --- one group of eight pairs --------------------------------------------------

// What stays the same for a frame, broadcast to all lanes once: for each
// diagonal the thresholds of its samples, and the picture's bounds.
struct TGroupConstants {
  const TDiagonal* Q;
  __m256 MidX, MidY;
  __m256 AboveX[9], AboveY[9];
  __m256 BelowX[9], BelowY[9];
  // The fixed-point thresholds (TFixedAxis): Sure in 16-bit lanes in the
  // order of pairs (Pairs16), Next as the tables of x in the lower half and
  // of y in the upper half.
  __m256i Sure[9];
  __m256i NextLow, NextHigh;
  bool SameEnd; // along a grid row the runs beyond on x and on y start at the same end
  // In a frame a quarter turn from the picture's axes (TAxisTies) or near
  // one (TNearTies): the lanes (in the order of pairs) whose tied samples
  // stand one in each grid row, and the others. Near one: the thresholds of
  // the tied samples, and the signs of the lanes' fractions (quadrant 1: +x,
  // -y; quadrant 2: -x, +y).
  __m256i Spread, Unspread;
  __m256i NearBeyond[3], NearNotBeyond[3], NearSign;
};

struct TFrameConstants {
  TGroupConstants Diagonals[2];
  __m256i ReadsX, ReadsY;   // -HalfW - 1 (-HalfH - 1): the lowest block column that reads the picture
  __m256i HalfW, HalfH;     // the highest
  __m256i ClampX, ClampY;   // -HalfW - 2 (-HalfH - 2): the lowest block column in the border
  __m256i ClampX1, ClampY1; // HalfW + 1 (HalfH + 1): the highest
  __m256i Centre, StackedWidth;
  // The same bounds in 16-bit lanes in the order of pairs (Pairs16): Reads
  // and Half those that read the picture, ClampLow and ClampHigh the
  // border's; IndexSteps 1 and the stacked width in each 32-bit lane.
  __m256i Reads, Half, ClampLow, ClampHigh, IndexSteps;
  __m256i Fill;
  // Near a quarter turn (TNearTies): the 16-bit lane of t = 0 on the axis
  // whose lane term is tiny, in the order of pairs.
  __m256i NearLaneZero;
  // Whether groups are counted in fixed point first: not in a frame near a
  // quarter turn whose tied samples neither TAxisTies nor TNearTies take
  // (frames more than about 8,000 pixels across): there nearly every group
  // has samples closer to an edge than fixed point resolves, and goes
  // straight to the exact counting.
  bool FixedFirst;
};

// One axis's tied samples for a row (TAxisTies): where the tiny term is the
// row's, the tied bits by the class of each lane's B, as a byte table; else
// the row's class's limit on t (plus one), Kept and Moved in every lane.
struct TTieRow {
  __m256i Table;
  __m256i Limit, Kept, Moved;
};

struct TRowPass {
  const TGroupConstants* G;
  const TRowSpan* Span;
  __m256 DC, DS;          // d x C and d x S in floats
  __m256i FixedX, FixedY; // DS + MidHalf and DC + MidHalf in 16.16 fixed point
  TTieRow TiesX, TiesY;   // where the plan's AxisFrame
  // Where its NearAxis (TNearTies): the row's fractions in the order of
  // pairs, the tables of the lanes' fractions (at d = 0 one axis's decided
  // values), and the value that decides lane t = 0 of the other axis.
  __m256i NearRow;
  const std::int16_t* NearLaneX;
  const std::int16_t* NearLaneY;
  __m256i NearLaneZero;
};

// The exact base positions of the group's pixels, by halves of four.
KNOB_AVX2 void ExactBases(const TFastPlan& P, const TRowPass& R, int T, __m256d (&X)[2], __m256d (&Y)[2]) {
  const TRowSpan& span = *R.Span;
  const __m256d flipT = span.First ? _mm256_setzero_pd() : SignMask();
  const __m256d flipS = span.First ? SignMask() : _mm256_setzero_pd();
  const __m256d dc = _mm256_set1_pd(span.DC), ds = _mm256_set1_pd(span.DS);
  for (int h = 0; h < 2; ++h) {
    const __m256d tc = _mm256_xor_pd(_mm256_loadu_pd(P.TC + T + 4 * h), flipT);
    const __m256d ts = _mm256_xor_pd(_mm256_loadu_pd(P.TS + T + 4 * h), flipS);
    X[h] = span.ExactSums ? ExtendedSum4(ds, tc) : _mm256_add_pd(ds, tc);
    Y[h] = span.ExactSums ? ExtendedSum4(dc, ts) : _mm256_add_pd(dc, ts);
  }
}

// Four lanes of one axis ready for exact decisions: the base, the boundary
// B and what Beyond needs, and the base's distance from the boundary, which
// is exact where |base| >= 1 (a multiple of the base's spacing below 2).
// There a sample at offset o lies beyond the boundary exactly if the double
// g = D + o exceeds Threshold (-Hb for B > 0, Hb for B < 0): g has the sign
// of the exact D + o, and rounding to double is monotone and keeps +-Hb, so
// only g == Threshold leaves the answer open, and Beyond settles that.
struct TExactHalf {
  __m256d Base, Beta, Hb, Closed, D, Threshold;
  bool Exact; // D exact in every lane
};

KNOB_AVX2 inline TExactHalf ExactHalf(__m256d Base, __m128 Beta) {
  TExactHalf e;
  e.Base = Base;
  e.Beta = _mm256_cvtps_pd(Beta);
  e.Hb = HalfUlp64x4(e.Beta);
  e.Closed = _mm256_cmp_pd(e.Beta, _mm256_setzero_pd(), _CMP_GT_OQ);
  e.D = _mm256_sub_pd(Base, e.Beta);
  e.Threshold = _mm256_blendv_pd(e.Hb, _mm256_xor_pd(e.Hb, SignMask()), e.Closed);
  e.Exact = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_and_pd(Base, AbsMask()), _mm256_set1_pd(1.0), _CMP_LT_OQ)) == 0;
  return e;
}

KNOB_AVX2 inline __m256i Exactly(const TExactHalf& E, double Offset) {
  if (E.Exact) {
    const __m256d g = _mm256_add_pd(E.D, _mm256_set1_pd(Offset));
    if (_mm256_movemask_pd(_mm256_cmp_pd(g, E.Threshold, _CMP_EQ_OQ)) == 0)
      return _mm256_castpd_si256(_mm256_cmp_pd(g, E.Threshold, _CMP_GT_OQ));
  }
  return Beyond4(E.Base, Offset, E.Beta, E.Hb, E.Closed);
}

struct TCounts {
  __m256i X, Y, Both; // samples beyond the boundary in x, in y, in both
};

// The base positions of a group in floats. Quadrants 1 and 3: bx = TC + DS,
// by = DC - TS; 2 and 4: bx = DS - TC, by = DC + TS (quadrants 3 and 4 are
// the negatives).
KNOB_AVX2 inline void FloatBases(const TFastPlan& P, const TRowPass& R, int T, __m256& X, __m256& Y) {
  const __m256 flip = _mm256_set1_ps(-0.0f);
  const __m256 tc = _mm256_loadu_ps(P.TCf + T);
  const __m256 ts = _mm256_loadu_ps(P.TSf + T);
  const bool first = R.Span->First;
  X = _mm256_add_ps(R.DS, first ? tc : _mm256_xor_ps(tc, flip));
  Y = _mm256_add_ps(R.DC, first ? _mm256_xor_ps(ts, flip) : ts);
}

// Lanes whose block reads the picture: the others lie wholly in the border
// of fill colour and come out as fill colour whatever the counts.
KNOB_AVX2 inline __m256i Reads(const TFrameConstants& K, const TAxis8& X, const TAxis8& Y) {
  const __m256i outX = _mm256_or_si256(_mm256_cmpgt_epi32(K.ReadsX, X.Low), _mm256_cmpgt_epi32(X.Low, K.HalfW));
  const __m256i outY = _mm256_or_si256(_mm256_cmpgt_epi32(K.ReadsY, Y.Low), _mm256_cmpgt_epi32(Y.Low, K.HalfH));
  return _mm256_andnot_si256(_mm256_or_si256(outX, outY), _mm256_set1_epi32(-1));
}

// The counts of a group with undecided samples, exactly: out of the way of
// the common case, which never needs them, and placing the pixels afresh.
// Each sample is surely beyond the boundary, surely not, or, where some lane
// whose block reads the picture is undecided, decided exactly for all lanes.
KNOB_AVX2 inline TCounts ExactCountsOf(const TFastPlan& P, const TFrameConstants& K, const TRowPass& R, int T,
                                       const TAxis8& x, const TAxis8& y) {
  const TGroupConstants& G = *R.G;
  const TDiagonal& Q = *G.Q;
  const __m256i reads = Reads(K, x, y);
  __m256d bx[2], by[2];
  ExactBases(P, R, T, bx, by);
  const TExactHalf x0 = ExactHalf(bx[0], _mm256_castps256_ps128(x.Beta));
  const TExactHalf x1 = ExactHalf(bx[1], _mm256_extractf128_ps(x.Beta, 1));
  const TExactHalf y0 = ExactHalf(by[0], _mm256_castps256_ps128(y.Beta));
  const TExactHalf y1 = ExactHalf(by[1], _mm256_extractf128_ps(y.Beta, 1));
  TCounts c{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
#pragma GCC unroll 9
  for (int s = 0; s < 9; ++s) {
    __m256i mx = _mm256_castps_si256(_mm256_cmp_ps(x.D, G.AboveX[s], _CMP_GT_OQ));
    __m256i my = _mm256_castps_si256(_mm256_cmp_ps(y.D, G.AboveY[s], _CMP_GT_OQ));
    const __m256i maybeX = _mm256_castps_si256(_mm256_cmp_ps(x.D, G.BelowX[s], _CMP_GT_OQ));
    const __m256i maybeY = _mm256_castps_si256(_mm256_cmp_ps(y.D, G.BelowY[s], _CMP_GT_OQ));
    if (!_mm256_testz_si256(_mm256_andnot_si256(mx, maybeX), reads))
      mx = Narrow(Exactly(x0, Q.X[s]), Exactly(x1, Q.X[s]));
    if (!_mm256_testz_si256(_mm256_andnot_si256(my, maybeY), reads))
      my = Narrow(Exactly(y0, Q.Y[s]), Exactly(y1, Q.Y[s]));
    c.X = _mm256_sub_epi32(c.X, mx);
    c.Y = _mm256_sub_epi32(c.Y, my);
    c.Both = _mm256_sub_epi32(c.Both, _mm256_and_si256(mx, my));
  }
  return c;
}

// The weights of a block as one word: top left, top right, bottom left,
// bottom right in its bytes (each a count of samples, at most 9).
KNOB_AVX2 inline __m256i PackWeights(__m256i Cx, __m256i Cy, __m256i Cxy) {
  // w00 = 9 - cx - cy + cxy, w01 = cx - cxy, w10 = cy - cxy, w11 = cxy.
  const __m256i w01 = _mm256_sub_epi32(Cx, Cxy);
  const __m256i w10 = _mm256_sub_epi32(Cy, Cxy);
  const __m256i w00 = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_set1_epi32(9), Cx), w10);
  return _mm256_or_si256(_mm256_or_si256(w00, _mm256_slli_epi32(w01, 8)),
                         _mm256_or_si256(_mm256_slli_epi32(w10, 16), _mm256_slli_epi32(Cxy, 24)));
}

// The picture as the AVX2 engine reads it: the bordered picture of
// FastPlan.h as stacked pixels, entry (x, y) holding bordered pixels (x, y)
// and (x, y + 1) in 64 bits, so that a 2 x 2 block is the 16 bytes of entries
// (x, y) and (x + 1, y). Entry indices follow the bordered picture's, with
// Width for its row length.
struct TStacked {
  const std::uint64_t* Entries = nullptr; // with two entries before and four after the picture's
  int Width = 0;
  std::ptrdiff_t Centre = 0; // entry of the picture's centre pixel
  std::ptrdiff_t Mirror = 0; // a block's index plus its reflection's
};

// The weighted sums of one pair's two blocks, [near | far], each as B, G, R,
// 0 in 32 bits. Near points at the near block, Far two entries before the far
// block; Weights holds the pair's packed weights as dword K of both halves.
// A block's four pixels, loaded as top left, bottom left, top right, bottom
// right, are shuffled to B00 B01 B10 B11 G00 ... R11, top bytes last; the weights go in the same order, 0
// for the top bytes, the reflected block's top left pixel taking the bottom
// right weight, and so on.
template <int K>
KNOB_AVX2 inline __m256i PairSums(const std::uint64_t* Near, const std::uint64_t* Far, __m256i Weights) {
  // 32 bytes each from the near block on and up to the far block's end, one
  // block kept from each: loads and a blend, no shuffle of 128-bit halves.
  const __m256i blocks = _mm256_blend_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Near)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Far)), 0xF0);
  const __m256i pixels = _mm256_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15, 0, 8, 4, 12, 1, 9, 5,
                                          13, 2, 10, 6, 14, 3, 11, 7, 15);
  constexpr char k = 4 * K;
  const __m256i spread =
      _mm256_setr_epi8(k, k + 1, k + 2, k + 3, k, k + 1, k + 2, k + 3, k, k + 1, k + 2, k + 3, -1, -1, -1, -1, k + 3,
                       k + 2, k + 1, k, k + 3, k + 2, k + 1, k, k + 3, k + 2, k + 1, k, -1, -1, -1, -1);
  const __m256i px = _mm256_shuffle_epi8(blocks, pixels);
  const __m256i products = _mm256_maddubs_epi16(px, _mm256_shuffle_epi8(Weights, spread));
  return _mm256_madd_epi16(products, _mm256_set1_epi16(1));
}

// A classified group of eight pairs: per lane the index of the quadrant 1
// (or 2) block in the stacked picture, and the packed weights of pairs 0 to
// 3 in both halves of W0123, of 4 to 7 in W4567.
struct TGroup {
  __m256i Index, W0123, W4567;
};

// The averages of the eight pairs' blocks. Near gets the quadrant 1 (2)
// pixels, Far the reflected ones, both in lane order.
KNOB_AVX2 inline void Average(const TStacked& V, const TGroup& G, __m256i& Near, __m256i& Far) {
  // The far block of a pair is loaded from two entries before it (see
  // PairSums): Mirror - 2 - index. The indices are taken lane by lane, and
  // the far blocks' addresses from them.
  alignas(32) std::int32_t near[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(near), G.Index);
  const std::uint64_t* const e = V.Entries;
  const std::uint64_t* const mirror = e + (V.Mirror - 2); // may lie before the picture: only ever moved back into it
  const __m256i w0123 = G.W0123, w4567 = G.W4567;
  const __m256i s0 = PairSums<0>(e + near[0], mirror - near[0], w0123);
  const __m256i s1 = PairSums<1>(e + near[1], mirror - near[1], w0123);
  const __m256i s2 = PairSums<2>(e + near[2], mirror - near[2], w0123);
  const __m256i s3 = PairSums<3>(e + near[3], mirror - near[3], w0123);
  const __m256i s4 = PairSums<0>(e + near[4], mirror - near[4], w4567);
  const __m256i s5 = PairSums<1>(e + near[5], mirror - near[5], w4567);
  const __m256i s6 = PairSums<2>(e + near[6], mirror - near[6], w4567);
  const __m256i s7 = PairSums<3>(e + near[7], mirror - near[7], w4567);
  // Sums up to 2295 divided by 9, rounded down: (x * 7282) >> 16 is x / 9
  // for every x up to 2295 (the error x * 3.4e-6 stays below 1/9).
  const __m256i ninth = _mm256_set1_epi16(7282);
  const __m256i p01 = _mm256_mulhi_epu16(_mm256_packus_epi32(s0, s1), ninth); // near 0, 1 | far 0, 1
  const __m256i p23 = _mm256_mulhi_epu16(_mm256_packus_epi32(s2, s3), ninth);
  const __m256i p45 = _mm256_mulhi_epu16(_mm256_packus_epi32(s4, s5), ninth);
  const __m256i p67 = _mm256_mulhi_epu16(_mm256_packus_epi32(s6, s7), ninth);
  const __m256i p0123 = _mm256_packus_epi16(p01, p23); // near 0-3 | far 0-3
  const __m256i p4567 = _mm256_packus_epi16(p45, p67);
  Near = _mm256_permute2x128_si256(p0123, p4567, 0x20);
  Far = _mm256_permute2x128_si256(p0123, p4567, 0x31);
}

KNOB_AVX2 inline __m256i Reversed(__m256i V) {
  return _mm256_permutevar8x32_epi32(V, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

// Stores eight pixels of t = T to T + 7 at Row[H + t] (Rising) or Row[H - t],
// only those with t <= H (fewer only in frames less than 15 pixels wide).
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

// The block indices and packed weights of a group from its counts.
KNOB_AVX2 inline void Finish(const TFrameConstants& K, const TAxis8& X, const TAxis8& Y, __m256i Cx, __m256i Cy,
                             __m256i Cxy, TGroup& G) {
  const __m256i lx = _mm256_min_epi32(_mm256_max_epi32(X.Low, K.ClampX), K.ClampX1);
  const __m256i ly = _mm256_min_epi32(_mm256_max_epi32(Y.Low, K.ClampY), K.ClampY1);
  G.Index = _mm256_add_epi32(_mm256_add_epi32(K.Centre, _mm256_mullo_epi32(ly, K.StackedWidth)), lx);
  const __m256i weights = PackWeights(Cx, Cy, Cxy);
  G.W0123 = _mm256_permute2x128_si256(weights, weights, 0x00);
  G.W4567 = _mm256_permute2x128_si256(weights, weights, 0x11);
}

// Where the samples of pairs t to t + 7 of a row fall, placed in floats and
// counted exactly: per lane the index of the quadrant 1 (or 2) block in the
// stacked picture and its packed weights. For the groups that the fixed-point
// counting leaves open, and frames too large for it.
KNOB_AVX2 __attribute__((noinline)) void ExactClassify(const TFastPlan& P, const TFrameConstants& K, const TRowPass& R,
                                                       int T, TGroup& G) {
  __m256 fx, fy;
  FloatBases(P, R, T, fx, fy);
  const TAxis8 x = Place(fx, R.G->MidX);
  const TAxis8 y = Place(fy, R.G->MidY);
  const TCounts c = ExactCountsOf(P, K, R, T, x, y);
  Finish(K, x, y, c.X, c.Y, c.Both, G);
}

// The 16-bit halves of eight 16.16 fixed-point x and eight y positions, in
// the order of pairs: per 128 bits, the four x of its pairs, then their four
// y. Fractions holds the low halves, Integers the high ones.
KNOB_AVX2 inline void SplitPairs16(__m256i X, __m256i Y, __m256i& Fractions, __m256i& Integers) {
  // Per 128 bits: the four low halves, then the four high halves.
  const __m256i split = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, //
                                         0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
  const __m256i x = _mm256_shuffle_epi8(X, split), y = _mm256_shuffle_epi8(Y, split);
  Fractions = _mm256_unpacklo_epi64(x, y);
  Integers = _mm256_unpackhi_epi64(x, y);
}

// 16-bit lanes in the order of pairs as the lanes of the counting: the eight
// x in the lower half, the eight y in the upper half.
KNOB_AVX2 inline __m256i Axes16(__m256i Pairs) { return _mm256_permute4x64_epi64(Pairs, 0xD8); }

// X in the 16-bit lanes of the x of the pairs, Y in those of the y.
KNOB_AVX2 inline __m256i Pairs16(int X, int Y) {
  const auto x = static_cast<short>(X), y = static_cast<short>(Y);
  return _mm256_setr_epi16(x, x, x, x, y, y, y, y, x, x, x, x, y, y, y, y);
}

KNOB_AVX2 inline TTieRow TieRow(const TAxisTies& A, int D) {
  TTieRow r;
  if (A.FromRow) {
    const __m128i limit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A.Limit));
    const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A.Kept));
    const __m128i moved = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A.Moved));
    const __m128i stays = _mm_cmpeq_epi8(_mm_max_epu8(_mm_set1_epi8(static_cast<char>(D)), limit), limit); // d <= limit
    r.Table = _mm256_broadcastsi128_si256(_mm_blendv_epi8(moved, kept, stays));
  } else {
    const int c = ClassOf(D);
    r.Limit = _mm256_set1_epi32(A.Limit[c] + 1);
    r.Kept = _mm256_set1_epi32(A.Kept[c]);
    r.Moved = _mm256_set1_epi32(A.Moved[c]);
  }
  return r;
}

// The tied samples beyond the boundary of pairs t to t + 7, three bits a lane.
KNOB_AVX2 inline __m256i TiedBits(const TFastPlan& P, const TAxisTies& A, const TTieRow& R, int T) {
  if (A.FromRow)
    return _mm256_shuffle_epi8(R.Table, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P.LaneClass + T)));
  const __m256i t = _mm256_add_epi32(_mm256_set1_epi32(T), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  return _mm256_blendv_epi8(R.Moved, R.Kept, _mm256_cmpgt_epi32(R.Limit, t));
}

// Where the samples of pairs t to t + 7 of a row fall, counted in fixed point
// (TFixedAxis), both axes at once in 16-bit lanes: x in the lower half, y in
// the upper. Sets Index and Weights as ExactClassify does and returns true,
// or returns false where some sample of a lane whose block reads the picture
// lies too close to its boundary to call.
KNOB_AVX2 inline bool FixedClassify(const TFastPlan& P, const TFrameConstants& K, const TRowPass& R, int T,
                                    TGroup& Group) {
  const TGroupConstants& G = *R.G;
  const __m256i tc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P.FixedTC + T));
  const __m256i ts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P.FixedTS + T));
  // bx = DS + TC, by = DC - TS for quadrant 1; bx = DS - TC, by = DC + TS for 2.
  const bool first = R.Span->First;
  const __m256i ux = first ? _mm256_add_epi32(R.FixedX, tc) : _mm256_sub_epi32(R.FixedX, tc);
  const __m256i uy = first ? _mm256_sub_epi32(R.FixedY, ts) : _mm256_add_epi32(R.FixedY, ts);
  // From here on both axes at once, in 16-bit lanes in the order of pairs
  // (SplitPairs16): the boundaries B (the integer parts) and g, the fractions
  // less 2^15 (for signed comparisons).
  __m256i fractions, b;
  SplitPairs16(ux, uy, fractions, b);
  const __m256i zero = _mm256_setzero_si256();
  // Where B is 0, the column of 0 reaches from -1 to 1 and the pixel's
  // samples all lie in it: B stays 0, g becomes 2^16 - 1 (every sample beyond
  // the boundary), and the block's lower column is -1.
  const __m256i atZero = _mm256_cmpeq_epi16(b, zero);
  const __m256i g = _mm256_xor_si256(_mm256_or_si256(fractions, atZero), _mm256_set1_epi16(-0x8000));
  // The lower column (row) of the block: B - 1 for B >= 0, B for B < 0 (a
  // boundary B < 0 belongs to the column below it).
  const __m256i low = _mm256_sub_epi16(_mm256_add_epi16(b, _mm256_set1_epi16(-1)), _mm256_cmpgt_epi16(zero, b));
  // Blocks wholly in the border, on either axis: both of a pair's lanes set.
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi16(K.Reads, low), _mm256_cmpgt_epi16(low, K.Half));
  const __m256i out = _mm256_or_si256(outside, _mm256_shuffle_epi32(outside, 0x4E));
  // Row by row of the 3 x 3 grid: along a row the offsets are monotone, so
  // the samples beyond the boundary are the first or the last ones on each
  // axis, and those beyond on both axes are the shorter run where both runs
  // start at the same end, else what the two runs overlap.
  __m256i rows[3];
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    __m256i r = zero;
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j) r = _mm256_sub_epi16(r, _mm256_cmpgt_epi16(g, G.Sure[3 * i + j]));
    rows[i] = r;
  }
  const __m256i counted = _mm256_add_epi16(_mm256_add_epi16(rows[0], rows[1]), rows[2]);
  // Open where g lies above the least low threshold of the samples not
  // surely beyond: Next[counted], read bytewise from the tables of the x in
  // the lower half and the y in the upper half (Axes16), off the way of the
  // counts.
  const __m256i countedAxes = Axes16(counted);
  const __m256i next = _mm256_or_si256(
      _mm256_shuffle_epi8(G.NextLow, _mm256_or_si256(countedAxes, _mm256_set1_epi16(-0x8000))),
      _mm256_shuffle_epi8(G.NextHigh, _mm256_or_si256(_mm256_slli_epi16(countedAxes, 8), _mm256_set1_epi16(0x80))));
  __m256i open = _mm256_cmpgt_epi16(Axes16(g), next);
  // Near a quarter turn, the tied samples beyond the boundary, as masks
  // (TNearTies): q from the row's and the lane's fractions, every sample
  // beyond where B is 0; open where q lies too near a threshold.
  __m256i nearBeyond[3];
  if (P.NearAxis) {
    const __m128i laneX = _mm_loadu_si128(reinterpret_cast<const __m128i*>(R.NearLaneX + T));
    const __m128i laneY = _mm_loadu_si128(reinterpret_cast<const __m128i*>(R.NearLaneY + T));
    const __m256i lane = _mm256_setr_m128i(_mm_unpacklo_epi64(laneX, laneY), _mm_unpackhi_epi64(laneX, laneY));
    __m256i q = _mm256_add_epi16(R.NearRow, _mm256_sign_epi16(lane, G.NearSign));
    if (T == 0) q = _mm256_blendv_epi8(q, R.NearLaneZero, K.NearLaneZero);
    q = _mm256_blendv_epi8(q, _mm256_set1_epi16(0x7FFF), atZero);
    __m256i sure = _mm256_set1_epi32(-1);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      nearBeyond[k] = _mm256_cmpgt_epi16(q, G.NearBeyond[k]);
      sure = _mm256_and_si256(sure, _mm256_or_si256(nearBeyond[k], _mm256_cmpgt_epi16(G.NearNotBeyond[k], q)));
    }
    open = _mm256_or_si256(open, Axes16(_mm256_xor_si256(sure, _mm256_set1_epi32(-1))));
  }
  if (!_mm256_testc_si256(Axes16(out), open)) return false; // some lane open, and not wholly in the border
  __m256i count = counted;
  if (P.AxisFrame) {
    // The tied samples, counted in their grid rows: bit i in grid row i where
    // they are spread, all three in grid row 0 else.
    const TDiagonal& q = *G.Q;
    const __m256i tied = _mm256_packus_epi32(TiedBits(P, q.TiesX, R.TiesX, T), TiedBits(P, q.TiesY, R.TiesY, T));
    const __m256i bit = _mm256_set1_epi16(1);
    const __m256i b0 = _mm256_and_si256(tied, bit);
    const __m256i b1 = _mm256_and_si256(_mm256_srli_epi16(tied, 1), bit);
    const __m256i b2 = _mm256_and_si256(_mm256_srli_epi16(tied, 2), bit);
    rows[0] = _mm256_add_epi16(rows[0], _mm256_add_epi16(b0, _mm256_and_si256(_mm256_add_epi16(b1, b2), G.Unspread)));
    rows[1] = _mm256_add_epi16(rows[1], _mm256_and_si256(b1, G.Spread));
    rows[2] = _mm256_add_epi16(rows[2], _mm256_and_si256(b2, G.Spread));
    count = _mm256_add_epi16(_mm256_add_epi16(rows[0], rows[1]), rows[2]);
  } else if (P.NearAxis) { // likewise, from masks of -1
    const __m256i b0 = nearBeyond[0], b1 = nearBeyond[1], b2 = nearBeyond[2];
    rows[0] = _mm256_sub_epi16(rows[0], _mm256_add_epi16(b0, _mm256_and_si256(_mm256_add_epi16(b1, b2), G.Unspread)));
    rows[1] = _mm256_sub_epi16(rows[1], _mm256_and_si256(b1, G.Spread));
    rows[2] = _mm256_sub_epi16(rows[2], _mm256_and_si256(b2, G.Spread));
    count = _mm256_add_epi16(_mm256_add_epi16(rows[0], rows[1]), rows[2]);
  }
  __m256i both = zero;
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    const __m256i other = _mm256_shuffle_epi32(rows[i], 0x4E); // each pair's y lanes for its x lanes, and back
    both = _mm256_add_epi16(
        both, G.SameEnd
                  ? _mm256_min_epi16(rows[i], other)
                  : _mm256_max_epi16(_mm256_sub_epi16(_mm256_add_epi16(rows[i], other), _mm256_set1_epi16(3)), zero));
  }
  // w00 = 9 - cx - cy + cxy, w01 = cx - cxy (in the x lanes), w10 = cy -
  // cxy (in the y lanes), w11 = cxy; as bytes w00, w01, w10, w11 of each
  // pair's word: w00 | w01 << 8 of its x lane, then w10 | w11 << 8 of its y
  // lane.
  const __m256i w0110 = _mm256_sub_epi16(count, both);
  const __m256i w00 = _mm256_add_epi16(
      _mm256_sub_epi16(_mm256_set1_epi16(9), _mm256_add_epi16(count, _mm256_shuffle_epi32(count, 0x4E))), both);
  const __m256i xBytes = _mm256_or_si256(w00, _mm256_slli_epi16(w0110, 8));
  const __m256i yBytes = _mm256_or_si256(w0110, _mm256_slli_epi16(both, 8));
  const __m256i weights = _mm256_unpacklo_epi16(xBytes, _mm256_shuffle_epi32(yBytes, 0x4E)); // pairs 0-3 | 4-7
  Group.W0123 = _mm256_permute2x128_si256(weights, weights, 0x00);
  Group.W4567 = _mm256_permute2x128_si256(weights, weights, 0x11);
  // The index of the block: Centre + column + row x the stacked width, the
  // column and row clamped to the border, from each pair's two lanes.
  const __m256i interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, //
                                              0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  const __m256i clamped = _mm256_min_epi16(_mm256_max_epi16(low, K.ClampLow), K.ClampHigh);
  Group.Index = _mm256_add_epi32(K.Centre, _mm256_madd_epi16(_mm256_shuffle_epi8(clamped, interleave), K.IndexSteps));
  return true;
}

// Where the samples of pairs t to t + 7 of a row fall: per lane the index of
// the quadrant 1 (or 2) block in the stacked picture and its packed weights.
KNOB_AVX2 inline TGroup Classify(const TFastPlan& P, const TFrameConstants& K, const TRowPass& R, int T) {
  TGroup group;
  if (!K.FixedFirst || !FixedClassify(P, K, R, T, group)) ExactClassify(P, K, R, T, group);
  return group;
}

// The pixels of pairs t to t + 7, averaged and stored.
KNOB_AVX2 inline void Emit(const TFastPlan& P, const TStacked& V, const TRowPass& R, int T, const TGroup& G) {
  __m256i near, far;
  Average(V, G, near, far);
  const int H = P.H;
  const TRowSpan& span = *R.Span;
  if (span.Near) Store(span.Near, H, T, span.NearRising, near);
  Store(span.Far, H, T, span.FarRising, far);
}

// The pairs of a span from T on, two groups at a time: both are classified,
// then their blocks read. Each group's work is one long chain; with two at
// once the processor overlaps them.
KNOB_AVX2 inline void Groups(const TFastPlan& P, const TStacked& V, const TFrameConstants& K, const TRowPass& R,
                             int T) {
  const int hi = R.Span->Hi;
  int t = T;
  for (; t + 8 <= hi; t += 16) {
    const int a = GroupStart<8>(t, P.H), b = GroupStart<8>(t + 8, P.H);
    const TGroup first = Classify(P, K, R, a);
    const TGroup second = Classify(P, K, R, b);
    Emit(P, V, R, a, first);
    Emit(P, V, R, b, second);
  }
  if (t <= hi) {
    const int a = GroupStart<8>(t, P.H);
    Emit(P, V, R, a, Classify(P, K, R, a));
  }
}

// The pairs of both spans of a row: a group of each at a time, then the rest
// of the longer span.
KNOB_AVX2 inline void BothGroups(const TFastPlan& P, const TStacked& V, const TFrameConstants& K, const TRowPass& A,
                                 const TRowPass& B) {
  int ta = A.Span->Lo, tb = B.Span->Lo;
  for (; ta <= A.Span->Hi && tb <= B.Span->Hi; ta += 8, tb += 8) {
    const int a = GroupStart<8>(ta, P.H), b = GroupStart<8>(tb, P.H);
    const TGroup first = Classify(P, K, A, a);
    const TGroup second = Classify(P, K, B, b);
    Emit(P, V, A, a, first);
    Emit(P, V, B, b, second);
  }
  if (ta <= A.Span->Hi) Groups(P, V, K, A, ta);
  if (tb <= B.Span->Hi) Groups(P, V, K, B, tb);
}

KNOB_AVX2 void Prepare(const TFastPlan& P, const TStacked& V, double C, double S, TFrameConstants& K) {
  for (int diagonal = 0; diagonal < 2; ++diagonal) {
    const TDiagonal& q = P.Diagonals[diagonal];
    TGroupConstants& g = K.Diagonals[diagonal];
    g.Q = &q;
    // Sample j of a grid row sits j x 0.333 further out: for quadrant 1 its
    // x offset grows with C and its y offset with -S, for quadrant 2 with
    // -C and S; a larger offset reaches beyond the boundary sooner.
    g.SameEnd = (C > 0) == (S < 0);
    g.MidX = _mm256_set1_ps(static_cast<float>(q.MidX));
    g.MidY = _mm256_set1_ps(static_cast<float>(q.MidY));
    for (int s = 0; s < 9; ++s) {
      g.AboveX[s] = _mm256_set1_ps(q.AboveX[s]);
      g.AboveY[s] = _mm256_set1_ps(q.AboveY[s]);
      g.BelowX[s] = _mm256_set1_ps(q.BelowX[s]);
      g.BelowY[s] = _mm256_set1_ps(q.BelowY[s]);
    }
    for (int s = 0; s < 9; ++s) g.Sure[s] = Pairs16(q.FixedX.Sure[s], q.FixedY.Sure[s]);
    g.NextLow = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q.FixedX.NextLow)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(q.FixedY.NextLow)));
    g.NextHigh = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q.FixedX.NextHigh)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(q.FixedY.NextHigh)));
    const bool spreadX = P.NearAxis ? q.NearX.Spread : q.TiesX.Spread;
    const bool spreadY = P.NearAxis ? q.NearY.Spread : q.TiesY.Spread;
    g.Spread = Pairs16(spreadX ? -1 : 0, spreadY ? -1 : 0);
    for (int k = 0; k < 3; ++k) {
      g.NearBeyond[k] = Pairs16(q.NearX.Beyond[k], q.NearY.Beyond[k]);
      g.NearNotBeyond[k] = Pairs16(q.NearX.NotBeyond[k], q.NearY.NotBeyond[k]);
    }
    g.NearSign = diagonal == 0 ? Pairs16(1, -1) : Pairs16(-1, 1);
    g.Unspread = _mm256_xor_si256(g.Spread, _mm256_set1_epi32(-1));
  }
  K.ReadsX = _mm256_set1_epi32(-P.HalfW - 1);
  K.ReadsY = _mm256_set1_epi32(-P.HalfH - 1);
  K.HalfW = _mm256_set1_epi32(P.HalfW);
  K.HalfH = _mm256_set1_epi32(P.HalfH);
  K.ClampX = _mm256_set1_epi32(-P.HalfW - 2);
  K.ClampY = _mm256_set1_epi32(-P.HalfH - 2);
  K.ClampX1 = _mm256_set1_epi32(P.HalfW + 1);
  K.ClampY1 = _mm256_set1_epi32(P.HalfH + 1);
  K.Centre = _mm256_set1_epi32(static_cast<int>(V.Centre));
  K.StackedWidth = _mm256_set1_epi32(V.Width);
  K.Reads = Pairs16(-P.HalfW - 1, -P.HalfH - 1);
  K.Half = Pairs16(P.HalfW, P.HalfH);
  K.ClampLow = Pairs16(-P.HalfW - 2, -P.HalfH - 2);
  K.ClampHigh = Pairs16(P.HalfW + 1, P.HalfH + 1);
  K.IndexSteps = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(V.Width) << 16 | 1));
  K.Fill = _mm256_set1_epi32(static_cast<int>(P.Fill));
}

// Eight entries of the stacked picture from eight pixels of two rows.
KNOB_AVX2 inline void Interleave(std::uint64_t* To, __m256i Top, __m256i Bottom) {
  const __m256i low = _mm256_unpacklo_epi32(Top, Bottom);  // x, x + 1 | x + 4, x + 5
  const __m256i high = _mm256_unpackhi_epi32(Top, Bottom); // x + 2, x + 3 | x + 6, x + 7
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(To), _mm256_permute2x128_si256(low, high, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(To + 4), _mm256_permute2x128_si256(low, high, 0x31));
}

// Builds the stacked picture (see TStacked) from the picture itself: two
// bordered rows at a time, interleaved, row y of the bordered picture being
// picture row y - 2 with two pixels of fill colour either side, or fill
// colour all through. Entries has room for (2 x HalfH + 4) rows of Width
// entries, Width at least 2 x HalfW + 11 (the last eight interleaved at once
// may reach past the border).
KNOB_AVX2 void BuildStacked(const TRenderJob& J, const TFastPlan& P, std::uint64_t* Entries, int Width,
                            const std::uint32_t* FillRow) {
  const int w = 2 * P.HalfW + 1;
  const int h = 2 * P.HalfH + 1;
  alignas(32) static constexpr std::int32_t lanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 - (w % 8 == 0 ? 8 : w % 8)));
  const std::uint64_t fill = std::uint64_t{P.Fill} << 32 | P.Fill;
  const auto borderedRow = [&](int Y) {
    return Y >= 2 && Y < h + 2 ? RowOf(J.SourceRow0, J.SourceStride, Y - 2) : FillRow;
  };
  for (int y = 0; y < h + 3; ++y) {
    const std::uint32_t* a = borderedRow(y);
    const std::uint32_t* b = borderedRow(y + 1);
    std::uint64_t* out = Entries + static_cast<std::ptrdiff_t>(y) * Width;
    int x = 0;
    for (; x + 8 <= w; x += 8)
      Interleave(out + 2 + x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)));
    if (x < w) // only the picture's own pixels are read: the last few under a mask
      Interleave(out + 2 + x, _mm256_maskload_epi32(reinterpret_cast<const int*>(a + x), tail),
                 _mm256_maskload_epi32(reinterpret_cast<const int*>(b + x), tail));
    out[0] = out[1] = out[w + 2] = out[w + 3] = fill;
  }
}

// The row loop's engine: the groups of a row's spans, and runs of fill colour.
struct TAvx2Engine {
  const TFastPlan& P;
  const TStacked& V;
  TFrameConstants K;

  KNOB_AVX2 TAvx2Engine(const TRenderJob& J, const TFastPlan& Plan, const TStacked& Stacked) : P(Plan), V(Stacked) {
    Prepare(P, V, J.C, J.S, K);
    K.FixedFirst = P.FixedPoint && (P.AxisFrame || P.NearAxis || !NearQuarterTurn(J));
    K.NearLaneZero = P.NearRowTinyAxis == 0 ? _mm256_setr_epi16(0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
                                            : _mm256_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  KNOB_AVX2 void FillRow(std::uint32_t* Row, int Width) const {
    if (Width < 8) {
      std::fill_n(Row, Width, P.Fill);
      return;
    }
    for (int x = 0; x + 8 < Width; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Row + x), K.Fill);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Row + Width - 8), K.Fill); // the last eight, overlapping
  }
  // The pass over a span's pairs (TRowPass).
  KNOB_AVX2 void Pass(const TRowSpan& R, TRowPass& Pass) const {
    const TDiagonal& q = P.Diagonals[R.First ? 0 : 1];
    Pass.G = &K.Diagonals[R.First ? 0 : 1];
    Pass.Span = &R;
    Pass.DC = _mm256_set1_ps(static_cast<float>(R.DC));
    Pass.DS = _mm256_set1_ps(static_cast<float>(R.DS));
    Pass.FixedX = _mm256_set1_epi32(P.FixedPoint ? Fixed16(R.DS + q.FixedX.MidHalf) : 0);
    Pass.FixedY = _mm256_set1_epi32(P.FixedPoint ? Fixed16(R.DC + q.FixedY.MidHalf) : 0);
    if (P.AxisFrame) { // the ties only where the plan has them: clearing them costs more than the rest
      Pass.TiesX = TieRow(q.TiesX, R.D);
      Pass.TiesY = TieRow(q.TiesY, R.D);
    }
    if (P.NearAxis) {
      const int diagonal = R.First ? 0 : 1;
      Pass.NearRow = Pairs16(P.NearRowX[R.D], P.NearRowY[R.D]);
      const bool zeroRow = R.D == 0;
      Pass.NearLaneX = zeroRow && P.NearRowTinyAxis == 0 ? P.NearZeroRow[diagonal] : P.NearLaneX;
      Pass.NearLaneY = zeroRow && P.NearRowTinyAxis == 1 ? P.NearZeroRow[diagonal] : P.NearLaneY;
      Pass.NearLaneZero = _mm256_set1_epi16(P.NearZeroLane[diagonal][R.D]);
    }
  }
  // Both spans of a row at once, either of them empty.
  KNOB_AVX2 void Row(const TRowSpan& A, const TRowSpan& B) const {
    TRowPass a, b;
    const bool hasA = A.Lo <= A.Hi, hasB = B.Lo <= B.Hi;
    if (hasA) Pass(A, a);
    if (hasB) Pass(B, b);
    if (hasA && hasB) BothGroups(P, V, K, a, b);
    else if (hasA) Groups(P, V, K, a, A.Lo);
    else if (hasB) Groups(P, V, K, b, B.Lo);
  }
};

KNOB_AVX2 void Render(const TRenderJob& J, const TFastPlan& P, const TStacked& V, const int* Reach) {
  TAvx2Engine engine(J, P, V);
  DriveRows(J, P, engine, Reach);
}

// The stacked picture, a row of fill colour, and the picture and fill colour
// they were last built from, in buffers that grow with the largest picture
// seen (no allocation while the sizes stay).
struct TStackedBuffers {
  std::vector<std::uint64_t> Entries;
  std::vector<std::uint32_t> FillRow;
  std::vector<std::uint32_t> BuiltFrom;
  int BuiltW = -1, BuiltH = -1;
  std::uint32_t BuiltFill = 0;
  // The job that last found them as they are, when it named its picture.
  std::uint64_t BuiltVersion = 0;
  const std::uint32_t* BuiltRow0 = nullptr;
  std::ptrdiff_t BuiltStride = 0;
  // How far from the centre pixel the farthest picture pixel other than the
  // fill colour lies (negative: none), and the Reach of DriveRows for it and
  // frames of half-side ReachH.
  double MaxDistance = -1;
  std::vector<int> Reach;
  int ReachH = -1;
};

// The distance from the centre pixel of the farthest pixel of the sampled
// picture other than Fill, or -1.
double MaxDistanceOf(const TRenderJob& J, const TFastPlan& P) {
  std::int64_t farthest = -1;
  for (int y = -P.HalfH; y <= P.HalfH; ++y) {
    const std::uint32_t* row = RowOf(J.SourceRow0, J.SourceStride, P.HalfH + y) + P.HalfW;
    for (int x = -P.HalfW; x <= P.HalfW; ++x)
      if ((row[x] & 0xFFFFFFu) != P.Fill) farthest = std::max(farthest, std::int64_t{x} * x + std::int64_t{y} * y);
  }
  return farthest < 0 ? -1.0 : std::sqrt(static_cast<double>(farthest));
}

TStackedBuffers& StackedBuffers() {
  static TStackedBuffers buffers;
  return buffers;
}

} // namespace

// Not itself compiled for AVX2: a declaration and a definition with different
// targets would be two versions of the function to C++ compilers.
void RenderAvx2(const TRenderJob& J) {
  const TFastPlan& P = PrepareFastPlan(J, false);
  // A frame that finds the same picture and fill colour reuses the stacked
  // picture and what is known of it: comparing the picture costs less than
  // interleaving it anew, and a job that names its picture as the last one
  // did needs no comparing.
  TStackedBuffers& b = StackedBuffers();
  const int w = 2 * P.HalfW + 1;
  const int h = 2 * P.HalfH + 1;
  TStacked v;
  v.Width = w + 11;
  v.Centre = static_cast<std::ptrdiff_t>(P.HalfH + 2) * v.Width + P.HalfW + 2;
  v.Mirror = 2 * v.Centre - v.Width - 1;
  const auto rowBytes = static_cast<std::size_t>(w) * 4;
  bool same = b.BuiltW == w && b.BuiltH == h && b.BuiltFill == P.Fill;
  const bool known = same && J.PictureVersion != 0 && J.PictureVersion == b.BuiltVersion &&
                     J.SourceRow0 == b.BuiltRow0 && J.SourceStride == b.BuiltStride;
  for (int y = 0; y < h && same && !known; ++y)
    same = std::memcmp(b.BuiltFrom.data() + static_cast<std::ptrdiff_t>(y) * w, RowOf(J.SourceRow0, J.SourceStride, y),
                       rowBytes) == 0;
  if (!same) {
    const auto size = static_cast<std::size_t>(v.Width) * static_cast<std::size_t>(h + 3) + 6;
    if (b.Entries.size() < size) b.Entries.resize(size);
    if (b.FillRow.size() < static_cast<std::size_t>(w)) b.FillRow.resize(static_cast<std::size_t>(w));
    if (b.BuiltFrom.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
      b.BuiltFrom.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::fill(b.FillRow.begin(), b.FillRow.begin() + w, P.Fill);
    for (int y = 0; y < h; ++y)
      std::memcpy(b.BuiltFrom.data() + static_cast<std::ptrdiff_t>(y) * w, RowOf(J.SourceRow0, J.SourceStride, y),
                  rowBytes);
    BuildStacked(J, P, b.Entries.data() + 2, v.Width, b.FillRow.data());
    b.BuiltW = w;
    b.BuiltH = h;
    b.BuiltFill = P.Fill;
    b.MaxDistance = MaxDistanceOf(J, P);
    b.BuiltVersion = 0;
    b.ReachH = -1;
  }
  if (b.ReachH != P.H) {
    b.Reach.resize(static_cast<std::size_t>(P.H) + 1);
    ReachOf(b.MaxDistance, P.H, b.Reach.data());
    b.ReachH = P.H;
  }
  b.BuiltVersion = J.PictureVersion;
  b.BuiltRow0 = J.SourceRow0;
  b.BuiltStride = J.SourceStride;
  v.Entries = b.Entries.data() + 2;
  Render(J, P, v, b.Reach.data());
}

void ReleaseAvx2Buffers() { StackedBuffers() = TStackedBuffers{}; }

} // namespace render

#endif
