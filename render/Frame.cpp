// SPDX-License-Identifier: MIT
// Frames of a prepared picture (render/Frame.h).
#include "render/Frame.h"

#include "render/Alpha.h"
#include "render/Engines.h"

#include <cstring>

namespace render {

namespace {

// Works out how large a rendered picture's frame is and where its centre lies, then draws into the
// caller's memory. FrameOf settles each axis separately, and its result goes to RenderFrame, whose
// buffer must hold Height rows of Width pixels.
TFrameAxis AxisOf(const TPictureAxis& A, int Diagonal, TFrameKind Kind, int& Size, int& Offset) {
  TFrameAxis f;
  if (Kind == TFrameKind::Box) {
    Size = A.Size;
    Offset = 0;
    f.Plus = A.Origin;
    f.Minus = A.Between ? A.Origin - 1 : A.Origin;
    f.PlusLast = A.Size - 1 - A.Origin; // one more than MinusLast on a pixel axis of even size
    f.MinusLast = f.Minus;
    return f;
  }
  // Rounds the diagonal up to even for a centre between pixels, to odd for one on a pixel: 7 gives
  // 8 (Plus 4, Minus 3) or 7 (both 3), so both sides reach equally far.
  Size = A.Between ? (Diagonal + 1) & ~1 : Diagonal | 1;
  Offset = (Size - A.Size + 1) >> 1;
  f.Plus = Size / 2;
  f.Minus = A.Between ? f.Plus - 1 : f.Plus;
  f.PlusLast = Size - 1 - f.Plus;
  f.MinusLast = f.Minus;
  return f;
}

} // namespace

TFrame FrameOf(const TPicture& P, TFrameKind Kind) {
  TFrame f;
  f.X = AxisOf(P.X, P.Diagonal, Kind, f.Width, f.OffsetX);
  f.Y = AxisOf(P.Y, P.Diagonal, Kind, f.Height, f.OffsetY);
  return f;
}

void RenderFrame(const TPicture& P, const TFrame& F, double Rad, void* Row0, std::ptrdiff_t Stride, TRenderer Engine) {
  TRenderJob job;
  SetAngle(job, Rad);
  job.TargetRow0 = static_cast<std::uint32_t*>(Row0);
  job.TargetStride = -Stride;
  job.FrameX = F.X;
  job.FrameY = F.Y;
  if (Engine) Engine(job, P);
  else Render(job, P);
  // Straight alpha is restored in place, so this must follow the drawing.
  if (P.Alpha != TAlpha::Straight) return;
  std::uint8_t mask[4];
  std::memcpy(mask, &P.AlphaMask, 4);
  // Little-endian 0xFF000000 lies in memory as 0, 0, 0, 255, giving 3.
  const int alphaByte = mask[0] ? 0 : mask[1] ? 1 : mask[2] ? 2 : 3; // in memory, whatever the byte order
  for (int y = 0; y < F.Height; ++y)
    Unpremultiply(static_cast<std::uint8_t*>(Row0) + y * Stride, static_cast<std::size_t>(F.Width), alphaByte);
}

} // namespace render
