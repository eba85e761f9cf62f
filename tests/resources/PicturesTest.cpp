// SPDX-License-Identifier: MIT
// Checks the committed knob picture and icon: their file layout, the shape of
// the disc and its key-coloured corners, the look of the brass, and that the
// generator still draws exactly these bytes; and the committed icons of the
// desktop (resources/icons): MAINICON at 32 x 32, the same knob smooth at
// larger sizes, and the generator's pixels.

#include "tests/support/Png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// KNOB_PICTURE_DIR comes from the build as a string literal, so the tests find the committed files
// whatever folder they are started in.
const fs::path kPictureDir{KNOB_PICTURE_DIR};

// A file that can't be opened gives an empty vector and no error. Callers therefore check the
// size, or that the result isn't empty, before they trust the bytes.
Bytes readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number by starting at its last, most significant byte and shifting down to
// the first. For the file size of knopf.bmp the bytes E6 91 00 00 give 0, 0, 0x91 and then 0x91E6,
// which is 37350. Size must not exceed 4, or the high bytes are shifted out; at() throws when the
// field runs past the end.
std::uint32_t le(const Bytes& bytes, std::size_t offset, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = size; i-- > 0;) {
    v = v << 8 | bytes.at(offset + i);
  }
  return v;
}

struct Field {
  const char* name;
  std::size_t offset;
  std::size_t size;
  std::uint32_t expected;
};

// Uses EXPECT, so one run reports each wrong header field by name instead of stopping at the
// first.
void expectFields(const Bytes& bytes, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    EXPECT_EQ(le(bytes, f.offset, f.size), f.expected) << f.name;
  }
}

// The channels are int, not bytes, so that sums and comparisons such as g > r + 20 can't wrap
// round at 255.
struct Rgb {
  int r;
  int g;
  int b;
  bool operator==(const Rgb&) const = default;
  // A plain mean of the channels, not weighted for the eye; the thresholds in the tests are on
  // this 0 to 255 scale.
  double brightness() const { return (r + g + b) / 3.0; }
  // Both comparisons are strict, so a grey pixel, with three equal channels, does not count as
  // brass.
  bool brassToned() const { return r > g && g > b; }
  // Tests the weakest channel: a bright yellow such as (255, 240, 120) fails because its blue is
  // below 215.
  bool nearWhite() const { return std::min({r, g, b}) >= 215; }
};

// Compared exactly, channel by channel. A pixel that is merely close to this green counts as part
// of the disc.
constexpr Rgb kKey{0, 255, 0};

// Blends of the rim with the key colour: clearly greener than red and blue.
bool greenish(const Rgb& c) { return c.g > c.r + 20 && c.g > c.b + 20; }

// A picture, top row first, with a mark per pixel for what lies outside the
// knob (the key colour of the bitmap, the mask of the icon).
struct Picture {
  // Width and height in one, as the pictures here are square. Both vectors hold size * size
  // entries in the order that index() gives.
  int size = 0;
  std::vector<Rgb> pixels;
  std::vector<bool> outside;

