// SPDX-License-Identifier: MIT
// One frame: the picture turned by Rad about its centre pixel, by inverse
// mapping with 3 x 3 supersampling and four-fold mirror symmetry. DoIt sets
// the angle of the job that Vorbereitung prepared (the sine and cosine and
// the sample grid, render/Job.cpp); the engine chosen in render/Engines.h
// renders the pixels, each engine to the same bytes.
#include "app/Unit1.h"
#include "render/Engines.h"

void TForm1::DoIt(double Rad) {
  render::SetAngle(Renderer.Job, Rad);
  render::Render(Renderer.Job, Renderer.Picture);
}
