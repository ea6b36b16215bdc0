#pragma once
// The window system over SDL2 (library vcl_sdl). Nothing outside its implementation sees SDL.
#include <memory>

#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl {

// The SDL window system (library vcl_sdl). Scale enlarges every pixel to Scale by Scale screen
// pixels, for high-density screens. Raises EInvalidOperation "cannot open display NAME" when
// the display cannot be opened; the off-screen drivers are used only when SDL_VIDEODRIVER
// names them.
std::unique_ptr<TWindowSystem> CreateSdlWindowSystem(int Scale);
// For start-up measurements: when set, the SDL window system ends the process right after the
// first frame it presents, having written "first-present <CLOCK_MONOTONIC ns>" to stdout.
constexpr const char* ExitAfterFirstPresentVariable = "KALOT_EXIT_AFTER_FIRST_PRESENT";

}  // namespace vcl
