#pragma once
// Keyboard focus on SDL's X11 driver: SDL settles a change the X server reported some 200 ms
// later, and only when it next looks at its events; the loop has to look again then.
union SDL_Event;

namespace vcl::sdl {

// On the X11 driver, has SDL pass on the X server's own events, so that IsKeyboardFocusChange
// can see them.
void WatchKeyboardFocus();
// Whether E is the X server saying that a window got or lost the keyboard.
bool IsKeyboardFocusChange(const SDL_Event& E);

}  // namespace vcl::sdl
