// SPDX-License-Identifier: MIT
// The plain renderer: the supersampled quadrant rotation written out step by
// step, nine samples a pixel, each truncated from its extended-precision sum.
// It is the reference that the fast engines are tested against, pixel for
// pixel, and stays as simple as the rotation itself (render/Reference.h).
//
// One pair of distances (d, t) from the frame's centre names one pixel in
// each quadrant; the four share the products of d and t with the sine and
// cosine, and each pixel's sample grid reaches away from the centre, so that
// at angle 0 all nine samples of a pixel fall into one picture pixel.
#include "render/Reference.h"
#include "render/Engines.h"

#include "toolkit/ExtendedMath.h"

namespace render {

void RenderReference(const TRenderJob& Job, const TPicture& Picture) {
  RenderReferenceWith<tk::Extended>(Job, Picture);
}

} // namespace render
