#pragma once
// A seat's keyboard: its keymap and modifiers (WaylandKeymap.h), the window it types into, and
// key repeat at the compositor's rate and delay.
#include <wayland-client.h>

#include <cstdint>
#include <optional>

#include <kalot/vcl/core/UITypes.h>
#include <kalot/vcl/platform/WindowSystem.h>
#include <kalot/vcl/platform/wayland/WaylandKeymap.h>

namespace vcl::wayland {

class TConnection;
class TWaylandWindow;
class TSeat;

class TKeyboard {
public:
  TKeyboard(TConnection& Connection, TSeat& Owner, wl_seat* Seat);
  ~TKeyboard();
  TKeyboard(const TKeyboard&) = delete;
  TKeyboard& operator=(const TKeyboard&) = delete;
  // Shift, Ctrl and Alt as the keyboard holds them (none before a keymap).
  TShiftState Shift() const { return FKeymap.Shift(); }
  // Posts the repeats of the key held that are due at Now (milliseconds of the window
  // system's clock); when the next one is due, if a key repeats.
  std::optional<uint64_t> Repeat(uint64_t Now);
  // The window gone: keys no longer go to it.
  void Forget(wl_surface* Surface);

private:
  static const wl_keyboard_listener Listener;
  void Keymap(uint32_t Format, int Fd, uint32_t Size);
  void Key(uint32_t Key, bool Down);
  void Press(xkb_keycode_t Code, bool Repeat);
  // A key event for the virtual key of Sym, when it has one.
  // The window whose surface took or lost the keyboard hears it.
  void PostFocus(TWindowEventKind Kind, wl_surface* Surface);
  void PostKey(TWindowEventKind Kind, TWaylandWindow& Window, xkb_keysym_t Sym);

  TConnection& FConnection;
  TSeat& FOwner;
  wl_keyboard* FKeyboard;
  TKeymap FKeymap;
  wl_surface* FFocus = nullptr;
  int32_t FRate = 25, FDelay = 600;  // repeats a second (0: none) and the wait before the first
  xkb_keycode_t FRepeatKey = 0;  // the key that repeats, 0 for none
  uint64_t FNextRepeat = 0;
};

}  // namespace vcl::wayland
