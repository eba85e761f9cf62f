// SPDX-License-Identifier: MIT
// A minimal SDL2 program for the X11 benchmarks: opens the knob's window
// (the same title and client size, centred) and blits one picture into it
// through the window surface, as the knob's first frame reaches the screen.
//
//   knob_sdl_blit PICTURE WIDTH HEIGHT
//
// PICTURE holds WIDTH x HEIGHT little-endian words 0x00RRGGBB, top row
// first: the whole client area.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> Picture;
int Width = 0;
int Height = 0;

bool Blit(SDL_Window* Window) {
  SDL_Surface* surface = SDL_GetWindowSurface(Window);
  if (!surface) return false;
  if (SDL_ConvertPixels(Width, Height, SDL_PIXELFORMAT_RGB888, Picture.data(), 4 * Width, surface->format->format,
                        surface->pixels, surface->pitch) != 0)
    return false;
  return SDL_UpdateWindowSurface(Window) == 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: knob_sdl_blit PICTURE WIDTH HEIGHT\n");
    return 2;
  }
  Width = std::atoi(argv[2]);
  Height = std::atoi(argv[3]);
  std::FILE* file = std::fopen(argv[1], "rb");
  if (Width <= 0 || Height <= 0 || !file) {
    std::fprintf(stderr, "knob_sdl_blit: cannot read %s\n", argv[1]);
    return 1;
  }
  Picture.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4u);
  const std::size_t got = std::fread(Picture.data(), 1, Picture.size(), file);
  std::fclose(file);
  if (got != Picture.size()) {
    std::fprintf(stderr, "knob_sdl_blit: %s is not a %d x %d picture\n", argv[1], Width, Height);
    return 1;
  }
  SDL_SetMainReady();
  // The window surface as the X server's own image of the window, as the
  // knob has it, not a texture of a GPU renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "knob_sdl_blit: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("Form1", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, SDL_WINDOW_SHOWN);
  if (!window || !Blit(window)) {
    std::fprintf(stderr, "knob_sdl_blit: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_Event event;
  bool running = true;
  while (running && SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) running = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) Blit(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
