// SPDX-License-Identifier: MIT
// The form and its paint box on the headless platform: mouse dispatch with
// capture, repaints, drawing outside a repaint, showing the window.
#include "toolkit/Forms.h"
#include "tests/support/Images.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tk;
using knobtest::Image;

class TTestForm : public TForm {
public:
  explicit TTestForm(TComponent* Owner) : TForm(Owner) {}
  TPaintBox* Box = nullptr;
  std::vector<std::string> Log;
  TBitmap* Paint = nullptr; // drawn by OnPaint at (-1, -1) on the box
  bool ThrowOnDown = false;
  // The handler in which the window system fails as the window is drawn.
  enum { NowhereFails, DownFails, PaintFails, ShowFails } WindowFails = NowhereFails;
  static void FailToDraw() { throw platform::EWindowSystem("Cannot draw on the window: it is gone"); }

  void Down(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    Log.push_back("down " + std::to_string(Button) + (Shift.Contains(ssDouble) ? " double " : " ") + std::to_string(X) +
                  "," + std::to_string(Y) + (Sender == Box ? "" : " wrong sender"));
    if (ThrowOnDown) throw EInvalidOp();
    if (WindowFails == DownFails) FailToDraw();
  }
  void Move(TObject*, TShiftState, int X, int Y) {
    Log.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
  }
  void Up(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    Log.push_back("up " + std::to_string(Button) + " " + std::to_string(X) + "," + std::to_string(Y));
  }
  void FormPaint(TObject*) {
    if (Paint) Box->Canvas()->Draw(-1, -1, Paint);
    if (WindowFails == PaintFails) FailToDraw();
  }
  void Created(TObject*) { Log.push_back("create"); }
  void Shown(TObject*) {
    Log.push_back("show");
    if (WindowFails == ShowFails) FailToDraw();
  }
  void Destroyed(TObject*) { Log.push_back("destroy"); }
};

template <> const TClassInfo& tk::Published<TTestForm>() {
  static const TClassInfo info = TClassInfo("TTestForm")
                                     .Field("Box", &TTestForm::Box)
                                     .Method("Down", &TTestForm::Down)
                                     .Method("Move", &TTestForm::Move)
                                     .Method("Up", &TTestForm::Up)
                                     .Method("FormPaint", &TTestForm::FormPaint)
                                     .Method("Created", &TTestForm::Created)
                                     .Method("Shown", &TTestForm::Shown)
                                     .Method("Destroyed", &TTestForm::Destroyed);
  return info;
}

namespace {

constexpr const char* TestLayout = R"(object TestForm: TTestForm
  Caption = 'Test'
  ClientWidth = 100
  ClientHeight = 80
  Left = 5
  Top = 6
  Color = $00563412
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Position = poScreenCenter
  OnCreate = Created
  OnShow = Shown
  OnPaint = FormPaint
  OnDestroy = Destroyed
  object Box: TPaintBox
    Left = 10
    Top = 10
    Width = 20
    Height = 20
    OnMouseDown = Down
    OnMouseMove = Move
    OnMouseUp = Up
  end
end
)";

class Forms : public ::testing::Test {
protected:
  Forms() {
    platform::Install(&Platform);
    const std::string layout = TestLayout;
    Platform.OverrideResource("TTESTFORM", ResourceType::RcData,
                              std::vector<unsigned char>(layout.begin(), layout.end()));
    Application->Initialize();
    Application->CreateForm(Form);
    Form->SetDoubleBuffered(true);
  }
  ~Forms() override {
    Application->Shutdown();
    platform::Install(nullptr);
  }
  // Runs the application with the given user steps, then the user closes it.
  void Run(std::initializer_list<platform::HeadlessPlatform::Step> Steps) {
    for (const auto& s : Steps) Platform.AddStep(s);
    Application->Run();
  }
  platform::HeadlessPlatform::Step Down(int X, int Y, TMouseButton B = mbLeft, TShiftState S = {}) {
    return [=, this] { Platform.PostMouseDown(B, X, Y, S); };
  }
  platform::HeadlessPlatform::Step Move(int X, int Y) {
    return [=, this] { Platform.PostMouseMove(X, Y); };
  }
  platform::HeadlessPlatform::Step Up(int X, int Y, TMouseButton B = mbLeft) {
    return [=, this] { Platform.PostMouseUp(B, X, Y); };
  }
  std::vector<std::string> Input() const {
    std::vector<std::string> l;
    for (const auto& e : Form->Log)
      if (e != "create" && e != "show") l.push_back(e);
    return l;
  }

