#include "tests/support/HeadlessKnob.h"
#include "app/Unit1.h"

#include <gtest/gtest.h>

TEST(Startup, Smoke) {
  auto screen = knobtest::HeadlessScreenAfter({});
  EXPECT_EQ(screen.size(), 361u * 234u);
}
