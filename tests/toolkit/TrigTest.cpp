// SPDX-License-Identifier: MIT
// Sin and Cos against MPFR's correctly rounded sine and cosine, bit for bit:
// at the edges of every binade, next to the multiples of pi/2 (tiny results,
// the hardest reductions), at seeded random arguments of every size, and at
// arguments whose exact results lie within 2^-105 of a midpoint between two
// doubles. The inner evaluations are held to the same standard: wherever
// one claims its result certain, that result must be MPFR's, and the 256-bit
// evaluation must always claim it.
#include "toolkit/Trig.h"
#include "toolkit/ExtendedMath.h"
#include "toolkit/TrigDetail.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using tk::trig::TPrecision;

namespace {

// Random arguments per range; the sanitizer build checks a tenth of them.
#ifdef NDEBUG
constexpr int RandomCount = 200000;
#else
constexpr int RandomCount = 20000;
#endif

enum class TFunction { Sine, Cosine };

std::string Hex(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

const char* NameOf(TFunction f) { return f == TFunction::Sine ? "Sin" : "Cos"; }

// MPFR's sine or cosine of a double, rounded to nearest double: 53 bits and
// double's exponent range, subnormals included.
class TReference {
public:
  TReference() : SavedEmin(mpfr_get_emin()), SavedEmax(mpfr_get_emax()) {
    mpfr_init2(Arg, 53);
    mpfr_init2(Result, 53);
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
  }
  ~TReference() {
    mpfr_clear(Arg);
    mpfr_clear(Result);
    mpfr_set_emin(SavedEmin);
    mpfr_set_emax(SavedEmax);
  }
  TReference(const TReference&) = delete;
  TReference& operator=(const TReference&) = delete;

  double operator()(TFunction f, double x) {
    mpfr_set_d(Arg, x, MPFR_RNDN); // exact
    int inexact = f == TFunction::Sine ? mpfr_sin(Result, Arg, MPFR_RNDN) : mpfr_cos(Result, Arg, MPFR_RNDN);
    inexact = mpfr_subnormalize(Result, inexact, MPFR_RNDN);
    return mpfr_get_d(Result, MPFR_RNDN); // exact
  }

private:
  mpfr_exp_t SavedEmin;
  mpfr_exp_t SavedEmax;
  mpfr_t Arg;
  mpfr_t Result;
};

double Sin(double x) { return tk::Sin(x); }
double Cos(double x) { return tk::Cos(x); }

tk::trig::TResult At(TFunction f, TPrecision p, double x) {
  return f == TFunction::Sine ? tk::trig::SinAt(p, x) : tk::trig::CosAt(p, x);
}

constexpr std::array<TPrecision, 3> Precisions = {TPrecision::Bits64, TPrecision::Bits128, TPrecision::Bits256};
const char* NameOf(TPrecision p) {
  return p == TPrecision::Bits64 ? "64-bit" : p == TPrecision::Bits128 ? "128-bit" : "256-bit";
}

// Checks Sin and Cos, and the three evaluations, at one argument after
// another; keeps the first failures for the report.
class TChecker {
public:
  void Check(double x) {
    for (const TFunction f : {TFunction::Sine, TFunction::Cosine}) {
      const double want = Reference(f, x);
      const double got = f == TFunction::Sine ? Sin(x) : Cos(x);
      if (!Same(got, want)) Fail(std::string(NameOf(f)) + "(" + Hex(x) + ") = " + Hex(got) + ", MPFR " + Hex(want));
      for (const TPrecision p : Precisions) {
        const tk::trig::TResult r = At(f, p, x);
        if (r.Certain && !Same(r.Value, want))
          Fail(std::string(NameOf(p)) + " " + NameOf(f) + "(" + Hex(x) + ") = " + Hex(r.Value) +
               " claimed certain, MPFR " + Hex(want));
        if (!r.Certain && p == TPrecision::Bits256)
          Fail(std::string("256-bit ") + NameOf(f) + "(" + Hex(x) + ") left the rounding open");
        if (!r.Certain && p == TPrecision::Bits64) ++Open64;
      }
    }
  }

  int Failures = 0;
  long Open64 = 0; // 64-bit evaluations that left the rounding open
  std::string Report;

private:
  static bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
  void Fail(const std::string& line) {
    if (++Failures <= 10) Report += line + "\n";
  }
  TReference Reference;
};

// The double nearest to k pi/2.
double NearestToMultipleOfHalfPi(std::int64_t k) {
  mpfr_t v;
  mpfr_init2(v, 400);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_mul_si(v, v, static_cast<long>(k), MPFR_RNDN);
  mpfr_div_2ui(v, v, 1, MPFR_RNDN);
  const double x = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return x;
}

// floor(c 2^(64 (j + 1))) mod 2^64 for the constant that set computes.
template <class TSet> std::uint64_t WordOf(TSet set, int j) {
  mpfr_t c;
  mpfr_init2(c, 2400);
  set(c);
  mpfr_mul_2ui(c, c, static_cast<unsigned long>(64 * (j + 1)), MPFR_RNDN); // exact
  mpz_t z;
  mpz_init(z);
  mpfr_get_z(z, c, MPFR_RNDD);
  mpz_fdiv_r_2exp(z, z, 64);
  const std::uint64_t word = mpz_get_ui(z);
  mpz_clear(z);
  mpfr_clear(c);
  return word;
}

TEST(Trig, TheTablesHoldTheBitsOfTwoOverPiAndPiOver4) {
  const auto twoOverPi = [](mpfr_t c) {
    mpfr_const_pi(c, MPFR_RNDN);
    mpfr_ui_div(c, 2, c, MPFR_RNDN);
  };
  const auto piOver4 = [](mpfr_t c) {
    mpfr_const_pi(c, MPFR_RNDN);
    mpfr_div_2ui(c, c, 2, MPFR_RNDN);
  };
  const auto words = tk::trig::TwoOverPiWords();
  ASSERT_FALSE(words.empty());
  for (std::size_t j = 0; j < words.size(); ++j)
    EXPECT_EQ(words[j], WordOf(twoOverPi, static_cast<int>(j))) << "word " << j << " of 2/pi";
  const auto pi = tk::trig::PiOver4Words();
  ASSERT_FALSE(pi.empty());
  for (std::size_t j = 0; j < pi.size(); ++j)
    EXPECT_EQ(pi[j], WordOf(piOver4, static_cast<int>(j))) << "word " << j << " of pi/4";
}

// Zeros keep their sign in the sine; infinities and NaN give NaN.
TEST(Trig, ZerosInfinitiesAndNaN) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(Sin(0.0)), std::bit_cast<std::uint64_t>(0.0));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(Sin(-0.0)), std::bit_cast<std::uint64_t>(-0.0));
  EXPECT_EQ(Cos(0.0), 1.0);
  EXPECT_EQ(Cos(-0.0), 1.0);
  const double inf = std::numeric_limits<double>::infinity();
  for (const double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(Sin(x))) << x;
    EXPECT_TRUE(std::isnan(Cos(x))) << x;
  }
}

