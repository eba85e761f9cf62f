// SPDX-License-Identifier: MIT
// Turning the knob by dragging, through the program's real event path on the
// headless platform: presses, moves and releases as injected mouse input.
#include "app/Unit1.h"
#include "knob.h"
#include "tests/support/Bursts.h"
#include "tests/support/HeadlessKnob.h"
#include "tests/support/Images.h"
#include "tests/support/RandomUser.h"
#include "toolkit/SysUtils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <numeric>
#include <vector>

using namespace tk;
using knobtest::HeadlessProgram;
using knobtest::Image;
using knobtest::Input;

namespace {

Input Down(int X, int Y, TMouseButton B = mbLeft) { return {Input::Down, X, Y, B}; }
Input Move(int X, int Y) { return {Input::Move, X, Y}; }
Input Up(int X, int Y, TMouseButton B = mbLeft) { return {Input::Up, X, Y, B}; }

struct State {
  double Start, Pointer, Knob, Base;
  bool Drag;
};

void ExpectState(const State& S) {
  EXPECT_NEAR(StartAngle, S.Start, knobtest::SixPlaces);
  EXPECT_NEAR(PointerAngle, S.Pointer, knobtest::SixPlaces);
  EXPECT_NEAR(KnobAngle, S.Knob, knobtest::SixPlaces);
  EXPECT_NEAR(BaseAngle, S.Base, knobtest::SixPlaces);
  EXPECT_EQ(Dragging, S.Drag);
}

// The frame on the screen is the one DoIt renders at KnobAngle.
void ExpectScreenShowsKnobAngle(const HeadlessProgram& P, const std::string& Name) {
  const Image frame = knobtest::Copy(*TargetImage);
  Form1->DoIt(KnobAngle);
  EXPECT_TRUE(knobtest::SameImage(knobtest::Copy(*TargetImage), frame, Name + "-frame"));
  const Image screen{knobtest::ClientWidth, knobtest::ClientHeight, P.Window().Screen};
  EXPECT_TRUE(knobtest::SameImage(knobtest::Crop(frame, 24, 24, 111, 111), knobtest::Crop(screen, 32, 38, 111, 111),
                                  Name + "-screen"));
}

// Row by row: every state column, and the screen after each accepted move.
TEST(Drag, TwoDragsAQuarterTurnAndThroughNineOClock) {
  struct Row {
    Input Event;
    bool Accepted;
    State After;
  } rows[] = {
      {Down(56, 1), true, {0, 0, 0, 0, true}},
      {Move(92, 20), true, {0, 0.784683, 0.784683, 0, true}},
      {Move(111, 56), true, {0, 1.570796, 1.570796, 0, true}}, // outside the drawing area: captured
      {Move(120, 56), false, {0, 1.570796, 1.570796, 0, true}},
      {Up(120, 56), true, {0, 1.570796, 1.570796, 1.570796, false}},
      {Down(56, 110), true, {3.141593, 1.570796, 1.570796, 1.570796, true}},
      {Move(1, 56), true, {3.141593, 4.718009, 3.147213, 1.570796, true}},
      {Move(1, 55), true, {3.141593, -1.550795, -3.121591, 1.570796, true}},
      {Move(20, 20), true, {3.141593, -0.784683, -2.355479, 1.570796, true}},
      {Up(20, 20), true, {3.141593, -0.784683, -2.355479, -2.355479, false}},
      {Down(100, 100), false, {3.141593, -0.784683, -2.355479, -2.355479, false}},
      {Move(60, 60), false, {3.141593, -0.784683, -2.355479, -2.355479, false}},
  };
  HeadlessProgram program;
  program.Step([] { ExpectState({0, 0, 0, 0, false}); });
  int presents = 0;
  program.Step(rows[0].Event);
  program.Step([] { EXPECT_TRUE(StartAngle == 0 && std::signbit(StartAngle)) << "12 o'clock gives -0"; });
  program.Step(Up(56, 1));
  for (const Row& r : rows) {
    program.Step([&] { presents = program.Window().Presents; });
    program.Step(r.Event);
    program.Step([&, r] {
      SCOPED_TRACE(testing::Message() << "event at (" << r.Event.X << ", " << r.Event.Y << ")");
      ExpectState(r.After);
      const bool drawn = r.Event.What == Input::Move && r.Accepted;
      EXPECT_EQ(program.Window().Presents, presents + (drawn ? 1 : 0)) << "each accepted move draws one frame";
      if (drawn) ExpectScreenShowsKnobAngle(program, "move");
    });
  }
  EXPECT_EQ(program.Run(), 0);
}

// The centre is inside but has no angle: the event ends there, silently.
TEST(Drag, CentrePressAndCentreMoveChangeNothing) {
  HeadlessProgram program;
  std::vector<std::string> raised;
  tk::Application->OnException = [&](const Exception& e) { raised.emplace_back(e.what()); };
  int presents = 0;
  for (const Input& i : {Down(56, 56), Move(92, 20)}) program.Step(i);
  program.Step([] { ExpectState({0, 0, 0, 0, false}); });
  for (const Input& i : {Up(56, 56), Down(56, 1), Move(92, 20)}) program.Step(i);
  program.Step([&] { presents = program.Window().Presents; });
  program.Step(Move(56, 56));
  program.Step([&] {
    ExpectState({0, 0.784683, 0.784683, 0, true});
    EXPECT_EQ(program.Window().Presents, presents);
  });
  program.Step(Move(111, 56)); // the drag goes on
  program.Step([] { ExpectState({0, 1.570796, 1.570796, 0, true}); });
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(raised, (std::vector<std::string>{"Invalid floating point operation", "Invalid floating point operation"}));
}

// Each state of a drag with each kind of event, every case from a fresh start.
TEST(Drag, StateTable) {
  struct Case {
    const char* Name;
    std::vector<Input> Events;
    State After;
  } cases[] = {
      {"leaving the circle ignores moves; re-entering jumps to the pointer",
       {Down(56, 1), Move(92, 20), Move(120, 56), Move(200, -30), Move(20, 20)},
       {0, -0.784683, -0.784683, 0, true}},
      {"a release outside the window ends the drag at the last move inside",
       {Down(56, 1), Move(92, 20), Move(130, 56), Up(-100, 250)},
       {0, 0.784683, 0.784683, 0.784683, false}},
      {"a second button restarts the measurement and keeps BaseAngle",
       {Down(56, 110), Move(1, 56), Down(56, 1, mbRight), Move(92, 20)},
       {0, 0.784683, 0.784683, 0, true}},
      {"the first release of two ends the drag, the second changes nothing",
       {Down(56, 110), Move(1, 56), Down(56, 1, mbRight), Move(92, 20), Up(92, 20, mbRight), Move(20, 20), Up(20, 20)},
       {0, 0.784683, 0.784683, 0.784683, false}},
      {"a press outside followed by a drag inside turns nothing",
       {Down(100, 100), Move(92, 20), Move(20, 20), Up(20, 20)},
       {0, 0, 0, 0, false}},
      {"a press and release without a move change no angle", {Down(92, 20), Up(92, 20)}, {0.784683, 0, 0, 0, false}},
      {"the first move at the press position leaves the knob where it was",
       {Down(92, 92), Move(92, 92)},
       {2.355479, 2.355479, 0, 0, true}},
      {"any button turns the knob",
       {Down(56, 1, mbMiddle), Move(92, 20), Up(92, 20, mbMiddle)},
       {0, 0.784683, 0.784683, 0.784683, false}},
      {"drags in one direction add up without limit",
       {Down(56, 110), Move(1, 56), Up(1, 56), Down(56, 110), Move(1, 56), Up(1, 56), Down(56, 110), Move(1, 56),
        Up(1, 56)},
       {3.141593, 4.718009, 4.729249, 4.729249, false}}, // three times 1.576416
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HeadlessProgram program;
    for (const Input& i : c.Events) program.Step(i);
    program.Step([&] { ExpectState(c.After); });
    EXPECT_EQ(program.Run(), 0);
  }
}

// A drag ends however the capture ends: with the release, with the window
// system taking the capture away, or with a move that shows no button held
// (the release went elsewhere). The knob keeps the angle it shows, the
// window lets the mouse go, and passing over the knob turns nothing.
TEST(Drag, EndsWhenTheCaptureEndsWithoutTheRelease) {
  struct Case {
    const char* Name;
    std::function<void(HeadlessProgram&)> Loss;
  } cases[] = {{"a right release outside the window before the drag",
                [](HeadlessProgram& P) { P.Step(Up(20, 20)); }}, // the drag's own release, below
               {"the window system takes the capture away",
                [](HeadlessProgram& P) { P.Step([&P] { P.Platform.PostCaptureLost(); }); }},
               {"a move shows no button held", [](HeadlessProgram& P) {
                  P.Step([&P] { P.Platform.ReleaseElsewhere(mbLeft); });
                  P.Step(Move(30, 30));
                }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HeadlessProgram program;
    int presents = 0;
    // A press outside the knob, released outside the window: the window
    // never hears of that release.
    program.Step(Input{Input::Down, 250 - knobtest::PaintBoxLeft, 200 - knobtest::PaintBoxTop, mbRight});
    program.Step(Input{Input::Up, 500 - knobtest::PaintBoxLeft, 200 - knobtest::PaintBoxTop, mbRight});
    program.Step(Down(56, 1));
    program.Step(Move(92, 20));
    program.Step(Move(20, 20));
    c.Loss(program);
    program.Step([&] {
      ExpectState({0, -0.784683, -0.784683, -0.784683, false});
      EXPECT_FALSE(program.Window().Captured);
      presents = program.Window().Presents;
    });
    program.Step(Move(92, 20));
    program.Step(Move(56, 110));
    program.Step(Input{Input::Down, 900, 900});
    program.Step(Move(92, 92));
    program.Step([&] {
      ExpectState({0, -0.784683, -0.784683, -0.784683, false});
      EXPECT_EQ(program.Window().Presents, presents) << "nothing turns";
      ExpectScreenShowsKnobAngle(program, "after");
    });
    EXPECT_EQ(program.Run(), 0);
  }
}

TEST(Drag, SecondPressOfADoubleClickIsAPress) {
  HeadlessProgram program;
  program.Step(Down(56, 1));
  program.Step(Up(56, 1));
  program.Step([&] {
    program.Platform.PostMouseDown(mbLeft, knobtest::PaintBoxLeft + 92, knobtest::PaintBoxTop + 20, {ssLeft, ssDouble});
  });
  program.Step([] { ExpectState({0.784683, 0, 0, 0, true}); });
  EXPECT_EQ(program.Run(), 0);
}

// Input already waiting when FormShow lets the first paint happen reaches
// the handlers from inside FormShow, with everything set up.
TEST(Drag, InputWaitingAtFormShowIsHandled) {
  HeadlessProgram program;
  program.Post(Down(56, 1));
  program.Post(Move(92, 20));
  program.Step([&] {
    ExpectState({0, 0.784683, 0.784683, 0, true});
    ExpectScreenShowsKnobAngle(program, "waiting");
  });
  EXPECT_EQ(program.Run(), 0);
}

// Across 9 o'clock KnobAngle jumps by about -2 pi, but the picture turns
// only by the pointer's small step: its frame differs from the frame at
// exactly 2 pi further in single pixels only.
TEST(Drag, CrossingNineOClock) {
  HeadlessProgram program;
  Image below;
  Image above;
  Image aroundOnce;
  Image quarterTurn;
  double before = 0;
  program.Step(Down(56, 110));
  program.Step(Move(1, 56));
  program.Step([&] {
    before = KnobAngle;
    below = knobtest::Copy(*TargetImage);
  });
  program.Step(Move(1, 55));
  program.Step([&] {
    EXPECT_NEAR(KnobAngle - before, -6.268804, knobtest::SixPlaces);
    above = knobtest::Copy(*TargetImage);
    Form1->DoIt(KnobAngle + 2 * std::numbers::pi);
    aroundOnce = knobtest::Copy(*TargetImage);
    Form1->DoIt(KnobAngle + std::numbers::pi / 2);
    quarterTurn = knobtest::Copy(*TargetImage);
  });
  ASSERT_EQ(program.Run(), 0);

  const auto differing = [](const Image& a, const Image& b) {
    return std::inner_product(a.Pixels.begin(), a.Pixels.end(), b.Pixels.begin(), 0, std::plus<>(),
                              std::not_equal_to<>());
  };
  // The summed difference of every channel: a measure of how far apart two frames look.
  const auto distance = [](const Image& a, const Image& b) {
    long sum = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i)
      for (int shift : {0, 8, 16})
        sum += std::abs(static_cast<int>(a.Pixels[i] >> shift & 0xFF) - static_cast<int>(b.Pixels[i] >> shift & 0xFF));
    return sum;
  };
  EXPECT_LT(differing(above, aroundOnce), 159 * 159 / 100) << "2 pi apart: single pixels at most";
  EXPECT_GT(distance(above, below), 0) << "the pointer's step turned the picture";
  EXPECT_LT(distance(above, below) * 4, distance(above, quarterTurn)) << "by a small step";
}

// --- merged moves -------------------------------------------------------------

// What a run leaves behind: the knob state, the screen and how many times
// pixels went to it.
struct Outcome {
  double Start, Pointer, Knob, Base;
  bool Drag;
  std::vector<std::uint32_t> Screen;
  int Presents;
};

// Before one input at a time, then each of Bursts waiting all at once.
Outcome RunBursts(const std::vector<Input>& Before, const std::vector<std::vector<Input>>& Bursts, bool Merge) {
  HeadlessProgram program;
  program.Platform.MergeMoves = Merge;
  for (const Input& in : Before) program.Step(in);
  for (const std::vector<Input>& burst : Bursts)
    program.Step([&program, burst] {
      for (const Input& in : burst) program.Post(in);
    });
  Outcome out{};
  program.Step([&] {
    out = {
        StartAngle, PointerAngle, KnobAngle, BaseAngle, Dragging, program.Window().Screen, program.Window().Presents};
  });
  EXPECT_EQ(program.Run(), 0);
  return out;
}

std::vector<std::vector<Input>> OneByOne(const std::vector<Input>& Inputs) {
  std::vector<std::vector<Input>> each;
  for (const Input& in : Inputs) each.push_back({in});
  return each;
}

class DragBurst : public ::testing::TestWithParam<knobtest::BurstCase> {};

// With moves merged, a burst ends exactly as if only the inputs it hands on
// had come, one at a time: the same state, the same pixels, the same number
// of frames. Without merging every posted move is handled.
TEST_P(DragBurst, MergedEndsAsTheHandledInputsAlone) {
  const knobtest::BurstCase& c = GetParam();
  const Outcome merged = RunBursts(c.Before, {c.Burst}, true);
  const Outcome handled = RunBursts(c.Before, OneByOne(c.Handled), false);
  EXPECT_EQ(merged.Start, handled.Start);
  EXPECT_EQ(merged.Pointer, handled.Pointer);
  EXPECT_EQ(merged.Knob, handled.Knob);
  EXPECT_EQ(merged.Base, handled.Base);
  EXPECT_EQ(merged.Drag, handled.Drag);
  EXPECT_EQ(merged.Presents, handled.Presents);
  EXPECT_TRUE(knobtest::SameImage({knobtest::ClientWidth, knobtest::ClientHeight, handled.Screen},
                                  {knobtest::ClientWidth, knobtest::ClientHeight, merged.Screen}, c.Name));

  const Outcome every = RunBursts(c.Before, {c.Burst}, false);
  EXPECT_GT(every.Presents, merged.Presents) << "without merging every move inside the circle renders";
  EXPECT_EQ(every.Screen != merged.Screen, c.EveryMoveShowsOtherFrame);
}

INSTANTIATE_TEST_SUITE_P(Bursts, DragBurst, ::testing::ValuesIn(knobtest::BurstCases()),
                         [](const auto& Info) { return Info.param.Name; });

} // namespace

