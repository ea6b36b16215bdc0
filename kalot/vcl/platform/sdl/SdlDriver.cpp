#include <kalot/vcl/platform/sdl/SdlDriver.h>

#include <SDL.h>

#include <cstdlib>

namespace vcl::sdl {

namespace {

// Whether a Wayland compositor can be reached at all. Without XDG_RUNTIME_DIR (and without
// an absolute WAYLAND_DISPLAY or an inherited WAYLAND_SOCKET) the Wayland client library only
// prints an error of its own, before the program can say what is wrong.
bool WaylandReachable() {
  const auto Set = [](const char* Name) {
    const char* Value = std::getenv(Name);
    return Value && *Value ? Value : nullptr;
  };
  const char* Display = Set("WAYLAND_DISPLAY");
  return Set("XDG_RUNTIME_DIR") || Set("WAYLAND_SOCKET") || (Display && Display[0] == '/');
}

}  // namespace

std::string CannotOpenDisplay() {
  const char* X = std::getenv("DISPLAY");
  const char* Wayland = std::getenv("WAYLAND_DISPLAY");
  if (X && *X) return std::string("cannot open display ") + X;
  if (Wayland && *Wayland) return std::string("cannot open display ") + Wayland;
  return "cannot open display: DISPLAY is not set";
}

std::string WindowDrivers() {
  std::string List;
  for (int I = 0; I < SDL_GetNumVideoDrivers(); ++I) {
    const std::string Name = SDL_GetVideoDriver(I) ? SDL_GetVideoDriver(I) : "";
    if (Name.empty() || Name == "offscreen" || Name == "dummy" || Name == "evdev") continue;
    if (Name == "wayland" && !WaylandReachable()) continue;
    List += (List.empty() ? "" : ",") + Name;
  }
  return List;
}

}  // namespace vcl::sdl
