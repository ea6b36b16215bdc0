#pragma once
// The pointer's image over our windows: a cursor of the user's theme (XCURSOR_THEME,
// XCURSOR_SIZE) at the window's scale.
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdint>

#include <kalot/vcl/core/UITypes.h>

namespace vcl::wayland {

// The theme's names for a shape, the most common first.
const char* const* CursorNames(TCursor Cursor);

class TCursorImage {
public:
  TCursorImage(wl_compositor* Compositor, wl_shm* Shm);
  ~TCursorImage();
  TCursorImage(const TCursorImage&) = delete;
  TCursorImage& operator=(const TCursorImage&) = delete;
  // Shows Cursor at Scale for the pointer that entered with Serial (crNone: no image).
  void Show(wl_pointer* Pointer, uint32_t Serial, TCursor Cursor, int Scale);

private:
  wl_shm* FShm;
  wl_surface* FSurface;
  wl_cursor_theme* FTheme = nullptr;
  int FThemeScale = 0;
};

}  // namespace vcl::wayland
