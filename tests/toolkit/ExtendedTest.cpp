// SPDX-License-Identifier: MIT
// Extended against the processor's own 80-bit format (x86-64, where long
// double is that format), bit for bit: every operation on a table of operand
// kinds, two million cases each (a hundredth in Debug builds). Besides
// random operands over the exponents the program uses, and over all of
// them, the rows make the cases a rounding can get wrong: exact ties between
// two 64-bit numbers, results a unit of the 128-bit intermediate either side
// of a tie, ties broken only far below the significand (by the sticky bit of
// an aligned operand, by the lowest bit of a 128-bit product or quotient),
// and conversions to double and to integers at their rounding boundaries,
// subnormal doubles and overflow included. Everywhere, a few values known
// exactly.
#include "tests/support/X87.h"
#include "toolkit/ExtendedMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using tk::Extended;

namespace {

std::string Text(Extended x) {
  char text[48];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.SignExponent(), static_cast<unsigned long long>(x.Significand()));
  return text;
}

TEST(Extended, ValuesKnownExactly) {
  EXPECT_EQ(Text(tk::Pi), "4000:c90fdaa22168c235");
  EXPECT_EQ(Text(tk::Sqrt(Extended(2))), "3fff:b504f333f9de6484"); // ...6484 597d...
  EXPECT_EQ(Text(Extended(1) / 3), "3ffd:aaaaaaaaaaaaaaab");
  EXPECT_EQ(Text(Extended(0.333) * 2), "3ffe:aa7ef9db22d0e800");
  EXPECT_EQ(Text(Extended(-0.0) + -0.0), "8000:0000000000000000");
  EXPECT_EQ(Text(Extended(-0.0) + 0.0), "0000:0000000000000000");
  EXPECT_EQ(Text(Extended(1.5) - 1.5), "0000:0000000000000000");
  EXPECT_EQ(Text(-Extended(0.0) - 0.0), "8000:0000000000000000"); // not -(0 + 0)
  EXPECT_EQ(Text(Extended(std::int64_t{-1} << 63)), "c03e:8000000000000000");
  EXPECT_EQ(tk::Dbl(Extended(1) + 0x1p-53), 1.0);                   // a tie, to even
  EXPECT_EQ(tk::Dbl(Extended(1) + 0x1p-53 + 0x1p-63), 1 + 0x1p-52); // above it
  EXPECT_EQ(tk::Dbl(Extended(0x1p-1074) / 2), 0.0);
  EXPECT_EQ(tk::Dbl(Extended(0x1p-1074) * 0.75), 0x1p-1074);
  EXPECT_EQ(tk::Round(Extended(55.5)), 56);
  EXPECT_EQ(tk::Round(Extended(54.5)), 54);
  EXPECT_EQ(tk::Round(Extended(-0.5)), 0);
  EXPECT_EQ(tk::Trunc(Extended(-0.9)), 0);
  EXPECT_EQ(tk::Trunc(Extended(-1.2)), -1);
  EXPECT_EQ(tk::Trunc(Extended(1e300)), INT64_MIN);
  EXPECT_TRUE(Extended(0.0) == Extended(-0.0));
  const Extended nan = Extended(0.0) / 0;
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(std::isnan(tk::Dbl(tk::Sqrt(Extended(-1)))));
  EXPECT_EQ(tk::Dbl(Extended(1) / 0), std::numeric_limits<double>::infinity());
}

#ifdef KNOB_X87

using knobtest::FromX87;
using knobtest::ToX87;

