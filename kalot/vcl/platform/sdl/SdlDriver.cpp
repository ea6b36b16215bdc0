#include <kalot/vcl/platform/sdl/SdlDriver.h>

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include <kalot/vcl/core/SysUtils.h>

#include <kalot/vcl/platform/SdlWindow.h>
#include <kalot/vcl/platform/sdl/SdlWayland.h>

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

TWindowSystemChoice ChooseWindowSystem() {
  const auto Set = [](const char* Name) -> const char* {
    const char* Value = std::getenv(Name);
    return Value && *Value ? Value : nullptr;
  };
  if (const char* Named = Set("KALOT_WINDOW_SYSTEM")) {
    if (std::string_view(Named) == "wayland") return TWindowSystemChoice::Wayland;
    if (std::string_view(Named) == "sdl") return TWindowSystemChoice::Sdl;
    throw EConvertError(std::string("KALOT_WINDOW_SYSTEM is '") + Named + "': use wayland or sdl");
  }
  if (Set("SDL_VIDEODRIVER")) return TWindowSystemChoice::Sdl;
  return Set("WAYLAND_DISPLAY") ? TWindowSystemChoice::WaylandFirst : TWindowSystemChoice::Sdl;
}

std::string CannotOpenDisplay() {
  const char* X = std::getenv("DISPLAY");
  const char* Wayland = std::getenv("WAYLAND_DISPLAY");
  if (X && *X) return std::string("cannot open display ") + X;
  if (Wayland && *Wayland) return std::string("cannot open display ") + Wayland;
  return "cannot open display: DISPLAY is not set";
}

std::string CannotStartDriver(const std::string& Driver, const std::string& Reason) {
  const std::string Why = " (video driver " + Driver + ": " + Reason + ")";
  if (Driver == "x11") {
    const char* X = std::getenv("DISPLAY");
    return (X && *X ? std::string("cannot open display ") + X : "cannot open display: DISPLAY is not set") + Why;
  }
  if (Driver == "wayland") {
    const char* Wayland = std::getenv("WAYLAND_DISPLAY");
    return std::string("cannot open Wayland display ") + (Wayland && *Wayland ? Wayland : "wayland-0") + Why;
  }
  return "cannot start video driver " + Driver + ": " + Reason;
}

std::string WindowDrivers() {
  std::string List;
  // A Wayland session (WAYLAND_DISPLAY set) gets the Wayland driver first: through X11 the
  // program would run on the compositor's X server, whose windows the compositor enlarges
  // instead of letting them draw at the output's scale. SDL passes on to the next driver of
  // the list when it cannot connect to the compositor.
  // A compositor without a seat is passed over: SDL's Wayland driver crashes on one. Outside
  // a Wayland session the compositor is not asked at all (an X11 start-up never connects).
  const char* Session = std::getenv("WAYLAND_DISPLAY");
  if (Session && *Session && WaylandReachable() && CompositorHasSeat()) List = "wayland";
  for (int I = 0; I < SDL_GetNumVideoDrivers(); ++I) {
    const std::string Name = SDL_GetVideoDriver(I) ? SDL_GetVideoDriver(I) : "";
    if (Name.empty() || Name == "offscreen" || Name == "dummy" || Name == "evdev") continue;
    if (Name == "wayland") continue;
    List += (List.empty() ? "" : ",") + Name;
  }
  return List;
}

}  // namespace vcl::sdl

namespace vcl {

std::vector<std::string> SdlVideoDrivers() {
  std::vector<std::string> Drivers;
  for (int I = 0; I < SDL_GetNumVideoDrivers(); ++I)
    if (const char* Name = SDL_GetVideoDriver(I)) Drivers.emplace_back(Name);
  return Drivers;
}

}  // namespace vcl
