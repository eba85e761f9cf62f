// SPDX-License-Identifier: MIT
// Several threads render one prepared picture at once, each into frames of
// its own, from the first frame of the process on (when the library still
// chooses its engine): every frame the same bytes as the same frame rendered
// on one thread. Built with ThreadSanitizer in the preset tsan, which then
// also reports any data race between them.
#include "knob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Side = 64;
constexpr int Threads = 8;
constexpr int Angles = 24;

double AngleOf(int I) { return -2.4 + 0.21 * I; }

// A disc of random colours with an anti-aliased edge, straight alpha.
std::vector<std::uint8_t> Picture() {
  std::mt19937 random(5);
  std::vector<std::uint8_t> p(Side * Side * 4);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const int dx = 2 * x + 1 - Side, dy = 2 * y + 1 - Side, r2 = dx * dx + dy * dy;
      std::uint8_t* q = &p[static_cast<std::size_t>(4 * (y * Side + x))];
      for (int k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>(random());
      q[3] = static_cast<std::uint8_t>(r2 < 56 * 56 ? 255 : r2 < 60 * 60 ? random() : 0);
    }
  return p;
}

TEST(Threads, RenderOnePictureAtOnceAsOneThreadDoes) {
  const std::vector<std::uint8_t> pixels = Picture();
  knob_picture* picture = nullptr;
  ASSERT_EQ(knob_picture_create(pixels.data(), Side, Side, 4 * Side, KNOB_ALPHA_STRAIGHT, nullptr, KNOB_CENTRE_TRUE,
                                &picture),
            KNOB_OK)
      << knob_last_error();
  std::int32_t w = 0, h = 0;
  ASSERT_EQ(knob_frame_size(picture, KNOB_FRAME_WHOLE, &w, &h, nullptr, nullptr), KNOB_OK);
  const std::size_t frameBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;

  // Every thread renders every angle, each starting at another one.
  std::vector<std::vector<std::uint8_t>> frames(Threads * Angles, std::vector<std::uint8_t>(frameBytes));
  std::vector<int> failures(Threads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < Angles; ++i) {
        const int a = (i + 3 * t) % Angles;
        if (knob_render(picture, AngleOf(a), KNOB_FRAME_WHOLE, frames[static_cast<std::size_t>(t * Angles + a)].data(),
                        4 * w) != KNOB_OK)
          ++failures[static_cast<std::size_t>(t)];
      }
    });
  for (std::thread& t : threads) t.join();

  std::vector<std::uint8_t> alone(frameBytes);
  for (int a = 0; a < Angles; ++a) {
    ASSERT_EQ(knob_render(picture, AngleOf(a), KNOB_FRAME_WHOLE, alone.data(), 4 * w), KNOB_OK);
    for (int t = 0; t < Threads; ++t) {
      ASSERT_EQ(failures[static_cast<std::size_t>(t)], 0) << "thread " << t;
      ASSERT_TRUE(frames[static_cast<std::size_t>(t * Angles + a)] == alone)
          << "thread " << t << " rendered another frame at angle " << AngleOf(a);
    }
  }
  knob_picture_destroy(picture);
}

// Each thread has its own last error.
TEST(Threads, KeepTheirOwnLastError) {
  std::string other;
  std::thread t([&] {
    double angle = 0;
    EXPECT_EQ(knob_pointer_angle(56, 56, 56, &angle), KNOB_ERROR_NO_ANGLE);
    other = knob_last_error();
  });
  t.join();
  EXPECT_NE(other, "");
  EXPECT_EQ(knob_picture_create(nullptr, 1, 1, 4, KNOB_ALPHA_NONE, nullptr, KNOB_CENTRE_TRUE, nullptr),
            KNOB_ERROR_ARGUMENT);
  EXPECT_NE(std::string(knob_last_error()), other);
}

} // namespace
