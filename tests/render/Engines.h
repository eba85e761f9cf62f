// SPDX-License-Identifier: MIT
// Renderer tests run once for each engine of this build behind DoIt. An
// engine that this processor cannot run is skipped, with the reason; every
// test leaves the default engine selected again.
#pragma once

#include "render/Engines.h"
#include "tests/support/Renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace knobtest {

// Every engine of this build, and those that are not the plain renderer.
inline std::vector<render::TEngine> AllEngines() {
  std::vector<render::TEngine> all;
  for (const render::TEngineEntry& e : render::Engines()) all.push_back(e.Engine);
  return all;
}
inline std::vector<render::TEngine> FastEngines() {
  std::vector<render::TEngine> fast = AllEngines();
  std::erase(fast, render::TEngine::Reference);
  return fast;
}

inline std::string EngineTestName(const ::testing::TestParamInfo<render::TEngine>& Info) {
  return std::string(render::EngineName(Info.param));
}

class EngineTest : public RendererTest, public ::testing::WithParamInterface<render::TEngine> {
protected:
  void SetUp() override {
    if (!render::SelectEngine(GetParam()))
      GTEST_SKIP() << "the " << render::EngineName(GetParam()) << " engine cannot run on this processor";
  }
  void TearDown() override { render::SelectEngine(render::TEngine::Auto); }
};

} // namespace knobtest
