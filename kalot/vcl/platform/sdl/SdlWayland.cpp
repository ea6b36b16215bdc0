#include <kalot/vcl/platform/sdl/SdlWayland.h>

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vcl::sdl {

void EndIfCompositorLost(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND) return;
  // The library SDL loaded stays loaded by SDL, so the function outlives the handle taken here.
  void* Library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (!Library) return;
  const auto GetError = reinterpret_cast<int (*)(void*)>(dlsym(Library, "wl_display_get_error"));
  dlclose(Library);  // only drops the reference that NOLOAD took
  if (!GetError || GetError(Info.info.wl.display) == 0) return;
  const char* Display = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "%s: lost the connection to display %s (Wayland); ending\n", program_invocation_short_name,
               Display && *Display ? Display : "wayland-0");
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace vcl::sdl