  bool inRange(int x, int y) const { return x >= 0 && y >= 0 && x < size && y < size; }
  // Checks nothing: an x of -1 would silently name the last pixel of the row above. Coordinates
  // that may leave the picture must pass inRange() first.
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * size + x); }
  const Rgb& at(int x, int y) const { return pixels[index(x, y)]; }
  bool outsideAt(int x, int y) const { return outside[index(x, y)]; }
  // True when a 4-neighbour lies outside the knob; `beyondEdge` says whether a
  // neighbour beyond the picture's border counts as outside.
  bool touchesOutside(int x, int y, bool beyondEdge) const {
    constexpr std::array<std::array<int, 2>, 4> steps{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    return std::any_of(steps.begin(), steps.end(), [&](const auto& s) {
      const int nx = x + s[0];
      const int ny = y + s[1];
      // The range test has to decide first, because outsideAt() would read past the vector for a
      // neighbour beyond the border.
      return inRange(nx, ny) ? outsideAt(nx, ny) : beyondEdge;
    });
  }
  // The 4-connected region of outside pixels round (x, y).
  std::vector<bool> outsideRegion(int x, int y) const {
    // A flood fill with its own stack instead of recursion, so a large region can't exhaust the
    // call stack. The result has one mark per pixel, and is false throughout if the start pixel
    // itself is not outside.
    std::vector<bool> seen(pixels.size(), false);
    std::vector<std::array<int, 2>> todo{{x, y}};
    while (!todo.empty()) {
      // This must be a copy: pop_back() on the next line destroys the element it was read from.
      const auto [px, py] = todo.back();
      todo.pop_back();
      // Neighbours are pushed unchecked and sorted out here. The range test stands first because
      // the other two index the vectors with these coordinates.
      if (!inRange(px, py) || !outsideAt(px, py) || seen[index(px, py)]) {
        continue;
      }
      seen[index(px, py)] = true;
      // A pixel gets here once, since it has just been marked as seen, so the stack takes at most
      // four entries per pixel and the loop ends.
      todo.insert(todo.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
    }
    return seen;
  }
};

// Angle of a pixel seen from the centre, in degrees counter-clockwise from 3
// o'clock, in [0, 360).
double directionDeg(double x, double y, double centre) {
  // Picture rows grow downwards, so centre - y turns the axis over to make angles run
  // counter-clockwise. With centre 55, pixel (55, 0) gives atan2(55, 0), 90 degrees, which is 12
  // o'clock.
  const double deg = std::atan2(centre - y, x - centre) * 180.0 / std::numbers::pi;
  // atan2 answers from -180 to 180. Pixel (55, 110) gives -90 and becomes 270, which is 6 o'clock.
  return deg < 0.0 ? deg + 360.0 : deg;
}

// The shorter way round the circle, from 0 to 180. For 350 and 10 the plain difference is 340, and
// min(340, 20) gives 20, so a sector centred on 0 degrees also takes in pixels just below 360.
double angleApart(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// Mean brightness of the knob's pixels in a narrow sector of a ring.
double sectorBrightness(const Picture& p, double centre, double deg, double halfWidth, double r0, double r1) {
  // Looks at every pixel and keeps those whose distance from the centre lies in r0 to r1 and whose
  // direction is within halfWidth on either side of deg, limits included. Outside pixels are left
  // out, as their key colour or black would falsify the mean.
  double sum = 0.0;
  int n = 0;
  for (int y = 0; y < p.size; ++y) {
    for (int x = 0; x < p.size; ++x) {
      const double r = std::hypot(x - centre, y - centre);
      if (!p.outsideAt(x, y) && r >= r0 && r <= r1 && angleApart(directionDeg(x, y, centre), deg) <= halfWidth) {
        sum += p.at(x, y).brightness();
        ++n;
      }
    }
  }
  // A mean of ten pixels or fewer says too little, so that is reported as a failure. EXPECT lets
  // the function go on, which is why the return still has to guard against dividing by zero.
  EXPECT_GT(n, 10) << "sector at " << deg << " degrees";
  return n > 0 ? sum / n : 0.0;
}

// The face's bow tie: brightest towards 3 and 9 o'clock, medium towards 12 and
// 6, darkest on the diagonals, each group clearly apart from the next.
void expectBowTie(const Picture& p, double centre, double halfWidth, double r0, double r1) {
  // The order of the groups matters: brightest first, darkest last, as the two checks at the end
  // compare neighbouring groups.
  const std::array<std::vector<double>, 3> groups{{{0.0, 180.0}, {90.0, 270.0}, {45.0, 135.0, 225.0, 315.0}}};
  std::array<double, 3> dimmest{};
  std::array<double, 3> brightest{};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // 255 is the highest mean possible, so the first sector measured replaces it. The brightest
    // values can start from the 0 that the empty braces give.
    dimmest[g] = 255.0;
    for (const double deg : groups[g]) {
      const double mean = sectorBrightness(p, centre, deg, halfWidth, r0, r1);
      dimmest[g] = std::min(dimmest[g], mean);
      brightest[g] = std::max(brightest[g], mean);
    }
  }
  // Comparing the dimmest of one group with the brightest of the next proves the gap for each pair
  // of sectors between them. With a dimmest of 150, a brightest of 139 passes (150 > 149) and 140
  // fails.
  EXPECT_GT(dimmest[0], brightest[1] + 10.0) << "3 and 9 o'clock against 12 and 6";
  EXPECT_GT(dimmest[1], brightest[2] + 10.0) << "12 and 6 o'clock against the diagonals";
}

// --- knopf.bmp ----------------------------------------------------------------------

constexpr int kKnobSize = 111;
// A row has 111 * 3 = 333 bytes of colour, and BMP rows are filled up to a multiple of four, hence
// 336 with 3 bytes of padding.
constexpr int kKnobRowBytes = 336;
// Pixel coordinates run from 0 to 110, so the middle falls exactly on pixel 55.
constexpr double kKnobCentre = 55.0;

// Takes the layout for granted and reads no header. The fixture checks the file's size before it
// calls this, and a separate test checks the header fields.
Picture decodeKnob(const Bytes& bytes) {
  Picture p;
  p.size = kKnobSize;
  p.pixels.resize(kKnobSize * kKnobSize);
  p.outside.resize(kKnobSize * kKnobSize);
  for (int y = 0; y < kKnobSize; ++y) {
    // BMP stores the bottom row first, after 54 bytes of headers. The top row, y = 0, is therefore
    // the last one in the file, at 54 + 110 * 336 = 37014, and ends at 37350, the end of the file.
    const std::size_t row = 54 + static_cast<std::size_t>((kKnobSize - 1 - y) * kKnobRowBytes);
    for (int x = 0; x < kKnobSize; ++x) {
      const std::size_t o = row + static_cast<std::size_t>(3 * x);
      // The file holds blue, green, red; the offsets 2, 1, 0 put them into the order of Rgb.
      const Rgb c{bytes.at(o + 2), bytes.at(o + 1), bytes.at(o)};
      p.pixels[p.index(x, y)] = c;
      p.outside[p.index(x, y)] = c == kKey;
    }
  }
  return p;
}

// Reads and decodes the bitmap once for the suite and shares it through static members. The tests
// only read it, so their order doesn't matter.
class KnobBitmap : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    bytes = readFile(kPictureDir / "knopf.bmp");
    // 54 header bytes and 111 rows of 336 make 37350. With another size the picture stays empty,
    // and SetUp() then fails each test before it can index into it.
    if (bytes.size() == 37350) {
      knob = decodeKnob(bytes);
    }
  }
  // A failed ASSERT here keeps the test body from running, so the tests may index bytes and knob
  // without checks of their own.
  void SetUp() override { ASSERT_EQ(bytes.size(), 37350u) << "knopf.bmp is missing or has the wrong size"; }

  static double radius(int x, int y) { return std::hypot(x - kKnobCentre, y - kKnobCentre); }

  static inline Bytes bytes;
  static inline Picture knob;
};

