// SPDX-License-Identifier: MIT
// The stored window layout: what the program's layout sets, and the clear
// errors for anything the toolkit or the form class does not know.
#include "app/Unit1.h"
#include "tests/support/HeadlessKnob.h"
#include "toolkit/Forms.h"
#include "toolkit/Resources.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <string>

using namespace tk;

namespace {

// Checks how a form is filled from its stored text layout, and how reading fails when that text is
// wrong. The fixture tests call ReadLayout directly on a fresh TForm1 with a headless platform
// installed: once with the stored text, then with edited copies and empty texts that must raise
// EReadError. The LayoutAtStartup tests instead put a broken text in place of the TFORM1 resource
// and run the whole program, expecting exit code 1, the message on stderr and no window or globals
// left set.
std::string StoredLayout() {
  const auto bytes = FindEmbeddedResource("tform1", ResourceType::RcData);
  // A non-fatal check, because gtest's ASSERT macros need a function returning void. The next line
  // therefore has to cope with a missing resource and falls back to an empty string.
  EXPECT_TRUE(bytes);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string{};
}

class Layout : public ::testing::Test {
protected:
  Layout() { platform::Install(&Platform); }
  // The destructor body runs before members are destroyed, so the installed pointer is withdrawn
  // while Platform still exists.
  ~Layout() override { platform::Install(nullptr); }
  platform::HeadlessPlatform Platform;
};

TEST_F(Layout, TheStoredLayoutSetsEveryProperty) {
  TForm1 form(nullptr);
  ReadLayout(form, Published<TForm1>(), StoredLayout(), "TFORM1");
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Left(), 0);
  EXPECT_EQ(form.Top(), 0);
  // The icons are a bit set: exactly the system menu bit may be on, so any additional icon fails
  // the comparison.
  EXPECT_EQ(form.BorderIcons(), 1u << biSystemMenu);
  EXPECT_EQ(form.BorderStyle(), bsSingle);
  EXPECT_EQ(form.Caption(), "Form1");
  EXPECT_EQ(form.ClientWidth(), knobtest::ClientWidth);
  EXPECT_EQ(form.ClientHeight(), knobtest::ClientHeight);
  EXPECT_EQ(form.Color(), clBtnFace);
  EXPECT_EQ(form.Font.Charset, "DEFAULT_CHARSET");
  EXPECT_EQ(form.Font.Color, clWindowText);
  EXPECT_EQ(form.Font.Height, -11);
  EXPECT_EQ(form.Font.Name, "Tahoma");
  EXPECT_EQ(form.Position(), poScreenCenter);
  EXPECT_FALSE(form.Scaled);
  EXPECT_EQ(form.PixelsPerInch, 96);
  EXPECT_EQ(form.TextHeight, 13);
  EXPECT_TRUE(form.OnCreate && form.OnShow && form.OnPaint && form.OnDestroy);
  // Fatal on purpose: the checks below dereference PaintBox1.
  ASSERT_NE(form.PaintBox1, nullptr);
  EXPECT_EQ(form.PaintBox1->Name(), "PaintBox1");
  // The layout stores a position and a size, while the rectangle holds edges: 32 + 105 = 137 on
  // the right and 38 + 105 = 143 at the bottom.
  EXPECT_EQ(form.PaintBox1->BoundsRect(), (TRect{32, 38, 137, 143}));
  EXPECT_TRUE(form.PaintBox1->OnMouseDown && form.PaintBox1->OnMouseMove && form.PaintBox1->OnMouseUp);
  EXPECT_FALSE(form.PaintBox1->OnPaint);
  EXPECT_EQ(form.Controls(), (std::vector<TControl*>{form.PaintBox1}));
}

