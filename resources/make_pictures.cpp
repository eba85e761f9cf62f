// SPDX-License-Identifier: MIT
// make_pictures <directory>: draws the knob picture (knopf.bmp) and the
// program's icon (mainicon.ico) into the directory.
// make_pictures --icons <directory>: draws the icon as PNG pictures with an
// alpha channel for the desktop, knob-<size>.png for each of kDesktopIconSizes.
//
// All pictures come from one model of the knob: a disc of brushed brass with a
// conic brushing pattern on its face and a bevelled rim round it, lit from the
// left. Everything here is plain arithmetic on doubles with a fixed hash for
// the brushing texture, so every run writes the same bytes.

#include "tests/support/Png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

struct Rgb {
  double r;
  double g;
  double b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double smoothstep(double edge0, double edge1, double v) {
  const double t = clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3.0 - 2.0 * t);
}

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// The brass ramp: from deep shadow to a pale, warm sheen. Red stays above green
// and green above blue along the whole ramp.
Rgb brass(double level) {
  static constexpr std::array<Rgb, 6> stops{{
      {40.0, 29.0, 15.0},
      {104.0, 77.0, 37.0},
      {166.0, 128.0, 63.0},
      {214.0, 178.0, 103.0},
      {240.0, 214.0, 146.0},
      {253.0, 240.0, 198.0},
  }};
  const double pos = clamp01(level) * static_cast<double>(stops.size() - 1);
  const auto lower = std::min(static_cast<std::size_t>(pos), stops.size() - 2);
  return mix(stops[lower], stops[lower + 1], pos - static_cast<double>(lower));
}

// --- the brushing texture -------------------------------------------------------

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

// A lattice value in [-1, 1].
double lattice(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  return static_cast<double>(hash(x, y, seed) >> 8) / static_cast<double>(1u << 23) - 1.0;
}

// Smooth value noise, periodic with `period` cells along u; v is never negative.
double valueNoise(double u, double v, std::uint32_t period, std::uint32_t seed) {
  const double fu = std::floor(u);
  const double fv = std::floor(v);
  const double tu = smoothstep(0.0, 1.0, u - fu);
  const double tv = smoothstep(0.0, 1.0, v - fv);
  const auto p = static_cast<std::int64_t>(period);
  const auto iu = static_cast<std::uint32_t>(((static_cast<std::int64_t>(fu) % p) + p) % p);
  const auto iu1 = (iu + 1u) % period;
  const auto iv = static_cast<std::uint32_t>(fv);
  const double top = lattice(iu, iv, seed) + (lattice(iu1, iv, seed) - lattice(iu, iv, seed)) * tu;
  const double bottom = lattice(iu, iv + 1u, seed) + (lattice(iu1, iv + 1u, seed) - lattice(iu, iv + 1u, seed)) * tu;
  return top + (bottom - top) * tv;
}

// Fine streaks running out from the centre: the noise changes quickly with the
// direction and slowly along the radius. `streaks` is the number of coarse
// streaks round the whole face.
double brushing(double theta, double radiusPx, std::uint32_t streaks) {
  static constexpr std::array<double, 4> weights{0.22, 0.34, 0.34, 0.24};
  double sum = 0.0;
  std::uint32_t count = streaks;
  for (std::size_t octave = 0; octave < weights.size(); ++octave) {
    const double u = theta / (2.0 * kPi) * static_cast<double>(count);
    const double v = radiusPx / (16.0 / static_cast<double>(octave + 1));
    sum += weights[octave] * valueNoise(u, v, count, static_cast<std::uint32_t>(octave) + 17u);
    count *= 2u;
  }
  return sum;
}

// --- the knob ---------------------------------------------------------------------

// Sizes of one drawing of the knob, in pixels of that drawing.
struct KnobLook {
  double radiusPx;    // from the centre to the outer edge
  double rimPx;       // width of the bevelled rim
  double outerEdgePx; // width of the dark outer edge, part of the rim
  std::uint32_t streaks;
};

