// What DoIt hands to the engine that renders its pixels: the angle's sine
// and cosine, the sample grid of this call, and the prepared images. The
// engines read nothing else and write only the target's pixels.
#pragma once

#include "app/Unit1.h"
#include "render/Engines.h"

#include <cstddef>
#include <cstdint>

namespace render {

struct TFrame {
  double S = 0; // sin(Rad) and cos(Rad), rounded to double
  double C = 0;
  const TSampleOffset (*Offsets)[9] = nullptr; // SampleOffsets: [quadrant - 1][sample]
  const std::uint32_t* SourceRow0 = nullptr;
  std::ptrdiff_t SourceStride = 0; // row 0 minus row 1, in bytes
  int HalfSourceW = 0;
  int HalfSourceH = 0;
  std::uint32_t* TargetRow0 = nullptr;
  std::ptrdiff_t TargetStride = 0;
  int HalfTarget = 0;
  std::uint8_t FillRed = 0;
  std::uint8_t FillGreen = 0;
  std::uint8_t FillBlue = 0;
};

inline const std::uint32_t* RowOf(const std::uint32_t* Row0, std::ptrdiff_t Stride, std::ptrdiff_t Y) {
  return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::byte*>(Row0) - Y * Stride);
}
inline std::uint32_t* RowOf(std::uint32_t* Row0, std::ptrdiff_t Stride, std::ptrdiff_t Y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(Row0) - Y * Stride);
}

// The engines (render/Reference.cpp, render/FastScalar.cpp, render/FastSse2.cpp,
// render/FastAvx2.cpp). The SIMD ones exist on x86-64 only, and the AVX2 one
// may run only where the processor has AVX2.
void RenderReference(const TFrame& F);
void RenderScalar(const TFrame& F);

#if defined(__x86_64__) || defined(_M_X64)
#define KNOB_RENDER_X86 1
void RenderSse2(const TFrame& F);
void RenderAvx2(const TFrame& F);
#endif

using TRenderer = void (*)(const TFrame&);
// The engine's renderer, or null where this build has none (Auto: null).
// Whether the processor can run it is EngineAvailable's to say.
TRenderer RendererOf(TEngine Engine);

} // namespace render