// Each broken layout stops the reading with a message that names the fault.
TEST_F(Layout, UnknownNamesStopTheReadingWithAClearMessage) {
  struct Case {
    std::string Find;
    std::string Replace;
    std::string Message;
  } cases[] = {
      {"  Scaled = False\n", "  Scaled = False\n  Transparent = True\n", "line 18: Form1 has no property Transparent"},
      {"    Width = 105\n", "    Width = 105\n    Colour = clLime\n", "PaintBox1 has no property Colour"},
      {"object PaintBox1: TPaintBox", "object PaintBox1: TButton", "unknown component class TButton of PaintBox1"},
      {"object PaintBox1: TPaintBox", "object PaintBox2: TPaintBox", "TForm1 has no component field PaintBox2"},
      {"OnCreate = FormCreate", "OnCreate = FormCreated", "TForm1 has no handler FormCreated for Form1.OnCreate"},
      {"OnMouseMove = PaintBox1MouseMove", "OnMouseMove = PaintBox1MouseDown",
       "handler PaintBox1MouseDown does not fit PaintBox1.OnMouseMove"},
      {"OnShow = FormShow", "OnShow = 'FormShow'", "Form1.OnShow must name a handler"},
      {"BorderStyle = bsSingle", "BorderStyle = bsToolWindow", "unknown value bsToolWindow"},
      {"Color = clBtnFace", "Color = clPurple", "unknown colour clPurple"},
      {"ClientWidth = 361", "ClientWidth = 361x", "bad number 361x"},
      {"Caption = 'Form1'", "Caption = 'Form1", "unterminated string"},
      {"OldCreateOrder = False", "OldCreateOrder = True", "OldCreateOrder = True is not supported"},
      {"object Form1: TForm1", "object Form1: TForm2", "the layout describes a TForm2, not a TForm1"},
      {"  end\nend\n", "  end\n", "'end' missing for Form1"},
      {"  end\nend\n", "  end\nend\nend\n", "unexpected text after the final 'end'"},
      {"  object PaintBox1", "  object PaintBox1: TPaintBox\n  end\n  object PaintBox1",
       "line 26: a second component named PaintBox1"},
      {"  object PaintBox1: TPaintBox\n    Left = 32\n    Top = 38\n    Width = 105\n    Height = 105\n"
       "    OnMouseDown = PaintBox1MouseDown\n    OnMouseMove = PaintBox1MouseMove\n"
       "    OnMouseUp = PaintBox1MouseUp\n  end\n",
       "", "line 24: Form1 lacks its component PaintBox1 ('object PaintBox1: ...')"},
  };
  const std::string stored = StoredLayout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    std::string text = stored;
    const auto at = text.find(c.Find);
    // Stops the test if the stored layout no longer contains the searched text; otherwise replace
    // would throw on npos. Whoever changes the layout must update these cases as well.
    ASSERT_NE(at, std::string::npos);
    // Replaces the first match only, in a copy made for this case, so edits do not add up from one
    // case to the next.
    text.replace(at, c.Find.size(), c.Replace);
    // A new form for each case, since a failed reading may leave the previous one partly filled.
    TForm1 form(nullptr);
    try {
      ReadLayout(form, Published<TForm1>(), text, "TFORM1");
      ADD_FAILURE() << "read without an error";
    } catch (const EReadError& e) {
      // Each of these faults must carry a line number, even where the case's own message does not
      // mention one.
      EXPECT_NE(std::string(e.what()).find("Error reading the window layout TFORM1, line "), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

// A layout with nothing in it is a fault of the whole layout, at no line.
TEST_F(Layout, EmptyLayoutIsReportedAsEmpty) {
  // The second text has only blank lines and a comment, and must give the same message as no text
  // at all.
  for (const char* text : {"", "\n  \n// no form here\n"}) {
    TForm1 form(nullptr);
    try {
      ReadLayout(form, Published<TForm1>(), text, "TFORM1");
      ADD_FAILURE() << "read without an error";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "Error reading the window layout TFORM1: it is empty; it must start with 'object <Name>: "
                             "<Class>'");
    }
  }
}

// A layout that cannot be read stops the program with its message before
// any handler of the half-built form runs: no FormCreate, and no OnDestroy
// (here bound to handlers that draw on the paint box).
TEST(LayoutAtStartup, UnreadableLayoutRunsNoHandler) {
  // Message includes the exact line, counted from 1: in the second text Colour stands on the
  // fourth line, after two handlers have already been bound.
  struct Case {
    std::string Text;
    std::string Message;
  } cases[] = {
      {"object Form1: TForm1\n  OnCreate = FormCreate\nend\n",
       "line 3: Form1 lacks its component PaintBox1 ('object PaintBox1: ...')"},
      {"object Form1: TForm1\n  OnDestroy = FormPaint\n  OnShow = FormShow\n  Colour = clLime\nend\n",
       "line 4: Form1 has no property Colour"},
      {"object Form1: TForm1\n  OnDestroy = FormShow\n  object PaintBox1: TPaintBox\n    Width = x\n  end\nend\n",
       "line 4: expected a whole number from -32768 to 32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    knobtest::HeadlessProgram program;
    // The replacement must be in place before Run, which reads the layout during start-up.
    program.Platform.OverrideResource("TFORM1", ResourceType::RcData,
                                      std::vector<unsigned char>(c.Text.begin(), c.Text.end()));
    // gtest permits one stderr capture at a time, so each pass must fetch its output before the
    // next begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(program.Run(), 1);
    const std::string message = testing::internal::GetCapturedStderr();
    // Compares the complete output, so any further line on stderr fails the test as well.
    EXPECT_EQ(message, "knob: Error reading the window layout TFORM1, " + c.Message + "\n");
    EXPECT_EQ(program.Platform.MainWindow(), nullptr);
    EXPECT_EQ(SourceImage, nullptr);
    EXPECT_EQ(Form1, nullptr);
  }
}

// A broken layout stops the program at start-up with the message, and
// nothing is left behind.
TEST(LayoutAtStartup, BrokenLayoutStopsTheProgramNamingTheFault) {
  std::string text = StoredLayout();
  // 19 is the length of "OnPaint = FormPaint". If that text is absent, find gives npos and replace
  // throws, so the test cannot go on with an unedited layout. The edit adds no line break, so the
  // handler keeps its line number, 20.
  text.replace(text.find("OnPaint = FormPaint"), 19, "OnPaint = FormRepaint");
  knobtest::HeadlessProgram program;
  program.Platform.OverrideResource("TFORM1", ResourceType::RcData,
                                    std::vector<unsigned char>(text.begin(), text.end()));
  testing::internal::CaptureStderr();
  EXPECT_EQ(program.Run(), 1);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("knob: Error reading the window layout TFORM1, line 20: TForm1 has no handler FormRepaint for "
                         "Form1.OnPaint"),
            std::string::npos)
      << message;
  EXPECT_EQ(program.Platform.MainWindow(), nullptr);
  EXPECT_EQ(SourceImage, nullptr); // FormCreate never ran
}

} // namespace
