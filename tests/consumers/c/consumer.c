/* SPDX-License-Identifier: MIT */
/*
 * consumer <knopf.bmp> <knob_numbers' output>: the library from C, as a
 * program outside the source tree builds it. Checks
 *  - the program's frames: the knob picture turned about its centre pixel
 *    on the fill colour F0F0F0 gives, at every angle of knob_numbers'
 *    output, the digest of the program's frame;
 *  - even sizes: the alpha of a symmetric 64 x 64 disc keeps its centroid at
 *    the frame's centre within 0.02 pixel in every frame turned about the
 *    true centre; turned about the centre pixel, its centroid lies about
 *    (0.5, 0.5) turned by the angle off the centre (printed beside);
 *  - an error: a status and a message.
 * Ends with "N passed, N failed".
 */
#include "knob.h"
#include "knob_check.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int passed, failed;

static void check(int ok, const char* what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    printf("FAILED: %s\n", what);
  }
}

static void program_frames(const char* bmp, const char* numbers) {
  int32_t w = 0, h = 0;
  uint8_t* pixels = knob_check_read_bmp(bmp, &w, &h);
  if (!pixels) {
    check(0, "the knob picture can be read");
    return;
  }
  static double angles[4000];
  static uint64_t digests[4000];
  const int n = knob_check_read_frames(numbers, angles, digests, 4000);
  check(n > 100, "knob_numbers gives the digests of more than 100 frames");
  const uint8_t fill[4] = {0xF0, 0xF0, 0xF0, 0};
  knob_picture* picture = NULL;
  check(knob_picture_create(pixels, w, h, 4 * w, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_PIXEL, &picture) == KNOB_OK,
        "the knob picture is prepared");
  int32_t fw = 0, fh = 0, ox = 0, oy = 0;
  knob_frame_size(picture, KNOB_FRAME_WHOLE, &fw, &fh, &ox, &oy);
  check(fw == 159 && fh == 159 && ox == 24 && oy == 24, "the whole frame is 159 x 159, 24 pixels out");
  uint8_t* frame = (uint8_t*)malloc((size_t)fw * fh * 4);
  int same = 0;
  for (int i = 0; i < n; ++i) {
    if (knob_render(picture, angles[i], KNOB_FRAME_WHOLE, frame, 4 * fw) != KNOB_OK) break;
    if (knob_check_digest(frame, fw, fh) == digests[i]) ++same;
    else printf("the frame at angle %.17g differs from the program's\n", angles[i]);
  }
  printf("%d of %d frames the program's\n", same, n);
  check(n > 0 && same == n, "every frame is the program's");
  free(frame);
  knob_picture_destroy(picture);
  free(pixels);
}

static void centroids(void) {
  enum { N = 64 };
  static uint8_t disc[N * N * 4];
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) { /* a disc of radius 28 about (32, 32), its edge covered 16 x 16 times */
      int covered = 0;
      for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
          const double dx = x + (i + 0.5) / 16 - 32, dy = y + (j + 0.5) / 16 - 32;
          covered += dx * dx + dy * dy < 28 * 28;
        }
      uint8_t* p = disc + 4 * (y * N + x);
      p[0] = 200;
      p[1] = 120;
      p[2] = 40;
      p[3] = (uint8_t)((covered * 255 + 128) / 256);
    }
  double worst[2] = {0, 0};
  for (int c = 0; c < 2; ++c) {
    const knob_centre centre = c == 0 ? KNOB_CENTRE_TRUE : KNOB_CENTRE_PIXEL;
    knob_picture* picture = NULL;
    if (knob_picture_create(disc, N, N, 4 * N, KNOB_ALPHA_STRAIGHT, NULL, centre, &picture) != KNOB_OK) {
      check(0, knob_last_error());
      return;
    }
    int32_t w = 0, h = 0;
    knob_frame_size(picture, KNOB_FRAME_WHOLE, &w, &h, NULL, NULL);
    uint8_t* frame = (uint8_t*)malloc((size_t)w * h * 4);
    for (int i = 0; i < 64; ++i) {
      const double angle = -2.356 + i * (4.712 / 63);
      knob_render(picture, angle, KNOB_FRAME_WHOLE, frame, 4 * w);
      double mass = 0, sx = 0, sy = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double a = frame[4 * ((size_t)y * w + x) + 3];
          mass += a;
          sx += a * (x + 0.5);
          sy += a * (y + 0.5);
        }
      const double dx = sx / mass - w / 2.0, dy = sy / mass - h / 2.0;
      /* about the centre pixel (31, 31), half a pixel up and left of the true
         centre, the disc's centre lies (0.5, 0.5) off the centre, turned */
      const double ex = c == 0 ? 0 : 0.5 * cos(angle) - 0.5 * sin(angle);
      const double ey = c == 0 ? 0 : 0.5 * sin(angle) + 0.5 * cos(angle);
      const double off = hypot(dx - ex, dy - ey);
      if (off > worst[c]) worst[c] = off;
      if (i % 8 == 0)
        printf("%s %d x %d, angle %+.3f: centroid %+.4f %+.4f from the frame's centre\n",
               c == 0 ? "true centre " : "centre pixel", (int)w, (int)h, angle, dx, dy);
    }
    free(frame);
    knob_picture_destroy(picture);
  }
  printf("the largest distance of a centroid from the centre: %.4f (true centre); from (0.5, 0.5) turned: %.4f "
         "(centre pixel)\n",
         worst[0], worst[1]);
  check(worst[0] <= 0.02, "turned about the true centre, the centroid stays at the frame's centre within 0.02 pixel");
  check(worst[1] <= 0.03, "turned about the centre pixel, the centroid lies (0.5, 0.5) turned off the centre");
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: consumer <knopf.bmp> <knob_numbers' output>\n");
    return 2;
  }
  check(strcmp(knob_version(), "1.0.0") == 0 && KNOB_VERSION_MAJOR == 1, "the version is 1.0.0");
  program_frames(argv[1], argv[2]);
  centroids();
  check(knob_render(NULL, 0.0, KNOB_FRAME_WHOLE, NULL, 0) == KNOB_ERROR_ARGUMENT && knob_last_error()[0] != 0,
        "a null picture is an argument error, with a message");
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
