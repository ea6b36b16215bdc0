/*
 * Maps the class library's cursors onto SDL's system cursors and shows them through a cache that
 * makes each SDL cursor once and keeps it until the cache is destroyed.
 */
#include <kalot/vcl/platform/sdl/SdlCursor.h>

namespace vcl::sdl {

SDL_SystemCursor SystemCursor(TCursor Cursor) {
  switch (Cursor) {
    case crCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case crSizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case crSizeNS:
    // Several library cursors share one SDL shape, so they also share one cached cursor.
    case crVSplit: return SDL_SYSTEM_CURSOR_SIZENS;
    case crSizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case crSizeWE:
    case crHSplit: return SDL_SYSTEM_CURSOR_SIZEWE;
    case crHourGlass:
    case crSQLWait: return SDL_SYSTEM_CURSOR_WAIT;
    case crAppStart: return SDL_SYSTEM_CURSOR_WAITARROW;
    case crNoDrop:
    case crNo: return SDL_SYSTEM_CURSOR_NO;
    case crHandPoint: return SDL_SYSTEM_CURSOR_HAND;
    case crSizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

TCursorCache::~TCursorCache() {
  for (auto& [Shape, Cursor] : FCursors) SDL_FreeCursor(Cursor);
}

void TCursorCache::Show(TCursor Cursor) {
  if (Cursor == crNone) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  const SDL_SystemCursor Shape = SystemCursor(Cursor);
  // The map reference inserts a null entry on first use; if creation fails it stays null, and the
  // next Show tries again.
  SDL_Cursor*& Made = FCursors[Shape];
  if (!Made) Made = SDL_CreateSystemCursor(Shape);
  if (Made) SDL_SetCursor(Made);
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace vcl::sdl
