// Renderer tests run once for each engine behind DoIt. An engine that this
// processor cannot run is skipped, with the reason; every test leaves the
// default engine selected again.
#pragma once

#include "render/Engines.h"
#include "tests/support/Renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace knobtest {

inline constexpr render::TEngine AllEngines[] = {render::TEngine::Reference, render::TEngine::Scalar,
                                                 render::TEngine::Sse2, render::TEngine::Avx2};
inline constexpr render::TEngine FastEngines[] = {render::TEngine::Scalar, render::TEngine::Sse2,
                                                  render::TEngine::Avx2};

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
