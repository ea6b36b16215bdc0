#pragma once
// What a keyboard's keys mean: the keymap the compositor sends as text, compiled by xkbcommon,
// the modifiers it reports, and the text keys type, through the locale's compose sequences.
// Everything here comes from the compositor and may be malformed: a keymap that does not
// compile leaves none, and without a keymap keys and modifiers mean nothing.
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <kalot/vcl/core/UITypes.h>

namespace vcl::wayland {

class TKeymap {
public:
  TKeymap();
  ~TKeymap();
  TKeymap(const TKeymap&) = delete;
  TKeymap& operator=(const TKeymap&) = delete;

  // Replaces the keymap by the one whose text is the Size bytes at Text (ending with a NUL
  // within them, as the protocol sends it). False, leaving no keymap, when it is malformed.
  bool Load(const char* Text, size_t Size);
  bool Loaded() const { return FState != nullptr; }
  void Drop();
  // The modifiers' state as the compositor reports it; ignored before a keymap.
  void Modifiers(uint32_t Depressed, uint32_t Latched, uint32_t Locked, uint32_t Group);
  // Shift, Ctrl and Alt as they are held (none before a keymap).
  TShiftState Shift() const;
  // The symbol of a key (XKB's code: evdev's plus 8), none before a keymap.
  xkb_keysym_t Sym(xkb_keycode_t Code) const;
  bool Repeats(xkb_keycode_t Code) const;
  // The text a press of the key types, through compose sequences unless it repeats: empty for
  // none, for control characters and while a sequence goes on.
  std::string Text(xkb_keycode_t Code, bool Repeat);

private:
  xkb_context* FContext;
  xkb_keymap* FKeymap = nullptr;
  xkb_state* FState = nullptr;
  xkb_compose_table* FComposeTable = nullptr;
  xkb_compose_state* FCompose = nullptr;
};

}  // namespace vcl::wayland
