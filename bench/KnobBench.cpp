// SPDX-License-Identifier: MIT
// How long the program takes: one frame of DoIt with the plain and the fast
// renderer, start-up to the first frame, and a mouse move while dragging,
// accepted or ignored.
//
// KNOB_RENDERER (reference, fast, or one of this build's engines: scalar,
// sse2, neon, avx2; read by this program only, never by the knob itself)
// chooses the engine of DoIt, of the benchmarks that go through the program
// (AcceptedMove, StartupToFirstFrame) and of DoIt_Fast where it names a fast
// engine; DoIt_Reference always takes the plain renderer, DoIt_Fast128 the
// engine of 128-bit vectors. Unset, DoIt uses the fastest engine this
// processor has.
#include "app/Program.h"
#include "app/Unit1.h"
#include "bench/Angles.h"
#include "bench/peers/Knob.h"
#include "render/Engines.h"
#include "toolkit/ExtendedMath.h"
#include "toolkit/Forms.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

using render::TEngine;

#if defined(__aarch64__)
constexpr TEngine Engine128 = TEngine::Neon;
#else
constexpr TEngine Engine128 = TEngine::Sse2;
#endif

// The engine that KNOB_RENDERER chose (Auto unless it is set), and the fast
// engine that DoIt_Fast measures.
TEngine Chosen = TEngine::Auto;
TEngine FastChoice() { return Chosen == TEngine::Reference ? TEngine::Auto : Chosen; }

