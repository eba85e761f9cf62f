/* SPDX-License-Identifier: MIT */
/* Copyright The Knob authors. */
/*
 * knob.h: exact frames of a knob picture turned by any angle, and the
 * mouse drag that turns it. One header for C (C99) and C++.
 *
 * A picture is prepared once (knob_picture_create) and read-only after;
 * each frame is one call of knob_render into the caller's buffer. Every
 * pixel is defined exactly: inverse mapping with 3 x 3 supersampling, the
 * positions of the samples carried with a 64-bit significand, the nine
 * samples averaged in integers and rounded down, so that every compiler
 * and processor gives the same bytes. The library's reference (docs/library.md
 * in its sources) defines every pixel.
 *
 * Pixels are 4 bytes: three colour channels in any order the caller likes
 * (RGBA or BGRA) and then alpha (or padding, KNOB_ALPHA_NONE). Frames keep
 * the picture's channel order. A stride is the distance in bytes from the
 * start of one row to the start of the next, negative for rows stored
 * bottom-up; a buffer's address is that of its top row.
 *
 * Threads: a prepared picture may be rendered by several threads at once,
 * each into a frame of its own. A drag object belongs to one thread at a
 * time. No function keeps a pointer to the caller's memory after it
 * returns.
 *
 * Errors: every function that can fail returns a knob_status; KNOB_OK is
 * 0. knob_status_text gives a fixed text for each status, and
 * knob_last_error the message of the last failure on the calling thread,
 * naming what was wrong. No C++ exception leaves the library.
 */
#ifndef KNOB_H
#define KNOB_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(KNOB_STATIC)
#if defined(KNOB_BUILDING)
#define KNOB_API __declspec(dllexport)
#else
#define KNOB_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) && defined(KNOB_BUILDING)
#define KNOB_API __attribute__((visibility("default")))
#else
#define KNOB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define KNOB_VERSION_MAJOR 1
#define KNOB_VERSION_MINOR 0
#define KNOB_VERSION_PATCH 0

/* The library's version, as "1.0.0". */
KNOB_API const char* knob_version(void);

typedef enum knob_status {
  KNOB_OK = 0,
  KNOB_ERROR_ARGUMENT = 1, /* a null pointer, an unknown option, a stride too small for its width */
  KNOB_ERROR_SIZE = 2,     /* a picture the renderer cannot turn (no pixels, or a frame beyond
                              8192 x 8192 pixels) */
  KNOB_ERROR_MEMORY = 3,   /* the memory for the prepared picture or an object cannot be had */
  KNOB_ERROR_NO_ANGLE = 4  /* the pointer at the exact centre of the knob, which has no angle (or
                              beyond the reach of the 32-bit arithmetic, below) */
} knob_status;

/* A fixed English text for a status ("the pointer is at the knob's centre,
 * which has no angle"); never null. */
KNOB_API const char* knob_status_text(knob_status status);
/* The message of the last call on this thread that failed, naming what was
 * wrong ("the picture is 3 x 1 pixels; it needs at least 1 x 2"); "" before
 * any failure. Valid until the next failing call on this thread. */
KNOB_API const char* knob_last_error(void);

/* --- the picture --------------------------------------------------------- */

typedef enum knob_alpha {
  /* The fourth byte is padding: ignored in the picture and the fill colour,
     written as 0 in frames (the program's own 32-bit pixels). */
  KNOB_ALPHA_NONE = 0,
  /* Straight (unassociated) alpha; frames are straight too. The picture is
     premultiplied when it is prepared and every frame pixel is averaged
     premultiplied and then divided back, both by the rule of
     knob_premultiply and knob_unpremultiply. */
  KNOB_ALPHA_STRAIGHT = 1,
  /* Premultiplied (associated) alpha, each colour channel at most its alpha;
     frames are premultiplied too. */
  KNOB_ALPHA_PREMULTIPLIED = 2
} knob_alpha;

typedef enum knob_centre {
  /* The picture turns about its true centre: between the two middle pixels
     of an even width or height, so that frames of even sizes do not wobble;
     the centre pixel of an odd one. The frame has the picture's parity on
     each axis. The default. */
  KNOB_CENTRE_TRUE = 0,
  /* The program's own turning: about the centre pixel, for an even size the
     left (upper) of the two middle pixels, whose last column (row) is then
     never read. Frames are odd on both axes. Odd sizes turn alike either
     way. */
  KNOB_CENTRE_PIXEL = 1
} knob_centre;

typedef struct knob_picture knob_picture;

/* Prepares a picture of width x height pixels at pixels (its top row), rows
 * stride bytes apart, to be turned about its centre. fill is the colour of
 * everything outside the picture, 4 bytes in the picture's channel order and
 * alpha form (null: transparent, 0 0 0 0). The pixels are copied: the caller
 * may free them at once. width and height are at least 1, and the whole
 * turned frame at most 8192 x 8192 pixels (a square picture at most 5791
 * pixels a side). */
KNOB_API knob_status knob_picture_create(const void* pixels, int32_t width, int32_t height, ptrdiff_t stride,
                                         knob_alpha alpha, const uint8_t fill[4], knob_centre centre,
                                         knob_picture** picture);