// The positive height means that rows run from the bottom up, which decodeKnob() relies on. The
// image size counts the padding: 111 * 336 = 37296.
TEST_F(KnobBitmap, HeadersDescribeA111Square24BitBottomUpBitmap) {
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  expectFields(bytes, {
                          {"file size", 2, 4, 37350},
                          {"reserved", 6, 4, 0},
                          {"pixel offset", 10, 4, 54},
                          {"info header size", 14, 4, 40},
                          {"width", 18, 4, 111},
                          {"height", 22, 4, 111},
                          {"planes", 26, 2, 1},
                          {"bits per pixel", 28, 2, 24},
                          {"compression", 30, 4, 0},
                          {"image size", 34, 4, 37296},
                          {"horizontal resolution", 38, 4, 2834},
                          {"vertical resolution", 42, 4, 2834},
                          {"colours used", 46, 4, 0},
                          {"important colours", 50, 4, 0},
                      });
}

// Bytes 333 to 335 of a row are padding that no viewer shows. They are checked because the file is
// meant to be reproducible byte by byte.
TEST_F(KnobBitmap, RowPaddingIsZero) {
  for (int row = 0; row < kKnobSize; ++row) {
    for (int k = 333; k < kKnobRowBytes; ++k) {
      EXPECT_EQ(bytes[static_cast<std::size_t>(54 + row * kKnobRowBytes + k)], 0) << "row " << row << " byte " << k;
    }
  }
}

