// The fast renderer with SSE2, the instructions every x86-64 processor has,
// four pairs (d, t) at a time: the two-step counting of FastPlan.h (floats,
// then doubles where a sample lies too close to call) without the newer
// instructions of the AVX2 engine (no byte shuffles, no rounding
// instruction, no blends), ExactSums.h for why the counts are exact, and the
// row loop of FastRows.h. The blocks are read from the bordered picture of
// FastPlan.h and weighted in 16-bit lanes with pmaddwd.
#include "render/Engines.h"
#include "render/ExactSums.h"
#include "render/FastPlan.h"
#include "render/FastRows.h"

#ifdef KNOB_RENDER_X86

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// --- doubles, two lanes --------------------------------------------------------

inline __m128d AbsMask() { return _mm_castsi128_pd(_mm_set1_epi64x(0x7FFF'FFFF'FFFF'FFFF)); }
inline __m128d SignMask() { return _mm_set1_pd(-0.0); }
inline __m128d ExponentMask() { return _mm_castsi128_pd(_mm_set1_epi64x(0x7FF0'0000'0000'0000)); }
inline __m128d Select(__m128d Mask, __m128d IfSet, __m128d IfClear) {
  return _mm_or_pd(_mm_and_pd(Mask, IfSet), _mm_andnot_pd(Mask, IfClear));
}

// TwoSumError lane by lane.
inline __m128d TwoSumError2(__m128d a, __m128d b, __m128d s) {
  const __m128d bPart = _mm_sub_pd(s, a);
  const __m128d aPart = _mm_sub_pd(s, bPart);
  return _mm_add_pd(_mm_sub_pd(a, aPart), _mm_sub_pd(b, bPart));
}

// ExtendedSum lane by lane: s, or its even neighbour on the side of the
// error where the error is within a 64-bit half unit of half a spacing and
// s is odd.
inline __m128d ExtendedSum2(__m128d a, __m128d b) {
  const __m128d s = _mm_add_pd(a, b);
  const __m128d r = TwoSumError2(a, b, s);
  const __m128i one = _mm_set1_epi64x(1);
  // The low bit of each lane, spread over the lane.
  const __m128i low = _mm_cmpeq_epi32(_mm_and_si128(_mm_castpd_si128(s), one), one);
  const __m128d odd = _mm_castsi128_pd(_mm_shuffle_epi32(low, _MM_SHUFFLE(2, 2, 0, 0)));
  const __m128d u = _mm_mul_pd(_mm_and_pd(s, ExponentMask()), _mm_set1_pd(0x1p-52));
  const __m128d near = _mm_cmpge_pd(_mm_and_pd(r, AbsMask()), _mm_mul_pd(u, _mm_set1_pd(0x1p-1 - 0x1p-12)));
  const __m128d step = _mm_or_pd(u, _mm_and_pd(r, SignMask()));
  return _mm_add_pd(s, _mm_and_pd(step, _mm_and_pd(near, odd)));
}

inline __m128d HalfUlp64x2(__m128d B) {
  const __m128d magnitude = _mm_and_pd(B, AbsMask());
  const __m128d power = _mm_and_pd(B, ExponentMask());
  return _mm_mul_pd(power, Select(_mm_cmpeq_pd(magnitude, power), _mm_set1_pd(0x1p-65), _mm_set1_pd(0x1p-64)));
}

// Beyond lane by lane, as all-ones 64-bit lanes.
inline __m128d Beyond2(__m128d P, double Offset, __m128d B, __m128d Hb, __m128d Closed) {
  const __m128d o = _mm_set1_pd(Offset);
  const __m128d s = _mm_add_pd(P, o);
  __m128d beyond = _mm_cmpgt_pd(s, B);
  const __m128d tie = _mm_cmpeq_pd(s, B);
  if (_mm_movemask_pd(tie) != 0) {
    const __m128d r = TwoSumError2(P, o, s);
    const __m128d reaches = _mm_cmpge_pd(r, _mm_xor_pd(Hb, SignMask()));
    const __m128d exceeds = _mm_cmpgt_pd(r, Hb);
    beyond = _mm_or_pd(beyond, _mm_and_pd(tie, Select(Closed, reaches, exceeds)));
  }
  return beyond;
}

// Two lanes of one axis ready for exact decisions: the base, the boundary B
// and what Beyond needs, and the base's distance from the boundary, which
// is exact where |base| >= 1 (a multiple of the base's spacing below 2).
// There a sample at offset o lies beyond the boundary exactly if the double
// g = D + o exceeds Threshold (-Hb for B > 0, Hb for B < 0): g has the sign
// of the exact D + o, and rounding to double is monotone and keeps +-Hb, so
// only g == Threshold leaves the answer open, and Beyond settles that.
struct TExactHalf {
  __m128d Base, Beta, Hb, Closed, D, Threshold;
  bool Exact;
};

inline TExactHalf ExactHalf(__m128d Base, __m128d Beta) {
  TExactHalf e;
  e.Base = Base;
  e.Beta = Beta;
  e.Hb = HalfUlp64x2(Beta);
  e.Closed = _mm_cmpgt_pd(Beta, _mm_setzero_pd());
  e.D = _mm_sub_pd(Base, Beta);
  e.Threshold = _mm_xor_pd(e.Hb, _mm_and_pd(e.Closed, SignMask())); // -Hb where closed
  e.Exact = _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(Base, AbsMask()), _mm_set1_pd(1.0))) == 0;
  return e;
}

inline __m128d Exactly(const TExactHalf& E, double Offset) {
  if (E.Exact) {
    const __m128d g = _mm_add_pd(E.D, _mm_set1_pd(Offset));
    if (_mm_movemask_pd(_mm_cmpeq_pd(g, E.Threshold)) == 0) return _mm_cmpgt_pd(g, E.Threshold);
  }
  return Beyond2(E.Base, Offset, E.Beta, E.Hb, E.Closed);
}

// Two times two 64-bit lanes (all ones or zero) as four 32-bit lanes.
inline __m128i Narrow(__m128d Low, __m128d High) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(Low), _mm_castpd_ps(High), _MM_SHUFFLE(2, 0, 2, 0)));
}

// --- floats, four lanes --------------------------------------------------------

inline __m128 AbsMaskF() { return _mm_castsi128_ps(_mm_set1_epi32(0x7FFF'FFFF)); }

// BoundaryNear lane by lane. Adding and taking away 2^23 rounds a float
// below 2^22 to the nearest integer.
inline __m128 Boundary4(__m128 Mid) {
  const __m128 big = _mm_set1_ps(0x1p23f);
  const __m128 magnitude = _mm_and_ps(Mid, AbsMaskF());
  const __m128 rounded = _mm_max_ps(_mm_sub_ps(_mm_add_ps(magnitude, big), big), _mm_set1_ps(1.0f));
  return _mm_or_ps(rounded, _mm_and_ps(Mid, _mm_set1_ps(-0.0f)));
}

struct TAxis4 {
  __m128 D;    // distance of the base position from the boundary
  __m128 Beta; // the boundary
  __m128i Low; // the lower column (row) of the block
};

inline TAxis4 Place(__m128 Base, __m128 Mid) {
  TAxis4 a;
  a.Beta = Boundary4(_mm_add_ps(Base, Mid));
  a.D = _mm_sub_ps(Base, a.Beta);
  const __m128i beta = _mm_cvtps_epi32(a.Beta);
  a.Low = _mm_add_epi32(beta, _mm_cmpgt_epi32(beta, _mm_setzero_si128()));
  return a;
}

// --- one group of four pairs ---------------------------------------------------

struct TGroupConstants {
  const TDiagonal* Q;
  __m128 MidX, MidY;
  __m128 AboveX[9], AboveY[9], BelowX[9], BelowY[9];
};

struct TRowPass {
  const TGroupConstants* G;
  const TRowSpan* Span;
  __m128 DC, DS; // d x C and d x S in floats
};

struct TCounts {
  __m128i X, Y, Both;
};

// The base positions of a group in floats. Quadrants 1 and 3: bx = TC + DS,
// by = DC - TS; 2 and 4: bx = DS - TC, by = DC + TS (quadrants 3 and 4 are
// the negatives).
inline void FloatBases(const TFastPlan& P, const TRowPass& R, int T, __m128& X, __m128& Y) {
  const __m128 flip = _mm_set1_ps(-0.0f);
  const __m128 tc = _mm_loadu_ps(P.TCf + T);
  const __m128 ts = _mm_loadu_ps(P.TSf + T);
  const bool first = R.Span->First;
  X = _mm_add_ps(R.DS, first ? tc : _mm_xor_ps(tc, flip));
  Y = _mm_add_ps(R.DC, first ? _mm_xor_ps(ts, flip) : ts);
}

// Lanes whose block reads the picture: the others lie wholly in the border
// of fill colour and come out as fill colour whatever the counts.
inline __m128i Reads(const TFastPlan& P, const TAxis4& X, const TAxis4& Y) {
  const __m128i outX = _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(-P.HalfW - 1), X.Low),
                                    _mm_cmpgt_epi32(X.Low, _mm_set1_epi32(P.HalfW)));
  const __m128i outY = _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(-P.HalfH - 1), Y.Low),
                                    _mm_cmpgt_epi32(Y.Low, _mm_set1_epi32(P.HalfH)));
  return _mm_andnot_si128(_mm_or_si128(outX, outY), _mm_set1_epi32(-1));
}

