#pragma once
// What the SDL window system asks of the Wayland client library that SDL's Wayland driver
// loaded: whether the connection to the compositor is lost. Programs link no Wayland library
// of their own.
#include <SDL.h>

namespace vcl::sdl {

// On the Wayland driver, when the connection of the window's display to the compositor has
// failed (the compositor went away), ends the process at once with a message naming the
// display and status 1, as the loss of an X display does. SDL reports that loss only as a
// request to quit, which would otherwise end the program as if the user had asked.
void EndIfCompositorLost(SDL_Window* Window);

}  // namespace vcl::sdl