  platform::HeadlessPlatform Platform;
  TTestForm* Form = nullptr;
};

TEST_F(Forms, EventsRunInOrderAndTheWindowFollowsTheLayout) {
  EXPECT_EQ(Form->Log, (std::vector<std::string>{"create"}));
  EXPECT_EQ(Application->MainForm(), Form);
  const auto* w = Platform.MainWindow();
  ASSERT_NE(w, nullptr); // created, hidden, by CreateForm
  EXPECT_FALSE(w->Visible);
  EXPECT_EQ(w->Params.Caption, "Test");
  EXPECT_EQ(w->Params.Position, (TPoint{5, 6}));
  EXPECT_EQ(w->Params.ClientWidth, 100);
  EXPECT_FALSE(w->Params.Resizable);
  EXPECT_TRUE(w->Params.MinimizeBox);
  EXPECT_FALSE(w->Params.MaximizeBox);
  Run({[&] {
    EXPECT_TRUE(w->Visible);
    EXPECT_EQ(w->Position, (TPoint{462, 344})); // centred on 1024 x 768 when first shown
  }});
  EXPECT_EQ(Form->Log, (std::vector<std::string>{"create", "show"}));
  Application->Shutdown();
  Form = nullptr;
  EXPECT_EQ(Platform.MainWindow(), nullptr);
}

// From a press on the box until the release, input reaches it wherever the
// pointer is; without capture, only over the box and inside the window.
TEST_F(Forms, MouseIsCapturedFromPressToRelease) {
  Run({Move(15, 15), Move(50, 50), Down(50, 50), Up(50, 50), Down(15, 16), Move(-30, 200), Move(500, 5), Up(-7, -9),
       Move(-30, 200), Move(50, 50), Move(29, 29)});
  EXPECT_EQ(Input(), (std::vector<std::string>{"move 5,5", "down 0 5,6", "move -40,190", "move 490,-5", "up 0 -17,-19",
                                               "move 19,19"}));
  EXPECT_FALSE(Platform.MainWindow()->Captured);
}

TEST_F(Forms, SecondButtonKeepsTheCaptureUntilTheLastRelease) {
  Run({Down(15, 15), Down(16, 16, mbRight), Up(200, 15, mbRight), Move(-1, 0), Up(-2, 0), Move(-3, 0)});
  EXPECT_EQ(Input(),
            (std::vector<std::string>{"down 0 5,5", "down 1 6,6", "up 1 190,5", "move -11,-10", "up 0 -12,-10"}));
}

// When the release cannot come, the capture ends all the same and the box
// gets the release once, at the last position the window heard of; after
// that, input reaches the box only over it again.
class FormsLostCapture : public Forms {
protected:
  void Check(const platform::HeadlessPlatform::Step& Loss, const std::string& LastSeen) {
    Run({Down(15, 15), Move(-5, -5), Loss, [this] { EXPECT_FALSE(Platform.MainWindow()->Captured); }, Move(-7, -7),
         Move(16, 16), Down(500, 5, mbRight), Up(500, 5, mbRight), Up(600, 5)});
    EXPECT_EQ(Input(), (std::vector<std::string>{"down 0 5,5", "move -15,-15", "up 0 " + LastSeen, "move 6,6"}));
    EXPECT_FALSE(Platform.MainWindow()->Captured);
  }
};

TEST_F(FormsLostCapture, WhenTheWindowSystemTakesTheCaptureAway) {
  Check([this] { Platform.PostCaptureLost(); }, "-15,-15");
}

