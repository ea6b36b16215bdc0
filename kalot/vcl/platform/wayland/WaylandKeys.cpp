/*
 * Maps an xkbcommon key symbol to the virtual-key code a form understands. Runs of consecutive
 * symbols (letters, digits, keypad digits, F1 to F12) are mapped by their offset from the run's
 * first symbol, the rest by a switch, and any other symbol gives 0.
 */
#include <kalot/vcl/platform/wayland/WaylandKeys.h>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace vcl::wayland {

TKey VirtualKey(xkb_keysym_t Sym) {
  // Lower and upper case land on the same code: XKB_KEY_c is 2 past XKB_KEY_a, so it gives 'A' +
  // 2, which is 'C'.
  if (Sym >= XKB_KEY_a && Sym <= XKB_KEY_z) return TKey('A' + (Sym - XKB_KEY_a));
  if (Sym >= XKB_KEY_A && Sym <= XKB_KEY_Z) return TKey('A' + (Sym - XKB_KEY_A));
  if (Sym >= XKB_KEY_0 && Sym <= XKB_KEY_9) return TKey('0' + (Sym - XKB_KEY_0));
  // Keypad digits keep their own codes: XKB_KEY_KP_3 gives VK_NUMPAD0 + 3.
  if (Sym >= XKB_KEY_KP_0 && Sym <= XKB_KEY_KP_9) return TKey(VK_NUMPAD0 + (Sym - XKB_KEY_KP_0));
  if (Sym >= XKB_KEY_F1 && Sym <= XKB_KEY_F12) return TKey(VK_F1 + (Sym - XKB_KEY_F1));
  switch (Sym) {
    case XKB_KEY_BackSpace: return VK_BACK;
    case XKB_KEY_Tab:
    // Shift with Tab comes as ISO_Left_Tab, so it still reads as Tab.
    case XKB_KEY_ISO_Left_Tab: return VK_TAB;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return VK_RETURN;
    case XKB_KEY_Escape: return VK_ESCAPE;
    case XKB_KEY_space: return VK_SPACE;
    case XKB_KEY_Page_Up: return VK_PRIOR;
    case XKB_KEY_Page_Down: return VK_NEXT;
    case XKB_KEY_End: return VK_END;
    case XKB_KEY_Home: return VK_HOME;
    case XKB_KEY_Left: return VK_LEFT;
    case XKB_KEY_Up: return VK_UP;
    case XKB_KEY_Right: return VK_RIGHT;
    case XKB_KEY_Down: return VK_DOWN;
    case XKB_KEY_Insert: return VK_INSERT;
    case XKB_KEY_Delete: return VK_DELETE;
    case XKB_KEY_KP_Multiply: return VK_MULTIPLY;
    case XKB_KEY_KP_Add: return VK_ADD;
    case XKB_KEY_KP_Subtract: return VK_SUBTRACT;
    case XKB_KEY_KP_Decimal: return VK_DECIMAL;
    case XKB_KEY_KP_Divide: return VK_DIVIDE;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return VK_SHIFT;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return VK_CONTROL;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R: return VK_MENU;
    // 0 means no virtual key. Such a key's character can still come through as text.
    default: return 0;
  }
}

}  // namespace vcl::wayland
