// Which engine renders the pixels of a frame. Every engine gives the same
// frame, byte for byte: Reference is the plain loop that the others are
// tested against; Scalar, Sse2 and Avx2 are the fast renderer in portable
// C++, with SSE2 and with AVX2. By default DoIt uses the fastest engine that
// this processor can run. The program itself never changes the choice; tests
// and benchmarks do.
#pragma once

#include "render/Job.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace render {

enum class TEngine : std::uint8_t {
  Auto, // the fastest available engine; never the answer of SelectedEngine
  Reference,
  Scalar,
  Sse2,
  Avx2,
};

// Whether this build and this processor can run Engine; Auto always can.
bool EngineAvailable(TEngine Engine);
// Makes DoIt use Engine from its next call on (Auto: the fastest). Returns
// false and changes nothing when the engine is not available.
bool SelectEngine(TEngine Engine);
// The engine that DoIt uses now.
TEngine SelectedEngine();

// "auto", "reference", "fast" (the same as auto), "scalar", "sse2", "avx2".
std::string_view EngineName(TEngine Engine);
std::optional<TEngine> EngineFromName(std::string_view Name);

// Renders Job with the engine that DoIt uses now.
void Render(const TRenderJob& Job);

// Back to how a fresh process starts: the choice is made anew on the next
// frame, and the buffers the fast engines keep between frames are released.
void ResetEngines();

// --- the engines -------------------------------------------------------------

// render/Reference.cpp, render/FastScalar.cpp, render/FastSse2.cpp and
// render/FastAvx2.cpp. The SIMD ones exist on x86-64 only, and the AVX2 one
// may run only where the processor has AVX2.
void RenderReference(const TRenderJob& Job);
void RenderScalar(const TRenderJob& Job);

#if defined(__x86_64__) || defined(_M_X64)
#define KNOB_RENDER_X86 1
void RenderSse2(const TRenderJob& Job);
void RenderAvx2(const TRenderJob& Job);
// The AVX2 engine's picture in stacked pixels, kept between frames.
void ReleaseAvx2Buffers();
#endif

using TRenderer = void (*)(const TRenderJob&);
// The engine's renderer, or null where this build has none (Auto: null).
// Whether the processor can run it is EngineAvailable's to say.
TRenderer RendererOf(TEngine Engine);

} // namespace render