// The program started on the headless platform, up to its first frame, with
// Engine behind DoIt; the choice of KNOB_RENDERER again afterwards.
class Started {
public:
  explicit Started(TEngine Engine = Chosen) {
    render::SelectEngine(Engine);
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
    render::SelectEngine(Chosen);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  tk::platform::HeadlessPlatform Platform;
};

// Frames at each of Angles, one after another, timed one by one with the
// steady clock over 15 passes: per angle the median of the passes, and of
// those the median over the angles and the slowest angle, in microseconds.
// A pass sweeps all angles, so that a burst of other work on a shared machine
// slows an angle in one pass and not in most of them: the median of 15 keeps
// such bursts out of the slowest angle, which the median of a few does not.
void PerAngleCounters(benchmark::State& State, const std::vector<double>& Angles) {
  constexpr int passes = 15;
  std::vector<std::vector<double>> times(Angles.size());
  for (int pass = 0; pass < passes; ++pass)
    for (std::size_t i = 0; i < Angles.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      Form1->DoIt(Angles[i]);
      benchmark::ClobberMemory();
      const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
      times[i].push_back(took.count());
    }
  std::vector<double> perAngle;
  double slowest = 0;
  for (std::vector<double>& t : times) {
    std::nth_element(t.begin(), t.begin() + passes / 2, t.end());
    perAngle.push_back(t[passes / 2]);
    slowest = std::max(slowest, t[passes / 2]);
  }
  if (perAngle.empty()) return;
  std::nth_element(perAngle.begin(), perAngle.begin() + static_cast<std::ptrdiff_t>(perAngle.size() / 2),
                   perAngle.end());
  State.counters["median_us"] = perAngle[perAngle.size() / 2];
  State.counters["slowest_us"] = slowest;
}

std::vector<double> BenchmarkAngles() {
  std::vector<double> angles;
  for (int i = 0; i < bench::AngleCount; ++i) angles.push_back(bench::Angle(i));
  return angles;
}

// The angles where most samples land on a pixel edge, or a hair beside it:
// the doubles nearest k pi/2 for k = 0 to 8 and two neighbours on each side,
// angles within 2^-16 of them whose sine and cosine are not +-1, and tiny
// angles.
std::vector<double> QuarterTurns() {
  std::vector<double> angles;
  for (int k = 0; k <= 8; ++k) {
    const double x = tk::Dbl(tk::Extended(k) * tk::Pi / 2);
    angles.insert(angles.end(),
                  {std::nextafter(std::nextafter(x, -1e9), -1e9), std::nextafter(x, -1e9), x, std::nextafter(x, 1e9),
                   std::nextafter(std::nextafter(x, 1e9), 1e9), x + 1e-5, x - 1e-7});
  }
  angles.insert(angles.end(), {1e-300, 1e-17, 1e-9, -1e-9, 3e-6, -2e-8});
  return angles;
}

// The knob at the 1,000 angles of bench/Angles.h, one a frame.
void Frames(benchmark::State& State, TEngine Engine, const std::vector<double>& Angles, bool Counters) {
  Started program(Engine);
  std::size_t i = 0;
  for (auto _ : State) {
    Form1->DoIt(Angles[i]);
    i = i + 1 == Angles.size() ? 0 : i + 1;
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
  State.SetLabel(std::string(render::EngineName(render::SelectedEngine())));
  if (Counters) PerAngleCounters(State, Angles);
}

void DoIt_Reference(benchmark::State& State) { Frames(State, TEngine::Reference, BenchmarkAngles(), false); }
BENCHMARK(DoIt_Reference)->Unit(benchmark::kMicrosecond);

void DoIt_Fast(benchmark::State& State) { Frames(State, FastChoice(), BenchmarkAngles(), true); }
BENCHMARK(DoIt_Fast)->Unit(benchmark::kMicrosecond);

void DoIt_Fast_QuarterTurns(benchmark::State& State) { Frames(State, FastChoice(), QuarterTurns(), true); }
BENCHMARK(DoIt_Fast_QuarterTurns)->Unit(benchmark::kMicrosecond);

// The same with the engine of 128-bit vectors, which every x86-64 processor
// can run, forced on a processor that has a wider one.
void Fast128(benchmark::State& State, const std::vector<double>& Angles) {
  if (!render::EngineAvailable(Engine128)) {
    State.SkipWithError("this build has no engine of 128-bit vectors");
    return;
  }
  Frames(State, Engine128, Angles, true);
}
void DoIt_Fast128(benchmark::State& State) { Fast128(State, BenchmarkAngles()); }
BENCHMARK(DoIt_Fast128)->Unit(benchmark::kMicrosecond);
void DoIt_Fast128_QuarterTurns(benchmark::State& State) { Fast128(State, QuarterTurns()); }
BENCHMARK(DoIt_Fast128_QuarterTurns)->Unit(benchmark::kMicrosecond);

// The knob scaled to other sizes (bench::ScaledKnob), prepared by Rotate as
// the program prepares its own picture, with the fastest engine.
void Sweep_DoIt(benchmark::State& State) {
  const bench::TScaledKnob k = bench::ScaledKnob(static_cast<int>(State.range(0)));
  Started program(FastChoice());
  tk::TBitmap picture;
  picture.SetPixelFormat(tk::pf32bit);
  picture.SetWidth(k.Side);
  picture.SetHeight(k.Side);
  for (int y = 0; y < k.Side; ++y)
    std::copy_n(k.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * k.Side, k.Side,
                static_cast<std::uint32_t*>(picture.ScanLine(y)));
  Form1->Rotate(&picture, 0.0, FormColorRGB);
  int i = 0;
  for (auto _ : State) {
    Form1->DoIt(bench::Angle(i++));
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
  State.SetLabel(std::string(render::EngineName(render::SelectedEngine())));
  State.counters["frame_pixels"] = static_cast<double>(k.FrameSide) * k.FrameSide;
}
BENCHMARK(Sweep_DoIt)->Apply(bench::SweepSides)->Unit(benchmark::kMicrosecond);

// The knob at 64 angles round the circle and beyond, with the engine that
// KNOB_RENDERER chose.
void DoIt(benchmark::State& State) {
  Started program;
  int i = 0;
  for (auto _ : State) {
    Form1->DoIt(0.1234 + (i++ % 64) * (2.5 * std::numbers::pi / 64));
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
  State.SetLabel(std::string(render::EngineName(render::SelectedEngine())));
}
BENCHMARK(DoIt)->Unit(benchmark::kMicrosecond);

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
  State.SetLabel(std::string(render::EngineName(render::SelectedEngine())));
}
BENCHMARK(AcceptedMove)->Unit(benchmark::kMicrosecond);

// The pointer geometry of one accepted move on its own: drin and Rechnen at
// one position after another of the 9,840 inside the circle that have an
// angle, and the knob's new angle from them.
void PointerGeometry(benchmark::State& State) {
  Started program;
  std::vector<tk::TPoint> positions;
  for (int y = 0; y <= 2 * Radius; ++y)
    for (int x = 0; x <= 2 * Radius; ++x)
      if (Form1->drin(x, y) && tk::TPoint{x, y} != CenterPoint) positions.push_back({x, y});
  std::size_t i = 0;
  for (auto _ : State) {
    const tk::TPoint p = positions[i];
    i = i + 1 == positions.size() ? 0 : i + 1;
    if (!Form1->drin(p.X, p.Y)) continue;
    PointerAngle = Form1->Rechnen(p.X, p.Y);
    KnobAngle = tk::Dbl(tk::Extended(BaseAngle) + PointerAngle - StartAngle);
    benchmark::DoNotOptimize(KnobAngle);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(PointerGeometry)->Unit(benchmark::kNanosecond);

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

int main(int argc, char** argv) {
  if (const char* name = std::getenv("KNOB_RENDERER"); name && *name) {
    const std::optional<TEngine> engine = render::EngineFromName(name);
    if (!engine) {
      std::string names;
      for (const render::TEngineEntry& e : render::Engines()) names += std::string(e.Name) + ", ";
      std::fprintf(stderr, "KNOB_RENDERER=%s: not one of %sfast\n", name, names.c_str());
      return 2;
    }
    if (!render::SelectEngine(*engine)) {
      std::fprintf(stderr, "KNOB_RENDERER=%s: this processor cannot run that engine\n", name);
      return 2;
    }
    Chosen = *engine;
  }
  benchmark::AddCustomContext("renderer", std::string(render::EngineName(render::SelectedEngine())));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