// The counts of a group with undecided samples, exactly, out of the way of
// the common case. Each sample is surely beyond the boundary, surely not, or,
// where some lane whose block reads the picture is undecided, decided
// exactly for all lanes.
__attribute__((noinline)) TCounts ExactCounts(const TFastPlan& P, const TRowPass& R, int T, const TAxis4& X,
                                              const TAxis4& Y) {
  const TGroupConstants& G = *R.G;
  const TDiagonal& Q = *G.Q;
  const TRowSpan& span = *R.Span;
  const __m128i reads = Reads(P, X, Y);
  const __m128d flipT = span.First ? _mm_setzero_pd() : SignMask();
  const __m128d flipS = span.First ? SignMask() : _mm_setzero_pd();
  const __m128d dc = _mm_set1_pd(span.DC), ds = _mm_set1_pd(span.DS);
  TExactHalf ex[2], ey[2];
  for (int h = 0; h < 2; ++h) {
    const __m128d tc = _mm_xor_pd(_mm_loadu_pd(P.TC + T + 2 * h), flipT);
    const __m128d ts = _mm_xor_pd(_mm_loadu_pd(P.TS + T + 2 * h), flipS);
    const __m128d bx = span.ExactSums ? ExtendedSum2(ds, tc) : _mm_add_pd(ds, tc);
    const __m128d by = span.ExactSums ? ExtendedSum2(dc, ts) : _mm_add_pd(dc, ts);
    const __m128 betaX = h == 0 ? X.Beta : _mm_movehl_ps(X.Beta, X.Beta);
    const __m128 betaY = h == 0 ? Y.Beta : _mm_movehl_ps(Y.Beta, Y.Beta);
    ex[h] = ExactHalf(bx, _mm_cvtps_pd(betaX));
    ey[h] = ExactHalf(by, _mm_cvtps_pd(betaY));
  }
  TCounts c{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  for (int s = 0; s < 9; ++s) {
    __m128i mx = _mm_castps_si128(_mm_cmpgt_ps(X.D, G.AboveX[s]));
    __m128i my = _mm_castps_si128(_mm_cmpgt_ps(Y.D, G.AboveY[s]));
    const __m128i maybeX = _mm_castps_si128(_mm_cmpgt_ps(X.D, G.BelowX[s]));
    const __m128i maybeY = _mm_castps_si128(_mm_cmpgt_ps(Y.D, G.BelowY[s]));
    if (_mm_movemask_epi8(_mm_and_si128(_mm_andnot_si128(mx, maybeX), reads)) != 0)
      mx = Narrow(Exactly(ex[0], Q.X[s]), Exactly(ex[1], Q.X[s]));
    if (_mm_movemask_epi8(_mm_and_si128(_mm_andnot_si128(my, maybeY), reads)) != 0)
      my = Narrow(Exactly(ey[0], Q.Y[s]), Exactly(ey[1], Q.Y[s]));
    c.X = _mm_sub_epi32(c.X, mx);
    c.Y = _mm_sub_epi32(c.Y, my);
    c.Both = _mm_sub_epi32(c.Both, _mm_and_si128(mx, my));
  }
  return c;
}

// Where the samples of pairs t to t + 3 fall: per pair the index of the
// quadrant 1 (or 2) block in the bordered picture and the block's weights
// w00, w01, w10, w11 (top left, top right, bottom left, bottom right).
inline void Classify(const TFastPlan& P, const TRowPass& R, int T, int (&Index)[4], int (&W)[4][4]) {
  const TGroupConstants& G = *R.G;
  __m128 bx, by;
  FloatBases(P, R, T, bx, by);
  const TAxis4 x = Place(bx, G.MidX);
  const TAxis4 y = Place(by, G.MidY);
  TCounts c;
  if (R.Span->Exact) {
    c = ExactCounts(P, R, T, x, y);
  } else {
    __m128i cx = _mm_setzero_si128(), cy = cx, cxy = cx, mx = cx, my = cx;
    for (int s = 0; s < 9; ++s) {
      const __m128i ux = _mm_castps_si128(_mm_cmpgt_ps(x.D, G.AboveX[s]));
      const __m128i uy = _mm_castps_si128(_mm_cmpgt_ps(y.D, G.AboveY[s]));
      cx = _mm_sub_epi32(cx, ux);
      cy = _mm_sub_epi32(cy, uy);
      cxy = _mm_sub_epi32(cxy, _mm_and_si128(ux, uy));
      mx = _mm_sub_epi32(mx, _mm_castps_si128(_mm_cmpgt_ps(x.D, G.BelowX[s])));
      my = _mm_sub_epi32(my, _mm_castps_si128(_mm_cmpgt_ps(y.D, G.BelowY[s])));
    }
    // Some sample undecided where the surely beyond and the maybe beyond
    // differ in number.
    const __m128i undecided =
        _mm_andnot_si128(_mm_and_si128(_mm_cmpeq_epi32(cx, mx), _mm_cmpeq_epi32(cy, my)), _mm_set1_epi32(-1));
    if (_mm_movemask_epi8(_mm_and_si128(undecided, Reads(P, x, y))) != 0) c = ExactCounts(P, R, T, x, y);
    else c = {cx, cy, cxy};
  }
  alignas(16) int lx[4], ly[4], cx[4], cy[4], cxy[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lx), x.Low);
  _mm_store_si128(reinterpret_cast<__m128i*>(ly), y.Low);
  _mm_store_si128(reinterpret_cast<__m128i*>(cx), c.X);
  _mm_store_si128(reinterpret_cast<__m128i*>(cy), c.Y);
  _mm_store_si128(reinterpret_cast<__m128i*>(cxy), c.Both);
  for (int k = 0; k < 4; ++k) {
    Index[k] = static_cast<int>(BlockIndex(P, lx[k], ly[k]));
    W[k][0] = 9 - cx[k] - cy[k] + cxy[k];
    W[k][1] = cx[k] - cxy[k];
    W[k][2] = cy[k] - cxy[k];
    W[k][3] = cxy[k];
  }
}

