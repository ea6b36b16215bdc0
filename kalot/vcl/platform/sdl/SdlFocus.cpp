/*
 * Lets the event loop see the X server's FocusIn and FocusOut events by turning on SDL's
 * window-manager events on the X11 driver and recognising them.
 */
#include <kalot/vcl/platform/sdl/SdlFocus.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <string_view>

namespace vcl::sdl {

void WatchKeyboardFocus() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver && std::string_view(Driver) == "x11") SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool IsKeyboardFocusChange(const SDL_Event& E) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (E.type != SDL_SYSWMEVENT || !E.syswm.msg || E.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const int Type = E.syswm.msg->msg.x11.event.type;
  return Type == FocusIn || Type == FocusOut;
#else
  (void)E;
  // Without SDL's X11 support no X event can arrive.
  return false;
#endif
}

}  // namespace vcl::sdl
