// Which renderer DoIt hands the pixels of a frame to. Every engine gives the
// same frame, byte for byte: Reference is the plain loop that the others are
// tested against; Scalar, Sse2 and Avx2 are the fast renderer in portable
// C++, with SSE2 and with AVX2. By default DoIt uses the fastest engine that
// this processor can run. The program itself never changes the choice; tests
// and benchmarks do.
#pragma once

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

} // namespace render