// The direction towards the light, x to the right and y up: from the left and a
// little above.
constexpr double kLightX = -0.94;
constexpr double kLightY = 0.34;

// The two highlight arcs on the rim, at about 10 and 7 o'clock.
constexpr std::array<double, 2> kHighlightDeg{150.0, 212.0};

double angleDistance(double a, double b) {
  double d = std::fmod(std::abs(a - b), 2.0 * kPi);
  if (d > kPi) {
    d = 2.0 * kPi - d;
  }
  return d;
}

Rgb faceColour(double theta, double distPx, double radiusPx, const KnobLook& look) {
  // Conic brushing reflects the light in a bow tie: wide, bright lobes towards
  // 3 and 9 o'clock, weaker ones towards 12 and 6, dark in between.
  const double across = std::pow(std::abs(std::cos(theta)), 5.0);
  const double upDown = std::pow(std::abs(std::sin(theta)), 5.0);
  double level = 0.22 + 0.64 * across + 0.30 * upDown;
  // The upper lobe catches a little more of the light than the lower one.
  level += 0.03 * std::sin(theta) * upDown;
  level += 0.10 * brushing(theta, radiusPx, look.streaks);
  // Slightly darker towards the rim, and a thin shadow where the rim rises.
  const double fromRim = distPx - look.rimPx;
  level -= 0.05 * (1.0 - smoothstep(0.0, 0.45 * look.radiusPx, fromRim));
  level -= 0.16 * (1.0 - smoothstep(0.0, 1.1, fromRim));
  return brass(level);
}

Rgb rimColour(double theta, double distPx, const KnobLook& look) {
  const double facing = std::cos(theta) * kLightX + std::sin(theta) * kLightY;
  if (distPx < look.outerEdgePx) {
    // Dark, greyish brown edge: the rim turns away under the disc.
    const double lit = 1.0 + 0.10 * facing;
    return {70.0 * lit, 60.0 * lit, 50.0 * lit};
  }
  // A rounded bevel: its outer half faces outwards, its inner half inwards.
  const double q = (distPx - look.outerEdgePx) / (look.rimPx - look.outerEdgePx);
  const double tilt = std::cos(kPi * q);
  double level = 0.50 + 0.42 * tilt * facing - 0.08 * (1.0 - tilt * tilt);
  level = 0.12 + 0.78 * level;
  Rgb colour = brass(level);
  // Two short glints of the light on the outer half of the bevel.
  double glint = 0.0;
  for (const double deg : kHighlightDeg) {
    const double da = angleDistance(theta, deg * kPi / 180.0) / (11.0 * kPi / 180.0);
    const double dr = (q - 0.40) / 0.36;
    const double d2 = da * da + dr * dr;
    glint = std::max(glint, std::exp(-(d2 * d2)));
  }
  return mix(colour, Rgb{255.0, 250.0, 236.0}, 0.97 * glint);
}

// The colour of the knob at a point given by its direction from the centre
// (radians, counter-clockwise from 3 o'clock) and its normalised radius.
Rgb knobColour(double theta, double rho, const KnobLook& look) {
  const double radiusPx = rho * look.radiusPx;
  const double distPx = look.radiusPx - radiusPx;
  if (distPx < look.rimPx) {
    return rimColour(theta, distPx, look);
  }
  return faceColour(theta, distPx, radiusPx, look);
}

// --- pictures in memory -------------------------------------------------------------

struct Picture {
  int width;
  int height;
  std::vector<Rgb> pixels; // top row first
  std::vector<bool> inside;

  Picture(int w, int h)
      : width(w), height(h), pixels(static_cast<std::size_t>(w * h), Rgb{0.0, 0.0, 0.0}),
        inside(static_cast<std::size_t>(w * h), false) {}
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width + x); }
};

constexpr int kSamples = 8; // per pixel and axis

