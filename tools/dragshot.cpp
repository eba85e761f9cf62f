// SPDX-License-Identifier: MIT
// dragshot <out.gif>
//
// Writes an animated GIF of a drag: the whole program runs on the headless
// platform, the pointer presses at 12 o'clock on the knob, turns it a
// quarter turn to 3 o'clock in steps of 5 degrees and back again, and every
// frame the window shows on the way becomes a frame of the animation, which
// loops for ever.
//
// All frames share one palette: the window colour exactly, and 254 colours
// that a median cut chooses for the knob's colours of all frames together.
// After the first, each frame holds only the rectangle that changed, with the
// unchanged pixels in it transparent. giflib writes the file. Prints nothing
// and exits 0 on success; otherwise says why on the standard error stream,
// leaves no file behind and exits 1.
#include "tests/support/HeadlessKnob.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <numbers>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Frame = std::vector<std::uint32_t>; // 0x00RRGGBB, top row first

constexpr int StepDegrees = 5;
constexpr int Steps = 90 / StepDegrees;
constexpr int PointerRadius = 50; // from the knob centre (56, 56) in PaintBox1
constexpr int HoldDelay = 100;    // hundredths of a second, at the start
constexpr int TurnDelay = 50;     // at the quarter turn
constexpr int StepDelay = 4;      // every other frame
constexpr int Transparent = 255;  // the palette index of an unchanged pixel

int Fail(const std::string& Message) {
  std::fprintf(stderr, "dragshot: %s\n", Message.c_str());
  return 1;
}

// The pointer on the circle of PointerRadius round the knob centre, Degrees
// clockwise from 12 o'clock.
knobtest::Input PointerAt(knobtest::Input::Kind What, int Degrees) {
  const double a = Degrees * std::numbers::pi / 180.0;
  return {What, 56 + static_cast<int>(std::lround(PointerRadius * std::sin(a))),
          56 - static_cast<int>(std::lround(PointerRadius * std::cos(a)))};
}

// The frames of the drag: the window at the start and after every move.
std::vector<Frame> DragFrames(int& Width, int& Height) {
  knobtest::HeadlessProgram program;
  std::vector<Frame> frames;
  const auto look = [&] {
    Width = program.Window().Params.ClientWidth;
    Height = program.Window().Params.ClientHeight;
    frames.push_back(program.Window().Screen);
  };
  program.Step(look);
  program.Step(PointerAt(knobtest::Input::Move, 0));
  program.Step(PointerAt(knobtest::Input::Down, 0));
  for (int step = 1; step <= 2 * Steps; ++step) {
    const int degrees = StepDegrees * (step <= Steps ? step : 2 * Steps - step);
    program.Step(PointerAt(knobtest::Input::Move, degrees));
    program.Step(look);
  }
  program.Step(PointerAt(knobtest::Input::Up, 0));
  if (program.Run() != 0) throw std::runtime_error("the headless program did not end cleanly");
  return frames;
}

std::uint32_t Channel(std::uint32_t Rgb, int C) { return Rgb >> (16 - 8 * C) & 0xFF; }

// The palette: Colours[0] the most frequent colour (the window colour), the
// others the weighted means of the boxes of a median cut over the rest;
// Index maps every colour of the frames to its entry.
struct Palette {
  std::vector<std::uint32_t> Colours;
  std::unordered_map<std::uint32_t, int> Index;
};

Palette MakePalette(const std::vector<Frame>& Frames, std::size_t Size) {
  std::unordered_map<std::uint32_t, std::uint64_t> counts;
  for (const Frame& f : Frames)
    for (const std::uint32_t p : f) ++counts[p & 0xFFFFFF];
  std::vector<std::pair<std::uint32_t, std::uint64_t>> colours(counts.begin(), counts.end());
  std::sort(colours.begin(), colours.end()); // a fixed order: every run makes the same palette
  const auto most = std::max_element(colours.begin(), colours.end(),
                                     [](const auto& A, const auto& B) { return A.second < B.second; });
  Palette palette;
  palette.Colours.push_back(most->first);
  palette.Index[most->first] = 0;
  colours.erase(most);

  // A box is a run of `colours`; the widest channel of the widest box is
  // split at the colour where half its pixels lie on either side.
  struct Box {
    std::size_t Begin, End;
  };
  const auto widest = [&](const Box& B, int& Which) {
    std::uint32_t best = 0;
    Which = 0;
    for (int c = 0; c < 3; ++c) {
      std::uint32_t lo = 255, hi = 0;
      for (std::size_t i = B.Begin; i < B.End; ++i) {
        lo = std::min(lo, Channel(colours[i].first, c));
        hi = std::max(hi, Channel(colours[i].first, c));
      }
      if (hi - lo > best) {
        best = hi - lo;
        Which = c;
      }
    }
    return best;
  };
  std::vector<Box> boxes;
  if (!colours.empty()) boxes.push_back({0, colours.size()});
  while (boxes.size() + 1 < Size) {
    std::size_t pick = boxes.size();
    std::uint32_t pickRange = 0;
    int channel = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      int c = 0;
      const std::uint32_t range = widest(boxes[b], c);
      if (range > pickRange) {
        pick = b;
        pickRange = range;
        channel = c;
      }
    }
    if (pick == boxes.size()) break; // every box holds one colour
    const Box box = boxes[pick];
    std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.Begin),
              colours.begin() + static_cast<std::ptrdiff_t>(box.End), [&](const auto& A, const auto& B) {
                return Channel(A.first, channel) < Channel(B.first, channel) ||
                       (Channel(A.first, channel) == Channel(B.first, channel) && A.first < B.first);
              });
    std::uint64_t total = 0;
    for (std::size_t i = box.Begin; i < box.End; ++i) total += colours[i].second;
    // The second box starts at the first colour with at least half the
    // pixels before it, and neither box is empty.
    std::uint64_t before = colours[box.Begin].second;
    std::size_t split = box.Begin + 1;
    while (split + 1 < box.End && 2 * before < total) before += colours[split++].second;
    boxes[pick] = {box.Begin, split};
    boxes.push_back({split, box.End});
  }
  for (const Box& b : boxes) {
    std::array<std::uint64_t, 3> sum{};
    std::uint64_t n = 0;
    for (std::size_t i = b.Begin; i < b.End; ++i) {
      for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += Channel(colours[i].first, c) * colours[i].second;
      n += colours[i].second;
      palette.Index[colours[i].first] = static_cast<int>(palette.Colours.size());
    }
    std::uint32_t mean = 0;
    for (int c = 0; c < 3; ++c)
      mean = mean << 8 | static_cast<std::uint32_t>((sum[static_cast<std::size_t>(c)] + n / 2) / n);
    palette.Colours.push_back(mean);
  }
  return palette;
}

