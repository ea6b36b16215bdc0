// The yardstick for KalotTester's start-up: the least an SDL program does to show a window of
// the tester's size (136 by 218, or WIDTH by HEIGHT as given) in the same way, through the
// window's software framebuffer: it presents one frame and ends. Usage: bare_sdl_window
// [WIDTH HEIGHT]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const int Width = argc == 3 ? std::atoi(argv[1]) : 136, Height = argc == 3 ? std::atoi(argv[2]) : 218;
  if (Width < 1 || Height < 1 || Width > 8192 || Height > 8192) {
    std::fprintf(stderr, "usage: bare_sdl_window [WIDTH HEIGHT]\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* Window = SDL_CreateWindow("Bare", 223, 115, Width, Height, SDL_WINDOW_HIDDEN | SDL_WINDOW_UTILITY);
  if (!Window) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_ShowWindow(Window);
  SDL_Surface* Screen = SDL_GetWindowSurface(Window);
  if (!Screen) return 1;
  SDL_FillRect(Screen, nullptr, SDL_MapRGB(Screen->format, 0xC0, 0xC0, 0xC0));
  SDL_UpdateWindowSurface(Window);
  SDL_DestroyWindow(Window);
  SDL_Quit();
  return 0;
}
