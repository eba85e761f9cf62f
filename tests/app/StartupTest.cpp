// SPDX-License-Identifier: MIT
// Start-up to the first frame, repaints and shut-down, through the real
// program entry on the headless platform.
#include "app/Unit1.h"
#include "tests/support/HeadlessKnob.h"
#include "tests/support/Images.h"
#include "tests/support/Sanitizers.h"
#include "toolkit/Resources.h"
#include "toolkit/WinApi.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace tk;
using knobtest::HeadlessProgram;
using knobtest::Image;

namespace {

constexpr std::uint32_t Green = 0x00FF00u;
constexpr std::uint32_t ButtonFace = 0xF0F0F0u;

// The knob picture as stored, loaded the way the program loads it.
Image StoredPicture() {
  TBitmap b;
  b.SetHandle(LoadBitmapW(HInstance, L"knopf"));
  b.SetPixelFormat(pf32bit);
  return knobtest::Copy(b);
}

bool Greenish(std::uint32_t p) {
  const int r = static_cast<int>(p >> 16), g = static_cast<int>(p >> 8 & 0xFF), b = static_cast<int>(p & 0xFF);
  return p != Green && g > r + 20 && g > b + 20;
}

// The four green corner regions take the window colour; nothing else changes.
TEST(Startup, PreparesThePicture) {
  HeadlessProgram program;
  Image stored;
  Image prepared;
  program.Step([&] {
    stored = StoredPicture();
    prepared = knobtest::Copy(*SourceImage);
  });
  ASSERT_EQ(program.Run(), 0);
  ASSERT_EQ(stored.Width, 111);
  ASSERT_EQ(prepared.Width, 111);
  int changed[2][2] = {};
  int greenish = 0;
  for (int y = 0; y < 111; ++y)
    for (int x = 0; x < 111; ++x) {
      const std::uint32_t before = stored.At(x, y);
      const std::uint32_t after = prepared.At(x, y);
      ASSERT_NE(after, Green) << x << ", " << y;
      if (before == after) {
        greenish += Greenish(after) ? 1 : 0;
        continue;
      }
      ASSERT_EQ(before, Green) << x << ", " << y;
      ASSERT_EQ(after, ButtonFace) << x << ", " << y;
      ++changed[y > 55][x > 55];
    }
  EXPECT_EQ(changed[0][0], 652);
  EXPECT_EQ(changed[0][1], 652);
  EXPECT_EQ(changed[1][0], 652);
  EXPECT_EQ(changed[1][1], 652);
  EXPECT_EQ(greenish, 58);
}

TEST(Startup, PureGreenWindowLeavesThePictureAsItWas) {
  HeadlessProgram program;
  program.Platform.SetSysColor(15, clLime);
  Image prepared;
  program.Step([&] { prepared = knobtest::Copy(*SourceImage); });
  ASSERT_EQ(program.Run(), 0);
  EXPECT_TRUE(knobtest::SameImage(StoredPicture(), prepared, "green-window"));
}

TEST(Startup, SetsTheKnobValuesAndTheWindow) {
  HeadlessProgram program;
  program.Step([&] {
    EXPECT_EQ(Radius, 56);
    EXPECT_EQ(CenterPoint, (TPoint{56, 56}));
    EXPECT_EQ(PaintX, 0);
    EXPECT_EQ(PaintY, 0);
    EXPECT_EQ(FormColorRGB, ColorFromRGB(240, 240, 240));
    EXPECT_EQ(CornerColor, clLime);
    EXPECT_EQ(KnobAngle, 0.0);
    EXPECT_EQ(Form1->PaintBox1->BoundsRect(), (TRect{32, 38, 143, 149}));
    EXPECT_TRUE(Form1->DoubleBuffered());
    EXPECT_EQ(DrawOffset, (TPoint{24, 24}));
    EXPECT_EQ(TargetImage->Width(), 159);

    const auto& w = program.Window();
    EXPECT_EQ(w.Params.Caption, "Form1");
    EXPECT_EQ(w.Params.ClientWidth, knobtest::ClientWidth);
    EXPECT_EQ(w.Params.ClientHeight, knobtest::ClientHeight);
    EXPECT_FALSE(w.Params.Resizable);
    EXPECT_FALSE(w.Params.MinimizeBox);
    EXPECT_FALSE(w.Params.MaximizeBox);
    EXPECT_TRUE(w.Params.TaskBarButton);
    EXPECT_EQ(w.Params.Position, (TPoint{0, 0})); // created where the layout says, then centred
    EXPECT_EQ(w.Position, (TPoint{(knobtest::ScreenWidth - knobtest::ClientWidth) / 2,
                                  (knobtest::ScreenHeight - knobtest::ClientHeight) / 2}));
    EXPECT_TRUE(w.Visible);
    EXPECT_TRUE(w.Active);
    ASSERT_TRUE(w.Icon);
    EXPECT_EQ(w.Icon->Width, 32);
    EXPECT_EQ(std::ranges::count_if(w.Icon->Pixels, [](std::uint32_t p) { return p >> 24 == 0; }), 126);
  });
  EXPECT_EQ(program.Run(), 0);
}

// The first frame: the picture unchanged at angle 0 at client (32, 38), on
// the window colour; drawn by the first repaint and again by FormShow.
TEST(Startup, ShowsTheFirstFrame) {
  HeadlessProgram program;
  program.Step([&] {
    const auto& w = program.Window();
    const Image screen{knobtest::ClientWidth, knobtest::ClientHeight, w.Screen};
    EXPECT_TRUE(knobtest::SameImage(knobtest::Copy(*SourceImage), knobtest::Crop(screen, 32, 38, 111, 111), "knob"));
    for (int y = 0; y < knobtest::ClientHeight; ++y)
      for (int x = 0; x < knobtest::ClientWidth; ++x)
        if (!(TRect{32, 38, 143, 149}).Contains(x, y)) {
          ASSERT_EQ(screen.At(x, y), ButtonFace) << x << ", " << y;
        }
    EXPECT_EQ(w.Presents, 2);
    EXPECT_EQ(w.LastPresent, (TRect{32, 38, 143, 149}));
  });
  EXPECT_EQ(program.Run(), 0);
}

// A repaint draws the frame rendered last and renders nothing: a mark put
// into the frame shows up on the screen and stays in the frame.
TEST(Startup, RepaintShowsTheLastFrameWithoutRendering) {
  HeadlessProgram program;
  Image before;
  program.Step([&] {
    before = Image{knobtest::ClientWidth, knobtest::ClientHeight, program.Window().Screen};
    static_cast<std::uint32_t*>(TargetImage->ScanLine(24 + 10))[24 + 20] = 0x123456u;
    program.Platform.PostPaint();
  });
  program.Step([&] {
    const auto& w = program.Window();
    Image expected = before;
    expected.At(32 + 20, 38 + 10) = 0x123456u;
    EXPECT_TRUE(
        knobtest::SameImage(expected, Image{knobtest::ClientWidth, knobtest::ClientHeight, w.Screen}, "repaint"));
    EXPECT_EQ(static_cast<std::uint32_t*>(TargetImage->ScanLine(24 + 10))[24 + 20], 0x123456u);
    EXPECT_EQ(w.Presents, 3); // one piece: the repaint is double-buffered
    EXPECT_EQ(KnobAngle, 0.0);
  });
  EXPECT_EQ(program.Run(), 0);
}

TEST(Startup, ClosingFreesBothImagesOnce) {
  const int before = detail::LiveSystemBitmaps();
  {
    HeadlessProgram program;
    program.Step([&] { EXPECT_EQ(detail::LiveSystemBitmaps(), before + 2); });
    EXPECT_EQ(program.Run(), 0);
    EXPECT_EQ(program.Platform.MainWindow(), nullptr);
  }
  EXPECT_EQ(SourceImage, nullptr);
  EXPECT_EQ(TargetImage, nullptr);
  EXPECT_EQ(detail::LiveSystemBitmaps(), before);
}

// Radius is the height divided by 2, rounded to even; the width plays no part.
TEST(Startup, RadiusFollowsThePictureHeight) {
  struct Case {
    int Width, Height, Radius;
  } cases[] = {{111, 109, 54}, {111, 110, 55}, {90, 111, 56}, {111, 113, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    HeadlessProgram program;
    const Image picture{c.Width, c.Height,
                        std::vector<std::uint32_t>(static_cast<std::size_t>(c.Width * c.Height), 0x804020u)};
    program.Platform.OverrideResource("KNOPF", ResourceType::Bitmap, knobtest::BitmapResource(picture));
    program.Step([&] {
      EXPECT_EQ(Radius, c.Radius);
      EXPECT_EQ(CenterPoint, (TPoint{c.Radius, c.Radius}));
      EXPECT_EQ(Form1->PaintBox1->BoundsRect(), (TRect{32, 38, 32 + c.Width, 38 + c.Height}));
    });
    EXPECT_EQ(program.Run(), 0);
  }
}

// With a key area that is one connected region, the first fill does all the
// work and the other three find their start pixel already filled.
TEST(Startup, OneConnectedKeyAreaIsFilledOnce) {
  HeadlessProgram program;
  Image picture{20, 20, std::vector<std::uint32_t>(400, Green)};
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) picture.At(x, y) = 0x804020u;
  program.Platform.OverrideResource("KNOPF", ResourceType::Bitmap, knobtest::BitmapResource(picture));
  program.Step([&] {
    const Image prepared = knobtest::Copy(*SourceImage);
    EXPECT_EQ(std::ranges::count(prepared.Pixels, ButtonFace), 300);
    EXPECT_EQ(std::ranges::count(prepared.Pixels, 0x804020u), 100);
  });
  EXPECT_EQ(program.Run(), 0);
}

// A missing or unreadable picture stops start-up with a clear message.
TEST(Startup, MissingOrUnreadablePictureStopsWithAMessage) {
  auto truncated = knobtest::BitmapResource(Image{4, 4, std::vector<std::uint32_t>(16, 0)});
  truncated.resize(50);
  const std::pair<std::optional<std::vector<unsigned char>>, std::string> cases[] = {
      {std::nullopt, "knob: The knob picture (bitmap resource KNOPF) is missing\n"},
      {truncated, "knob: The knob picture (bitmap resource KNOPF) cannot be read: it is not a bitmap that the program "
                  "can load\n"}};
  for (const auto& [bytes, said] : cases) {
    const int before = detail::LiveSystemBitmaps();
    HeadlessProgram program;
    program.Platform.OverrideResource("KNOPF", ResourceType::Bitmap, bytes);
    bool ran = false;
    program.Step([&] { ran = true; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(program.Run(), 1);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, said);
    EXPECT_FALSE(ran);
    EXPECT_EQ(program.Platform.MainWindow(), nullptr);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(detail::LiveSystemBitmaps(), before);
  }
}

// A picture that the renderer cannot turn stops start-up with a message
// that names it and says what is wrong, before its frame is allocated.
TEST(Startup, PictureTheRendererCannotTurnStopsWithAMessage) {
  struct Case {
    int Width, Height;
    std::string Problem;
  } cases[] = {
      {1, 1, "the picture is 1 x 1 pixels; it needs at least 1 x 2"},
      {23000, 2,
       "the picture is 23000 x 2 pixels; turned, it needs a frame of 23003 x 23003 pixels, more than the "
       "8192 x 8192 (256 MB) allowed"},
      {32767, 2, "frame of 32769 x 32769 pixels"},
      {8190, 2, "frame of 8193 x 8193 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Problem);
    const int before = detail::LiveSystemBitmaps();
    HeadlessProgram program;
    const Image picture{
        c.Width, c.Height,
        std::vector<std::uint32_t>(static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height), 0x804020u)};
    program.Platform.OverrideResource("KNOPF", ResourceType::Bitmap, knobtest::BitmapResource(picture));
    testing::internal::CaptureStderr();
    EXPECT_EQ(program.Run(), 1);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message.rfind("knob: The knob picture (bitmap resource KNOPF) cannot be shown: the picture is ", 0), 0u)
        << message;
    EXPECT_NE(message.find(c.Problem), std::string::npos) << message;
    EXPECT_EQ(program.Platform.MainWindow(), nullptr);
    EXPECT_EQ(detail::LiveSystemBitmaps(), before);
  }
}

// The address space of this process in bytes (VmSize), as ulimit -v counts it.
long long AddressSpace() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  return -1;
}