// The disc reaches all four borders, in spans symmetric about 55: 55 ± 7 in the top and bottom
// rows, 55 ± 8 in the left and right columns.
TEST_F(KnobBitmap, DiscMeetsEachEdgeInItsSpan) {
  struct Edge {
    const char* name;
    bool row; // a row (x varies) or a column (y varies)
    int fixed;
    int first;
    int last;
  };
  const std::array<Edge, 4> edges{{
      {"top row", true, 0, 48, 62},
      {"bottom row", true, 110, 48, 62},
      {"left column", false, 0, 47, 63},
      {"right column", false, 110, 47, 63},
  }};
  for (const Edge& e : edges) {
    for (int i = 0; i < kKnobSize; ++i) {
      const bool disc = e.row ? !knob.outsideAt(i, e.fixed) : !knob.outsideAt(e.fixed, i);
      // Compared in both directions: pixels inside the span must be disc, and those on the rest of
      // the edge must have the key colour.
      EXPECT_EQ(disc, i >= e.first && i <= e.last) << e.name << " at " << i;
    }
  }
}

TEST_F(KnobBitmap, KeyColourFillsFourSeparateCornersOnly) {
  const std::array<std::array<int, 2>, 4> corners{{{0, 0}, {110, 0}, {0, 110}, {110, 110}}};
  // Which corner reached a pixel, with -1 for none. A second claim on the same pixel would show
  // that two corners are joined.
  std::vector<int> owner(knob.pixels.size(), -1);
  for (std::size_t c = 0; c < corners.size(); ++c) {
    const auto [x, y] = corners[c];
    // Without this the fill would start on a disc pixel and return an empty region, and the
    // messages below would mislead.
    ASSERT_TRUE(knob.outsideAt(x, y)) << "corner " << c;
    const std::vector<bool> region = knob.outsideRegion(x, y);
    EXPECT_EQ(std::count(region.begin(), region.end(), true), 652) << "corner " << c;
    for (std::size_t i = 0; i < region.size(); ++i) {
      if (region[i]) {
        EXPECT_EQ(owner[i], -1) << "corners " << owner[i] << " and " << c << " are connected";
        owner[i] = static_cast<int>(c);
      }
    }
  }
  // Every key pixel belongs to a corner: none lies inside the disc.
  EXPECT_EQ(std::count(knob.outside.begin(), knob.outside.end(), true), 2608);
  // Together with the count of 4 * 652 = 2608, this compares the marks with the four regions pixel
  // by pixel, so a stray key pixel is named by its x and y.
  for (std::size_t i = 0; i < owner.size(); ++i) {
    EXPECT_EQ(knob.outside[i], owner[i] >= 0) << "pixel " << i % kKnobSize << ", " << i / kKnobSize;
  }
}

// Where the rim is blended with the key colour, the pixel must touch a key pixel and be at least
// 20 away from the centre lines. Near the middle of a side the disc meets the picture's border,
// which does not count as outside here.
TEST_F(KnobBitmap, GreenishEdgeBlendsLieOnTheDiagonalStretches) {
  int count = 0;
  for (int y = 0; y < kKnobSize; ++y) {
    for (int x = 0; x < kKnobSize; ++x) {
      if (knob.outsideAt(x, y) || !greenish(knob.at(x, y))) {
        continue;
      }
      ++count;
      EXPECT_TRUE(knob.touchesOutside(x, y, false)) << x << ", " << y;
      EXPECT_GE(std::abs(x - 55), 20) << x << ", " << y << " is near the middle of a side";
      EXPECT_GE(std::abs(y - 55), 20) << x << ", " << y << " is near the middle of a side";
    }
  }
  // The checks in the loop would also pass with no blended pixel at all; the exact count rules
  // that out.
  EXPECT_EQ(count, 58);
}