// The library's drag object against the program's handlers, on the same
// 200,000 random events (the soak test's user): presses and moves at the
// centre, outside the circle and far beyond it, second presses during a
// drag, releases with no drag and lost captures (which reach the handlers as
// a release). After every event both hold the same angles, bit for bit.
TEST(Drag, TheLibrarysDragObjectGivesTheHandlersAngles) {
  HeadlessProgram program;
  program.Step([] {
    knob_drag* drag = nullptr;
    ASSERT_EQ(knob_drag_create(Radius, KnobAngle, &drag), KNOB_OK);
    knobtest::RandomUser user(20261222);
    const auto bits = [](double X) { return std::bit_cast<std::uint64_t>(X); };
    int presses = 0, frames = 0;
    for (int i = 0; i < 200'000; ++i) {
      const TPoint p = user.Position();
      const int x = p.X - knobtest::PaintBoxLeft, y = p.Y - knobtest::PaintBoxTop;
      const int what = user.Below(100);
      try { // Rechnen raises at the centre; the dispatch would hand that on, the drag goes on
        if (what < 70) {
          double angle = 0;
          const bool turned = knob_drag_move(drag, x, y, &angle) == 1;
          const double before = KnobAngle;
          Form1->PaintBox1MouseMove(Form1->PaintBox1, {}, x, y);
          frames += turned;
          ASSERT_TRUE(!turned || bits(angle) == bits(KnobAngle)) << "event " << i;
          ASSERT_TRUE(turned || bits(before) == bits(KnobAngle)) << "event " << i;
        } else if (what < 85) {
          presses += knob_drag_press(drag, x, y);
          Form1->PaintBox1MouseDown(Form1->PaintBox1, user.Button(), {}, x, y);
        } else { // a release of any button, or the capture taken away
          knob_drag_release(drag);
          Form1->PaintBox1MouseUp(Form1->PaintBox1, user.Button(), {}, x, y);
        }
      } catch (const EMathError&) {
      }
      ASSERT_EQ(bits(knob_drag_angle(drag)), bits(KnobAngle)) << "event " << i;
      ASSERT_EQ(knob_drag_active(drag) == 1, Dragging) << "event " << i;
    }
    knob_drag_destroy(drag);
    EXPECT_GT(presses, 1000);
    EXPECT_GT(frames, 1000);
  });
  EXPECT_EQ(program.Run(), 0);
}
