#pragma once
// Putting a form's pixels on an SDL surface.
#include <SDL.h>

#include <kalot/vcl/graphics/Graphics.h>

namespace vcl::sdl {

// Copies the area R of the surface onto an SDL surface pixel for pixel; returns the area
// written on the SDL surface.
SDL_Rect Blit(const TSurface& From, SDL_Surface* To, TRect R);

}  // namespace vcl::sdl