TEST_F(KnobBitmap, DiscIsBrassToned) {
  int disc = 0;
  int brass = 0;
  for (std::size_t i = 0; i < knob.pixels.size(); ++i) {
    if (!knob.outside[i] && !greenish(knob.pixels[i])) {
      ++disc;
      brass += knob.pixels[i].brassToned() ? 1 : 0;
    }
  }
  // A share of 99 percent in whole numbers. The disc without the blends has 12321 - 2608 - 58 =
  // 9655 pixels, so at most 96 of them may break the order of the channels.
  EXPECT_GE(brass * 100, disc * 99) << brass << " of " << disc << " pixels have red > green > blue";
}

// Starting at radius 8 keeps out the pixels round the centre, where the direction jumps by many
// degrees from one pixel to the next.
TEST_F(KnobBitmap, FaceBrightnessChangesWithDirection) { expectBowTie(knob, kKnobCentre, 6.0, 8.0, 44.0); }

TEST_F(KnobBitmap, OuterEdgeIsDarkGreyishBrown) {
  double sumR = 0.0;
  double sumG = 0.0;
  double sumB = 0.0;
  int n = 0;
  for (int y = 0; y < kKnobSize; ++y) {
    for (int x = 0; x < kKnobSize; ++x) {
      // The picture's border counts as outside here, because the disc touches it and those pixels
      // belong to its outline too. Greenish ones are skipped, as their colour is partly the key.
      if (knob.outsideAt(x, y) || !knob.touchesOutside(x, y, true) || greenish(knob.at(x, y))) {
        continue;
      }
      const Rgb& c = knob.at(x, y);
      EXPECT_LT(c.brightness(), 110.0) << x << ", " << y;
      sumR += c.r;
      sumG += c.g;
      sumB += c.b;
      ++n;
    }
  }
  // Must stop the test on failure, since the sums are divided by n next.
  ASSERT_GT(n, 250);
  const double r = sumR / n;
  const double g = sumG / n;
  const double b = sumB / n;
  EXPECT_LT((r + g + b) / 3.0, 80.0);
  // Brownish, but far less saturated than the brass.
  EXPECT_GT(r, g);
  EXPECT_GT(g, b);
  // Red minus blue serves as the measure of saturation; a grey would give 0.
  EXPECT_LT(r - b, 40.0);
}

// Near-white pixels are accepted in two stretches of the rim, 130 to 170 and 190 to 230 degrees,
// above and below 9 o'clock. One in the gap between them, on the face or on the right fails by
// itself.
TEST_F(KnobBitmap, HighlightArcsOnTheLeftOfTheRimOnly) {
  int atTen = 0;
  int atSeven = 0;
  for (int y = 0; y < kKnobSize; ++y) {
    for (int x = 0; x < kKnobSize; ++x) {
      if (knob.outsideAt(x, y) || !knob.at(x, y).nearWhite()) {
        continue;
      }
      EXPECT_GT(radius(x, y), 50.0) << x << ", " << y << " is on the face, not on the rim";
      EXPECT_LT(x, 55) << x << ", " << y << " is on the right";
      const double deg = directionDeg(x, y, kKnobCentre);
      if (angleApart(deg, 150.0) <= 20.0) {
        ++atTen;
      } else if (angleApart(deg, 210.0) <= 20.0) {
        ++atSeven;
      } else {
        ADD_FAILURE() << "near-white pixel " << x << ", " << y << " at " << deg << " degrees";
      }
    }
  }
  // Minimum counts, because a picture without any highlight would pass the loop.
  EXPECT_GE(atTen, 5);
  EXPECT_GE(atSeven, 5);
}

// --- mainicon.ico -------------------------------------------------------------------

constexpr int kIconSize = 32;
// The ICO header takes 6 bytes and its one directory entry 16, so the image starts at 22.
constexpr std::size_t kIconImage = 22;
constexpr std::size_t kIconColours = kIconImage + 40;
// The colours start at 62, after a 40-byte info header, and fill 32 * 32 * 4 = 4096 bytes, which
// puts the mask at 4158.
constexpr std::size_t kIconMask = kIconColours + kIconSize * kIconSize * 4;
// A mask row has 32 bits, which is 4 bytes and needs no padding. 32 rows add 128 bytes: 4158 + 128
// = 4286.
constexpr std::size_t kIconFileSize = kIconMask + kIconSize * 4;

