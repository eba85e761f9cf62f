// One frame: the picture turned by Rad about its centre pixel, by inverse
// mapping with 3 x 3 supersampling and four-fold mirror symmetry. DoIt takes
// the sine and cosine and builds the sample grid; the engine chosen in
// render/Engines.h renders the pixels, each engine to the same bytes.
#include "app/Unit1.h"
#include "render/Engines.h"
#include "render/Frame.h"

#include "toolkit/ExtendedMath.h"
#include "toolkit/Trig.h"

using namespace tk;

TSampleOffset SampleOffsets[4][9];

namespace render {

TRenderer RendererOf(TEngine Engine) {
  switch (Engine) {
  case TEngine::Reference:
    return RenderReference;
  case TEngine::Scalar:
    return RenderScalar;
#ifdef KNOB_RENDER_X86
  case TEngine::Sse2:
    return RenderSse2;
  case TEngine::Avx2:
    return RenderAvx2;
#endif
  default:
    return nullptr;
  }
}

namespace {

bool ProcessorHasAvx2() {
#if defined(KNOB_RENDER_X86) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

TEngine Fastest() {
  if (EngineAvailable(TEngine::Avx2)) return TEngine::Avx2;
  if (EngineAvailable(TEngine::Sse2)) return TEngine::Sse2;
  return TEngine::Scalar;
}

// The choice, made on the first frame unless a test or benchmark made it.
TEngine Chosen = TEngine::Auto;
TRenderer Renderer = nullptr;

TRenderer CurrentRenderer() {
  if (!Renderer) SelectEngine(TEngine::Auto);
  return Renderer;
}

} // namespace

bool EngineAvailable(TEngine Engine) {
  switch (Engine) {
  case TEngine::Auto:
  case TEngine::Reference:
  case TEngine::Scalar:
    return true;
  case TEngine::Sse2:
    return RendererOf(Engine) != nullptr;
  case TEngine::Avx2: {
    static const bool avx2 = ProcessorHasAvx2();
    return RendererOf(Engine) != nullptr && avx2;
  }
  }
  return false;
}

bool SelectEngine(TEngine Engine) {
  if (!EngineAvailable(Engine)) return false;
  Chosen = Engine == TEngine::Auto ? Fastest() : Engine;
  Renderer = RendererOf(Chosen);
  return true;
}

TEngine SelectedEngine() {
  CurrentRenderer();
  return Chosen;
}

std::string_view EngineName(TEngine Engine) {
  switch (Engine) {
  case TEngine::Auto:
    return "auto";
  case TEngine::Reference:
    return "reference";
  case TEngine::Scalar:
    return "scalar";
  case TEngine::Sse2:
    return "sse2";
  case TEngine::Avx2:
    return "avx2";
  }
  return "?";
}

std::optional<TEngine> EngineFromName(std::string_view Name) {
  if (Name == "fast") return TEngine::Auto;
  for (TEngine e : {TEngine::Auto, TEngine::Reference, TEngine::Scalar, TEngine::Sse2, TEngine::Avx2})
    if (Name == EngineName(e)) return e;
  return std::nullopt;
}

} // namespace render

void TForm1::DoIt(double Rad) {
  const double S = Sin(Rad);
  const double C = Cos(Rad);

  // The sample grid: 0, 0.333 and 0.666 pixel outwards on each axis of the
  // frame, taken into the picture by the inverse turn.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double a = Dbl(Extended(i) * 0.333);
      const double b = Dbl(Extended(j) * 0.333);
      const double AC = Dbl(Extended(a) * C);
      const double AS = Dbl(Extended(a) * S);
      const double BC = Dbl(Extended(b) * C);
      const double BS = Dbl(Extended(b) * S);
      const int s = 3 * i + j;
      SampleOffsets[0][s] = {Dbl(Extended(BC) + AS), Dbl(Extended(AC) - BS)};
      SampleOffsets[1][s] = {Dbl(Extended(AS) - BC), Dbl(Extended(AC) + BS)};
      SampleOffsets[2][s] = {Dbl(-Extended(BC) - AS), Dbl(Extended(BS) - AC)};
      SampleOffsets[3][s] = {Dbl(Extended(BC) - AS), Dbl(-Extended(BS) - AC)};
    }
  }

  render::TFrame frame;
  frame.S = S;
  frame.C = C;
  frame.Offsets = SampleOffsets;
  frame.SourceRow0 = SourceRow0;
  frame.SourceStride = SourceStride;
  frame.HalfSourceW = HalfSourceW;
  frame.HalfSourceH = HalfSourceH;
  frame.TargetRow0 = TargetRow0;
  frame.TargetStride = TargetStride;
  frame.HalfTarget = HalfTarget;
  frame.FillRed = FillRed;
  frame.FillGreen = FillGreen;
  frame.FillBlue = FillBlue;
  render::CurrentRenderer()(frame);
}