bool IsNaN(Extended x) { return (x.SignExponent() & 0x7FFF) == 0x7FFF && x.Significand() != std::uint64_t{1} << 63; }
bool Same(Extended a, Extended b) {
  return IsNaN(a) ? IsNaN(b) : a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

#ifdef NDEBUG
constexpr int Count = 2'000'000;
#else
constexpr int Count = 20'000;
#endif
constexpr int Bias = Extended::Bias;
constexpr std::uint64_t Top = std::uint64_t{1} << 63;

class TOperands {
public:
  explicit TOperands(std::uint64_t Seed) : FRandom(Seed) {}
  std::uint64_t Bits() { return FRandom(); }
  int Below(int N) { return static_cast<int>(Bits() % static_cast<std::uint64_t>(N)); }
  std::uint16_t Sign() { return (Bits() & 1) != 0 ? 0x8000 : 0; }
  Extended Make(std::uint16_t SignBit, int Biased, std::uint64_t Significand) {
    return Extended::FromBits(static_cast<std::uint16_t>(SignBit | Biased), Significand);
  }
  // Normal, its exponent within Spread of 2^0.
  Extended Normal(int Spread) { return Make(Sign(), Bias - Spread + Below(2 * Spread + 1), Bits() | Top); }
  // Anything: normal numbers of every exponent, subnormals, zeros,
  // infinities and NaN.
  Extended Any() {
    switch (Below(16)) {
    case 0:
      return Make(Sign(), 0, Bits() >> (1 + Below(63))); // subnormal or zero
    case 1:
      return Make(Sign(), 0x7FFF, Below(2) != 0 ? Top : Bits() | Top | Top >> 1);
    case 2:
      return Make(Sign(), 1 + Below(3), Bits() | Top); // next to the subnormals
    case 3:
      return Make(Sign(), 0x7FFE - Below(3), Bits() | Top); // next to overflow
    default:
      return Make(Sign(), 1 + Below(0x7FFE), Bits() | Top);
    }
  }
  // A value whose significand's lowest set bit is bit Bit.
  std::uint64_t EndingAt(int Bit) {
    const std::uint64_t low = std::uint64_t{1} << Bit;
    return ((Bits() | Top) & ~(low - 1 + low)) | low; // bits above Bit random, Bit set, below clear
  }

private:
  std::mt19937_64 FRandom;
};

// x^-1 mod 2^64 for odd x (Newton's iteration doubles the correct bits).
std::uint64_t InverseOdd(std::uint64_t x) {
  std::uint64_t inverse = x; // correct to 3 bits
  for (int i = 0; i < 5; ++i) inverse *= 2 - x * inverse;
  return inverse;
}

class TChecker {
public:
  template <class TSoft, class THard> void Binary(const char* Op, Extended a, Extended b, TSoft Soft, THard Hard) {
    const Extended soft = Soft(a, b);
    const Extended hard = FromX87(Hard(ToX87(a), ToX87(b)));
    if (!Same(soft, hard)) Fail(Text(a) + " " + Op + " " + Text(b) + " = " + Text(soft) + ", x87 " + Text(hard));
  }
  void Sqrt(Extended a) {
    const Extended soft = tk::Sqrt(a);
    const Extended hard = FromX87(std::sqrt(ToX87(a)));
    if (!Same(soft, hard)) Fail("Sqrt " + Text(a) + " = " + Text(soft) + ", x87 " + Text(hard));
  }
  void Compare(Extended a, Extended b) {
    const long double x = ToX87(a), y = ToX87(b);
    if ((a <=> b) != (x <=> y) || (a == b) != (x == y) || (a < b) != (x < y))
      Fail("comparing " + Text(a) + " with " + Text(b));
  }
  void Conversions(Extended a) {
    const long double x = ToX87(a);
    const double soft = tk::Dbl(a), hard = static_cast<double>(x);
    if (std::bit_cast<std::uint64_t>(soft) != std::bit_cast<std::uint64_t>(hard) &&
        !(std::isnan(soft) && std::isnan(hard)))
      Fail("Dbl " + Text(a));
    if (std::fabs(x) < 0x1p63L && tk::Trunc(a) != static_cast<std::int64_t>(x)) Fail("Trunc " + Text(a));
    if (std::fabs(x) < 0x1p63L && tk::Round(a) != std::llrint(x)) Fail("Round " + Text(a));
    if (!(std::fabs(x) < 0x1p63L) && (tk::Trunc(a) != INT64_MIN || tk::Round(a) != INT64_MIN))
      Fail("out of range " + Text(a));
  }
  void FromDouble(double d) {
    if (!Same(Extended(d), FromX87(static_cast<long double>(d)))) Fail("from the double " + Text(Extended(d)));
  }
  // The knob's angle from a drag: the sum of the angle before it and the
  // pointer's angle, less the pointer's angle at the press, carried with a
  // 64-bit significand and rounded to double once (app/Unit1.cpp).
  void DragSum(double Base, double Pointer, double Start) {
    const double soft = tk::Dbl(Extended(Base) + Pointer - Start);
    const double hard = static_cast<double>(static_cast<long double>(Base) + Pointer - Start);
    if (std::bit_cast<std::uint64_t>(soft) != std::bit_cast<std::uint64_t>(hard))
      Fail("drag sum " + Text(Extended(Base)) + " + " + Text(Extended(Pointer)) + " - " + Text(Extended(Start)));
  }
  void FromInteger(std::int64_t n) {
    if (!Same(Extended(n), FromX87(static_cast<long double>(n)))) Fail("from " + std::to_string(n));
  }

  int Failures = 0;
  std::string Report;

private:
  void Fail(const std::string& Line) {
    if (++Failures <= 10) Report += Line + "\n";
  }
};

const auto Plus = [](auto a, auto b) { return a + b; };
const auto Minus = [](auto a, auto b) { return a - b; };
const auto Times = [](auto a, auto b) { return a * b; };
const auto Over = [](auto a, auto b) { return a / b; };

// a + b or a - b with b aligned D bits below a: b's bits below a's last bit
// are Pattern's lowest D bits.
void AlignedSum(TOperands& r, TChecker& c, int D, std::uint64_t Pattern) {
  const Extended a = r.Normal(60);
  const int biased = (a.SignExponent() & 0x7FFF) - D;
  const std::uint64_t keep = D >= 64 ? 0 : r.Bits() << D;
  const std::uint64_t mask = D >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << D) - 1;
  const Extended b = r.Make(r.Sign(), biased, (keep | (Pattern & mask)) | Top);
  c.Binary("+", a, b, Plus, Plus);
  c.Binary("-", a, b, Minus, Minus);
}