Picture decodeIcon(const Bytes& bytes) {
  Picture p;
  p.size = kIconSize;
  p.pixels.resize(kIconSize * kIconSize);
  p.outside.resize(kIconSize * kIconSize);
  for (int y = 0; y < kIconSize; ++y) {
    // Colours and mask both store the bottom row first, so one flipped row number serves for the
    // two.
    const auto row = static_cast<std::size_t>(kIconSize - 1 - y);
    for (int x = 0; x < kIconSize; ++x) {
      const std::size_t o = kIconColours + (row * kIconSize + static_cast<std::size_t>(x)) * 4;
      p.pixels[p.index(x, y)] = {bytes.at(o + 2), bytes.at(o + 1), bytes.at(o)};
      const std::uint8_t maskByte = bytes.at(kIconMask + row * 4 + static_cast<std::size_t>(x / 8));
      // The leftmost pixel is the highest bit of a mask byte. For x = 10 that is byte 1 and bit
      // 0x80 >> 2 = 0x20; a set bit means transparent.
      p.outside[p.index(x, y)] = (maskByte & (0x80 >> (x % 8))) != 0;
    }
  }
  return p;
}

class MainIcon : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    bytes = readFile(kPictureDir / "mainicon.ico");
    if (bytes.size() == kIconFileSize) {
      icon = decodeIcon(bytes);
    }
  }
  // The size check protects the tests twice: they index bytes directly, and icon is filled in only
  // when the size is right.
  void SetUp() override { ASSERT_EQ(bytes.size(), kIconFileSize) << "mainicon.ico is missing or has the wrong size"; }

  static inline Bytes bytes;
  static inline Picture icon;
};

// The info header's height is 64 for a picture of 32 rows, because an icon counts the rows of
// colours and mask together. The entry's size is what follows offset 22: 4286 - 22 = 4264.
TEST_F(MainIcon, HoldsOne32By32ImageWithColoursAndMask) {
  expectFields(bytes, {
                          {"reserved", 0, 2, 0},
                          {"type", 2, 2, 1},
                          {"count", 4, 2, 1},
                          {"entry width", 6, 1, 32},
                          {"entry height", 7, 1, 32},
                          {"entry colours", 8, 1, 0},
                          {"entry reserved", 9, 1, 0},
                          {"entry planes", 10, 2, 1},
                          {"entry bit count", 12, 2, 32},
                          {"bytes in resource", 14, 4, static_cast<std::uint32_t>(kIconFileSize - kIconImage)},
                          {"image offset", 18, 4, kIconImage},
                          {"info header size", kIconImage, 4, 40},
                          {"width", kIconImage + 4, 4, 32},
                          {"height of colours and mask", kIconImage + 8, 4, 64},
                          {"planes", kIconImage + 12, 2, 1},
                          {"bits per pixel", kIconImage + 14, 2, 32},
                          {"compression", kIconImage + 16, 4, 0},
                      });
}

// The fourth byte of a pixel is its alpha. With zero throughout, the mask alone decides what is
// transparent.
TEST_F(MainIcon, ColoursCarryNoAlpha) {
  for (std::size_t i = 0; i < kIconSize * kIconSize; ++i) {
    EXPECT_EQ(bytes[kIconColours + i * 4 + 3], 0) << "pixel " << i;
  }
}

TEST_F(MainIcon, MaskCutsAwayTheCornersOnly) {
  EXPECT_EQ(std::count(icon.outside.begin(), icon.outside.end(), true), 126);
  std::vector<bool> corners(icon.pixels.size(), false);
  for (const auto [x, y] : std::array<std::array<int, 2>, 4>{{{0, 0}, {31, 0}, {0, 31}, {31, 31}}}) {
    ASSERT_TRUE(icon.outsideAt(x, y)) << "corner " << x << ", " << y;
    const std::vector<bool> region = icon.outsideRegion(x, y);
    // Adds the region to those of the earlier corners, so that after the loop the vector holds all
    // that can be reached from any corner.
    std::transform(region.begin(), region.end(), corners.begin(), corners.begin(), std::logical_or<>());
  }
  EXPECT_EQ(corners, icon.outside) << "a transparent pixel is not connected to a corner";
  for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
    if (icon.outside[i]) {
      // Transparent pixels have to be black: an icon drawn through its mask combines these colours
      // with the background by XOR, and another colour would show there.
      EXPECT_EQ(icon.pixels[i], (Rgb{0, 0, 0})) << "transparent pixel " << i;
    } else {
      EXPECT_TRUE(icon.pixels[i].brassToned()) << "opaque pixel " << i;
    }
  }
}