// The weighted sum of the block at Block, as B, G, R, 0 in 32 bits; the
// weights of its top row as two 16-bit halves, Top = left | right << 16, and
// likewise Bottom.
inline __m128i BlockSum(const std::uint32_t* Block, std::ptrdiff_t Width, int Top, int Bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Block)), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Block + Width)), zero);
  // B0 G0 R0 T0 B1 G1 R1 T1 as B0 B1 G0 G1 R0 R1 T0 T1, for pmaddwd.
  const __m128i t = _mm_unpacklo_epi16(top, _mm_srli_si128(top, 8));
  const __m128i b = _mm_unpacklo_epi16(bottom, _mm_srli_si128(bottom, 8));
  const __m128i wt = _mm_set_epi32(0, Top, Top, Top);
  const __m128i wb = _mm_set_epi32(0, Bottom, Bottom, Bottom);
  return _mm_add_epi32(_mm_madd_epi16(t, wt), _mm_madd_epi16(b, wb));
}

// Four pixels from four sums: each divided by 9, rounded down, as
// (x * 7282) >> 16 (exact for sums up to 2295).
inline __m128i Pixels(__m128i S0, __m128i S1, __m128i S2, __m128i S3) {
  const __m128i ninth = _mm_set1_epi16(7282);
  return _mm_packus_epi16(_mm_mulhi_epu16(_mm_packs_epi32(S0, S1), ninth),
                          _mm_mulhi_epu16(_mm_packs_epi32(S2, S3), ninth));
}

