// One frame: the picture turned by Rad about its centre pixel, by inverse
// mapping with 3 x 3 supersampling and four-fold mirror symmetry. DoIt builds
// the frame's job from the prepared images (the angle's sine and cosine and
// the sample grid, render/Job.cpp); the engine chosen in render/Engines.h
// renders the pixels, each engine to the same bytes.
#include "app/Unit1.h"
#include "render/Engines.h"

void TForm1::DoIt(double Rad) {
  render::TRenderJob job;
  render::SetAngle(job, Rad, SampleOffsets);
  job.SourceRow0 = SourceRow0;
  job.SourceStride = SourceStride;
  job.HalfSourceW = HalfSourceW;
  job.HalfSourceH = HalfSourceH;
  job.TargetRow0 = TargetRow0;
  job.TargetStride = TargetStride;
  job.HalfTarget = HalfTarget;
  job.FillRed = FillRed;
  job.FillGreen = FillGreen;
  job.FillBlue = FillBlue;
  job.PictureVersion = SourceVersion;
  render::Render(job);
}