// The first two and the last double of every binade, subnormals and zero
// included, cover the shortcuts for tiny arguments (sin x = x below 2^-26,
// cos x = 1 below 2^-27) and every start of the window into the bits of
// 2/pi; beside them, arguments named for what they stand for.
TEST(Trig, EveryBinadeAndTheEdgesOfTheArgumentRanges) {
  TChecker checker;
  for (std::uint64_t biased = 0; biased <= 2046; ++biased) {
    for (const std::uint64_t fraction : {std::uint64_t{0}, std::uint64_t{1}, (std::uint64_t{1} << 52) - 1}) {
      const double x = std::bit_cast<double>(biased << 52 | fraction);
      checker.Check(x);
      checker.Check(-x);
    }
  }
  const double worstReduction = std::ldexp(6381956970095103.0, 797); // the double nearest a multiple of pi/2
  for (const double named : {0x1p-26, 0x1p-27, 0x1.6a09e667f3bcdp-27, 0.78125, 0x1.921fb54442d18p-1, 1.0, 1e6, -3e7,
                             1e22, DBL_MAX, -DBL_MAX, 0x1p1023, worstReduction, -worstReduction}) {
    double x = named;
    for (int i = 0; i < 4; ++i) x = std::nextafter(x, -DBL_MAX);
    for (int i = 0; i < 9; ++i, x = std::nextafter(x, DBL_MAX)) checker.Check(x);
  }
  EXPECT_EQ(checker.Failures, 0) << checker.Report;
}