// Stores four pixels of t = T to T + 3 at Row[H + t] (Rising) or Row[H - t],
// only those with t <= H.
inline void Store(std::uint32_t* Row, int H, int T, bool Rising, __m128i Pixels) {
  if (T + 3 <= H) {
    if (Rising) _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + H + T), Pixels);
    else
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + H - T - 3), _mm_shuffle_epi32(Pixels, _MM_SHUFFLE(0, 1, 2, 3)));
    return;
  }
  alignas(16) std::uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), Pixels);
  for (int i = 0; T + i <= H; ++i) Row[Rising ? H + T + i : H - T - i] = lanes[i];
}

inline void Group(const TFastPlan& P, const TRowPass& R, int T) {
  int index[4], w[4][4];
  Classify(P, R, T, index, w);
  __m128i near[4], far[4];
  for (int k = 0; k < 4; ++k) {
    near[k] = BlockSum(P.Bordered + index[k], P.BorderedWidth, w[k][0] | w[k][1] << 16, w[k][2] | w[k][3] << 16);
    // The reflected block: its top row and left column take the others' weights.
    far[k] =
        BlockSum(P.Bordered + (P.Mirror - index[k]), P.BorderedWidth, w[k][3] | w[k][2] << 16, w[k][1] | w[k][0] << 16);
  }
  const int H = P.H;
  const TRowSpan& span = *R.Span;
  if (span.Near) Store(span.Near, H, T, span.NearRising, Pixels(near[0], near[1], near[2], near[3]));
  Store(span.Far, H, T, span.FarRising, Pixels(far[0], far[1], far[2], far[3]));
}

