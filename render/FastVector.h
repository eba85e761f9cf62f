// SPDX-License-Identifier: MIT
// The fast renderer on vectors of any width: one source for the engines of
// 128-bit vectors (render/FastVector128.cpp: SSE2, NEON) and of 256-bit AVX2
// vectors (render/FastVector256.cpp). A group of pairs (d, t), t to t + N - 1
// of one row d and one diagonal, N the 16-bit lanes of a vector, is counted in
// 16.16 fixed point, both axes in vectors of their own; a pixel with a sample
// too close to its boundary for fixed point is decided exactly, as the
// portable engine decides every pixel (Plan.h, ExactSums.h), and so are, by
// per-frame thresholds (render/Ties.h), the samples that lie next to the
// boundaries in frames at and near a quarter turn.
//
// Each width's file gives its vector types and the weighted sums of blocks
// (Lanes: I16 and U16 with N lanes, U32 and I32 with P = N / 2, Any, Average,
// Reversed) and includes this file inside a region compiled for its
// instructions, after the headers below, so that nothing here is compiled
// twice under one name (everything here is local to the including file).
#pragma once

#include "render/ExactSums.h"
#include "render/Picture.h"
#include "render/Plan.h"
#include "render/Rows.h"
#include "render/Ties.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace render {

namespace {

template <class V> inline V Load(const void* From) {
  V v;
  std::memcpy(&v, From, sizeof v);
  return v;
}
template <class V> inline void Store(void* To, V v) { std::memcpy(To, &v, sizeof v); }
// The same bits as a vector of another type.
template <class To, class From> inline To As(From V) { return __builtin_bit_cast(To, V); }
template <class V, class T> inline V Splat(T X) {
  using E = std::remove_cvref_t<decltype(V{}[0])>;
  return V{} + static_cast<E>(X);
}
template <class V> inline V Select(V Mask, V IfSet, V IfClear) { return (IfSet & Mask) | (IfClear & ~Mask); }
template <class V> inline V Clamp(V X, V Low, V High) {
  const V raised = X < Low ? Low : X;
  return raised > High ? High : raised;
}

// X in 16.16 fixed point: X 2^16 rounded to an integer (halves away from
// zero), for |X| < 2^15.
inline std::int32_t Fixed16(double X) { return static_cast<std::int32_t>(NearestInteger(X * 0x1p16)); }

// One axis of a diagonal in fixed point. A pixel's base position b plus
// MidHalf (the middle of its samples' span, and one half), times 2^16 and
// rounded, is V = B 2^16 + g with 0 <= g < 2^16: B is the boundary, an
// integer within 0.971 of every sample, and g tells where b lies from it.
// Summed from the row's and the lane's rounded terms, V lies within 1 +
// 2^-20 of the exact value, so sample s (at offset o) is surely beyond the
// boundary if g >= Ghi, surely not if g <= Glo, where Ghi and Glo are the
// integers next to 2^16 (MidHalf - o) with a margin of 1 + 2^-8 on either
// side; in between it is open. Values are kept less 2^15, for signed
// 16-bit compares: g - 2^15 > Sure[s] exactly if g >= Ghi, g - 2^15 > Open[s]
// exactly if g > Glo. The tied samples of a frame at a quarter turn
// (render/Ties.h) have both at the largest value: never counted here.
struct TFixedAxis {
  double MidHalf = 0;
  std::int16_t Sure[9] = {};
  std::int16_t Open[9] = {};
};

inline TFixedAxis FixedAxis(const double (&Offsets)[9], double Mid, unsigned Tied) {
  constexpr double margin = 1 + 0x1p-8;
  TFixedAxis a;
  a.MidHalf = Mid + 0.5;
  for (int s = 0; s < 9; ++s) {
    // 2^16 (MidHalf - o) lies in [0.029, 0.971] 2^16: the samples span 0.942
    // at most, and Mid is the middle of their span.
    // Ghi one above the floor (above the ceiling only where g + margin is an
    // integer: surer still), Glo the floor; both positive.
    const double g = 0x1p16 * (a.MidHalf - Offsets[s]);
    const int high = static_cast<int>(g + margin) + 1, low = static_cast<int>(g - margin);
    const bool tied = (Tied >> s & 1) != 0;
    a.Sure[s] = static_cast<std::int16_t>(tied ? 0x7FFF : std::min(high - 1, 0xFFFF) - 0x8000);
    a.Open[s] = static_cast<std::int16_t>(tied ? 0x7FFF : low - 0x8000);
  }
  return a;
}

// A value in 16.16 fixed point as its two 16-bit halves, the fraction less
// 2^15.
struct TSplit {
  std::int16_t High = 0;
  std::int16_t Low = 0;
};
inline TSplit Split(std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  return {static_cast<std::int16_t>(u >> 16), static_cast<std::int16_t>((u & 0xFFFFu) - 0x8000u)};
}

// A boundary that no pair's reaches: their base positions lie within 5,800
// of the centre (frames of at most 8192 pixels a side).
inline constexpr std::int16_t NoBoundary = -0x8000;

template <class L> struct TVectorEngine {
  using I16 = typename L::I16;
  using U16 = typename L::U16;
  using I32 = typename L::I32;
  using U32 = typename L::U32;
  static constexpr int N = L::N; // pairs a group: the 16-bit lanes of a vector
  static constexpr int P = L::P; // pairs a call of Average: the 32-bit lanes
  static constexpr int Chunk = 512;
  static constexpr int Table = Chunk + 2 * N; // a chunk's lanes and those its groups may reach

  const TRenderJob& J;
  const TPicture& Pic;
  const TPlan& Plan;
  const TTies& Ties;
  int LastT; // the last pair t of the frame's rows, on either side
  std::ptrdiff_t MirrorIndex;
  double MidHalfX[2], MidHalfY[2]; // per diagonal, TFixedAxis
  // Its thresholds, and the picture's bounds, in every lane: [diagonal][sample].
  I16 SureX[2][9], OpenX[2][9], SureY[2][9], OpenY[2][9];
  I16 ReadsLowX, ReadsHighX, ReadsLowY, ReadsHighY; // the lower columns (rows) of blocks that read the picture
  I16 ClampLowX, ClampHighX, ClampLowY, ClampHighY; // those of blocks in the border
  I16 WideX, WideY;                                 // the boundary of the two-wide column 0 (Place)
  // A picture of more than 8 MB as the engines read it (about a thousand
  // pixels square) outgrows the caches, and the frame it turns would wait on
  // memory for every new row it reads: there the blocks that pairs three rows
  // on will read are fetched ahead, Ahead entries further on (and back, for
  // the reflected blocks); 0 for smaller pictures, which would only lose by it.
  std::ptrdiff_t Ahead = 0;

  // The chunk: its lanes' products t x C and t x S as the plain renderer
  // rounds them, and their fixed-point halves with the sign of each
  // diagonal's lane term (LaneSignX, LaneSignY), for t = Base to Base + Table
  // - 1 (0 beyond LastT).
  int Base = 0;
  alignas(64) double TC[Table];
  alignas(64) double TS[Table];
  alignas(64) std::int16_t LaneHighX[2][Table], LaneLowX[2][Table];
  alignas(64) std::int16_t LaneHighY[2][Table], LaneLowY[2][Table];
  // In a frame at or near a quarter turn (render/Ties.h), per diagonal the
  // thresholds on d of the tied samples of the axis whose boundary follows
  // the lane, per lane: the lane's tied sample k lies beyond where LaneSign x
  // d >= LaneTie[k][lane].
  alignas(64) std::int16_t LaneTie[2][3][Table];
  int LaneSign[2] = {1, 1};
  TTieThresholds RowTies[2]; // per diagonal, of the axis whose boundary follows the row

  TVectorEngine(const TRenderJob& Job, const TPicture& Picture, const TPlan& Frame, const TTies& FrameTies)
      : J(Job), Pic(Picture), Plan(Frame), Ties(FrameTies), LastT(Job.FrameX.Last()),
        MirrorIndex(Mirror(Picture)), RowTies{{FrameTies.ByRow(0), std::max(LastT, Job.FrameY.Last())},
                                              {FrameTies.ByRow(1), std::max(LastT, Job.FrameY.Last())}} {
    for (int q = 0; q < 2; ++q) {
      const TDiagonal& g = Plan.Diagonals[q];
      const TFixedAxis x = FixedAxis(g.X, g.MidX, Ties.Active ? Ties.Axes[q][0].Tied : 0);
      const TFixedAxis y = FixedAxis(g.Y, g.MidY, Ties.Active ? Ties.Axes[q][1].Tied : 0);
      MidHalfX[q] = x.MidHalf;
      MidHalfY[q] = y.MidHalf;
      for (int s = 0; s < 9; ++s) {
        SureX[q][s] = Splat<I16>(x.Sure[s]);
        OpenX[q][s] = Splat<I16>(x.Open[s]);
        SureY[q][s] = Splat<I16>(y.Sure[s]);
        OpenY[q][s] = Splat<I16>(y.Open[s]);
      }
    }
    ReadsLowX = Splat<I16>(Pic.X.Min - 1), ReadsHighX = Splat<I16>(Pic.X.Max);
    ReadsLowY = Splat<I16>(Pic.Y.Min - 1), ReadsHighY = Splat<I16>(Pic.Y.Max);
    ClampLowX = Splat<I16>(Pic.X.Min - 2), ClampHighX = Splat<I16>(Pic.X.Max + 1);
    ClampLowY = Splat<I16>(Pic.Y.Min - 2), ClampHighY = Splat<I16>(Pic.Y.Max + 1);
    WideX = Splat<I16>(Pic.X.Between ? NoBoundary : 0);
    WideY = Splat<I16>(Pic.Y.Between ? NoBoundary : 0);
    if (Pic.Entries.size() * sizeof Pic.Entries[0] > 8u << 20) // three rows on, a pair's base lies 3 S, 3 C further
      Ahead =
          static_cast<std::ptrdiff_t>(NearestOf(3 * J.C)) * Pic.Width + static_cast<std::ptrdiff_t>(NearestOf(3 * J.S));
  }

  void Start(int T0, int T1) {
    Base = std::max(0, std::min(T0, LastT - (N - 1)));
    const int end = std::min(Table, T1 + N - Base); // the groups of the chunk reach t = T1 + N - 1 at most
    for (int i = 0; i < end; ++i) {
      const int t = Base + i;
      const double tc = t <= LastT ? ExtendedProduct(t, J.C) : 0.0;
      const double ts = t <= LastT ? ExtendedProduct(t, J.S) : 0.0;
      TC[i] = tc;
      TS[i] = ts;
      const std::int32_t fc = Fixed16(tc), fs = Fixed16(ts); // Fixed16 is odd
      for (int q = 0; q < 2; ++q) {
        const TSplit x = Split(LaneSignX[q] > 0 ? fc : -fc), y = Split(LaneSignY[q] > 0 ? fs : -fs);
        LaneHighX[q][i] = x.High, LaneLowX[q][i] = static_cast<std::int16_t>(x.Low ^ -0x8000);
        LaneHighY[q][i] = y.High, LaneLowY[q][i] = static_cast<std::int16_t>(y.Low ^ -0x8000);
      }
    }
    if (!Ties.Active) return;
    for (int q = 0; q < 2; ++q) {
      const TTiedAxis& a = Ties.ByLane(q);
      TTieThresholds thresholds(a, std::max(LastT, J.FrameY.Last()));
      for (int i = 0; i < end; ++i) {
        const int t = Base + i;
        int at[3];
        thresholds.At(t <= LastT ? ExtendedProduct(t, a.LaneFactor) : 0.0, at); // the lane's term
        for (int k = 0; k < 3; ++k) LaneTie[q][k][i] = static_cast<std::int16_t>(at[k]);
      }
      LaneSign[q] = thresholds.Sign();
    }
  }

  void FillRun(std::uint32_t* Pixels, int Count) const {
    if (Count < P) {
      for (int i = 0; i < Count; ++i) Pixels[i] = Pic.Fill;
      return;
    }
    const U32 fill = Splat<U32>(Pic.Fill);
    for (int i = 0; i + P < Count; i += P) Store(Pixels + i, fill);
    Store(Pixels + Count - P, fill); // the last P, over pixels already filled where Count is no multiple of P
  }

  // What a row's pass over one span needs: its fixed-point terms and the
  // thresholds of its diagonal.
  struct TPass {
    const TRowSpan* Span;
    int Q;                        // the diagonal
    I16 HighX, LowX, HighY, LowY; // the row's terms DS + MidHalf and DC + MidHalf, split
    // In a frame at or near a quarter turn, the thresholds on t of the tied
    // samples of the axis whose boundary follows the row: sample k lies
    // beyond in the lanes where RowSign x t >= RowTie[k].
    int RowSign = 1;
    I16 RowTie[3];
  };

  TPass Pass(const TRowSpan& R) {
    TPass p;
    p.Span = &R;
    p.Q = R.First ? 0 : 1;
    const TSplit x = Split(Fixed16(R.DS + MidHalfX[p.Q]));
    const TSplit y = Split(Fixed16(R.DC + MidHalfY[p.Q]));
    p.HighX = Splat<I16>(x.High);
    p.LowX = Splat<I16>(x.Low);
    p.HighY = Splat<I16>(y.High);
    p.LowY = Splat<I16>(y.Low);
    if (Ties.Active) {
      int at[3];
      RowTies[p.Q].At(ExtendedProduct(R.D, Ties.ByRow(p.Q).RowFactor), at); // the row's term
      for (int k = 0; k < 3; ++k) p.RowTie[k] = Splat<I16>(at[k]);
      p.RowSign = RowTies[p.Q].Sign();
    }
    return p;
  }

  // A classified group: per lane the lower column and row of the quadrant 1
  // (or 2) block and its weights, top left, top right, bottom left, bottom
  // right, in the bytes of a word.
  struct TGroup {
    alignas(64) std::int32_t Index[N]; // of the block in the prepared picture (BlockIndex)
    alignas(64) std::uint32_t Weights[N];
  };

  // One axis of a group in fixed point: the boundaries' lower columns and g
  // less 2^15. On a pixel axis (Wide 0) the lower column is B for B < 0, and
  // every sample counts beyond where B is 0 (the column of 0 reaches from -1
  // to 1, and holds them all); on a between axis (Wide NoBoundary, below
  // every B) it is B - 1 throughout, and 0 a boundary like any other.
  struct TAxisLanes {
    I16 Low, G;
  };
  static TAxisLanes Place(I16 RowHigh, I16 RowLow, const std::int16_t* LaneHigh, const std::int16_t* LaneLow,
                          I16 Wide) {
    // The 32-bit sum in 16-bit halves: the fractions (less 2^15) wrap, and
    // carry into the integer parts where they do.
    const I16 low = As<I16>(As<U16>(RowLow) + Load<U16>(LaneLow));
    const I16 carry = low < RowLow; // -1 where the fraction wrapped
    const I16 b = As<I16>(As<U16>(RowHigh) + Load<U16>(LaneHigh) - As<U16>(carry));
    TAxisLanes a;
    a.G = Select(b == Wide, Splat<I16>(0x7FFF), low);
    a.Low = b - 1 - (b < Wide);
    return a;
  }

  // The group of pairs T to T + N - 1 of a pass, classified; with the
  // thresholds of the tied samples where the frame has them.
  template <bool Tied> void Classify(const TPass& R, int T, TGroup& G) const {
    const int i = T - Base;
    const int q = R.Q;
    const TAxisLanes x = Place(R.HighX, R.LowX, LaneHighX[q] + i, LaneLowX[q] + i, WideX);
    const TAxisLanes y = Place(R.HighY, R.LowY, LaneHighY[q] + i, LaneLowY[q] + i, WideY);
    // Lanes whose block reads the picture: the others lie wholly in the
    // border of fill colour and come out as fill colour whatever the counts.
    const I16 reads = (x.Low >= ReadsLowX) & (x.Low <= ReadsHighX) & (y.Low >= ReadsLowY) & (y.Low <= ReadsHighY);
    const I16(&sureX)[9] = SureX[q];
    const I16(&openX)[9] = OpenX[q];
    const I16(&sureY)[9] = SureY[q];
    const I16(&openY)[9] = OpenY[q];
    I16 cx{}, cy{}, cxy{}, ox{}, oy{};
#pragma GCC unroll 9
    for (int s = 0; s < 9; ++s) {
      const I16 mx = x.G > sureX[s];
      const I16 my = y.G > sureY[s];
      cx -= mx;
      cy -= my;
      cxy -= mx & my;
      ox -= x.G > openX[s];
      oy -= y.G > openY[s];
    }
    const I16 open = ((ox != cx) | (oy != cy)) & reads;
    // The tied samples, which fixed point never counts (nor leaves open).
    if constexpr (Tied) AddTied(R, T, x.G, y.G, cx, cy, cxy);
    // w00 = 9 - cx - cy + cxy, w01 = cx - cxy, w10 = cy - cxy, w11 = cxy.
    const I16 w01 = cx - cxy, w10 = cy - cxy;
    const I16 w00 = 9 - cx - w10;
    const I16 top = w00 | (w01 << 8), bottom = w10 | (cxy << 8);
    L::Interleave(top, bottom, G.Weights);
    // The blocks' indices in the prepared picture (BlockIndex): Centre + Ly x
    // Width + Lx, the lower column and row clamped into the border.
    const I16 lx = Clamp(x.Low, ClampLowX, ClampHighX);
    const I16 ly = Clamp(y.Low, ClampLowY, ClampHighY);
    if constexpr (requires { L::Indices(lx, ly, 0, 0, G.Index); }) {
      L::Indices(lx, ly, static_cast<std::int32_t>(Pic.Centre), Pic.Width, G.Index);
    } else {
      const I32 centre = Splat<I32>(Pic.Centre), width = Splat<I32>(Pic.Width);
      for (int h = 0; h < 2; ++h) Store(G.Index + h * P, centre + L::Widen(ly, h) * width + L::Widen(lx, h));
    }
    if (L::Any(open)) [[unlikely]]
      Exactly(R, T, open, G);
  }

  // The tied samples of a frame at or near a quarter turn (render/Ties.h),
  // beyond the boundary in the lanes that their thresholds say, added to the
  // counts of a group: cx and cy, and cxy with the other axis's mask of the
  // same sample, the tied one or fixed point's.
  void AddTied(const TPass& R, int T, I16 Gx, I16 Gy, I16& Cx, I16& Cy, I16& Cxy) const {
    const int q = R.Q;
    const TTiedAxis& tx = Ties.Axes[q][0];
    const TTiedAxis& ty = Ties.Axes[q][1];
    const I16 t = Splat<I16>(R.RowSign * T) + (R.RowSign > 0 ? L::Iota() : -L::Iota());
    const I16 d = Splat<I16>(LaneSign[q] * R.Span->D);
    const int i = T - Base;
    // The masks of the tied samples, on the axis whose boundary follows the
    // row by the row's thresholds on t, on the other by the lanes' on d.
    I16 mx[3], my[3];
    for (int k = 0; k < 3; ++k) {
      const I16 byRow = t >= R.RowTie[k], byLane = d >= Load<I16>(LaneTie[q][k] + i);
      mx[k] = tx.RowBoundary ? byRow : byLane;
      my[k] = tx.RowBoundary ? byLane : byRow;
      Cx -= mx[k];
      Cy -= my[k];
    }
    for (int k = 0; k < 3; ++k) {
      Cxy -= mx[k] & (tx.Other[k] >= 0 ? my[tx.Other[k]] : Gy > SureY[q][tx.Sample[k]]);
      if (ty.Other[k] < 0) Cxy -= my[k] & (Gx > SureX[q][ty.Sample[k]]); // tied on y alone
    }
  }

  // The lanes of a group that fixed point leaves open, decided exactly, one
  // by one, as the portable engine decides every pixel.
  void Exactly(const TPass& R, int T, I16 Open, TGroup& G) const {
    const TRowSpan& span = *R.Span;
    const TDiagonal& q = Plan.Diagonals[R.Q];
    alignas(64) std::int16_t open[N];
    Store(open, Open);
    for (int k = 0; k < N; ++k) {
      if (open[k] == 0) continue;
      const int i = T - Base + k;
      const TBlock b = ExactBlock(Pic, q, span, TC[i], TS[i]);
      G.Index[k] = static_cast<std::int32_t>(b.Index);
      G.Weights[k] = b.W[0][0] | b.W[0][1] << 8 | b.W[1][0] << 16 | b.W[1][1] << 24;
    }
  }

  // The pixels of a classified group: averaged, and stored for the pairs
  // each row has.
  void Emit(const TPass& R, int T, const TGroup& G) const {
    const TRowSpan& span = *R.Span;
    if (Ahead != 0) {
      // The blocks Ahead, by address alone: they may lie outside the picture,
      // which a prefetch does not mind. (In a function of their own, compilers
      // take the prefetches for a call without effect and drop it.)
      const auto entries = reinterpret_cast<std::uintptr_t>(Pic.At(0));
      for (int k = 0; k < N; ++k) {
        const std::ptrdiff_t near = G.Index[k] + Ahead, far = MirrorIndex - G.Index[k] - Ahead;
        __builtin_prefetch(reinterpret_cast<const void*>(entries + static_cast<std::uintptr_t>(near) * 8));
        __builtin_prefetch(reinterpret_cast<const void*>(entries + static_cast<std::uintptr_t>(far) * 8));
      }
    }
    const bool whole = T + N - 1 <= span.BothLast;       // both rows have every pair of the group
    for (int k = 0; k < N && T + k <= span.Hi; k += P) { // pairs beyond the span are filled already
      U32 near, far;
      L::Average(Pic.At(0), MirrorIndex, G.Index + k, G.Weights + k, near, far);
      if (whole) {
        StoreWhole(span.Near, span.NearRising, T + k, near);
        StoreWhole(span.Far, span.FarRising, T + k, far);
        continue;
      }
      if (span.Near) StorePixels(span.Near, span.NearRising, span.NearLast, T + k, near);
      if (span.Far) StorePixels(span.Far, span.FarRising, span.FarLast, T + k, far);
    }
  }

  // P pixels of pairs t = T to T + P - 1 at Pixel[t] (Rising) or Pixel[-t].
  static void StoreWhole(std::uint32_t* Pixel, bool Rising, int T, U32 Pixels) {
    if (Rising) Store(Pixel + T, Pixels);
    else Store(Pixel - T - (P - 1), L::Reversed(Pixels));
  }

  // P pixels of pairs t = T to T + P - 1 at Pixel[t] (Rising) or Pixel[-t],
  // only those with t <= Last (fewer only at the end of a row).
  void StorePixels(std::uint32_t* Pixel, bool Rising, int Last, int T, U32 Pixels) const {
    if (T + P - 1 <= Last) return StoreWhole(Pixel, Rising, T, Pixels);
    std::uint32_t lanes[P];
    Store(lanes, Pixels);
    for (int i = 0; T + i <= Last; ++i) Pixel[Rising ? T + i : -(T + i)] = lanes[i];
  }

  // The first t of the group that starts at T: groups stay within t = 0 to LastT
  // where they can, so the last one moves back over pairs its neighbour did,
  // which come out the same.
  int GroupStart(int T) const { return LastT >= N - 1 ? std::min(T, LastT - (N - 1)) : T; }

  // Both spans of a row, a group of each at a time (each group's work is one
  // long chain; two at once overlap), then the rest of the longer one. The
  // groups of diagonal 0 come first where they write the same pixels as
  // diagonal 1's: at t = 0 and on the centre row.
  void Row(const TRowSpan& A, const TRowSpan& B) {
    if (Ties.Active) Rows<true>(A, B);
    else Rows<false>(A, B);
  }
  template <bool Tied> void Rows(const TRowSpan& A, const TRowSpan& B) {
    const bool hasA = A.Lo <= A.Hi, hasB = B.Lo <= B.Hi;
    if (!hasA && !hasB) return;
    const TPass a = Pass(A), b = Pass(B);
    int ta = A.Lo, tb = B.Lo;
    TGroup first, second;
    for (; ta <= A.Hi && tb <= B.Hi; ta += N, tb += N) {
      const int ga = GroupStart(ta), gb = GroupStart(tb);
      Classify<Tied>(a, ga, first);
      Classify<Tied>(b, gb, second);
      Emit(a, ga, first);
      Emit(b, gb, second);
    }
    for (; ta <= A.Hi; ta += N) {
      const int ga = GroupStart(ta);
      Classify<Tied>(a, ga, first);
      Emit(a, ga, first);
    }
    for (; tb <= B.Hi; tb += N) {
      const int gb = GroupStart(tb);
      Classify<Tied>(b, gb, second);
      Emit(b, gb, second);
    }
  }
};

template <class L> void RenderWith(const TRenderJob& J, const TPicture& Picture) {
  const TPlan plan = PreparePlan(J, Picture);
  const TTies ties = FindTies(J, plan);
  TVectorEngine<L> engine(J, Picture, plan, ties);
  DriveRows(J, Picture, engine);
}

} // namespace

} // namespace render
