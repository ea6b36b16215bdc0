#pragma once
// SDL's keys as the class library's virtual-key codes.
#include <SDL.h>

#include <kalot/vcl/core/UITypes.h>

namespace vcl::sdl {

// The class library's virtual-key code of an SDL key; 0 for keys it has no code for (their
// characters still arrive as text).
TKey VirtualKey(SDL_Keycode K);

}  // namespace vcl::sdl