TEST_F(FormsLostCapture, WhenAMoveShowsNoButtonHeld) {
  Check(
      [this] {
        Platform.ReleaseElsewhere(mbLeft);
        Platform.PostMouseMove(-6, -6);
      },
      "-16,-16");
}

// A release that went elsewhere before the press leaves nothing behind: the
// next capture ends with its own release.
TEST_F(Forms, ReleaseThatWentElsewhereBeforeAPressDoesNotKeepTheNextCapture) {
  Run({Down(50, 50, mbRight), Up(500, 50, mbRight), Down(15, 15), Up(15, 15),
       [this] { EXPECT_FALSE(Platform.MainWindow()->Captured); }, Down(500, 50), Move(-30, -30), Up(500, 50)});
  EXPECT_EQ(Input(), (std::vector<std::string>{"down 0 5,5", "up 0 5,5"}));
}

// Moves merged as Windows merges them: of the moves waiting one behind the
// other only the latest reaches the box; presses and releases keep their
// order and positions, and so does the move right before each. Without
// merging, every move arrives.
class FormsMerging : public Forms, public ::testing::WithParamInterface<bool> {};

TEST_P(FormsMerging, MovesReachTheBoxAsMergedOrOneByOne) {
  const bool merge = GetParam();
  Platform.MergeMoves = merge;
  Run({[this] {
         for (int x : {11, 12, 13}) Platform.PostMouseMove(x, 15);
         Platform.PostMouseDown(mbLeft, 14, 15);
         for (int x : {15, 40, 16}) Platform.PostMouseMove(x, 15);
         Platform.PostMouseUp(mbLeft, 16, 15);
         for (int x : {17, 18}) Platform.PostMouseMove(x, 15);
       },
       Move(19, 15)}); // came later: not merged with the burst
  const std::vector<std::string> expected =
      merge ? std::vector<std::string>{"move 3,5", "down 0 4,5", "move 6,5", "up 0 6,5", "move 8,5", "move 9,5"}
            : std::vector<std::string>{"move 1,5", "move 2,5", "move 3,5", "down 0 4,5", "move 5,5", "move 30,5",
                                       "move 6,5", "up 0 6,5", "move 7,5", "move 8,5",   "move 9,5"};
  EXPECT_EQ(Input(), expected);
}

INSTANTIATE_TEST_SUITE_P(Moves, FormsMerging, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "Merged" : "EveryMove"; });

// Positions travel as 16-bit signed numbers, in the window and in the box.
TEST_F(Forms, PositionsAre16BitSigned) {
  Run({Down(15, 15), Move(65536 + 12, 15), Move(-32768, 15), Move(32767 + 10, 15), Up(15, 15)});
  EXPECT_EQ(Input(), (std::vector<std::string>{"down 0 5,5", "move 2,5", "move 32758,5", "move 32767,5", "up 0 5,5"}));
}

TEST_F(Forms, DoubleClickPressIsAPress) {
  Run({Down(15, 15), Up(15, 15), Down(15, 15, mbLeft, {ssLeft, ssDouble}), Up(15, 15), Down(12, 12, mbMiddle)});
  EXPECT_EQ(Input(),
            (std::vector<std::string>{"down 0 5,5", "up 0 5,5", "down 0 double 5,5", "up 0 5,5", "down 2 2,2"}));
}

// An exception ends the handler that raised it, and nothing else.
TEST_F(Forms, HandlerExceptionEndsOnlyThatHandler) {
  std::vector<std::string> handled;
  Application->OnException = [&](const Exception& e) { handled.emplace_back(e.what()); };
  Form->ThrowOnDown = true;
  Run({Down(15, 15), Move(-5, -5), Up(-5, -5)});
  Application->OnException = nullptr;
  EXPECT_EQ(handled, (std::vector<std::string>{"Invalid floating point operation"}));
  EXPECT_EQ(Input(), (std::vector<std::string>{"down 0 5,5", "move -15,-15", "up 0 -15,-15"}));
}

