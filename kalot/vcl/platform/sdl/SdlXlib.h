#pragma once
// What the SDL window system asks of the Xlib that SDL's X11 driver loaded: the X resources,
// and the handlers for a lost display and for messages to windows that are gone. Programs
// link no Xlib of their own.
#include <optional>
#include <string>

namespace vcl::sdl {

// The X server's resource database (the RESOURCE_MANAGER text of the root window), where
// desktops keep Xft.dpi; nothing when it cannot be read.
std::optional<std::string> XResourceDatabase();

// On the X11 driver, makes the loss of the display end the process at once with a message
// naming it, instead of Xlib's exit from inside whatever call noticed it.
void EndOnDisplayLoss();

// On the X11 driver, makes a message sent to a window that no longer exists (BadWindow on
// SendEvent) lost rather than the end of the process; other X errors are handled as before.
void LoseMessagesToGoneWindows();

}  // namespace vcl::sdl
