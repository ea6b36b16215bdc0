/*
 * Maps SDL key codes to the library's virtual-key codes, by offset for contiguous runs and case by
 * case for the rest.
 */
#include <kalot/vcl/platform/sdl/SdlKeys.h>

namespace vcl::sdl {

TKey VirtualKey(SDL_Keycode K) {
  // Letters give uppercase codes, so SDLK_c gives 'C'; digits and function keys follow the same
  // offset pattern.
  if (K >= SDLK_a && K <= SDLK_z) return TKey('A' + (K - SDLK_a));
  if (K >= SDLK_0 && K <= SDLK_9) return TKey('0' + (K - SDLK_0));
  // Keypad 1 to 9 count up from VK_NUMPAD0 + 1; keypad 0 is matched separately below.
  if (K >= SDLK_KP_1 && K <= SDLK_KP_9) return TKey(VK_NUMPAD0 + 1 + (K - SDLK_KP_1));
  if (K >= SDLK_F1 && K <= SDLK_F12) return TKey(VK_F1 + (K - SDLK_F1));
  switch (K) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    // The left and right modifier keys give the same code.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    // 0 tells the caller that the key has no code.
    default: return 0;
  }
}

}  // namespace vcl::sdl
