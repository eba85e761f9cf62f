// SPDX-License-Identifier: MIT
// The decisions of the tied samples at and near quarter turns, one by one,
// against the program's software extended type: where a sample's truncated
// extended sum lies beyond its boundary, for a base position rounded twice
// from a term near an integer and a tiny one. First the least tiny term
// itself, at the doubles where the decision turns (the two neighbours
// closest to wrong), for boundaries, offsets and terms made to hit the
// double roundings; then every pair (d, t) of frames at and next to the
// quarter turns, against the thresholds the engines use.
#include "render/Ties.h"
#include "render/ExactSums.h"
#include "render/Job.h"
#include "toolkit/ExtendedMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace render;
using tk::Dbl;
using tk::Extended;

namespace {

// Whether the sample at offset O of a pixel whose base position is
// Dbl(Extended(X) + Y) lies beyond the boundary B: its extended sum at least
// B for B > 0, above B for B < 0, any sum for B = 0.
bool Beyond(double X, double Y, double O, double B, TAxisRule Rule = {}) {
  const double b = Dbl(Extended(X) + Y);
  const Extended sum = Extended(b) + O;
  if (B == 0 && Rule.Between) return sum > 0 || (sum == 0 && Rule.Plus); // the centre line counts to the pixel's side
  return B > 0 ? sum >= B : B < 0 ? sum > B : true;
}

double Below(double X) { return std::nextafter(X, -INFINITY); }

TEST(Ties, TheLeastTinyTermIsWhereTheExtendedSumsTurn) {
  std::mt19937_64 random(18);
  const auto unit = [&] { return static_cast<double>(random() >> 11) * 0x1p-53; };
  const auto sign = [&] { return (random() & 1) != 0 ? -1.0 : 1.0; };
  const double boundaries[] = {1, 2, 3, 4, 5, 7, 8, 55, 63, 64, 65, 79, 100, 127, 128, 1000, 1024, 4095, 4096, 8191};
  int inTheBase = 0, roundedTwice = 0;
  for (int i = 0; i < 200000; ++i) {
    const double B = boundaries[random() % std::size(boundaries)] * sign();
    const double g = UlpOf(B), h = HalfUlp64(B);
    // The term near B: on B, a few doubles off it, or further out.
    double X = B;
    switch (random() % 3) {
    case 0:
      break;
    case 1:
      for (int k = static_cast<int>(random() % 9) - 4; k != 0; k += k > 0 ? -1 : 1)
        X = std::nextafter(X, k > 0 ? INFINITY : -INFINITY);
      break;
    default:
      X = B + sign() * std::ldexp(unit(), -20 - static_cast<int>(random() % 30));
    }
    // The offset: 0, about h or a few double spacings, or anything tiny.
    double O;
    switch (random() % 4) {
    case 0:
      O = (random() & 1) != 0 ? 0.0 : -0.0;
      break;
    case 1:
      O = sign() * h * (1 + sign() * std::ldexp(1.0, -static_cast<int>(random() % 53)));
      break;
    case 2:
      O = sign() * (static_cast<double>(random() % 8) * g + sign() * h);
      break;
    default:
      O = sign() * std::ldexp(unit(), -17 - static_cast<int>(random() % 60));
    }
    const double least = LeastTinyTerm(TieLimit(B, O), X - B);
    ASSERT_TRUE(Beyond(X, least, O, B)) << std::hexfloat << "X " << X << " O " << O << " B " << B << " Y " << least;
    ASSERT_FALSE(Beyond(X, Below(least), O, B))
        << std::hexfloat << "X " << X << " O " << O << " B " << B << " Y " << Below(least);
    // Turns that the base position makes (it moves by a double spacing
    // there), and among them those where rounding it once, not to 64 bits
    // first, would give another base.
    const double at = Dbl(Extended(X) + least), before = Dbl(Extended(X) + Below(least));
    if (at != before) ++inTheBase;
    if (at != X + least || before != X + Below(least)) ++roundedTwice;
  }
  EXPECT_GT(inTheBase, 20000);
  EXPECT_GT(roundedTwice, 100);
}

// The angles at and within 2^-16 of the quarter turns: the doubles nearest k
// pi/2 and their neighbours (the sine or cosine +-1 exactly), 0 and tiny
// angles, and angles further out where neither is +-1.
std::vector<double> QuarterTurnAngles() {
  std::vector<double> angles = {0.0, -0.0, 5e-324, -5e-324, 1e-323, -1e-323, 1e-300, 1e-17, -1e-9, 3e-6, -1.4e-5};
  for (int k = -4; k <= 8; ++k) {
    const double x = Dbl(Extended(k) * tk::Pi / 2);
    double below = x, above = x;
    angles.push_back(x);
    for (int i = 0; i < 2; ++i) {
      angles.push_back(below = Below(below));
      angles.push_back(above = std::nextafter(above, 9.0));
    }
    for (double e : {1.4e-5, -7e-6, 1e-7, -3e-8, 1.2e-8, -1.06e-8}) angles.push_back(x + e);
  }
  return angles;
}

// For every pair (d, t) of frames of half-sides H, every tied sample: the
// thresholds, row by row and lane by lane in the order the engines make
// them, against the sample's own decision, on pixel axes and on between axes
// (whose boundary 0 counts to each quadrant's side). Frames of up to 159
// pixels in full; larger ones at the pairs where the decisions turn, at both
// ends and at random pairs.
TEST(Ties, TheThresholdsDecideEveryPairOfTheFrame) {
  std::mt19937_64 random(7);
  int frames = 0;
  for (bool between : {false, true})
    for (int H : {1, 3, 20, 79, 401, 2047}) {
      if (between && H > 79) continue; // the boundary 0 is the same in every frame
      for (double rad : QuarterTurnAngles()) {
        TRenderJob job;
        job.FrameX = {H, H, H, H};
        job.FrameY = job.FrameX;
        SetAngle(job, rad);
        TPicture picture;
        picture.X.Between = picture.Y.Between = between;
        const TTies ties = FindTies(job, PreparePlan(job, picture));
        ASSERT_TRUE(ties.Active) << "at angle " << rad;
        ++frames;
        for (int q = 0; q < 2; ++q)
          for (int axis = 0; axis < 2; ++axis) {
            const TTiedAxis& a = ties.Axes[q][axis];
            // The term near an integer follows the coordinate c (d or t), the
            // tiny one the other, n.
            const double near = a.RowBoundary ? a.RowFactor : a.LaneFactor;
            const double tiny = a.RowBoundary ? a.LaneFactor : a.RowFactor;
            TTieThresholds thresholds(a, H);
            for (int c = 0; c <= H; ++c) {
              const double X = ExtendedProduct(c, near), B = BoundaryOf(X);
              int at[3];
              thresholds.At(X, at);
              for (int k = 0; k < 3; ++k) {
                std::vector<int> ns;
                if (H <= 79) {
                  for (int n = 0; n <= H; ++n) ns.push_back(n);
                } else {
                  const int turn = thresholds.Sign() * at[k];
                  for (int n :
                       {0, H, turn - 1, turn, turn + 1, static_cast<int>(random() % static_cast<std::uint64_t>(H + 1))})
                    if (n >= 0 && n <= H) ns.push_back(n);
                }
                for (int n : ns) {
                  const bool beyond = Beyond(X, ExtendedProduct(n, tiny), a.Offset[k], B, a.Rule);
                  ASSERT_EQ(thresholds.Sign() * n >= at[k], beyond)
                      << "at angle " << std::hexfloat << rad << std::defaultfloat << ", half-side " << H
                      << (between ? ", between axes" : ", pixel axes") << ", diagonal " << q << ", axis " << axis
                      << ", tied sample " << a.Sample[k] << ", " << (a.RowBoundary ? "d " : "t ") << c << ", "
                      << (a.RowBoundary ? "t " : "d ") << n;
                }
              }
            }
          }
      }
    }
  EXPECT_GT(frames, 500);
}

// Frames further than 2^-16 from a quarter turn have no tied samples.
TEST(Ties, OnlyAtAndNearQuarterTurns) {
  for (double rad : {0.0001, 0.5, 1.57, 1.5709, 3.1, -2.0}) {
    TRenderJob job;
    job.FrameX = {79, 79, 79, 79};
    job.FrameY = job.FrameX;
    SetAngle(job, rad);
    EXPECT_FALSE(FindTies(job, PreparePlan(job, TPicture{})).Active) << rad;
  }
}

} // namespace
