// SPDX-License-Identifier: MIT
// The engine list and the choice of the engine that renders DoIt's frames.
#include "render/Engines.h"

#include <atomic>

namespace render {

namespace {

bool Always() { return true; }

#ifdef KNOB_RENDER_AVX2
bool ProcessorHasAvx2() {
  static const bool avx2 = [] { // the processor does not change
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}
#endif

constexpr TEngineEntry Table[] = {
    {TEngine::Reference, "reference", RenderReference, Always},
    {TEngine::Scalar, "scalar", RenderScalar, Always},
#ifdef KNOB_RENDER_VECTOR128
#if defined(__aarch64__)
    {TEngine::Neon, "neon", RenderVector128, Always},
#else
    {TEngine::Sse2, "sse2", RenderVector128, Always},
#endif
#endif
#ifdef KNOB_RENDER_AVX2
    {TEngine::Avx2, "avx2", RenderAvx2, ProcessorHasAvx2},
#endif
};

const TEngineEntry* EntryOf(TEngine Engine) {
  for (const TEngineEntry& e : Table)
    if (e.Engine == Engine) return &e;
  return nullptr;
}

// The fastest engine that this processor runs: the last one that runs.
const TEngineEntry* Fastest() {
  static const TEngineEntry* const fastest = [] { // made once, whichever thread asks first
    const TEngineEntry* f = nullptr;
    for (const TEngineEntry& e : Table)
      if (e.Runs()) f = &e;
    return f;
  }();
  return fastest;
}

// The choice: the fastest unless a test or benchmark chose another. Frames
// may be rendered on several threads at once; each reads the choice whole.
std::atomic<const TEngineEntry*> Chosen{nullptr};

const TEngineEntry& Current() {
  const TEngineEntry* e = Chosen.load(std::memory_order_acquire);
  return e ? *e : *Fastest();
}

} // namespace

std::span<const TEngineEntry> Engines() { return Table; }

bool EngineAvailable(TEngine Engine) {
  if (Engine == TEngine::Auto) return true;
  const TEngineEntry* e = EntryOf(Engine);
  return e && e->Runs();
}

bool SelectEngine(TEngine Engine) {
  if (Engine != TEngine::Auto && !EngineAvailable(Engine)) return false;
  Chosen.store(Engine == TEngine::Auto ? nullptr : EntryOf(Engine), std::memory_order_release);
  return true;
}

TEngine SelectedEngine() { return Current().Engine; }

std::string_view EngineName(TEngine Engine) {
  if (Engine == TEngine::Auto) return "auto";
  const TEngineEntry* e = EntryOf(Engine);
  return e ? e->Name : "none";
}

std::optional<TEngine> EngineFromName(std::string_view Name) {
  if (Name == "auto" || Name == "fast") return TEngine::Auto;
  for (const TEngineEntry& e : Table)
    if (Name == e.Name) return e.Engine;
  return std::nullopt;
}

TRenderer RendererOf(TEngine Engine) {
  const TEngineEntry* e = Engine == TEngine::Auto ? nullptr : EntryOf(Engine);
  return e ? e->Render : nullptr;
}

void Render(const TRenderJob& Job, const TPicture& Picture) { Current().Render(Job, Picture); }

} // namespace render
