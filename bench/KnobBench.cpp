// How long the program takes: one frame of DoIt, start-up to the first
// frame, and a mouse move while dragging, accepted or ignored.
#include "app/Program.h"
#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <numbers>

namespace {

// The program started on the headless platform, up to its first frame.
class Started {
public:
  Started() {
    tk::platform::Install(&Platform);
    tk::Application->Initialize();
    tk::Application->SetMainFormOnTaskBar(true);
    tk::Application->CreateForm(Form1);
    Form1->Show();
    tk::Application->ProcessMessages();
  }
  ~Started() {
    tk::Application->Shutdown();
    tk::platform::Install(nullptr);
  }
  tk::platform::HeadlessPlatform Platform;
};

// The knob at 64 angles round the circle and beyond.
void DoIt(benchmark::State& State) {
  Started program;
  int i = 0;
  for (auto _ : State) {
    Form1->DoIt(0.1234 + (i++ % 64) * (2.5 * std::numbers::pi / 64));
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(DoIt)->Unit(benchmark::kMillisecond);

// The whole program from its entry to the first frame on the screen, and
// closed again.
void StartupToFirstFrame(benchmark::State& State) {
  for (auto _ : State) {
    tk::platform::HeadlessPlatform platform;
    tk::platform::Install(&platform);
    if (tk::RunProgram("knob", KnobMain) != 0) State.SkipWithError("the program failed");
    tk::platform::Install(nullptr);
  }
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond);

// One move during a drag, through the window's dispatch: pointer geometry,
// DoIt and Zeigen to the screen. Alternates between two positions inside
// the circle so that every move renders a new angle.
void AcceptedMove(benchmark::State& State) {
  Started program;
  program.Platform.PostMouseDown(tk::mbLeft, 32 + 56, 38 + 1);
  tk::Application->ProcessMessages();
  int i = 0;
  for (auto _ : State) {
    const bool odd = (i++ & 1) != 0;
    program.Platform.PostMouseMove(32 + (odd ? 92 : 20), 38 + (odd ? 20 : 92));
    tk::Application->ProcessMessages();
  }
  if (!Dragging) State.SkipWithError("no drag");
}
BENCHMARK(AcceptedMove)->Unit(benchmark::kMillisecond);

// Moves that the handler ignores: outside the circle during a drag (a flag
// test and an integer test), and any move while idle (a flag test).
void IgnoredMoveOutsideTheCircle(benchmark::State& State) {
  Started program;
  Dragging = true;
  for (auto _ : State) {
    Form1->PaintBox1MouseMove(Form1->PaintBox1, {}, 120, 56);
    benchmark::DoNotOptimize(KnobAngle);
  }
}
BENCHMARK(IgnoredMoveOutsideTheCircle);

void IgnoredMoveWhileIdle(benchmark::State& State) {
  Started program;
  Dragging = false;
  for (auto _ : State) {
    Form1->PaintBox1MouseMove(Form1->PaintBox1, {}, 92, 20);
    benchmark::DoNotOptimize(KnobAngle);
  }
}
BENCHMARK(IgnoredMoveWhileIdle);

// The same ignored move delivered through the window's dispatch.
void IgnoredMoveThroughTheDispatch(benchmark::State& State) {
  Started program;
  program.Platform.PostMouseDown(tk::mbLeft, 32 + 56, 38 + 1);
  tk::Application->ProcessMessages();
  for (auto _ : State) {
    program.Platform.PostMouseMove(32 + 120, 38 + 56);
    tk::Application->ProcessMessages();
  }
}
BENCHMARK(IgnoredMoveThroughTheDispatch);

} // namespace

BENCHMARK_MAIN();