// Limits this process's address space to Room bytes more than it has now.
bool LimitAddressSpace(long long Room) {
  const long long space = AddressSpace();
  const rlimit limit{static_cast<rlim_t>(space + Room), static_cast<rlim_t>(space + Room)};
  return space >= 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

// Runs the program in this (forked) process with its address space limited
// to 300 MB more than it has now, less than Layout or Picture needs, and
// ends the process with the program's exit code; with 2 if the program left
// an image or a window behind.
void RunOutOfMemory(const std::optional<std::vector<unsigned char>>& Picture,
                    const std::optional<std::string>& Layout) {
  const int before = detail::LiveSystemBitmaps();
  HeadlessProgram program;
  if (Picture) program.Platform.OverrideResource("KNOPF", ResourceType::Bitmap, Picture);
  if (Layout)
    program.Platform.OverrideResource("TFORM1", ResourceType::RcData,
                                      std::vector<unsigned char>(Layout->begin(), Layout->end()));
  if (!LimitAddressSpace(300ll << 20)) {
    std::fputs("cannot limit the address space\n", stderr);
    std::_Exit(3);
  }
  const int code = program.Run();
  if (detail::LiveSystemBitmaps() != before || program.Platform.MainWindow() || Form1 || SourceImage || TargetImage) {
    std::fputs("half built: an image or the window is left\n", stderr);
    std::_Exit(2);
  }
  std::_Exit(code);
}

// Out of memory at start-up, as under ulimit -v: one line that names what
// could not be allocated and for which resource, exit code 1, and nothing
// left half built. The largest picture the program takes, and a layout
// whose client area is 16384 x 16384 pixels (1 GB a copy).
TEST(StartupDeathTest, OutOfMemoryStopsWithAMessageNamingWhatAndForWhichResource) {
  if (knobtest::AddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves its memory up front: no address space limit works";
#if defined(KNOB_TESTS_EMULATED)
  GTEST_SKIP() << "A limit of the address space does not reach a program under an emulator";
#endif
  Image picture{5791, 5791, std::vector<std::uint32_t>(std::size_t{5791} * 5791, 0x804020u)};
  for (const auto& [x, y] : {std::pair{0, 0}, {5790, 0}, {0, 5790}, {5790, 5790}}) picture.At(x, y) = Green;
  const std::vector<unsigned char> large = knobtest::BitmapResource(picture);
  picture = {};
  const auto stored = FindEmbeddedResource("TFORM1", ResourceType::RcData);
  ASSERT_TRUE(stored);
  std::string layout(stored->begin(), stored->end());
  for (const std::string size : {"ClientWidth = 361", "ClientHeight = 234"}) {
    ASSERT_NE(layout.find(size), std::string::npos) << size;
    layout.replace(layout.find(size), size.size(), size.substr(0, size.find('=') + 2) + "16384");
  }
  EXPECT_EXIT(RunOutOfMemory(large, std::nullopt), testing::ExitedWithCode(1),
              "^knob: Not enough memory for [^\n]+ for the knob picture \\(bitmap resource KNOPF\\)\n$");
  EXPECT_EXIT(RunOutOfMemory(std::nullopt, layout), testing::ExitedWithCode(1),
              "^knob: Not enough memory for the client area of the window Form1, 16384 x 16384 pixels \\(window "
              "layout TFORM1\\)\n$");
}

// A layout that runs FormCreate again, on showing or on every repaint,
// leaves exactly the two images of the last run, freed at the end.
TEST(Startup, FormCreateRunAgainKeepsOnlyItsLastImages) {
  for (const std::string event : {"OnShow = FormShow", "OnPaint = FormPaint"}) {
    SCOPED_TRACE(event);
    const auto stored = FindEmbeddedResource("TFORM1", ResourceType::RcData);
    ASSERT_TRUE(stored);
    std::string text(stored->begin(), stored->end());
    text.replace(text.find(event), event.size(), event.substr(0, event.find('=')) + "= FormCreate");
    const int before = detail::LiveSystemBitmaps();
    {
      HeadlessProgram program;
      program.Platform.OverrideResource("TFORM1", ResourceType::RcData,
                                        std::vector<unsigned char>(text.begin(), text.end()));
      program.Step([&] { program.Platform.PostPaint(); });
      program.Step([&] {
        EXPECT_EQ(detail::LiveSystemBitmaps(), before + 2);
        EXPECT_EQ(TargetImage->Width(), 159);
      });
      EXPECT_EQ(program.Run(), 0);
    }
    EXPECT_EQ(detail::LiveSystemBitmaps(), before);
  }
}

} // namespace