/* Frees a picture; null does nothing. */
KNOB_API void knob_picture_destroy(knob_picture* picture);

typedef enum knob_frame {
  /* The whole turned picture: a frame that holds the picture turned by any
     angle (for the program's turning the odd square of its window). */
  KNOB_FRAME_WHOLE = 0,
  /* The picture's own width x height box about its centre: what a strip of
     knob frames holds. Corners of the picture turned out of it are cut. */
  KNOB_FRAME_BOX = 1
} knob_frame;

/* The size of a frame of the picture, and where the picture's top-left
 * corner lies in it unturned (x and y may be null): the frame lies offset
 * pixels left of and above the picture's place when the centres are to
 * stay put. */
KNOB_API knob_status knob_frame_size(const knob_picture* picture, knob_frame frame, int32_t* width, int32_t* height,
                                     int32_t* offset_x, int32_t* offset_y);

/* Renders the picture turned by angle radians, clockwise on the screen for
 * a positive angle (rows run downwards), into the frame at pixels (its top
 * row, rows stride bytes apart, knob_frame_size pixels), every pixel of it
 * written. The angle is used as it stands, not reduced to a range. */
KNOB_API knob_status knob_render(const knob_picture* picture, double angle, knob_frame frame, void* pixels,
                                 ptrdiff_t stride);

/* The one rounding rule between straight and premultiplied alpha, for the
 * colour channels c and the alpha a of 8-bit pixels (the fourth byte is
 * alpha), in place over width x height pixels whose rows lie stride bytes
 * apart:
 *   knob_premultiply    c -> (c a + 127) / 255, that is c a / 255 rounded to
 *                       the nearest integer (there are no ties);
 *   knob_unpremultiply  c -> (255 c + a / 2) / a, c 255 / a rounded with
 *                       halves up, and 0 where a is 0 (a colour above its
 *                       alpha, which no premultiplied pixel has, gives 255);
 * divisions in integers, rounding down. Opaque pixels keep their colour. */
KNOB_API knob_status knob_premultiply(void* pixels, int32_t width, int32_t height, ptrdiff_t stride);
KNOB_API knob_status knob_unpremultiply(void* pixels, int32_t width, int32_t height, ptrdiff_t stride);

/* --- the pointer ------------------------------------------------------------ */

/* Positions are whole pixels from the top-left corner of the knob's picture,
 * x to the right and y downwards; the knob's circle has its centre at
 * (radius, radius). The program takes radius as its picture's height / 2,
 * rounded to the nearest integer with ties to even: knob_radius. */
KNOB_API int32_t knob_radius(int32_t height);

/* 1 where (x, y) lies strictly inside the circle, else 0. */
KNOB_API int knob_inside(int32_t radius, int32_t x, int32_t y);

/* The pointer's clockwise angle from 12 o'clock in radians, from whole-pixel
 * lengths and the law of cosines: from about -pi/2 in the upper left to
 * about 3 pi/2 in the lower left (it jumps by about 2 pi across 9 o'clock).
 * KNOB_ERROR_NO_ANGLE at the centre, where *angle is left as it was. Positions
 * and their squares are formed in signed 32-bit arithmetic, as the program
 * forms them: exact for positions up to 32,767 pixels from the centre on
 * each axis; beyond, the sums wrap, and where one wraps negative there is
 * no angle either. */
KNOB_API knob_status knob_pointer_angle(int32_t radius, int32_t x, int32_t y, double* angle);

/* --- the drag ---------------------------------------------------------------- */

/* A press inside the circle starts a drag; each move inside it while the
 * drag lasts sets the knob's angle to its angle at the drag's start plus the
 * pointer's turn since the press; a release ends the drag and keeps the
 * angle. Moves outside the circle and presses or moves at the centre change
 * nothing. A second press inside during a drag measures afresh from it. A
 * lost mouse capture is a release: the knob keeps the angle it shows. */
typedef struct knob_drag knob_drag;

/* A drag object for a knob of the given radius, at angle radians. */
KNOB_API knob_status knob_drag_create(int32_t radius, double angle, knob_drag** drag);
/* Frees it; null does nothing. */
KNOB_API void knob_drag_destroy(knob_drag* drag);

/* A press of any button at (x, y): 1 where it started (or restarted) a drag. */
KNOB_API int knob_drag_press(knob_drag* drag, int32_t x, int32_t y);
/* A move to (x, y): 1 where it turned the knob, with the new angle in *angle
 * (which may be null): render that frame. */
KNOB_API int knob_drag_move(knob_drag* drag, int32_t x, int32_t y, double* angle);
/* A release of any button, or the mouse capture lost: the drag ends. */
KNOB_API void knob_drag_release(knob_drag* drag);

/* The knob's angle now (that of the last frame to show), and whether a drag
 * is in progress. */
KNOB_API double knob_drag_angle(const knob_drag* drag);
KNOB_API int knob_drag_active(const knob_drag* drag);

#ifdef __cplusplus
}
#endif

#endif /* KNOB_H */
