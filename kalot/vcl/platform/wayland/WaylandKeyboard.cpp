/*
 * Turns one seat's wl_keyboard events into window events. The listener loads the keymap, tracks
 * the focused surface and posts activate and deactivate. For each key it posts a key-up, or a
 * key-down followed by the text the key types. Repeat is done on the client side: a repeating key
 * is remembered with the time it is next due. Repeat, called with the current time, presses it
 * again and says when to call next. Enter and key events also record the seat and serial with the
 * connection, for the clipboard.
 */
#include <kalot/vcl/platform/wayland/WaylandKeyboard.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <kalot/vcl/platform/wayland/WaylandDisplay.h>
#include <kalot/vcl/platform/wayland/WaylandKeys.h>
#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

namespace vcl::wayland {

// The lambdas fill wl_keyboard_listener in its order: keymap, enter, leave, key, modifiers, repeat
// info.
const wl_keyboard_listener TKeyboard::Listener = {
    [](void* Data, wl_keyboard*, uint32_t Format, int32_t Fd, uint32_t Size) {
      static_cast<TKeyboard*>(Data)->Keymap(Format, Fd, Size);
    },
    [](void* Data, wl_keyboard*, uint32_t Serial, wl_surface* Surface, wl_array*) {
      auto* Self = static_cast<TKeyboard*>(Data);
      Self->FFocus = Surface;
      Self->FConnection.Input(&Self->FOwner, Serial);
      Self->PostFocus(weActivate, Surface);
    },
    [](void* Data, wl_keyboard*, uint32_t, wl_surface* Surface) {
      auto* Self = static_cast<TKeyboard*>(Data);
      // Deactivate is posted while FFocus still names the window; only then is focus cleared and
      // repeating stopped.
      Self->PostFocus(weDeactivate, Surface);
      Self->FFocus = nullptr;
      Self->FRepeatKey = 0;
    },
    [](void* Data, wl_keyboard*, uint32_t Serial, uint32_t, uint32_t Key, uint32_t State) {
      auto* Self = static_cast<TKeyboard*>(Data);
      Self->FConnection.Input(&Self->FOwner, Serial);
      Self->Key(Key, State == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* Data, wl_keyboard*, uint32_t, uint32_t Depressed, uint32_t Latched, uint32_t Locked, uint32_t Group) {
      static_cast<TKeyboard*>(Data)->FKeymap.Modifiers(Depressed, Latched, Locked, Group);
    },
    [](void* Data, wl_keyboard*, int32_t Rate, int32_t Delay) {
      auto* Self = static_cast<TKeyboard*>(Data);
      // A negative rate or delay is taken as 0, and a rate of 0 turns repeating off.
      Self->FRate = Rate > 0 ? Rate : 0;
      Self->FDelay = Delay > 0 ? Delay : 0;
    },
};

TKeyboard::TKeyboard(TConnection& Connection, TSeat& Owner, wl_seat* Seat)
    : FConnection(Connection), FOwner(Owner), FKeyboard(wl_seat_get_keyboard(Seat)) {
  wl_keyboard_add_listener(FKeyboard, &Listener, this);
}

TKeyboard::~TKeyboard() {
  // release also tells the compositor; older versions have only the local destroy.
  if (wl_keyboard_get_version(FKeyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(FKeyboard);
  else wl_keyboard_destroy(FKeyboard);
}

// A keyboard that another device's keymap follows keeps nothing of the old one, not even the
// key that repeated.
void TKeyboard::Keymap(uint32_t Format, int Fd, uint32_t Size) {
  FRepeatKey = 0;
  FKeymap.Drop();
  // Another format or an empty map leaves no keymap, so keys are ignored until a usable keymap
  // comes.
  if (Format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && Size > 0) {
    void* Map = mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0);
    if (Map != MAP_FAILED) {
      FKeymap.Load(static_cast<const char*>(Map), Size);
      munmap(Map, Size);
    }
  }
  // The descriptor is ours whether or not it was mapped, so it is closed on every path.
  close(Fd);
}

void TKeyboard::Key(uint32_t Key, bool Down) {
  if (!FKeymap.Loaded()) return;  // keys before a keymap cannot be read
  const xkb_keycode_t Code = Key + 8;  // evdev codes are 8 below XKB's
  if (!Down) {
    if (Code == FRepeatKey) FRepeatKey = 0;
    // A key-up carries the keysym alone, with no text, and goes only to a window that still has
    // focus.
    if (TWaylandWindow* Window = FConnection.FindWindow(FFocus)) PostKey(weKeyUp, *Window, FKeymap.Sym(Code));
    return;
  }
  Press(Code, false);
  // The first repeat waits for the delay: with a delay of 600, a key pressed at 5000 first repeats
  // at 5600.
  if (FRate > 0 && FKeymap.Repeats(Code)) {
    FRepeatKey = Code;
    FNextRepeat = FConnection.Now() + uint64_t(FDelay);
  }
}

void TKeyboard::PostFocus(TWindowEventKind Kind, wl_surface* Surface) {
  TWindowEvent Event;
  Event.Kind = Kind;
  if ((Event.Window = FConnection.FindWindow(Surface))) FConnection.Post(std::move(Event));
}

void TKeyboard::PostKey(TWindowEventKind Kind, TWaylandWindow& Window, xkb_keysym_t Sym) {
  TWindowEvent Event;
  Event.Kind = Kind;
  Event.Window = &Window;
  Event.Key = VirtualKey(Sym);
  Event.Shift = Shift();
  // A keysym that VirtualKey maps to 0 posts nothing.
  if (Event.Key) FConnection.Post(std::move(Event));
}

void TKeyboard::Press(xkb_keycode_t Code, bool Repeat) {
  TWaylandWindow* Window = FConnection.FindWindow(FFocus);
  if (!Window) return;
  PostKey(weKeyDown, *Window, FKeymap.Sym(Code));
  std::string Text = FKeymap.Text(Code, Repeat);
  if (Text.empty()) return;
  TWindowEvent Event;
  Event.Kind = weText;
  Event.Window = Window;
  Event.Text = std::move(Text);
  FConnection.Post(std::move(Event));
}

std::optional<uint64_t> TKeyboard::Repeat(uint64_t Now) {
  // Returns nothing when no key repeats. Otherwise it returns the time of the next repeat, on the
  // same clock as Now.
  if (!FRepeatKey || !FKeymap.Loaded() || FRate <= 0) return std::nullopt;
  // At rate 25 the step is 40 ms: a repeat due at 700 and taken at 1000 next falls due at max(740,
  // 1000) = 1000. A rate above 1000 still steps by 1 ms.
  if (Now >= FNextRepeat) {
    Press(FRepeatKey, true);
    // Repeats that the program was too busy to take are not made up for.
    FNextRepeat = std::max(FNextRepeat + uint64_t(std::max(1000 / FRate, 1)), Now);
  }
  return FNextRepeat;
}

// Called as a window goes: focus on its surface and any repeat end here, so nothing more is posted
// to it.
void TKeyboard::Forget(wl_surface* Surface) {
  if (FFocus != Surface) return;
  FFocus = nullptr;
  FRepeatKey = 0;
}

}  // namespace vcl::wayland
