#pragma once
// What the SDL window system asks of the Wayland client library (the one SDL's Wayland driver
// loads): whether the compositor offers a seat, and whether the connection to it is lost.
// Programs link no Wayland library of their own.
#include <SDL.h>

namespace vcl::sdl {

// On the Wayland driver, when the connection of the window's display to the compositor has
// failed (the compositor went away), ends the process at once with a message naming the
// display and status 1, as the loss of an X display does. SDL reports that loss only as a
// request to quit, which would otherwise end the program as if the user had asked.
void EndIfCompositorLost(SDL_Window* Window);

// Whether the Wayland compositor the environment names offers a seat (input devices), asked
// on a connection of its own; true when that cannot be told. SDL 2.26's Wayland driver crashes
// inside SDL_Init on a compositor without one (a headless compositor without input devices).
bool CompositorHasSeat();

}  // namespace vcl::sdl
