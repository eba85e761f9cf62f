// SPDX-License-Identifier: MIT
// A million random mouse events through the window's dispatch, as the real
// window feeds it: every button, positions at the knob's centre, on its
// circle, across the window, far outside it and at the edges of the 16-bit
// range, presses and releases that go elsewhere and captures taken away.
// After every event the drag's rules must hold; at sampled steps the screen
// must show the plain renderer's frame for the knob's angle.
#include "app/Unit1.h"
#include "render/Engines.h"
#include "tests/support/HeadlessKnob.h"
#include "tests/support/Images.h"
#include "tests/support/RandomUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

using namespace tk;
using knobtest::HeadlessProgram;
using knobtest::Image;
using knobtest::RandomUser;

namespace {

constexpr std::uint64_t Seed = 20261222;
constexpr int Events = 1'000'000;
constexpr int SampleEvery = 9'973;

struct Counts {
  int Presses = 0;
  int Releases = 0;
  int Moves = 0;
  int Drags = 0;        // presses that started a drag
  int Frames = 0;       // accepted moves: frames drawn
  int CapturesLost = 0; // taken away while the window had the capture
  int ReleasesLost = 0; // released elsewhere while the window had the capture
  int Samples = 0;
};

// The screen shows the plain renderer's frame at KnobAngle.
::testing::AssertionResult ShowsTheReferenceFrame(const HeadlessProgram& P) {
  const Image screen =
      knobtest::Crop(Image{knobtest::ClientWidth, knobtest::ClientHeight, P.Window().Screen}, 32, 38, 111, 111);
  render::SelectEngine(render::TEngine::Reference);
  Form1->DoIt(KnobAngle);
  render::SelectEngine(render::TEngine::Auto);
  return knobtest::SameImage(knobtest::Crop(knobtest::Copy(*TargetImage), 24, 24, 111, 111), screen, "soak");
}

TEST(Soak, AMillionRandomMouseEventsBreakNoRuleOfTheDrag) {
  HeadlessProgram program;
  RandomUser user(Seed);
  Counts n;
  double seconds = 0;
  program.Step([&] {
    auto& platform = program.Platform;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < Events; ++i) {
      const bool wasDragging = Dragging;
      const bool wasCaptured = program.Window().Captured;
      const double knob = KnobAngle;
      const double base = BaseAngle;
      const int presents = program.Window().Presents;
      const int what = user.Below(100);
      bool release = false;
      if (what < 70) {
        const TPoint p = user.Position();
        platform.PostMouseMove(p.X, p.Y);
        ++n.Moves;
      } else if (what < 84) {
        const TPoint p = user.Position();
        platform.PostMouseDown(user.Button(), p.X, p.Y);
        ++n.Presses;
      } else if (what < 98) {
        const TPoint p = user.Position();
        platform.PostMouseUp(user.Button(), p.X, p.Y);
        release = true;
        ++n.Releases;
      } else if (what < 99) {
        platform.PostCaptureLost();
        n.CapturesLost += wasCaptured ? 1 : 0;
      } else {
        // A release that goes elsewhere; the window hears of it only from
        // the buttons that its next message shows.
        platform.ReleaseElsewhere(user.Button());
        const TPoint p = user.Position();
        platform.PostMouseMove(p.X, p.Y);
        n.ReleasesLost += wasCaptured ? 1 : 0;
      }
      Application->ProcessMessages();

      const auto fail = [&] { return testing::Message() << "event " << i << " (seed " << Seed << ")"; };
      if (!std::isfinite(KnobAngle) || !std::isfinite(BaseAngle)) {
        ADD_FAILURE() << fail() << ": the angle is " << KnobAngle << ", the base " << BaseAngle;
        return;
      }
      if (platform.HeldButtons() == 0 && (Dragging || program.Window().Captured)) {
        ADD_FAILURE() << fail() << ": no button held, yet " << (Dragging ? "a drag" : "") << " "
                      << (program.Window().Captured ? "the capture" : "") << " goes on";
        return;
      }
      if (release && !wasDragging &&
          (KnobAngle != knob || BaseAngle != base || program.Window().Presents != presents || Dragging)) {
        ADD_FAILURE() << fail() << ": a release with no drag changed the knob";
        return;
      }
      n.Drags += !wasDragging && Dragging ? 1 : 0;
      n.Frames += program.Window().Presents - presents;
      if (i % SampleEvery == 0) {
        ++n.Samples;
        if (!ShowsTheReferenceFrame(program)) {
          ADD_FAILURE() << fail() << ": the screen does not show the frame for the angle " << KnobAngle;
          return;
        }
      }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  });
  EXPECT_EQ(program.Run(), 0);

  // What the run went through: a generator that stopped producing drags or
  // lost captures would test nothing.
  std::printf("soak: %d events in %.2f s, %.0f events a second (seed %llu); %d drags, %d frames, %d captures taken "
              "away, %d releases gone elsewhere, %d frames compared with the plain renderer\n",
              Events, seconds, Events / seconds, static_cast<unsigned long long>(Seed), n.Drags, n.Frames,
              n.CapturesLost, n.ReleasesLost, n.Samples);
  ::testing::Test::RecordProperty("events_per_second", static_cast<int>(Events / seconds));
  EXPECT_GT(n.Drags, 1000);
  EXPECT_GT(n.Frames, 1000);
  EXPECT_GT(n.CapturesLost, 100);
  EXPECT_GT(n.ReleasesLost, 100);
}

} // namespace
