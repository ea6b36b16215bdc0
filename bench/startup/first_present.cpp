// Preloaded (LD_PRELOAD) into the programs that the start-up benchmark launches: the first time
// a program puts a frame on the screen through SDL's window framebuffer, or on Wayland sends the
// compositor its first frame buffer (the first flush of the connection after a shared-memory
// file named "kalot-frame" was made, the name our window system and the bare client give their
// frame buffers), this writes "first-present <CLOCK_MONOTONIC ns>" to standard output and ends
// the process at once. The programs themselves know nothing of the measurement.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

[[noreturn]] void Presented() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  std::printf("first-present %lld\n", static_cast<long long>(T.tv_sec) * 1000000000LL + T.tv_nsec);
  std::fflush(stdout);
  std::_Exit(0);
}

template <class TFunction>
TFunction Next(const char* Name) {
  return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, Name));
}

}  // namespace

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* Window, const SDL_Rect* Rects, int Count) {
  static const auto Update = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int Result = Update(Window, Rects, Count);
  if (Result == 0) Presented();
  return Result;
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* Window) {
  static const auto Update = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int Result = Update(Window);
  if (Result == 0) Presented();
  return Result;
}

namespace {
bool FrameBufferMade = false;
}

extern "C" int memfd_create(const char* Name, unsigned Flags) {
  static const auto Create = Next<int (*)(const char*, unsigned)>("memfd_create");
  if (Name && std::strcmp(Name, "kalot-frame") == 0) FrameBufferMade = true;
  return Create(Name, Flags);
}

extern "C" int wl_display_flush(struct wl_display* Display) {
  static const auto Flush = Next<int (*)(struct wl_display*)>("wl_display_flush");
  const int Result = Flush(Display);
  if (FrameBufferMade && Result >= 0) Presented();
  return Result;
}
