// SPDX-License-Identifier: MIT
// Which engine renders the pixels of a frame. Every engine gives the same
// frame, byte for byte: Reference is the plain loop that the others are
// tested against; Scalar is the fast renderer in portable C++; the vector
// engines are the same fast renderer on 128-bit vectors (SSE2 on x86-64, NEON
// on 64-bit ARM) and, on x86-64 processors that have it, on the 256-bit
// vectors of AVX2. By default DoIt uses the fastest engine that this build
// has and this processor can run. The program itself never changes the
// choice; tests and benchmarks do.
#pragma once

#include "render/Job.h"
#include "render/Picture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace render {

enum class TEngine : std::uint8_t {
  Auto, // the fastest available engine; never the answer of SelectedEngine
  Reference,
  Scalar,
  Sse2,
  Neon,
  Avx2,
};

struct TEngineEntry {
  TEngine Engine;
  std::string_view Name;
  TRenderer Render;
  bool (*Runs)(); // whether this processor can run it
};

// The engines this build has, the slowest first.
std::span<const TEngineEntry> Engines();

// Whether this build has Engine and this processor can run it; Auto always.
bool EngineAvailable(TEngine Engine);
// Makes DoIt use Engine from its next call on (Auto: the fastest). Returns
// false and changes nothing when the engine is not available.
bool SelectEngine(TEngine Engine);
// The engine that DoIt uses now.
TEngine SelectedEngine();

// The engine's name in the table ("reference", "scalar", "sse2", "neon",
// "avx2"), "auto", or "none" for an engine this build does not have; and
// back, with "fast" for Auto too.
std::string_view EngineName(TEngine Engine);
std::optional<TEngine> EngineFromName(std::string_view Name);

// The engine's renderer, or null where this build has none (Auto: null).
TRenderer RendererOf(TEngine Engine);
// Renders Job with the engine that DoIt uses now.
void Render(const TRenderJob& Job, const TPicture& Picture);

// --- the engines -------------------------------------------------------------

// render/Reference.cpp (which reads the picture itself, not Picture),
// render/FastScalar.cpp and render/FastVector128.cpp, FastVector256.cpp.
void RenderReference(const TRenderJob& Job, const TPicture& Picture);
void RenderScalar(const TRenderJob& Job, const TPicture& Picture);
#if defined(__SSE2__) || defined(__aarch64__)
#define KNOB_RENDER_VECTOR128 1
void RenderVector128(const TRenderJob& Job, const TPicture& Picture);
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KNOB_RENDER_AVX2 1
void RenderAvx2(const TRenderJob& Job, const TPicture& Picture);
#endif

} // namespace render
