#pragma once
// The window system over SDL2 (library vcl_sdl). Nothing outside its implementation sees SDL.
#include <kalot/vcl/core/Cpp20.h>

#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl {

// The SDL window system (library vcl_sdl). Forms are drawn at the screen's density, pixel for
// pixel: at Scale, a factor from 1 to 8 in quarter steps (ScreenScale.h), or with Scale 0 at
// the scale the user's settings or the display ask for, in the order ScreenScale.h gives; when
// it comes from the display's density, a window moved to a display of another density tells
// its form to rescale. Raises EInvalidOperation "cannot open display NAME" when the display
// cannot be opened (the off-screen drivers are used only when SDL_VIDEODRIVER names them), and
// EConvertError for a malformed KALOT_SCALE.
//
// Without SDL_VIDEODRIVER, a Wayland session (WAYLAND_DISPLAY set, the compositor reachable)
// gets SDL's Wayland driver, the others its X11 driver; SDL_VIDEODRIVER names the driver. On
// Wayland the scale is the output's (the ratio of a window's pixels to its size), which
// KALOT_SCALE or Scale override; a window that reaches an output of another scale tells its
// form to rescale.
std::unique_ptr<TWindowSystem> CreateSdlWindowSystem(double Scale = 0);
// The video drivers of the SDL library, in the order it tries them (whether or not they can
// open here), by the names SDL_VIDEODRIVER takes.
std::vector<std::string> SdlVideoDrivers();

}  // namespace vcl
