#pragma once
// What the SDL window system asks of the Xlib that SDL's X11 driver loaded: the X resources
// and the handler for a lost display. Programs link no Xlib of their own.
#include <optional>
#include <string>

namespace vcl::sdl {

// The X server's resource database (the RESOURCE_MANAGER text of the root window), where
// desktops keep Xft.dpi; nothing when it cannot be read.
std::optional<std::string> XResourceDatabase();

// On the X11 driver, makes the loss of the display end the process at once with a message
// naming it, instead of Xlib's exit from inside whatever call noticed it.
void EndOnDisplayLoss();

}  // namespace vcl::sdl