struct TSse2Engine {
  const TFastPlan& P;
  TGroupConstants Groups[2];

  explicit TSse2Engine(const TFastPlan& Plan) : P(Plan) {
    for (int diagonal = 0; diagonal < 2; ++diagonal) {
      const TDiagonal& q = P.Diagonals[diagonal];
      TGroupConstants& g = Groups[diagonal];
      g.Q = &q;
      g.MidX = _mm_set1_ps(static_cast<float>(q.MidX));
      g.MidY = _mm_set1_ps(static_cast<float>(q.MidY));
      for (int s = 0; s < 9; ++s) {
        g.AboveX[s] = _mm_set1_ps(q.AboveX[s]);
        g.AboveY[s] = _mm_set1_ps(q.AboveY[s]);
        g.BelowX[s] = _mm_set1_ps(q.BelowX[s]);
        g.BelowY[s] = _mm_set1_ps(q.BelowY[s]);
      }
    }
  }
  void FillRow(std::uint32_t* Row, int Width) const { std::fill_n(Row, Width, P.Fill); }
  void Pairs(const TRowSpan& R) const {
    const TRowPass pass{&Groups[R.First ? 0 : 1], &R, _mm_set1_ps(static_cast<float>(R.DC)),
                        _mm_set1_ps(static_cast<float>(R.DS))};
    for (int t = R.Lo; t <= R.Hi; t += 4) Group(P, pass, GroupStart<4>(t, P.H));
  }
};

} // namespace

void RenderSse2(const TRenderJob& J) {
  const TFastPlan& P = PrepareFastPlan(J);
  TSse2Engine engine(P);
  DriveRows(J, P, engine);
}

} // namespace render

#endif
