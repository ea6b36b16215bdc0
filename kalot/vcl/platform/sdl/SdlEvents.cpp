/*
 * Turns SDL events into window-seam events. Translate finds the target window through the find
 * callback and drops events for unknown windows, unmapped buttons or keys, and zero wheel steps.
 * It hands a window's move to another display to the display-changed callback. The translator
 * keeps the set of held mouse buttons across calls, and Shift merges that set into every modifier
 * set it builds.
 */
#include <kalot/vcl/platform/sdl/SdlEvents.h>

#include <cmath>

#include <kalot/vcl/platform/sdl/SdlKeys.h>

namespace vcl::sdl {

// Held buttons come first, then Shift, Ctrl and Alt from SDL's modifier mask; KMOD_SHIFT and the
// others cover both the left and the right key.
TShiftState TSdlEventTranslator::Shift(Uint16 Mod) const {
  TShiftState S = FButtons;
  if (Mod & KMOD_SHIFT) S |= ssShift;
  if (Mod & KMOD_CTRL) S |= ssCtrl;
  if (Mod & KMOD_ALT) S |= ssAlt;
  return S;
}

std::optional<TWindowEvent> TSdlEventTranslator::Translate(const SDL_Event& E) {
  TWindowEvent Event;
  switch (E.type) {
    case SDL_QUIT: Event.Kind = weQuit; return Event;
    case SDL_WINDOWEVENT:
      if (!(Event.Window = FFindWindow(E.window.windowID))) return std::nullopt;
      switch (E.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Event.Kind = weClose; return Event;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: Event.Kind = weExpose; return Event;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Event.Kind = weResize;
          Event.Width = E.window.data1;
          Event.Height = E.window.data2;
          return Event;
        // The callback's answer is passed on unchanged, including no event.
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: return FDisplayChanged(*Event.Window, E.window.data1);
        case SDL_WINDOWEVENT_LEAVE: Event.Kind = weMouseLeave; return Event;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Event.Kind = weActivate; return Event;
        case SDL_WINDOWEVENT_FOCUS_LOST: Event.Kind = weDeactivate; return Event;
        default: return std::nullopt;
      }
    case SDL_MOUSEMOTION:
      if (!(Event.Window = FFindWindow(E.motion.windowID))) return std::nullopt;
      Event.Kind = weMouseMove;
      Event.X = E.motion.x;
      Event.Y = E.motion.y;
      Event.Shift = Shift();
      return Event;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!(Event.Window = FFindWindow(E.button.windowID))) return std::nullopt;
      TShiftState Flag;
      switch (E.button.button) {
        case SDL_BUTTON_LEFT:
          Event.Button = mbLeft;
          Flag = ssLeft;
          break;
        case SDL_BUTTON_RIGHT:
          Event.Button = mbRight;
          Flag = ssRight;
          break;
        case SDL_BUTTON_MIDDLE:
          Event.Button = mbMiddle;
          Flag = ssMiddle;
          break;
        default: return std::nullopt;
      }
      const bool Down = E.type == SDL_MOUSEBUTTONDOWN;
      // FButtons is updated before Shift is built, so a press carries its own button flag and a
      // release no longer does.
      if (Down) FButtons |= Flag;
      else FButtons &= TShiftState(~Flag);
      Event.Kind = Down ? weMouseDown : weMouseUp;
      Event.X = E.button.x;
      Event.Y = E.button.y;
      Event.Shift = Shift();
      // Clicks counts on past 2; every second press in a run is a double click.
      if (Down && E.button.clicks >= 2 && E.button.clicks % 2 == 0) Event.Shift |= ssDouble;
      return Event;
    }
    case SDL_MOUSEWHEEL: {
      if (!(Event.Window = FFindWindow(E.wheel.windowID))) return std::nullopt;
      // SDL counts notches (in fractions for smooth wheels), positive away from the user unless
      // the system flips them.
      const float Notches = E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -E.wheel.preciseY : E.wheel.preciseY;
      Event.Kind = weMouseWheel;
      // One notch is 120 units: a full notch gives 120 and a half notch of a smooth wheel 60;
      // anything under 1/240 of a notch rounds to 0, and the event is dropped.
      Event.WheelDelta = int(std::lround(Notches * 120));
      if (Event.WheelDelta == 0) return std::nullopt;
      Event.X = E.wheel.mouseX;
      Event.Y = E.wheel.mouseY;
      Event.Shift = Shift();
      return Event;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (!(Event.Window = FFindWindow(E.key.windowID)) || !(Event.Key = VirtualKey(E.key.keysym.sym)))
        return std::nullopt;
      Event.Kind = E.type == SDL_KEYDOWN ? weKeyDown : weKeyUp;
      Event.Shift = Shift(E.key.keysym.mod);
      return Event;
    case SDL_TEXTINPUT:
      if (!(Event.Window = FFindWindow(E.text.windowID))) return std::nullopt;
      Event.Kind = weText;
      Event.Text = E.text.text;
      return Event;
    case SDL_TEXTEDITING: {
      if (!(Event.Window = FFindWindow(E.edit.windowID))) return std::nullopt;
      Event.Kind = weTextEditing;
      Event.Text = E.edit.text;
      // SDL counts the cursor in characters; the seam in bytes.
      size_t Pos = 0;
      // Walks E.edit.start UTF-8 characters, each step passing one lead byte and every
      // continuation byte (10xxxxxx) after it. With text "aé" and start 2, Pos ends at 3; the walk
      // stops at the end of the text if start runs past it.
      for (int I = 0; I < E.edit.start && Pos < Event.Text.size(); ++I) do
          ++Pos;
        while (Pos < Event.Text.size() && (static_cast<unsigned char>(Event.Text[Pos]) & 0xC0) == 0x80);
      Event.TextCursor = int(Pos);
      return Event;
    }
    default: return std::nullopt;
  }
}

}  // namespace vcl::sdl
