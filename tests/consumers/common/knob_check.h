/* SPDX-License-Identifier: MIT */
/*
 * What both consumers of the installed library share: the knob picture read
 * from its BMP file, the program's frame digests read from knob_numbers'
 * output, and the digest of a frame as knob_numbers makes it. C99, so that
 * the C program and the C++ program include it alike.
 */
#ifndef KNOB_CHECK_H
#define KNOB_CHECK_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A 24-bit BMP file as 4-byte pixels, blue, green, red and 0, top row first:
   the program's 32-bit pixels in memory. Null where the file cannot be read. */
static uint8_t* knob_check_read_bmp(const char* path, int32_t* width, int32_t* height) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  static uint8_t file[1 << 20];
  const size_t size = fread(file, 1, sizeof file, f);
  fclose(f);
  if (size < 54 || file[0] != 'B' || file[1] != 'M') return NULL;
#define KNOB_CHECK_U32(at)                                                                                             \
  ((uint32_t)file[at] | (uint32_t)file[(at) + 1] << 8 | (uint32_t)file[(at) + 2] << 16 | (uint32_t)file[(at) + 3] << 24)
  const uint32_t bits = KNOB_CHECK_U32(10), w = KNOB_CHECK_U32(18), h = KNOB_CHECK_U32(22);
#undef KNOB_CHECK_U32
  if (file[28] != 24 || w == 0 || h == 0 || w > 4096 || h > 4096) return NULL;
  const size_t row = ((size_t)w * 3 + 3) / 4 * 4;
  if (bits + row * h > size) return NULL;
  uint8_t* pixels = (uint8_t*)malloc((size_t)w * h * 4);
  if (!pixels) return NULL;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* from = file + bits + (h - 1 - y) * row + 3 * x; /* bottom-up */
      uint8_t* to = pixels + 4 * ((size_t)y * w + x);
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0;
    }
  *width = (int32_t)w;
  *height = (int32_t)h;
  return pixels;
}

/* The lines "frame <angle's bits> <digest>" of knob_numbers' output, up to
   max of them: the program's frames of its picture at those angles. */
static int knob_check_read_frames(const char* path, double* angles, uint64_t* digests, int max) {
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  char line[256];
  int n = 0;
  while (n < max && fgets(line, sizeof line, f)) {
    unsigned long long bits = 0, digest = 0;
    char rest[8];
    if (sscanf(line, "frame %llx %llx%7s", &bits, &digest, rest) != 2) continue;
    uint64_t b = bits;
    memcpy(&angles[n], &b, sizeof b);
    digests[n++] = digest;
  }
  fclose(f);
  return n;
}

/* A 64-bit FNV-1a digest of width x height pixels, each pixel's four bytes in
   memory order (for the program's pixels: blue, green, red, the top byte). */
static uint64_t knob_check_digest(const uint8_t* pixels, int32_t width, int32_t height) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (size_t i = 0; i < (size_t)width * (size_t)height * 4; ++i) hash = (hash ^ pixels[i]) * 0x100000001B3u;
  return hash;
}

#endif
