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

namespace {

// The locale whose compose sequences apply: the first of LC_ALL, LC_CTYPE and LANG that is set.
const char* ComposeLocale() {
  for (const char* Name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* Value = std::getenv(Name); Value && *Value) return Value;
  return "C";
}

// Text a key types: none for control characters (Return, Escape, Ctrl with a letter).
bool Printable(const std::string& Text) {
  return !Text.empty() && static_cast<unsigned char>(Text[0]) >= 0x20 && Text[0] != 0x7F;
}

}  // namespace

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
      // Modifiers that come before a keymap mean nothing yet.
      if (xkb_state* State = static_cast<TKeyboard*>(Data)->FState)
        xkb_state_update_mask(State, Depressed, Latched, Locked, 0, 0, Group);
    },
    [](void* Data, wl_keyboard*, int32_t Rate, int32_t Delay) {
      auto* Self = static_cast<TKeyboard*>(Data);
      Self->FRate = Rate > 0 ? Rate : 0;
      Self->FDelay = Delay > 0 ? Delay : 0;
    },
};

TKeyboard::TKeyboard(TConnection& Connection, TSeat& Owner, wl_seat* Seat)
    : FConnection(Connection),
      FOwner(Owner),
      FKeyboard(wl_seat_get_keyboard(Seat)),
      FContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
  wl_keyboard_add_listener(FKeyboard, &Listener, this);
  if (FContext) {
    FComposeTable = xkb_compose_table_new_from_locale(FContext, ComposeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (FComposeTable) FCompose = xkb_compose_state_new(FComposeTable, XKB_COMPOSE_STATE_NO_FLAGS);
  }
}

TKeyboard::~TKeyboard() {
  DropState();
  if (FCompose) xkb_compose_state_unref(FCompose);
  if (FComposeTable) xkb_compose_table_unref(FComposeTable);
  if (FContext) xkb_context_unref(FContext);
  if (wl_keyboard_get_version(FKeyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(FKeyboard);
  else wl_keyboard_destroy(FKeyboard);
}

void TKeyboard::DropState() {
  if (FState) xkb_state_unref(FState);
  if (FKeymap) xkb_keymap_unref(FKeymap);
  FState = nullptr;
  FKeymap = nullptr;
  FRepeatKey = 0;
}

// Each keymap replaces the one before, whole: a keyboard that another device's keymap
// follows keeps no state of the old one.
void TKeyboard::Keymap(uint32_t Format, int Fd, uint32_t Size) {
  DropState();
  if (Format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && FContext && Size > 0) {
    void* Map = mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0);
    if (Map != MAP_FAILED) {
      // The text ends with a NUL within Size; a keymap without one is refused as malformed.
      const char* Text = static_cast<const char*>(Map);
      if (Text[Size - 1] == '\0')
        FKeymap = xkb_keymap_new_from_string(FContext, Text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      munmap(Map, Size);
    }
    if (FKeymap) FState = xkb_state_new(FKeymap);
    if (!FState) DropState();
  }
  close(Fd);
}

TShiftState TKeyboard::Shift() const {
  TShiftState S = 0;
  if (!FState) return S;
  if (xkb_state_mod_name_is_active(FState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0) S |= ssShift;
  if (xkb_state_mod_name_is_active(FState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0) S |= ssCtrl;
  if (xkb_state_mod_name_is_active(FState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0) S |= ssAlt;
  return S;
}

void TKeyboard::Key(uint32_t Key, bool Down) {
  if (!FState) return;  // keys before a keymap cannot be read
  const xkb_keycode_t Code = Key + 8;  // evdev codes are 8 below XKB's
  if (!Down) {
    if (Code == FRepeatKey) FRepeatKey = 0;
    if (TWaylandWindow* Window = FConnection.FindWindow(FFocus))
      PostKey(weKeyUp, *Window, xkb_state_key_get_one_sym(FState, Code));
    return;
  }
  Press(Code, false);
  if (FRate > 0 && xkb_keymap_key_repeats(FKeymap, Code)) {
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
  if (Event.Key) FConnection.Post(std::move(Event));
}

void TKeyboard::Press(xkb_keycode_t Code, bool Repeat) {
  TWaylandWindow* Window = FConnection.FindWindow(FFocus);
  if (!Window) return;
  const xkb_keysym_t Sym = xkb_state_key_get_one_sym(FState, Code);
  PostKey(weKeyDown, *Window, Sym);
  std::string Text;
  if (FCompose && !Repeat && xkb_compose_state_feed(FCompose, Sym) == XKB_COMPOSE_FEED_ACCEPTED) {
    switch (xkb_compose_state_get_status(FCompose)) {
      case XKB_COMPOSE_COMPOSING: return;  // the sequence goes on
      case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(FCompose); return;
      case XKB_COMPOSE_COMPOSED: {
        char Buffer[64];
        const int Length = xkb_compose_state_get_utf8(FCompose, Buffer, sizeof Buffer);
        if (Length > 0 && size_t(Length) < sizeof Buffer) Text.assign(Buffer, size_t(Length));
        xkb_compose_state_reset(FCompose);
        break;
      }
      case XKB_COMPOSE_NOTHING: break;
    }
  }
  if (Text.empty()) {
    char Buffer[64];
    const int Length = xkb_state_key_get_utf8(FState, Code, Buffer, sizeof Buffer);
    if (Length > 0 && size_t(Length) < sizeof Buffer) Text.assign(Buffer, size_t(Length));
  }
  if (!Printable(Text)) return;
  TWindowEvent Event;
  Event.Kind = weText;
  Event.Window = Window;
  Event.Text = std::move(Text);
  FConnection.Post(std::move(Event));
}

std::optional<uint64_t> TKeyboard::Repeat(uint64_t Now) {
  if (!FRepeatKey || !FState || FRate <= 0) return std::nullopt;
  if (Now >= FNextRepeat) {
    Press(FRepeatKey, true);
    // Repeats that the program was too busy to take are not made up for.
    FNextRepeat = std::max(FNextRepeat + uint64_t(std::max(1000 / FRate, 1)), Now);
  }
  return FNextRepeat;
}

void TKeyboard::Forget(wl_surface* Surface) {
  if (FFocus != Surface) return;
  FFocus = nullptr;
  FRepeatKey = 0;
}

}  // namespace vcl::wayland