// Next to the multiples of pi/2 the results are tiny (sine near k pi,
// cosine near (k + 1/2) pi) or next to 1, and the reduction loses the most
// leading bits.
TEST(Trig, TheDoublesNextToMultiplesOfHalfPi) {
  TChecker checker;
  const auto around = [&](double x) {
    for (int i = 0; i < 4; ++i) x = std::nextafter(x, -DBL_MAX);
    for (int i = 0; i < 9; ++i, x = std::nextafter(x, DBL_MAX)) checker.Check(x);
  };
  for (std::int64_t k = -1000; k <= 1000; ++k) around(NearestToMultipleOfHalfPi(k));
  std::mt19937_64 random(2718);
  for (int i = 0; i < RandomCount / 100; ++i)
    around(NearestToMultipleOfHalfPi(static_cast<std::int64_t>(random() >> (i % 60 + 4))));
  EXPECT_EQ(checker.Failures, 0) << checker.Report;
}

// Seeded random arguments: the program's angles, wider angles, the range
// without reduction, tiny ones, and random bit patterns over every exponent.
// Where the 64-bit evaluation leaves the rounding open the others take
// over; it does so for some of every range but the tiny one.
TEST(Trig, RandomArguments) {
  struct TRange {
    const char* Name;
    double Low;
    double High;
  };
  std::mt19937_64 random(31415);
  for (const TRange range :
       {TRange{"[-20, 20]", -20, 20}, TRange{"[-1e4, 1e4]", -1e4, 1e4}, TRange{"[-0.8, 0.8]", -0.8, 0.8}}) {
    TChecker checker;
    std::uniform_real_distribution<double> uniform(range.Low, range.High);
    for (int i = 0; i < RandomCount; ++i) checker.Check(uniform(random));
    EXPECT_EQ(checker.Failures, 0) << range.Name << "\n" << checker.Report;
    EXPECT_GT(checker.Open64, 0) << range.Name;
  }
  TChecker tiny;
  std::uniform_real_distribution<double> exponent(-30, -16);
  for (int i = 0; i < RandomCount / 4; ++i) tiny.Check(std::exp2(exponent(random)));
  EXPECT_EQ(tiny.Failures, 0) << "tiny\n" << tiny.Report;

  TChecker patterns;
  for (int i = 0; i < RandomCount; ++i) {
    const double x = std::bit_cast<double>(random());
    if (std::isfinite(x)) patterns.Check(x);
  }
  EXPECT_EQ(patterns.Failures, 0) << "bit patterns\n" << patterns.Report;
  EXPECT_GT(patterns.Open64, 0);
}

// Arguments whose exact sine or cosine lies within 2^-105 of a midpoint
// between two doubles, found by a search with MPFR over the places where
// 1 - cos x and x - sin x cross an odd number of half units. Cases this
// close defeat evaluations good to about 2^-100 and leave the 64-bit one
// open. The test measures the distance itself.
TEST(Trig, ArgumentsWhoseResultsLieNextToAMidpoint) {
  struct THard {
    TFunction Function;
    double X;
  };
  constexpr std::array<THard, 12> hard = {{
      {TFunction::Cosine, 0x1.37b1311fb4936p-22},
      {TFunction::Cosine, 0x1.5e5c1cd6c4e6fp-22},
      {TFunction::Cosine, 0x1.26851b567579fp-19},
      {TFunction::Cosine, 0x1.6a09e667f3bcdp-27},
      {TFunction::Cosine, 0x1.7ac17fe99c6d1p-21},
      {TFunction::Cosine, 0x1.fe37aca5d1efcp-17},
      {TFunction::Sine, 0x1.ba2d809acd0a5p-17},
      {TFunction::Sine, 0x1.803af6f1aa7edp-17},
      {TFunction::Sine, 0x1.c47fb71e1a10fp-21},
      {TFunction::Sine, 0x1.3aba41b17b6edp-17},
      {TFunction::Sine, 0x1.a743d020a537cp-20},
      {TFunction::Sine, 0x1.7137449123ef6p-26},
  }};
  TChecker checker;
  mpfr_t arg, exact, scaled, distance;
  mpfr_init2(arg, 53);
  mpfr_init2(exact, 400);
  mpfr_init2(scaled, 400);
  mpfr_init2(distance, 400);
  for (const THard& h : hard) {
    // |exact 2^(53 - e) mod 1 - 1/2| 2^(e - 53) / exact, exact in [2^(e-1), 2^e)
    mpfr_set_d(arg, h.X, MPFR_RNDN);
    if (h.Function == TFunction::Sine) mpfr_sin(exact, arg, MPFR_RNDN);
    else mpfr_cos(exact, arg, MPFR_RNDN);
    mpfr_mul_2si(scaled, exact, 53 - mpfr_get_exp(exact), MPFR_RNDN);
    mpfr_frac(distance, scaled, MPFR_RNDN);
    mpfr_sub_d(distance, distance, 0.5, MPFR_RNDN);
    mpfr_abs(distance, distance, MPFR_RNDN);
    mpfr_div(distance, distance, scaled, MPFR_RNDN);
    EXPECT_LT(mpfr_get_d(distance, MPFR_RNDN), 0x1p-105) << NameOf(h.Function) << "(" << Hex(h.X) << ")";

    checker.Check(h.X);
    EXPECT_FALSE(At(h.Function, TPrecision::Bits64, h.X).Certain) << NameOf(h.Function) << "(" << Hex(h.X) << ")";
  }
  mpfr_clear(arg);
  mpfr_clear(exact);
  mpfr_clear(scaled);
  mpfr_clear(distance);
  EXPECT_EQ(checker.Failures, 0) << checker.Report;
}

} // namespace