// Draws the knob with the given outline: `rhoAt(dx, dy)` is the normalised radius
// of a point relative to the centre (1 on the outline). A pixel belongs to the
// knob when its centre does; its colour is the mean over the samples inside the
// outline, and `coverage` gets the share of its samples inside.
template <typename Outline>
Picture drawKnob(int size, double centre, const KnobLook& look, Outline rhoAt, std::vector<double>& coverage) {
  Picture picture(size, size);
  coverage.assign(static_cast<std::size_t>(size * size), 0.0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb sum{0.0, 0.0, 0.0};
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double dx = static_cast<double>(x) + (static_cast<double>(sx) + 0.5) / kSamples - centre;
          const double dy = static_cast<double>(y) + (static_cast<double>(sy) + 0.5) / kSamples - centre;
          const double rho = rhoAt(dx, dy);
          if (rho > 1.0) {
            continue;
          }
          const Rgb c = knobColour(std::atan2(-dy, dx), rho, look);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          ++hits;
        }
      }
      const std::size_t i = picture.index(x, y);
      const double dx = static_cast<double>(x) + 0.5 - centre;
      const double dy = static_cast<double>(y) + 0.5 - centre;
      picture.inside[i] = rhoAt(dx, dy) <= 1.0;
      coverage[i] = static_cast<double>(hits) / (kSamples * kSamples);
      if (hits > 0) {
        const double n = static_cast<double>(hits);
        picture.pixels[i] = {sum.r / n, sum.g / n, sum.b / n};
      }
    }
  }
  return picture;
}

// --- knopf.bmp ----------------------------------------------------------------------

constexpr int kBitmapSize = 111;
constexpr double kBitmapCentre = 55.5; // the centre of pixel (55, 55)
// A touch wider than tall, so that the disc meets the edges in 15 pixels at top
// and bottom and 17 at the sides.
constexpr double kSemiAxisX = 55.71;
constexpr double kSemiAxisY = 55.485;
const Rgb kKey{0.0, 255.0, 0.0};
// How far the outline pixels on the diagonal stretches of the rim take on the
// key colour, by the share of the pixel that lies outside the disc.
constexpr double kEdgeBlend = 0.915;

Picture makeKnobPicture() {
  const KnobLook look{std::sqrt(kSemiAxisX * kSemiAxisY), 5.0, 1.2, 96};
  std::vector<double> coverage;
  Picture picture = drawKnob(
      kBitmapSize, kBitmapCentre, look,
      [](double dx, double dy) { return std::hypot(dx / kSemiAxisX, dy / kSemiAxisY); }, coverage);
  const int n = kBitmapSize;
  auto insideAt = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < n && y < n && picture.inside[picture.index(x, y)];
  };
  std::vector<Rgb> result = picture.pixels;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const std::size_t i = picture.index(x, y);
      if (!picture.inside[i]) {
        result[i] = kKey;
        continue;
      }
      const bool onOutline = !insideAt(x - 1, y) || !insideAt(x + 1, y) || !insideAt(x, y - 1) || !insideAt(x, y + 1);
      if (!onOutline) {
        continue;
      }
      // Smooth the steps of the outline where it runs diagonally; along the
      // middle of the sides it stays solid.
      const double theta = std::atan2(kBitmapCentre - (y + 0.5), (x + 0.5) - kBitmapCentre);
      const double diagonal = smoothstep(0.6, 0.9, std::abs(std::sin(2.0 * theta)));
      result[i] = mix(result[i], kKey, kEdgeBlend * (1.0 - coverage[i]) * diagonal);
    }
  }
  picture.pixels = result;
  return picture;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xffu));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xffu));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xffffu);
  put16(out, v >> 16);
}

