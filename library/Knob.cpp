// SPDX-License-Identifier: MIT
// The library's C interface (include/knob.h) over the renderer (render/) and
// the pointer geometry (geometry/): arguments checked, every failure a status
// with a message kept for the calling thread, no exception let out.
#include "knob.h"

#include "geometry/Pointer.h"
#include "render/Alpha.h"
#include "render/Frame.h"
#include "render/Picture.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

// Each handle a C caller holds is a struct around one C++ object, a prepared picture or a drag,
// made by its create function and freed by its destroy function. A call that returns a status
// checks its arguments first, then hands over to the render or geometry code and writes results
// through the caller's pointers. Pictures are taken as const once created, while press, move and
// release change the drag they are given. Apart from the handles, the state kept here between
// calls is the message buffer, one for each thread.
struct knob_picture {
  render::TPicture Picture;
};

struct knob_drag {
  geometry::TDrag Drag;
};

namespace {

// The last failure's message on this thread: a plain array, which a thread
// leaving needs no destructor for.
thread_local char LastError[256] = "";

// Returns Status unchanged so that a check can record its message and leave in one statement. Text
// beyond 255 characters is cut, and the buffer stays terminated. Successful calls do not come
// here, so an older message outlives them.
knob_status Fail(knob_status Status, const char* Format, ...) {
  va_list args;
  va_start(args, Format);
  std::vsnprintf(LastError, sizeof LastError, Format, args);
  va_end(args);
  return Status;
}

// The largest frame: 8192 x 8192 pixels, 256 MB.
constexpr int MaxFrameSide = 8192;

// The fourth byte of a pixel in memory, as a word of this processor.
std::uint32_t AlphaMask() {
  // Copying the bytes makes the mask follow the processor's byte order: 0xFF000000 on a
  // little-endian one, 0x000000FF on a big-endian one.
  const std::uint8_t bytes[4] = {0, 0, 0, 0xFF};
  std::uint32_t mask;
  std::memcpy(&mask, bytes, 4);
  return mask;
}

// A C caller can pass any integer as the enum. KindOf turns everything except KNOB_FRAME_BOX into
// Whole, so this check has to come before it.
bool KnownFrame(knob_frame Frame) { return Frame == KNOB_FRAME_WHOLE || Frame == KNOB_FRAME_BOX; }
render::TFrameKind KindOf(knob_frame Frame) {
  return Frame == KNOB_FRAME_BOX ? render::TFrameKind::Box : render::TFrameKind::Whole;
}

// A buffer's rows: at least Width pixels apart.
bool StrideHolds(std::ptrdiff_t Stride, std::int32_t Width) {
  // The sign only gives the row direction, so the size alone is compared: for 10 pixels, 40 and
  // -40 pass and 39 fails. The 64-bit product matters because four times a width of 600,000,000
  // does not fit in 32 bits.
  return (Stride < 0 ? -static_cast<std::int64_t>(Stride) : static_cast<std::int64_t>(Stride)) >=
         std::int64_t{4} * Width;
}

// In-place premultiplying or unpremultiplying of a buffer of the caller's.
knob_status ConvertAlpha(const char* Name, void* Pixels, std::int32_t Width, std::int32_t Height, std::ptrdiff_t Stride,
                         void (*Convert)(std::uint8_t*, std::size_t, int)) {
  if (!Pixels) return Fail(KNOB_ERROR_ARGUMENT, "%s: the pixels are a null pointer", Name);
  // Zero is accepted, unlike in knob_picture_create: an empty buffer converts nothing and gives
  // KNOB_OK.
  if (Width < 0 || Height < 0)
    return Fail(KNOB_ERROR_SIZE, "%s: the buffer is %d x %d pixels", Name, static_cast<int>(Width),
                static_cast<int>(Height));
  if (!StrideHolds(Stride, Width))
    return Fail(KNOB_ERROR_ARGUMENT, "%s: a stride of %td bytes is too small for rows of %d pixels", Name, Stride,
                static_cast<int>(Width));
  // Pixels is the top row, so with a stride of -40 row 2 starts 80 bytes before it. Only Width
  // pixels of each row are converted, and padding between rows is left alone. The 3 is the index
  // of the alpha byte.
  for (std::int32_t y = 0; y < Height; ++y)
    Convert(static_cast<std::uint8_t*>(Pixels) + y * Stride, static_cast<std::size_t>(Width), 3);
  return KNOB_OK;
}

} // namespace

