// SPDX-License-Identifier: MIT
// dragshot's animation, read back with giflib: the whole window, looping,
// each frame (the changed rectangle laid over the frame before) the headless
// program's frame of the drag in the animation's palette, and back at the
// start in the end.
#include "tests/support/HeadlessKnob.h"
#include "tests/support/Image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace knobtest {
namespace {

namespace fs = std::filesystem;

constexpr int Steps = 18; // of 5 degrees, to the quarter turn and as many back

struct Animation {
  int Width = 0;
  int Height = 0;
  bool Loops = false;
  std::vector<Image> Frames; // as shown, one after the other
  std::uintmax_t FileSize = 0;
};

int RunDragshot(const fs::path& Out) {
  const std::string command = std::string("\"") + KNOB_DRAGSHOT + "\" \"" + Out.string() + "\"";
  return std::system(command.c_str());
}

// The frames as a viewer shows them: every image drawn over the one before
// but for its transparent pixels.
Animation Read(const fs::path& Path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(Path.string().c_str(), &error);
  if (!gif) throw std::runtime_error("giflib cannot open " + Path.string());
  const std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(gif, [](GifFileType* G) {
    int ignored = 0;
    DGifCloseFile(G, &ignored);
  });
  if (DGifSlurp(gif) != GIF_OK) throw std::runtime_error("giflib cannot read " + Path.string());
  Animation a;
  a.Width = gif->SWidth;
  a.Height = gif->SHeight;
  a.FileSize = fs::file_size(Path);
  Image canvas{a.Width, a.Height, std::vector<std::uint32_t>(static_cast<std::size_t>(a.Width * a.Height), 0)};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
        a.Loops = true;
    }
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (!map) throw std::runtime_error("an image without a palette");
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        if (index >= map->ColorCount || d.Left + x >= a.Width || d.Top + y >= a.Height)
          throw std::runtime_error("a pixel outside the palette or the screen");
        const GifColorType c = map->Colors[index];
        canvas.At(d.Left + x, d.Top + y) = std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
      }
    }
    a.Frames.push_back(canvas);
  }
  return a;
}

// How far a frame of the animation lies from the program's frame: the
// window colour exact, the knob's colours near.
void ExpectNear(const Image& Program, const Image& Shown, const std::string& What) {
  ASSERT_EQ(Program.Pixels.size(), Shown.Pixels.size()) << What;
  const std::uint32_t windowColour = Program.At(0, 0);
  double sum = 0;
  int worst = 0;
  for (std::size_t i = 0; i < Program.Pixels.size(); ++i) {
    const std::uint32_t p = Program.Pixels[i] & 0xFFFFFF;
    if (p == windowColour) {
      ASSERT_EQ(Shown.Pixels[i], p) << What << ": the window colour at pixel " << i;
      continue;
    }
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(Shown.Pixels[i] >> shift & 0xFF));
      sum += d;
      worst = std::max(worst, d);
    }
  }
  EXPECT_LT(sum / (3.0 * static_cast<double>(Program.Pixels.size())), 0.5) << What << ": mean channel difference";
  EXPECT_LE(worst, 32) << What << ": largest channel difference";
}

class Dragshot : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Dir = fs::temp_directory_path() / ("dragshot_" + std::to_string(std::random_device{}()));
    fs::create_directories(Dir);
    Status = RunDragshot(Dir / "drag.gif");
    if (Status == 0) Gif = Read(Dir / "drag.gif");
  }
  static void TearDownTestSuite() { fs::remove_all(Dir); }
  void SetUp() override { ASSERT_EQ(Status, 0) << "dragshot failed"; }

  static inline fs::path Dir;
  static inline int Status = -1;
  static inline Animation Gif;
};

TEST_F(Dragshot, WritesASmallLoopingAnimationOfTheWholeWindow) {
  EXPECT_EQ(Gif.Width, ClientWidth);
  EXPECT_EQ(Gif.Height, ClientHeight);
  EXPECT_TRUE(Gif.Loops) << "no NETSCAPE2.0 extension";
  EXPECT_EQ(Gif.Frames.size(), 1u + 2u * Steps);
  EXPECT_LT(Gif.FileSize, 512u * 1024u) << "the animation has grown";
}

TEST_F(Dragshot, FramesAreTheHeadlessProgramsFramesOfTheDrag) {
  ASSERT_EQ(Gif.Frames.size(), 1u + 2u * Steps);
  ExpectNear({ClientWidth, ClientHeight, HeadlessScreenAfter({})}, Gif.Frames.front(), "the first frame");
  // At the quarter turn: the knob's angle is the pointer's turn since the
  // press, from 12 o'clock to 3 o'clock at 50 pixels from the centre.
  const Image quarter{ClientWidth, ClientHeight,
                      HeadlessScreenAfter({{Input::Move, 56, 6}, {Input::Down, 56, 6}, {Input::Move, 106, 56}})};
  ExpectNear(quarter, Gif.Frames[Steps], "the frame at the quarter turn");
  EXPECT_NE(Gif.Frames[Steps], Gif.Frames.front());
  EXPECT_EQ(Gif.Frames.back(), Gif.Frames.front()) << "the drag does not end where it began";
}

// The README shows docs/drag.gif: it is the animation of the program as it is.
TEST_F(Dragshot, DrewTheCommittedAnimation) {
  const auto bytes = [](const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::vector<char>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  const std::vector<char> committed = bytes(KNOB_COMMITTED_GIF);
  EXPECT_FALSE(committed.empty()) << KNOB_COMMITTED_GIF;
  EXPECT_TRUE(bytes(Dir / "drag.gif") == committed)
      << "docs/drag.gif is not what dragshot draws now: cmake --build build/linux --target drag_gif";
}

TEST(DragshotFailure, LeavesNoFileWhereItCannotWrite) {
  const fs::path dir = fs::temp_directory_path() / ("dragshot_" + std::to_string(std::random_device{}()));
  const fs::path out = dir / "missing" / "drag.gif";
  fs::create_directories(dir);
  const int status = RunDragshot(out);
  const bool left = fs::exists(out) || fs::exists(out.string() + ".partial");
  fs::remove_all(dir);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(left);
}

} // namespace
} // namespace knobtest