// --- the arc tangent ------------------------------------------------------------

namespace {

using tk::Extended;

// MPFR's arc tangent of two Extended values, rounded to 64 bits.
class TArcTanReference {
public:
  TArcTanReference() {
    mpfr_init2(Y, 64);
    mpfr_init2(X, 64);
    mpfr_init2(Result, 64);
    mpz_init(Z);
  }
  ~TArcTanReference() {
    mpfr_clear(Y);
    mpfr_clear(X);
    mpfr_clear(Result);
    mpz_clear(Z);
  }
  TArcTanReference(const TArcTanReference&) = delete;
  TArcTanReference& operator=(const TArcTanReference&) = delete;

  Extended operator()(Extended y, Extended x) {
    Set(Y, y);
    Set(X, x);
    mpfr_atan2(Result, Y, X, MPFR_RNDN);
    const bool negative = mpfr_signbit(Result) != 0;
    if (mpfr_zero_p(Result)) return Extended::FromBits(negative ? 0x8000 : 0, 0);
    const mpfr_exp_t e = mpfr_get_z_2exp(Z, Result); // Result = Z 2^e, |Z| of 64 bits
    mpz_abs(Z, Z);
    std::uint64_t significand = 0;
    mpz_export(&significand, nullptr, -1, sizeof significand, 0, 0, Z);
    return Extended::FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (e + 63 + Extended::Bias)),
                              significand);
  }

private:
  // Normal numbers, zeros and infinities.
  void Set(mpfr_t v, Extended x) {
    const int biased = x.SignExponent() & 0x7FFF;
    if (biased == 0x7FFF) mpfr_set_inf(v, 1);
    else mpfr_set_ui_2exp(v, static_cast<unsigned long>(x.Significand()), biased - Extended::Bias - 63, MPFR_RNDN);
    if ((x.SignExponent() & 0x8000) != 0) mpfr_neg(v, v, MPFR_RNDN);
  }
  mpfr_t Y, X, Result;
  mpz_t Z;
};

std::string Text(Extended x) {
  char text[48];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.SignExponent(), static_cast<unsigned long long>(x.Significand()));
  return text;
}
bool Same(Extended a, Extended b) { return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand(); }

// ArcTan2 and its two evaluations against MPFR at one pair after another.
class TArcTanChecker {
public:
  void Check(Extended y, Extended x) {
    const Extended want = Reference(y, x);
    const Extended got = tk::ArcTan2(y, x);
    const std::string args = "ArcTan2(" + Text(y) + ", " + Text(x) + ")";
    if (!Same(got, want)) Fail(args + " = " + Text(got) + ", MPFR " + Text(want));
    const tk::trig::TExtendedResult fast = tk::trig::ArcTan2At(TPrecision::Bits128, y, x);
    if (fast.Certain && !Same(fast.Value, want)) Fail("128-bit " + args + " claimed certain: " + Text(fast.Value));
    if (!fast.Certain) ++Open128;
    const tk::trig::TExtendedResult wide = tk::trig::ArcTan2At(TPrecision::Bits256, y, x);
    if (!wide.Certain || !Same(wide.Value, want)) Fail("256-bit " + args + ": " + Text(wide.Value));
  }
  int Failures = 0;
  long Open128 = 0;
  std::string Report;

private:
  void Fail(const std::string& line) {
    if (++Failures <= 10) Report += line + "\n";
  }
  TArcTanReference Reference;
};

