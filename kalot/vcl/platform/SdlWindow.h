#pragma once
// The window system over SDL2 (library vcl_sdl). Nothing outside its implementation sees SDL.
#include <kalot/vcl/core/Cpp20.h>

#include <memory>

#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl {

// The SDL window system (library vcl_sdl). Forms are drawn at the screen's density, pixel for
// pixel: at Scale, a factor from 1 to 8 in quarter steps (ScreenScale.h), or with Scale 0 at
// the scale the user's settings or the display ask for, in the order ScreenScale.h gives; when
// it comes from the display's density, a window moved to a display of another density tells
// its form to rescale. Raises EInvalidOperation "cannot open display NAME" when the display
// cannot be opened (the off-screen drivers are used only when SDL_VIDEODRIVER names them), and
// EConvertError for a malformed KALOT_SCALE.
std::unique_ptr<TWindowSystem> CreateSdlWindowSystem(double Scale = 0);
// For start-up measurements: when set, the SDL window system ends the process right after the
// first frame it presents, having written "first-present <CLOCK_MONOTONIC ns>" to stdout.
constexpr const char* ExitAfterFirstPresentVariable = "KALOT_EXIT_AFTER_FIRST_PRESENT";

}  // namespace vcl