void putInfoHeader(std::vector<std::uint8_t>& out, int width, int height, std::uint32_t bits, std::uint32_t imageSize,
                   std::uint32_t pixelsPerMetre) {
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  put16(out, 1);
  put16(out, bits);
  put32(out, 0); // BI_RGB
  put32(out, imageSize);
  put32(out, pixelsPerMetre);
  put32(out, pixelsPerMetre);
  put32(out, 0);
  put32(out, 0);
}

std::vector<std::uint8_t> encodeBitmap(const Picture& picture) {
  const auto rowBytes = static_cast<std::uint32_t>((picture.width * 3 + 3) / 4 * 4);
  const auto imageSize = rowBytes * static_cast<std::uint32_t>(picture.height);
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, 14 + 40 + imageSize);
  put32(out, 0);
  put32(out, 14 + 40);
  putInfoHeader(out, picture.width, picture.height, 24, imageSize, 2834);
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb& c = picture.pixels[picture.index(x, y)];
      out.push_back(toByte(c.b));
      out.push_back(toByte(c.g));
      out.push_back(toByte(c.r));
    }
    for (auto pad = static_cast<std::uint32_t>(picture.width * 3); pad < rowBytes; ++pad) {
      out.push_back(0);
    }
  }
  return out;
}

// --- mainicon.ico and the icons of the desktop -----------------------------------

constexpr int kIconSize = 32;
// At 32 x 32 the knob fills the icon, its outline a touch fuller than a circle,
// so that it still reads as a knob among other icons; it casts a small shadow
// to the right and a little down, away from the light. Larger icons are the
// same drawing scaled, with the brushing as fine as at this size.
constexpr double kIconRadius = 16.42;
constexpr double kIconRoundness = 2.2;
const Rgb kIconShadow{52.0, 45.0, 38.0};
constexpr int kShadowX = 2;
constexpr int kShadowY = 1;

// The icon drawn at size x size: its knob with the coverage of each pixel, and
// the shadow's offset.
struct IconDrawing {
  Picture knob;
  std::vector<double> coverage;
  int shadowX;
  int shadowY;
};

IconDrawing drawIcon(int size) {
  const double scale = static_cast<double>(size) / kIconSize;
  const double radius = kIconRadius * scale;
  const KnobLook look{radius, 2.2 * scale, 0.8 * scale, static_cast<std::uint32_t>(std::lround(28.0 * scale))};
  IconDrawing drawing{Picture(size, size),
                      {},
                      static_cast<int>(std::lround(kShadowX * scale)),
                      static_cast<int>(std::lround(kShadowY * scale))};
  drawing.knob = drawKnob(
      size, 16.0 * scale, look,
      [radius](double dx, double dy) {
        const double sum =
            std::pow(std::abs(dx) / radius, kIconRoundness) + std::pow(std::abs(dy) / radius, kIconRoundness);
        return std::pow(sum, 1.0 / kIconRoundness);
      },
      drawing.coverage);
  return drawing;
}

// The icon with a hard edge, as MAINICON holds it: a pixel is the knob's when
// its centre lies inside the knob, else the shadow's when the knob's pixel
// that casts it is, else transparent.
Picture makeIconPicture(int size) {
  const IconDrawing d = drawIcon(size);
  Picture icon(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t i = icon.index(x, y);
      if (d.knob.inside[i]) {
        icon.inside[i] = true;
        icon.pixels[i] = d.knob.pixels[i];
      } else if (x >= d.shadowX && y >= d.shadowY && d.knob.inside[d.knob.index(x - d.shadowX, y - d.shadowY)]) {
        icon.inside[i] = true;
        icon.pixels[i] = kIconShadow;
      }
    }
  }
  return icon;
}