// a * b whose 128-bit product has Low as its low 64 bits.
void ProductEndingIn(TOperands& r, TChecker& c, std::uint64_t Low) {
  for (;;) {
    const std::uint64_t sb = r.Bits() | Top | 1;
    const std::uint64_t sa = Low * InverseOdd(sb);
    if ((sa & Top) == 0) continue;
    c.Binary("*", r.Make(r.Sign(), Bias - 40 + r.Below(80), sa), r.Make(r.Sign(), Bias - 40 + r.Below(80), sb), Times,
             Times);
    return;
  }
}

// a / b = M 2^-65 + Offset / (b 2^65) for a midpoint M 2^-65 between two
// 64-bit numbers (M odd, 65 bits): a = (b M + Offset) / 2^65 exactly.
void QuotientNextToAMidpoint(TOperands& r, TChecker& c, std::int64_t Offset) {
  __extension__ typedef unsigned __int128 U128;
  __extension__ typedef __int128 I128;
  const U128 mask = (U128{1} << 65) - 1;
  for (;;) {
    const std::uint64_t sb = r.Bits() | Top | 1;
    U128 inverse = sb; // sb^-1 mod 2^65
    for (int i = 0; i < 6; ++i) inverse = (inverse * (2 - sb * inverse)) & mask;
    const U128 m = (static_cast<U128>(-static_cast<I128>(Offset)) * inverse) & mask;
    if ((m >> 64) == 0) continue;
    // (b m + Offset) / 2^65 with m = 2^64 + mLow: half of b mLow + Offset,
    // plus b 2^63, is below 2^128 and a multiple of 2^64.
    const U128 sum = U128{sb} * static_cast<std::uint64_t>(m) + static_cast<U128>(static_cast<I128>(Offset));
    const std::uint64_t sa = static_cast<std::uint64_t>((sum / 2 + (U128{sb} << 63)) >> 64);
    if ((sa & Top) == 0) continue;
    c.Binary("/", r.Make(r.Sign(), Bias - 30 + r.Below(60), sa), r.Make(r.Sign(), Bias - 30 + r.Below(60), sb), Over,
             Over);
    return;
  }
}

// A square root within about one unit of the 65th bit from a midpoint: the
// root of floor(M^2 / 2^66), or one more, for M = 2h + 1 odd of 65 bits,
// whose square over 4 is h^2 + h + 1/4.
void RootNextToAMidpoint(TOperands& r, TChecker& c) {
  __extension__ typedef unsigned __int128 U128;
  for (;;) {
    const std::uint64_t h = r.Bits() | Top;
    const U128 quarter = U128{h} * h + h;
    const std::uint64_t x = static_cast<std::uint64_t>(quarter >> 64) + (r.Below(2) != 0 ? 1 : 0);
    if ((x & Top) == 0) continue;
    c.Sqrt(r.Make(0, Bias - 39 + 2 * r.Below(40), x)); // x 2^(k - 63), k - 63 even
    return;
  }
}

struct TRow {
  const char* Name;
  void (*Case)(TOperands&, TChecker&);
};