TEST(ArcTan2, TheTableHoldsTheArcTangentsOfSixteenths) {
  for (int k = 0; k <= 16; ++k) {
    const auto words = tk::trig::ArcTanOfSixteenthWords(k);
    ASSERT_EQ(words.size(), 4u);
    for (std::size_t j = 0; j < words.size(); ++j)
      EXPECT_EQ(words[j], WordOf(
                              [k](mpfr_t c) {
                                mpfr_set_ui(c, static_cast<unsigned long>(k), MPFR_RNDN);
                                mpfr_div_ui(c, c, 16, MPFR_RNDN);
                                mpfr_atan(c, c, MPFR_RNDN);
                              },
                              static_cast<int>(j)))
          << "word " << j << " of atan(" << k << "/16)";
  }
}

// Zeros, infinities and NaN as IEEE 754 has them; the double library's
// arc tangent of the same doubles agrees once rounded.
TEST(ArcTan2, ZerosInfinitiesAndNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0, -0.0, 1.0, -1.0, 3.5, -1e300, inf, -inf};
  for (const double y : values)
    for (const double x : values) {
      const double got = tk::Dbl(tk::ArcTan2(y, x));
      const double want = std::atan2(y, x);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
          << "atan2(" << y << ", " << x << ")";
    }
  EXPECT_TRUE(std::isnan(tk::Dbl(tk::ArcTan2(std::numeric_limits<double>::quiet_NaN(), 1.0))));
  EXPECT_TRUE(std::isnan(tk::Dbl(tk::ArcTan2(1.0, std::numeric_limits<double>::quiet_NaN()))));
  TArcTanChecker checker;
  for (const double y : {0.0, 1.0, inf})
    for (const double x : {0.0, -0.0, 1.0, -1.0, inf, -inf}) {
      checker.Check(y, x);
      checker.Check(-Extended(y), x);
    }
  EXPECT_EQ(checker.Failures, 0) << checker.Report;
}

// The pointer geometry's arguments: for every radius p to 56 and chord c to
// 2p, x = (2p^2 - c^2) / (2p^2) rounded to double and y = Sqrt((1 + x) (1 -
// x)), as AngleFromSides forms them. Among them (35, 13), whose exact angle
// lies 0.22 units of 2^-64 from a midpoint between two doubles: its 64-bit
// result is that midpoint, which rounds to the even double.
TEST(ArcTan2, ThePointerGeometrysArguments) {
  TArcTanChecker checker;
  for (int p = 1; p <= 56; ++p)
    for (int c = 0; c <= 2 * p; ++c) {
      const double x = tk::Dbl((Extended(p) * p + Extended(p) * p - Extended(c) * c) / (2 * Extended(p) * p));
      checker.Check(tk::Sqrt((1 + Extended(x)) * (1 - Extended(x))), x);
    }
  EXPECT_EQ(checker.Failures, 0) << checker.Report;
  const double x = tk::Dbl((Extended(35) * 35 + Extended(35) * 35 - Extended(13) * 13) / (2 * Extended(35) * 35));
  const Extended angle = tk::ArcTan2(tk::Sqrt((1 + Extended(x)) * (1 - Extended(x))), x);
  EXPECT_EQ(angle.Significand() & 0x7FF, 0x400u) << Text(angle);
}

// Seeded random arguments: of the program's sizes, of any sizes, with
// quotients next to the ends of the table's intervals, and tiny quotients,
// where the result is the quotient itself or a hair below it.
TEST(ArcTan2, RandomArguments) {
  std::mt19937_64 random(1618);
  const auto make = [&](int low, int high) {
    const auto sign = static_cast<std::uint16_t>((random() & 1) << 15);
    const int exponent = low + static_cast<int>(random() % static_cast<std::uint64_t>(high - low + 1));
    return Extended::FromBits(static_cast<std::uint16_t>(sign | (Extended::Bias + exponent)), random() | 1ull << 63);
  };
  TArcTanChecker checker;
  for (int i = 0; i < RandomCount / 4; ++i) {
    checker.Check(make(-8, 2), make(-8, 2));
    checker.Check(make(-2000, 2000), make(-2000, 2000));
    const Extended x = make(-3, 3); // y / x near k / 16 + 1 / 32
    const int k = static_cast<int>(random() % 16);
    checker.Check(
        tk::Dbl(x * (2 * k + 1) / 32) * (1 + static_cast<double>(static_cast<int>(random() % 9) - 4) * 0x1p-60), x);
    checker.Check(make(-8000, -70), make(-100, 8000));                     // results of every normal size
    checker.Check(Extended::FromBits(0x3000, random() | 1ull << 63), 1.0); // atan q just below q, exact
  }
  EXPECT_EQ(checker.Failures, 0) << checker.Report;
}

} // namespace
