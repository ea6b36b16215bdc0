#include <kalot/vcl/platform/wayland/WaylandKeymap.h>

#include <cstdlib>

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

TKeymap::TKeymap() : FContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
  if (!FContext) return;
  FComposeTable = xkb_compose_table_new_from_locale(FContext, ComposeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (FComposeTable) FCompose = xkb_compose_state_new(FComposeTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

TKeymap::~TKeymap() {
  Drop();
  if (FCompose) xkb_compose_state_unref(FCompose);
  if (FComposeTable) xkb_compose_table_unref(FComposeTable);
  if (FContext) xkb_context_unref(FContext);
}

void TKeymap::Drop() {
  if (FState) xkb_state_unref(FState);
  if (FKeymap) xkb_keymap_unref(FKeymap);
  FState = nullptr;
  FKeymap = nullptr;
  if (FCompose) xkb_compose_state_reset(FCompose);
}

// Each keymap replaces the one before, whole: nothing of the old one's state is kept.
bool TKeymap::Load(const char* Text, size_t Size) {
  Drop();
  // The text ends with a NUL within Size; a keymap without one is refused as malformed.
  if (!FContext || !Text || Size == 0 || Text[Size - 1] != '\0') return false;
  FKeymap = xkb_keymap_new_from_string(FContext, Text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (FKeymap) FState = xkb_state_new(FKeymap);
  if (!FState) Drop();
  return Loaded();
}

void TKeymap::Modifiers(uint32_t Depressed, uint32_t Latched, uint32_t Locked, uint32_t Group) {
  if (FState) xkb_state_update_mask(FState, Depressed, Latched, Locked, 0, 0, Group);
}

TShiftState TKeymap::Shift() const {
  TShiftState S = 0;
  if (!FState) return S;
  if (xkb_state_mod_name_is_active(FState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0) S |= ssShift;
  if (xkb_state_mod_name_is_active(FState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0) S |= ssCtrl;
  if (xkb_state_mod_name_is_active(FState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0) S |= ssAlt;
  return S;
}

xkb_keysym_t TKeymap::Sym(xkb_keycode_t Code) const {
  return FState ? xkb_state_key_get_one_sym(FState, Code) : XKB_KEY_NoSymbol;
}

bool TKeymap::Repeats(xkb_keycode_t Code) const { return FKeymap && xkb_keymap_key_repeats(FKeymap, Code); }

std::string TKeymap::Text(xkb_keycode_t Code, bool Repeat) {
  if (!FState) return {};
  std::string Text;
  if (FCompose && !Repeat && xkb_compose_state_feed(FCompose, Sym(Code)) == XKB_COMPOSE_FEED_ACCEPTED) {
    switch (xkb_compose_state_get_status(FCompose)) {
      case XKB_COMPOSE_COMPOSING: return {};  // the sequence goes on
      case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(FCompose); return {};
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
  return Printable(Text) ? Text : std::string();
}

}  // namespace vcl::wayland