const TRow Rows[] = {
    {"sums and differences of random operands", // the program's range, and alignments up to 160 bits apart
     [](TOperands& r, TChecker& c) {
       const Extended a = r.Normal(80), b = r.Normal(80);
       c.Binary("+", a, b, Plus, Plus);
       c.Binary("-", a, b, Minus, Minus);
     }},
    {"sums and differences of any operands",
     [](TOperands& r, TChecker& c) {
       const Extended a = r.Any(), b = r.Below(4) == 0 ? r.Any() : r.Make(r.Sign(), 0, r.Bits() >> (1 + r.Below(63)));
       c.Binary("+", a, b, Plus, Plus);
       c.Binary("-", b, a, Minus, Minus);
     }},
    {"sums and differences of close operands", // cancellation
     [](TOperands& r, TChecker& c) {
       const Extended a = r.Normal(20);
       const Extended b = r.Make(a.SignExponent() & 0x8000, (a.SignExponent() & 0x7FFF) - r.Below(2),
                                 (a.Significand() ^ (r.Bits() >> (1 + r.Below(63)))) | Top);
       c.Binary("-", a, b, Minus, Minus);
     }},
    {"sums and differences at an exact tie",
     [](TOperands& r, TChecker& c) {
       const int d = 1 + r.Below(63);
       AlignedSum(r, c, d, std::uint64_t{1} << (d - 1));
     }},
    {"sums and differences a unit from a tie",
     [](TOperands& r, TChecker& c) {
       const int d = 2 + r.Below(62);
       AlignedSum(r, c, d, (std::uint64_t{1} << (d - 1)) + (r.Below(2) != 0 ? 1 : ~std::uint64_t{0}));
     }},
    {"sums and differences at a tie broken far below", // the sticky bit decides
     [](TOperands& r, TChecker& c) {
       const int d = 64 + r.Below(70);
       const std::uint64_t pattern = r.Below(2) != 0 ? Top | (r.Bits() >> (1 + r.Below(63))) : Top | 1;
       const Extended a = r.Normal(60);
       const Extended b = r.Make(r.Sign(), (a.SignExponent() & 0x7FFF) - d, pattern);
       c.Binary("+", a, b, Plus, Plus);
       c.Binary("-", a, b, Minus, Minus);
     }},
    {"products of random operands",
     [](TOperands& r, TChecker& c) { c.Binary("*", r.Normal(80), r.Normal(80), Times, Times); }},
    {"products of any operands", [](TOperands& r, TChecker& c) { c.Binary("*", r.Any(), r.Any(), Times, Times); }},
    {"products at an exact tie", [](TOperands& r, TChecker& c) { ProductEndingIn(r, c, Top); }},
    {"products a unit from a tie",
     [](TOperands& r, TChecker& c) { ProductEndingIn(r, c, r.Below(2) != 0 ? Top + 1 : Top - 1); }},
    {"products ending far below a tie",
     [](TOperands& r, TChecker& c) { ProductEndingIn(r, c, Top | (r.Bits() >> (1 + r.Below(63)))); }},
    {"quotients of random operands",
     [](TOperands& r, TChecker& c) { c.Binary("/", r.Normal(80), r.Normal(80), Over, Over); }},
    {"quotients of any operands", [](TOperands& r, TChecker& c) { c.Binary("/", r.Any(), r.Any(), Over, Over); }},
    {"quotients a hair from a tie", // 2^-129 of themselves and less
     [](TOperands& r, TChecker& c) { QuotientNextToAMidpoint(r, c, 2 * r.Below(4) - 3); }},
    {"quotients near a tie",
     [](TOperands& r, TChecker& c) {
       QuotientNextToAMidpoint(r, c, static_cast<std::int64_t>(r.Bits() >> 20 | 1) * (r.Below(2) != 0 ? 1 : -1));
     }},
    {"square roots of random and any operands",
     [](TOperands& r, TChecker& c) {
       c.Sqrt(r.Normal(200));
       c.Sqrt(r.Any());
       c.Sqrt(r.Make(0, Bias, r.Bits() | Top)); // [1, 2)
     }},
    {"square roots near a tie", [](TOperands& r, TChecker& c) { RootNextToAMidpoint(r, c); }},
    {"comparisons",
     [](TOperands& r, TChecker& c) {
       const Extended a = r.Any();
       c.Compare(a, r.Below(4) == 0 ? a : r.Below(4) == 0 ? -a : r.Any());
       c.Compare(r.Normal(2), r.Normal(2));
     }},
    {"to double at a tie or a unit from it",
     [](TOperands& r, TChecker& c) {
       const std::uint64_t rest = std::uint64_t{0x400} + static_cast<std::uint64_t>(r.Below(3)) - 1;
       c.Conversions(r.Make(r.Sign(), Bias - 1000 + r.Below(2000), ((r.Bits() | Top) & ~std::uint64_t{0x7FF}) | rest));
     }},
    {"to double at the ends of its range", // subnormal doubles, their ties, the smallest and overflow
     [](TOperands& r, TChecker& c) {
       const int k = r.Below(2) != 0 ? -1022 - r.Below(70) : 1022 + r.Below(3);
       const int bit = r.Below(64);
       const std::uint64_t m = r.Below(2) != 0 ? r.EndingAt(bit) : r.Bits() | Top;
       c.Conversions(r.Make(r.Sign(), Bias + k, r.Below(4) == 0 ? ~std::uint64_t{0} : m));
     }},
    {"to integers at and next to halves", // Trunc and Round
     [](TOperands& r, TChecker& c) {
       const int k = r.Below(68) - 3; // |x| in [2^k, 2^(k + 1))
       const int point = 63 - k;      // the bit of the binary point's first fraction bit plus one
       std::uint64_t m = r.Bits() | Top;
       if (point >= 1 && point <= 63) {
         const std::uint64_t half = std::uint64_t{1} << (point - 1);
         m = (m & ~(2 * half - 1)) | (half + static_cast<std::uint64_t>(r.Below(3)) - 1);
       }
       c.Conversions(r.Make(r.Sign(), Bias + k, m | Top));
     }},
    {"conversions of any value", [](TOperands& r, TChecker& c) { c.Conversions(r.Any()); }},
    {"the drag sum of random angles", // the knob's angle after many drags, the pointer's angles
     [](TOperands& r, TChecker& c) {
       const auto angle = [&](double Range) { return (static_cast<double>(r.Bits() >> 11) * 0x1p-53 * 2 - 1) * Range; };
       c.DragSum(angle(r.Below(2) != 0 ? 10 : 1e4), angle(5), angle(5));
     }},
    {"the drag sum next to a tie", // Base + Pointer a hair from a double midpoint, Start small or cancelling
     [](TOperands& r, TChecker& c) {
       const double base = std::ldexp(static_cast<double>((r.Bits() >> 11) | 1), -52 + r.Below(8));
       const double half = std::ldexp(base, -53); // half a unit of base's last place, about
       const double pointer =
           (r.Below(2) != 0 ? half : -half) * (1 + std::ldexp(r.Below(2) != 0 ? 1 : -1, -r.Below(60)));
       const double start =
           r.Below(3) == 0 ? pointer : std::ldexp(static_cast<double>(r.Bits() >> 11), -120 - r.Below(20));
       c.DragSum(base, pointer, r.Below(2) != 0 ? start : -start);
     }},
    {"the drag sum with zeros and cancelling angles", // signed zeros, the press's own angle
     [](TOperands& r, TChecker& c) {
       const double zeros[] = {0.0, -0.0};
       const double x = std::bit_cast<double>(r.Bits() >> 2);
       const double base = r.Below(2) != 0 ? zeros[r.Below(2)] : x;
       const double pointer = r.Below(2) != 0 ? zeros[r.Below(2)] : (r.Below(2) != 0 ? base : -base);
       const double start = r.Below(2) != 0 ? zeros[r.Below(2)] : pointer;
       c.DragSum(base, pointer, start);
     }},
    {"from doubles and integers",
     [](TOperands& r, TChecker& c) {
       c.FromDouble(std::bit_cast<double>(r.Bits()));
       c.FromDouble(std::bit_cast<double>(r.Bits() >> 12 | (r.Bits() & Top))); // subnormal doubles
       c.FromInteger(static_cast<std::int64_t>(r.Bits() >> (1 + r.Below(63))) * (r.Below(2) != 0 ? 1 : -1));
       c.FromInteger(static_cast<std::int64_t>(r.Bits()));
     }},
};

TEST(Extended, RoundsAsTheProcessorsOwn80BitFormat) {
  std::uint64_t seed = 1;
  for (const TRow& row : Rows) {
    TOperands operands(seed++);
    TChecker checker;
    for (int i = 0; i < Count && checker.Failures < 10; ++i) row.Case(operands, checker);
    EXPECT_EQ(checker.Failures, 0) << row.Name << ":\n" << checker.Report;
  }
}

#endif

} // namespace
