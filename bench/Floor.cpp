// A floor for the renderer's benchmarks, not a peer: the knob frame made
// with one sample a pixel (nearest neighbour) instead of nine, the least any
// rotation of the picture must do. Every pixel of the 159 x 159 frame maps
// back into the picture by the same inverse turn as DoIt's, reads the nearest
// picture pixel with an AVX2 gather, or takes the fill colour outside the
// picture, and is written once. Its frame is not the program's and is not
// checked against it; it only tells how far below DoIt's time nothing can go.
#include "bench/Angles.h"
#include "bench/peers/Knob.h"

#include <benchmark/benchmark.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

#define KNOB_FLOOR_AVX2 __attribute__((target("avx2")))

KNOB_FLOOR_AVX2 void NearestFrame(const bench::KnobPicture& K, double Rad, std::uint32_t* Frame) {
  const float c = static_cast<float>(std::cos(Rad));
  const float s = static_cast<float>(std::sin(Rad));
  const int side = K.TargetSide;
  const int h = K.TargetCentre;
  const __m256 cx = _mm256_set1_ps(static_cast<float>(K.CentreX));
  const __m256 cy = _mm256_set1_ps(static_cast<float>(K.CentreY));
  const __m256 vc = _mm256_set1_ps(c), vs = _mm256_set1_ps(s);
  const __m256i width = _mm256_set1_epi32(K.Width), height = _mm256_set1_epi32(K.Height);
  const __m256i fill = _mm256_set1_epi32(static_cast<int>(K.Fill));
  const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const auto* picture = reinterpret_cast<const int*>(K.Pixels.data());
  for (int y = 0; y < side; ++y) {
    const __m256 v = _mm256_set1_ps(static_cast<float>(y - h));
    std::uint32_t* row = Frame + static_cast<std::ptrdiff_t>(y) * side;
    for (int x0 = 0; x0 < side; x0 += 8) {
      const int x = x0 + 8 <= side ? x0 : side - 8; // the last eight overlap
      const __m256 u = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x - h)), steps);
      // The picture point (u C + v S, v C - u S) from its centre pixel, rounded.
      const __m256i px =
          _mm256_cvtps_epi32(_mm256_add_ps(cx, _mm256_add_ps(_mm256_mul_ps(u, vc), _mm256_mul_ps(v, vs))));
      const __m256i py =
          _mm256_cvtps_epi32(_mm256_add_ps(cy, _mm256_sub_ps(_mm256_mul_ps(v, vc), _mm256_mul_ps(u, vs))));
      const __m256i inside = _mm256_andnot_si256(
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), px),
                                          _mm256_cmpgt_epi32(px, _mm256_sub_epi32(width, _mm256_set1_epi32(1)))),
                          _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), py),
                                          _mm256_cmpgt_epi32(py, _mm256_sub_epi32(height, _mm256_set1_epi32(1))))),
          _mm256_set1_epi32(-1));
      const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(py, width), px);
      const __m256i pixels = _mm256_mask_i32gather_epi32(fill, picture, index, inside, 4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), pixels);
    }
  }
}

void Floor_NearestNeighbour_Avx2(benchmark::State& State) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) {
    State.SkipWithError("this processor has no AVX2");
    return;
  }
  const bench::KnobPicture& knob = bench::Knob();
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(knob.TargetSide) *
                                   static_cast<std::size_t>(knob.TargetSide));
  int i = 0;
  for (auto _ : State) {
    NearestFrame(knob, bench::Angle(i++), frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
  State.SetLabel("floor: one sample a pixel, not a peer");
}
BENCHMARK(Floor_NearestNeighbour_Avx2)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
