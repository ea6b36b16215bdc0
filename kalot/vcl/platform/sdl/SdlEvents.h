#pragma once
// SDL's events as the window seam's events.
#include <SDL.h>

#include <functional>
#include <optional>

#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl::sdl {

class TSdlEventTranslator {
public:
  // The window of an SDL window id, or null for a window that is not one of ours.
  using TFindWindow = std::function<TNativeWindow*(Uint32 WindowID)>;
  // What a window's move to another display means (a change of density, or nothing).
  using TDisplayChanged = std::function<std::optional<TWindowEvent>(TNativeWindow& Window, int DisplayIndex)>;

  TSdlEventTranslator(TFindWindow FindWindow, TDisplayChanged DisplayChanged)
      : FFindWindow(std::move(FindWindow)), FDisplayChanged(std::move(DisplayChanged)) {}

  // The event of the window seam that an SDL event makes, if any.
  std::optional<TWindowEvent> Translate(const SDL_Event& E);

private:
  TShiftState Shift(Uint16 Mod = SDL_GetModState()) const;

  TFindWindow FFindWindow;
  TDisplayChanged FDisplayChanged;
  TShiftState FButtons = 0;  // the mouse buttons held
};

}  // namespace vcl::sdl
