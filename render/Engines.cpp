// The engine list and the choice of the engine that renders DoIt's frames.
#include "render/Engines.h"

#include "render/FastPlan.h"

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
  // Auto lands here, and so do Sse2 and Avx2 in a build without KNOB_RENDER_X86; EngineAvailable
  // reads this null as "not built in".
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
  // With other compilers Avx2 counts as unavailable even on x86-64, so Auto settles on Sse2 there.
  return false;
#endif
}

TEngine Fastest() {
  if (EngineAvailable(TEngine::Avx2)) return TEngine::Avx2;
  if (EngineAvailable(TEngine::Sse2)) return TEngine::Sse2;
  // Scalar needs no test: it is in every build, so the search cannot come back empty.
  return TEngine::Scalar;
}

// The choice, made on the first frame unless a test or benchmark made it.
TEngine Chosen = TEngine::Auto;
// Null means that no choice has been made yet; SelectEngine sets it together with Chosen.
TRenderer Renderer = nullptr;

TRenderer CurrentRenderer() {
  // Selecting Auto cannot fail, so the pointer returned is never null and Render may call it
  // unchecked.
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
    static const bool avx2 = ProcessorHasAvx2(); // the processor does not change
    return RendererOf(Engine) != nullptr && avx2;
  }
  }
  return false;
}

bool SelectEngine(TEngine Engine) {
  if (!EngineAvailable(Engine)) return false;
  // Auto is resolved before the lookup because RendererOf(Auto) is null; Chosen thus holds a
  // concrete engine afterwards.
  Chosen = Engine == TEngine::Auto ? Fastest() : Engine;
  Renderer = RendererOf(Chosen);
  return true;
}

TEngine SelectedEngine() {
  // Called for its side effect: before the first frame Chosen is still Auto.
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
  // Matching is exact and case-sensitive, against EngineName's own strings, so the two directions
  // agree.
  for (TEngine e : {TEngine::Auto, TEngine::Reference, TEngine::Scalar, TEngine::Sse2, TEngine::Avx2})
    if (Name == EngineName(e)) return e;
  return std::nullopt;
}

void Render(const TRenderJob& Job) { CurrentRenderer()(Job); }

void ResetEngines() {
  Chosen = TEngine::Auto;
  Renderer = nullptr;
  ReleaseFastPlanBuffers();
#ifdef KNOB_RENDER_X86
  ReleaseAvx2Buffers();
#endif
}

} // namespace render
