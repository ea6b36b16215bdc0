#pragma once
// The class library's standard cursors as SDL's system cursors.
#include <SDL.h>

#include <map>

#include <kalot/vcl/core/UITypes.h>

namespace vcl::sdl {

// SDL's system cursor that stands for a standard cursor (the arrow for shapes SDL lacks).
SDL_SystemCursor SystemCursor(TCursor Cursor);

// The cursors made so far, one per SDL shape, freed with the cache (before SDL_Quit).
class TCursorCache {
public:
  TCursorCache() = default;
  TCursorCache(const TCursorCache&) = delete;
  TCursorCache& operator=(const TCursorCache&) = delete;
  ~TCursorCache();
  // Shows Cursor as the pointer (crNone hides it); nothing when SDL cannot make the shape.
  void Show(TCursor Cursor);

private:
  std::map<SDL_SystemCursor, SDL_Cursor*> FCursors;
};

}  // namespace vcl::sdl