// The window system failing (the window cannot be drawn) is an error that
// the program cannot go on from: it ends no handler only, but the message
// loop, whichever handler met it, even with OnException set; and the
// program then ends with its message and exit code 1.
TEST_F(Forms, WindowSystemFailureEndsTheMessageLoopFromEveryHandler) {
  std::vector<std::string> handled;
  Application->OnException = [&](const Exception& e) { handled.emplace_back(e.what()); };
  for (const auto where : {TTestForm::ShowFails, TTestForm::PaintFails, TTestForm::DownFails}) {
    SCOPED_TRACE(where);
    Form->WindowFails = where;
    EXPECT_THROW(Run({Down(15, 15), Up(15, 15)}), platform::EWindowSystem);
  }
  Application->OnException = nullptr;
  EXPECT_EQ(handled, std::vector<std::string>{});

  testing::internal::CaptureStderr();
  const int code = RunProgram("knob", [] { throw platform::EWindowSystem("Cannot draw on the window: it is gone"); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "knob: Cannot draw on the window: it is gone\n");
}

// A repaint: the form's colour, then OnPaint, clipped to the box, put on
// the screen in one piece.
TEST_F(Forms, RepaintIsComposedAndPresentedInOnePiece) {
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.Canvas()->Brush.Color = ColorFromRGB(9, 9, 9);
  picture.SetWidth(30);
  picture.SetHeight(5);
  Form->Paint = &picture;
  Run({[&] {
    const auto& w = *Platform.MainWindow();
    EXPECT_EQ(w.Presents, 1);
    EXPECT_EQ(w.LastPresent, (TRect{0, 0, 100, 80}));
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) {
        const bool knob = x >= 10 && x < 30 && y >= 10 && y < 14; // (-1, -1) + 30 x 5, clipped to the box
        ASSERT_EQ(w.ScreenPixel(x, y), knob ? 0x090909u : 0x123456u) << x << ", " << y;
      }
  }});
  Form->Paint = nullptr;
}

// Outside a repaint, what is drawn on the box reaches the screen at once.
TEST_F(Forms, DrawingOutsideARepaintReachesTheScreenAtOnce) {
  TBitmap dot;
  dot.SetPixelFormat(pf32bit);
  dot.Canvas()->Brush.Color = ColorFromRGB(1, 2, 3);
  dot.SetWidth(4);
  dot.SetHeight(4);
  Run({[&] {
    const int before = Platform.MainWindow()->Presents;
    Form->Box->Canvas()->Draw(18, -2, &dot);
    const auto& w = *Platform.MainWindow();
    EXPECT_EQ(w.Presents, before + 1);
    EXPECT_EQ(w.LastPresent, (TRect{28, 10, 30, 12}));
    EXPECT_EQ(w.ScreenPixel(29, 11), 0x010203u);
    EXPECT_EQ(w.ScreenPixel(30, 11), 0x123456u);
    EXPECT_EQ(w.ScreenPixel(29, 9), 0x123456u);
  }});
}

TEST_F(Forms, PaintBoxKeepsItsCornerWhenResized) {
  Form->Box->SetWidth(111);
  Form->Box->SetHeight(7);
  EXPECT_EQ(Form->Box->BoundsRect(), (TRect{10, 10, 121, 17}));
}

TEST_F(Forms, SetWindowPosShowsAndRaisesOnly) {
  const auto& w = *Platform.MainWindow();
  EXPECT_EQ(SetWindowPos(Form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE), TRUE);
  EXPECT_FALSE(w.Visible); // not asked to show
  EXPECT_EQ(SetWindowPos(Form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW), TRUE);
  EXPECT_TRUE(w.Visible);
  EXPECT_TRUE(w.Active);
  EXPECT_EQ(w.Position, (TPoint{5, 6})); // where it is
  EXPECT_EQ(w.Raises, 1);
  EXPECT_EQ(SetWindowPos(Form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE), FALSE);
  EXPECT_EQ(SetWindowPos(Form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | 0x100), FALSE);
  EXPECT_EQ(SetWindowPos(nullptr, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE), FALSE);
  EXPECT_EQ(w.Raises, 1);
}

} // namespace