extern "C" {

// Two steps are needed: # does not expand its operand, so KNOB_TEXT expands the version macro to
// its number before KNOB_TEXT_OF quotes it. The adjacent literals then join into one string.
#define KNOB_TEXT_OF(x) #x
#define KNOB_TEXT(x) KNOB_TEXT_OF(x)
const char* knob_version(void) {
  return KNOB_TEXT(KNOB_VERSION_MAJOR) "." KNOB_TEXT(KNOB_VERSION_MINOR) "." KNOB_TEXT(KNOB_VERSION_PATCH);
}

const char* knob_status_text(knob_status status) {
  switch (status) {
  case KNOB_OK:
    return "no error";
  case KNOB_ERROR_ARGUMENT:
    return "an argument is not one the function takes";
  case KNOB_ERROR_SIZE:
    return "the picture or frame has a size the renderer cannot turn";
  case KNOB_ERROR_MEMORY:
    return "not enough memory";
  case KNOB_ERROR_NO_ANGLE:
    return "the pointer is at the knob's centre, which has no angle";
  }
  // Reached for an integer outside the enum, so the result is never null.
  return "an unknown status";
}

// This is the thread's own buffer and not a copy: a kept pointer shows the text of the next
// failure once there is one.
const char* knob_last_error(void) { return LastError; }

knob_status knob_picture_create(const void* pixels, int32_t width, int32_t height, ptrdiff_t stride, knob_alpha alpha,
                                const uint8_t fill[4], knob_centre centre, knob_picture** picture) {
  // Checked before anything else because the next line writes through it. From there on, every
  // failure leaves the caller's handle null.
  if (!picture) return Fail(KNOB_ERROR_ARGUMENT, "knob_picture_create: the place for the picture is a null pointer");
  *picture = nullptr;
  if (!pixels) return Fail(KNOB_ERROR_ARGUMENT, "knob_picture_create: the pixels are a null pointer");
  if (alpha != KNOB_ALPHA_NONE && alpha != KNOB_ALPHA_STRAIGHT && alpha != KNOB_ALPHA_PREMULTIPLIED)
    return Fail(KNOB_ERROR_ARGUMENT, "knob_picture_create: %d is not a knob_alpha", static_cast<int>(alpha));
  if (centre != KNOB_CENTRE_TRUE && centre != KNOB_CENTRE_PIXEL)
    return Fail(KNOB_ERROR_ARGUMENT, "knob_picture_create: %d is not a knob_centre", static_cast<int>(centre));
  if (width < 1 || height < 1)
    return Fail(KNOB_ERROR_SIZE, "the picture is %d x %d pixels; it needs at least 1 x 1", static_cast<int>(width),
                static_cast<int>(height));
  if (!StrideHolds(stride, width))
    return Fail(KNOB_ERROR_ARGUMENT, "knob_picture_create: a stride of %td bytes is too small for rows of %d pixels",
                stride, static_cast<int>(width));
  // Bounds both sides before the frame's size is worked out from them below.
  if (width > MaxFrameSide || height > MaxFrameSide)
    return Fail(KNOB_ERROR_SIZE, "the picture is %d x %d pixels, more than the %d x %d a frame may have",
                static_cast<int>(width), static_cast<int>(height), MaxFrameSide, MaxFrameSide);
  try {
    // Owned by this function until it is stored in *picture. The size refusal and a failed
    // PreparePicture each delete it before leaving.
    auto* p = new knob_picture;
    render::TSource source;
    source.Row0 = pixels;
    source.Stride = stride;
    source.Width = width;
    source.Height = height;
    source.TrueCentre = centre == KNOB_CENTRE_TRUE;
    // The check above has left three possible values, so the last branch stands for
    // KNOB_ALPHA_NONE alone.
    source.Alpha = alpha == KNOB_ALPHA_STRAIGHT        ? render::TAlpha::Straight
                   : alpha == KNOB_ALPHA_PREMULTIPLIED ? render::TAlpha::Premultiplied
                                                       : render::TAlpha::None;
    source.AlphaMask = AlphaMask();
    // Copied in memory order, so the fill keeps the same channel order as the pixels.
    if (fill) std::memcpy(&source.Fill, fill, 4);
    // The whole frame first: a picture whose frame would be too large is
    // refused before its memory is taken.
    render::TPicture probe;
    // Only the axes and the diagonal are set before FrameOf is asked. If FrameOf comes to need
    // another field for a whole frame, it must be set here too.
    probe.X = render::PictureAxis(width, source.TrueCentre);
    probe.Y = render::PictureAxis(height, source.TrueCentre);
    probe.Diagonal = render::Diagonal(width, height);
    const render::TFrame whole = render::FrameOf(probe, render::TFrameKind::Whole);
    // A picture can pass the earlier limit and fail here: 8000 x 8000 is within 8192 a side, but
    // its diagonal is about 11,314 pixels.
    if (whole.Width > MaxFrameSide || whole.Height > MaxFrameSide) {
      delete p;
      return Fail(KNOB_ERROR_SIZE,
                  "the picture is %d x %d pixels; turned, it needs a frame of %d x %d pixels, more than the %d x %d "
                  "allowed",
                  static_cast<int>(width), static_cast<int>(height), whole.Width, whole.Height, MaxFrameSide,
                  MaxFrameSide);
    }
    try {
      render::PreparePicture(p->Picture, source);
    } catch (...) {
      // Frees the half-prepared picture, then rethrows so that the outer handlers choose the
      // message.
      delete p;
      throw;
    }
    *picture = p;
    return KNOB_OK;
  } catch (const std::bad_alloc&) {
    return Fail(KNOB_ERROR_MEMORY, "not enough memory to prepare a picture of %d x %d pixels", static_cast<int>(width),
                static_cast<int>(height));
  } catch (...) {
    // Other exceptions share the memory status, and only the message tells them apart. Without
    // this handler they would cross into C code.
    return Fail(KNOB_ERROR_MEMORY, "preparing a picture of %d x %d pixels failed", static_cast<int>(width),
                static_cast<int>(height));
  }
}

void knob_picture_destroy(knob_picture* picture) { delete picture; }

knob_status knob_frame_size(const knob_picture* picture, knob_frame frame, int32_t* width, int32_t* height,
                            int32_t* offset_x, int32_t* offset_y) {
  if (!picture) return Fail(KNOB_ERROR_ARGUMENT, "knob_frame_size: the picture is a null pointer");
  if (!KnownFrame(frame))
    return Fail(KNOB_ERROR_ARGUMENT, "knob_frame_size: %d is not a knob_frame", static_cast<int>(frame));
  const render::TFrame f = render::FrameOf(picture->Picture, KindOf(frame));
  // Each output is optional, width and height included, so a caller can ask for just the values it
  // needs.
  if (width) *width = f.Width;
  if (height) *height = f.Height;
  if (offset_x) *offset_x = f.OffsetX;
  if (offset_y) *offset_y = f.OffsetY;
  return KNOB_OK;
}

knob_status knob_render(const knob_picture* picture, double angle, knob_frame frame, void* pixels, ptrdiff_t stride) {
  if (!picture) return Fail(KNOB_ERROR_ARGUMENT, "knob_render: the picture is a null pointer");
  if (!pixels) return Fail(KNOB_ERROR_ARGUMENT, "knob_render: the frame's pixels are a null pointer");
  if (!KnownFrame(frame))
    return Fail(KNOB_ERROR_ARGUMENT, "knob_render: %d is not a knob_frame", static_cast<int>(frame));
  // Refuses NaN and both infinities; a finite angle goes on unreduced, however large.
  if (!std::isfinite(angle))
    return Fail(KNOB_ERROR_ARGUMENT, "knob_render: the angle %g is not a finite number", angle);
  const render::TFrame f = render::FrameOf(picture->Picture, KindOf(frame));
  // Compared with the frame's width, not the picture's, since a whole frame can be wider than the
  // picture. The number of rows cannot be checked here: the buffer must hold f.Height of them.
  if (!StrideHolds(stride, f.Width))
    return Fail(KNOB_ERROR_ARGUMENT,
                "knob_render: a stride of %td bytes is too small for the frame's rows of %d pixels", stride, f.Width);
  render::RenderFrame(picture->Picture, f, angle, pixels, stride);
  return KNOB_OK;
}

knob_status knob_premultiply(void* pixels, int32_t width, int32_t height, ptrdiff_t stride) {
  return ConvertAlpha("knob_premultiply", pixels, width, height, stride, render::Premultiply);
}

knob_status knob_unpremultiply(void* pixels, int32_t width, int32_t height, ptrdiff_t stride) {
  return ConvertAlpha("knob_unpremultiply", pixels, width, height, stride, render::Unpremultiply);
}

int32_t knob_radius(int32_t height) { return geometry::RadiusOf(height); }

int knob_inside(int32_t radius, int32_t x, int32_t y) { return geometry::Inside(radius, x, y) ? 1 : 0; }

knob_status knob_pointer_angle(int32_t radius, int32_t x, int32_t y, double* angle) {
  if (!angle) return Fail(KNOB_ERROR_ARGUMENT, "knob_pointer_angle: the place for the angle is a null pointer");
  const geometry::TPointerAngle a = geometry::PointerAngle(radius, x, y);
  if (a.Failure != geometry::TFailure::None) {
    // Both causes give the same status, and the position decides which message fits. Either way
    // *angle is not written.
    if (x == radius && y == radius)
      return Fail(KNOB_ERROR_NO_ANGLE, "the pointer at (%d, %d) is at the knob's centre, which has no angle",
                  static_cast<int>(x), static_cast<int>(y));
    return Fail(KNOB_ERROR_NO_ANGLE,
                "the pointer at (%d, %d) lies too far from the knob's centre (%d, %d) for its 32-bit arithmetic",
                static_cast<int>(x), static_cast<int>(y), static_cast<int>(radius), static_cast<int>(radius));
  }
  *angle = a.Value;
  return KNOB_OK;
}

knob_status knob_drag_create(int32_t radius, double angle, knob_drag** drag) {
  if (!drag) return Fail(KNOB_ERROR_ARGUMENT, "knob_drag_create: the place for the drag is a null pointer");
  *drag = nullptr;
  // Later angles are formed by adding a turn to this one, so a NaN let in here would persist
  // through every move.
  if (!std::isfinite(angle))
    return Fail(KNOB_ERROR_ARGUMENT, "knob_drag_create: the angle %g is not a finite number", angle);
  *drag = new (std::nothrow) knob_drag{geometry::TDrag(radius, angle)};
  // The nothrow form of new reports failure as null, so no exception has to be caught here.
  if (!*drag) return Fail(KNOB_ERROR_MEMORY, "not enough memory for a drag");
  return KNOB_OK;
}

void knob_drag_destroy(knob_drag* drag) { delete drag; }

// A null drag gives 0, the same answer as a press that starts nothing, and no message is recorded.
int knob_drag_press(knob_drag* drag, int32_t x, int32_t y) { return drag && drag->Drag.Press(x, y) ? 1 : 0; }

int knob_drag_move(knob_drag* drag, int32_t x, int32_t y, double* angle) {
  // On 0, *angle is not written, so the caller's last angle still stands.
  if (!drag || !drag->Drag.Move(x, y)) return 0;
  if (angle) *angle = drag->Drag.KnobAngle();
  return 1;
}

void knob_drag_release(knob_drag* drag) {
  if (drag) drag->Drag.Release();
}

// The 0.0 for a null drag looks the same as a knob at angle zero, so callers must know their
// handle is valid.
double knob_drag_angle(const knob_drag* drag) { return drag ? drag->Drag.KnobAngle() : 0.0; }

int knob_drag_active(const knob_drag* drag) { return drag && drag->Drag.Dragging() ? 1 : 0; }

} // extern "C"
