#pragma once
// Which of SDL's video drivers the window system uses, and what to say when none opens.
#include <string>

namespace vcl::sdl {

// Which window system a program gets. KALOT_WINDOW_SYSTEM decides when set ("wayland": ours,
// "sdl": SDL's; anything else raises EConvertError); else SDL_VIDEODRIVER, when set, asks for
// SDL; else a Wayland session (WAYLAND_DISPLAY set) tries ours first and SDL after it.
enum class TWindowSystemChoice { Wayland, WaylandFirst, Sdl };
TWindowSystemChoice ChooseWindowSystem();

// "cannot open display NAME", naming the display that the environment points at.
std::string CannotOpenDisplay();

// What to say when the driver that SDL_VIDEODRIVER names does not start, with SDL's reason:
// the display it could not open for X11 and Wayland, the driver for the others.
std::string CannotStartDriver(const std::string& Driver, const std::string& Reason);

// The video drivers to try: those that show real windows and can be reached, in SDL's order
// (X11 before Wayland) but with Wayland first when WAYLAND_DISPLAY says the session is one.
// SDL would otherwise end with drivers that show nothing (offscreen, dummy) or that read
// input devices only (evdev); a program that names a driver in SDL_VIDEODRIVER gets it.
std::string WindowDrivers();

}  // namespace vcl::sdl