// The centre lies between pixels 15 and 16. Sectors are twice as wide as for the bitmap, since a
// ring this small would otherwise give few pixels above the minimum of ten.
TEST_F(MainIcon, FaceHasTheKnobsBrightnessPattern) { expectBowTie(icon, 15.5, 12.0, 3.0, 12.0); }

// --- the generator ------------------------------------------------------------------

// The committed icons of the desktop, as the Linux packages install them.
constexpr std::array<int, 5> kDesktopIconSizes{32, 48, 64, 128, 256};

// The same names serve for the committed folder and for the one the generator draws into, for
// example knob-48.png.
fs::path desktopIcon(const fs::path& dir, int size) { return dir / ("knob-" + std::to_string(size) + ".png"); }

#ifdef KNOB_MAKE_PICTURES
TEST(MakePictures, RedrawsTheCommittedFilesExactly) {
  // The random number keeps test runs at the same time from sharing, and deleting, one folder.
  const fs::path dir = fs::temp_directory_path() / ("make_pictures_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string command = std::string("\"") + KNOB_MAKE_PICTURES + "\" \"" + dir.string() + "\"";
  const int status = std::system(command.c_str());
  const std::array<const char*, 2> names{"knopf.bmp", "mainicon.ico"};
  std::array<Bytes, 2> drawn;
  for (std::size_t i = 0; i < names.size(); ++i) {
    drawn[i] = readFile(dir / names[i]);
  }
  // Everything is in memory by now, so the folder is removed before the first ASSERT; a failure
  // then leaves nothing behind.
  fs::remove_all(dir);
  ASSERT_EQ(status, 0) << command;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Bytes committed = readFile(kPictureDir / names[i]);
    // readFile() gives an empty result for a missing file, and two missing files would compare as
    // equal.
    EXPECT_FALSE(committed.empty()) << names[i];
    // The comparison is made outside the macro, so a difference doesn't print thousands of bytes.
    EXPECT_TRUE(drawn[i] == committed) << names[i] << " differs from the generator's output";
  }
}

// Pixel for pixel: the PNG files' compressed bytes depend on zlib's version.
TEST(MakePictures, RedrawsTheCommittedDesktopIcons) {
  const fs::path dir = fs::temp_directory_path() / ("make_icons_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string command = std::string("\"") + KNOB_MAKE_PICTURES + "\" --icons \"" + dir.string() + "\"";
  const int status = std::system(command.c_str());
  std::array<std::optional<knobtest::Image>, kDesktopIconSizes.size()> drawn;
  for (std::size_t i = 0; i < kDesktopIconSizes.size(); ++i) {
    // A picture that is missing or can't be read leaves the optional empty; it is reported below,
    // after the folder is gone.
    drawn[i] = knobtest::ReadPng(desktopIcon(dir, kDesktopIconSizes[i]).string());
  }
  fs::remove_all(dir);
  ASSERT_EQ(status, 0) << command;
  for (std::size_t i = 0; i < kDesktopIconSizes.size(); ++i) {
    const fs::path committed = desktopIcon(kPictureDir / "icons", kDesktopIconSizes[i]);
    const std::optional<knobtest::Image> icon = knobtest::ReadPng(committed.string());
    // Both optionals are dereferenced further on, so these checks must end the test rather than
    // let it continue.
    ASSERT_TRUE(icon) << committed << " is no PNG that can be read";
    ASSERT_TRUE(drawn[i]) << "make_pictures --icons drew no knob-" << kDesktopIconSizes[i] << ".png";
    EXPECT_TRUE(*drawn[i] == *icon) << committed << " differs from the generator's pixels";
  }
}
#endif