std::string GifError(int Code) {
  const char* text = GifErrorString(Code);
  return text ? text : "unknown error";
}

// Writes the frames; false (with Error set) when giflib fails.
bool WriteGif(const std::string& Path, int Width, int Height, const std::vector<Frame>& Frames, const Palette& P,
              std::string& Error) {
  int error = 0;
  // Opened here rather than by giflib, which would make the file readable
  // by its owner alone.
  const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    Error = "cannot write " + Path;
    return false;
  }
  GifFileType* gif = EGifOpenFileHandle(fd, &error); // closes fd with the file
  if (!gif) {
    close(fd);
    Error = "cannot write " + Path + ": " + GifError(error);
    return false;
  }
  std::vector<GifColorType> entries(256, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < P.Colours.size(); ++i)
    entries[i] = {static_cast<GifByteType>(Channel(P.Colours[i], 0)),
                  static_cast<GifByteType>(Channel(P.Colours[i], 1)),
                  static_cast<GifByteType>(Channel(P.Colours[i], 2))};
  ColorMapObject* map = GifMakeMapObject(256, entries.data());
  EGifSetGifVersion(gif, true); // GIF89a: delays, transparency, looping
  bool ok = map && EGifPutScreenDesc(gif, Width, Height, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);

  // Loops for ever: the application extension NETSCAPE2.0, count 0.
  unsigned char loop[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;

  const auto at = [&](int X, int Y) {
    return static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X);
  };
  for (std::size_t f = 0; ok && f < Frames.size(); ++f) {
    const Frame& frame = Frames[f];
    // The rectangle of pixels that differ from the previous frame.
    int left = 0, top = 0, right = Width - 1, bottom = Height - 1;
    if (f > 0) {
      left = Width;
      top = Height;
      right = bottom = -1;
      for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
          if (frame[at(x, y)] == Frames[f - 1][at(x, y)]) continue;
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
      if (right < 0) left = top = right = bottom = 0; // unchanged: one transparent pixel
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = f == 0 ? HoldDelay : f == static_cast<std::size_t>(Steps) ? TurnDelay : StepDelay;
    control.TransparentColor = f == 0 ? NO_TRANSPARENT_COLOR : Transparent;
    GifByteType extension[4];
    const std::size_t extensionSize = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionSize), extension) == GIF_OK &&
         EGifPutImageDesc(gif, left, top, right - left + 1, bottom - top + 1, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(right - left + 1));
    for (int y = top; ok && y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        const std::uint32_t p = frame[at(x, y)] & 0xFFFFFF;
        const bool same = f > 0 && p == (Frames[f - 1][at(x, y)] & 0xFFFFFF);
        line[static_cast<std::size_t>(x - left)] = static_cast<GifPixelType>(same ? Transparent : P.Index.at(p));
      }
      ok = EGifPutLine(gif, line.data(), static_cast<int>(line.size())) == GIF_OK;
    }
  }
  if (!ok) Error = "giflib failed to write " + Path + ": " + GifError(gif->Error);
  if (EGifCloseFile(gif, &error) != GIF_OK && ok) {
    Error = "giflib failed to finish " + Path + ": " + GifError(error);
    ok = false;
  }
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: dragshot <out.gif>");
  const std::string out = argv[1];
  const std::string partial = out + ".partial";
  try {
    int width = 0;
    int height = 0;
    const std::vector<Frame> frames = DragFrames(width, height);
    const Palette palette = MakePalette(frames, Transparent);
    std::string error;
    if (!WriteGif(partial, width, height, frames, palette, error)) {
      std::remove(partial.c_str());
      return Fail(error);
    }
    if (std::rename(partial.c_str(), out.c_str()) != 0) {
      std::remove(partial.c_str());
      return Fail("cannot write " + out);
    }
  } catch (const std::exception& e) {
    std::remove(partial.c_str());
    return Fail(e.what());
  }
  return 0;
}