// An icon as 0xAARRGGBB pixels, top row first. At MAINICON's size it is
// MAINICON's picture, each pixel opaque or transparent; larger icons are
// smooth at the edge: the knob's coverage is its opacity, laid over a shadow
// whose opacity is the coverage of the knob's pixel that casts it.
std::vector<std::uint32_t> iconPixels(int size) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size * size), 0);
  auto argb = [](double a, const Rgb& c) {
    return std::uint32_t{toByte(255.0 * a)} << 24 | std::uint32_t{toByte(c.r)} << 16 | std::uint32_t{toByte(c.g)} << 8 |
           std::uint32_t{toByte(c.b)};
  };
  if (size == kIconSize) {
    const Picture icon = makeIconPicture(size);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = icon.inside[i] ? argb(1.0, icon.pixels[i]) : 0;
    }
    return out;
  }
  const IconDrawing d = drawIcon(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t i = d.knob.index(x, y);
      const double knob = d.coverage[i];
      const bool cast = x >= d.shadowX && y >= d.shadowY;
      const double shadow = cast ? d.coverage[d.knob.index(x - d.shadowX, y - d.shadowY)] * (1.0 - knob) : 0.0;
      const double alpha = knob + shadow;
      if (alpha > 0.0) {
        out[i] = argb(alpha, mix(kIconShadow, d.knob.pixels[i], knob / alpha));
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> encodeIcon(const Picture& icon) {
  const auto colourBytes = static_cast<std::uint32_t>(icon.width * icon.height * 4);
  const auto maskRowBytes = static_cast<std::uint32_t>((icon.width + 31) / 32 * 4);
  const auto maskBytes = maskRowBytes * static_cast<std::uint32_t>(icon.height);
  const std::uint32_t imageBytes = 40 + colourBytes + maskBytes;
  std::vector<std::uint8_t> out;
  // ICONDIR
  put16(out, 0);
  put16(out, 1);
  put16(out, 1);
  // ICONDIRENTRY
  out.push_back(static_cast<std::uint8_t>(icon.width));
  out.push_back(static_cast<std::uint8_t>(icon.height));
  out.push_back(0);
  out.push_back(0);
  put16(out, 1);
  put16(out, 32);
  put32(out, imageBytes);
  put32(out, 6 + 16);
  // The image: colour rows, then the AND mask, both bottom row first.
  putInfoHeader(out, icon.width, icon.height * 2, 32, colourBytes + maskBytes, 0);
  for (int y = icon.height - 1; y >= 0; --y) {
    for (int x = 0; x < icon.width; ++x) {
      const std::size_t i = icon.index(x, y);
      const Rgb c = icon.inside[i] ? icon.pixels[i] : Rgb{0.0, 0.0, 0.0};
      out.push_back(toByte(c.b));
      out.push_back(toByte(c.g));
      out.push_back(toByte(c.r));
      out.push_back(0);
    }
  }
  for (int y = icon.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskRowBytes, 0);
    for (int x = 0; x < icon.width; ++x) {
      if (!icon.inside[icon.index(x, y)]) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::cerr << "make_pictures: cannot write " << path.string() << '\n';
    return false;
  }
  return true;
}

// The sizes of the desktop's icons: MAINICON's and larger.
constexpr std::array<int, 5> kDesktopIconSizes{kIconSize, 48, 64, 128, 256};

bool writeDesktopIcons(const std::filesystem::path& dir) {
  for (const int size : kDesktopIconSizes) {
    const std::filesystem::path path = dir / ("knob-" + std::to_string(size) + ".png");
    if (!knobtest::WritePng(path.string(), size, size, iconPixels(size), knobtest::PngChannels::Rgba)) {
      std::cerr << "make_pictures: cannot write " << path.string() << '\n';
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
  if (argc != 2 && !icons) {
    std::cerr << "usage: make_pictures <output directory>\n"
                 "       make_pictures --icons <output directory>\n";
    return 2;
  }
  const std::filesystem::path dir(argv[argc - 1]);
  if (icons) return writeDesktopIcons(dir) ? 0 : 1;
  const bool ok = writeFile(dir / "knopf.bmp", encodeBitmap(makeKnobPicture())) &&
                  writeFile(dir / "mainicon.ico", encodeIcon(makeIconPicture(kIconSize)));
  return ok ? 0 : 1;
}