// --- the desktop's icons --------------------------------------------------------------

class DesktopIcons : public ::testing::Test {
protected:
  static constexpr std::array<int, 5> sizes = kDesktopIconSizes;

  static void SetUpTestSuite() {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      // Failures are not reported here but kept as empty optionals, which SetUp() turns into a
      // message naming the size.
      icons[i] = knobtest::ReadPng(desktopIcon(kPictureDir / "icons", sizes[i]).string());
    }
  }
  void SetUp() override {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      ASSERT_TRUE(icons[i]) << "no readable knob-" << sizes[i] << ".png";
      ASSERT_EQ(icons[i]->Width, sizes[i]);
      ASSERT_EQ(icons[i]->Height, sizes[i]);
    }
  }

  // Pixels are 0xAARRGGBB. 0xFFC89632 gives alpha 255 here and the colour (200, 150, 50) below.
  static std::uint32_t alpha(std::uint32_t argb) { return argb >> 24; }
  static Rgb colour(std::uint32_t argb) {
    return {static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF)};
  }

  static inline std::array<std::optional<knobtest::Image>, sizes.size()> icons;
};

TEST_F(DesktopIcons, The32By32IconIsMainIconPixelForPixel) {
  const Bytes ico = readFile(kPictureDir / "mainicon.ico");
  // Needed before decoding, because at() throws on a file that is too short.
  ASSERT_EQ(ico.size(), kIconFileSize);
  const Picture mainIcon = decodeIcon(ico);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const std::uint32_t png = icons[0]->At(x, y);
      if (mainIcon.outsideAt(x, y)) {
        // The whole word is compared, so a transparent pixel must have no colour left in it
        // either.
        EXPECT_EQ(png, 0u) << "transparent pixel " << x << ", " << y;
      } else {
        EXPECT_EQ(alpha(png), 255u) << x << ", " << y;
        EXPECT_EQ(colour(png), mainIcon.at(x, y)) << x << ", " << y;
      }
    }
  }
}

// Opaque inside, transparent in the corners, partly transparent along the
// outline, brass-toned throughout, with the face's bow tie at every size.
TEST_F(DesktopIcons, LargerIconsAreTheKnobDrawnSmoothlyAtTheirSize) {
  // Starts at 1 because the 32 x 32 icon has hard edges without partly transparent pixels; the
  // test above covers it.
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    const int size = sizes[i];
    const knobtest::Image& icon = *icons[i];
    SCOPED_TRACE("knob-" + std::to_string(size) + ".png");
    for (const auto [x, y] :
         std::array<std::array<int, 2>, 4>{{{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}}) {
      EXPECT_EQ(alpha(icon.At(x, y)), 0u) << "corner " << x << ", " << y;
    }
    EXPECT_EQ(alpha(icon.At(size / 2, size / 2)), 255u) << "the centre";
    Picture opaque;
    opaque.size = size;
    int partly = 0;
    int notBrass = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint32_t a = alpha(icon.At(x, y));
        opaque.pixels.push_back(colour(icon.At(x, y)));
        // Partly transparent pixels count as outside, so the brightness is measured on opaque
        // ones. Pushing in row order matches Picture::index().
        opaque.outside.push_back(a < 255);
        partly += a > 0 && a < 255 ? 1 : 0;
        notBrass += a > 0 && !colour(icon.At(x, y)).brassToned() ? 1 : 0;
      }
    }
    // A smooth outline grows with the picture, so the minimum does too; an icon enlarged with a
    // hard edge would have none.
    EXPECT_GE(partly, size) << "too few pixels along the outline are partly transparent";
    EXPECT_EQ(notBrass, 0) << "pixels without red > green > blue";
    // Scales the ring of the 32 x 32 icon. At 64 the factor is 2, which gives radii 6 to 24 about
    // the centre 31.5.
    const double scale = size / 32.0;
    expectBowTie(opaque, size / 2.0 - 0.5, 12.0, 3.0 * scale, 12.0 * scale);
  }
}
} // namespace
