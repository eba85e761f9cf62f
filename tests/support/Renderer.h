// SPDX-License-Identifier: MIT
// The renderer on its own: a picture turned into SourceImage, a TargetImage,
// and the window's methods called directly, on the headless platform.
#pragma once

#include "app/Unit1.h"
#include "render/Job.h"
#include "render/Picture.h"
#include "tests/support/Images.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace knobtest {

class RendererTest : public ::testing::Test {
protected:
  RendererTest();
  ~RendererTest() override;

  // Loads Picture into SourceImage as a system bitmap, the way the program
  // loads its resource, and runs Rotate with it.
  void Prepare(const Image& Picture, tk::TColor Fill, double Rad = 0.0);
  static Image Frame() { return Copy(*TargetImage); }

  tk::platform::HeadlessPlatform Platform;
  TForm1 Form{nullptr};
};

// Renders a job of the engines' own, whose angle is set, the plain way: the
// engines' oracle. On x86-64 the plain renderer's loop in the processor's own
// 80-bit format (tests/support/X87.h), elsewhere the program's plain renderer.
void RenderOracle(const render::TRenderJob& Job, const render::TPicture& Picture);

// A black 111 x 111 picture with one white pixel U columns right of and V
// rows below the centre pixel (55, 55).
Image WhitePixel(int U, int V);

// The non-black pixels of a frame, by their offset from the frame's centre
// pixel, with their (equal) channel value; -1 where the channels differ.
std::map<std::pair<int, int>, int> Lit(const Image& Frame);

} // namespace knobtest
