/*
 * Turns a TCursor into the pointer's image. CursorNames maps each shape to a list of theme names
 * that ends in nullptr. TCursorImage::Show loads the theme at the window's scale and looks those
 * names up, then the default shape's names. It puts the first image it finds on its own surface
 * and sets that surface as the pointer's. The theme is kept between calls and loaded again only
 * when the scale changes or no theme is loaded yet.
 */
#include <kalot/vcl/platform/wayland/WaylandCursor.h>

#include <cstdlib>

namespace vcl::wayland {

// Show's loops stop at the nullptr that ends each list. Any shape the switch does not name gets
// the arrow's list.
const char* const* CursorNames(TCursor Cursor) {
  static const char* const Arrow[] = {"left_ptr", "default", nullptr};
  static const char* const Cross[] = {"crosshair", "cross", nullptr};
  static const char* const IBeam[] = {"xterm", "text", nullptr};
  static const char* const NESW[] = {"fd_double_arrow", "nesw-resize", nullptr};
  static const char* const NS[] = {"sb_v_double_arrow", "ns-resize", nullptr};
  static const char* const NWSE[] = {"bd_double_arrow", "nwse-resize", nullptr};
  static const char* const WE[] = {"sb_h_double_arrow", "ew-resize", nullptr};
  static const char* const Up[] = {"sb_up_arrow", "up-arrow", nullptr};
  static const char* const Wait[] = {"watch", "wait", nullptr};
  static const char* const No[] = {"not-allowed", "crossed_circle", nullptr};
  static const char* const Progress[] = {"left_ptr_watch", "progress", nullptr};
  static const char* const Help[] = {"question_arrow", "help", nullptr};
  static const char* const Hand[] = {"hand2", "pointer", nullptr};
  static const char* const Move[] = {"fleur", "all-scroll", nullptr};
  static const char* const Drag[] = {"dnd-move", "grabbing", nullptr};
  switch (Cursor) {
    case crCross: return Cross;
    case crIBeam: return IBeam;
    case crSizeNESW: return NESW;
    case crSizeNS:
    case crVSplit: return NS;
    case crSizeNWSE: return NWSE;
    case crSizeWE:
    case crHSplit: return WE;
    case crUpArrow: return Up;
    case crHourGlass:
    case crSQLWait: return Wait;
    case crNo:
    case crNoDrop: return No;
    case crAppStart: return Progress;
    case crHelp: return Help;
    case crHandPoint: return Hand;
    case crSizeAll: return Move;
    case crDrag:
    case crMultiDrag: return Drag;
    default: return Arrow;
  }
}

TCursorImage::TCursorImage(wl_compositor* Compositor, wl_shm* Shm)
    : FShm(Shm), FSurface(wl_compositor_create_surface(Compositor)) {}

TCursorImage::~TCursorImage() {
  if (FTheme) wl_cursor_theme_destroy(FTheme);
  wl_surface_destroy(FSurface);
}

void TCursorImage::Show(wl_pointer* Pointer, uint32_t Serial, TCursor Cursor, int Scale) {
  if (Cursor == crNone) {
    wl_pointer_set_cursor(Pointer, Serial, nullptr, 0, 0);
    return;
  }
  // The theme is sized in buffer pixels: with XCURSOR_SIZE unset or not positive the base is 24,
  // so Scale 2 loads 48-pixel cursors. A failed load leaves FTheme null, so the next call tries
  // again even at the same scale.
  if (!FTheme || FThemeScale != Scale) {
    if (FTheme) wl_cursor_theme_destroy(FTheme);
    const char* Size = std::getenv("XCURSOR_SIZE");
    const int Base = Size && std::atoi(Size) > 0 ? std::atoi(Size) : 24;
    // A null XCURSOR_THEME lets wl_cursor_theme_load take its default theme. On failure the loops
    // below find nothing, since they test FTheme.
    FTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), Base * Scale, FShm);
    FThemeScale = Scale;
  }
  wl_cursor* Found = nullptr;
  for (const char* const* Name = CursorNames(Cursor); FTheme && *Name && !Found; ++Name)
    Found = wl_cursor_theme_get_cursor(FTheme, *Name);
  // When the theme has none of the shape's names, the arrow's names are tried before giving up.
  for (const char* const* Name = CursorNames(crDefault); FTheme && *Name && !Found; ++Name)
    Found = wl_cursor_theme_get_cursor(FTheme, *Name);
  if (!Found || Found->image_count == 0) return;  // the compositor's own image stays
  wl_cursor_image* Image = Found->images[0];
  wl_buffer* Buffer = wl_cursor_image_get_buffer(Image);
  if (!Buffer) return;
  // The buffer holds Scale pixels per surface unit, so the surface's buffer scale must say so.
  // Damage is given in buffer pixels, the image's own width and height.
  wl_surface_set_buffer_scale(FSurface, Scale);
  wl_surface_attach(FSurface, Buffer, 0, 0);
  wl_surface_damage_buffer(FSurface, 0, 0, int32_t(Image->width), int32_t(Image->height));
  wl_surface_commit(FSurface);
  // The hotspot is set in surface units: a hotspot of 8,8 in a 48-pixel image at Scale 2 becomes
  // 4,4.
  wl_pointer_set_cursor(Pointer, Serial, FSurface, int32_t(Image->hotspot_x) / Scale,
                        int32_t(Image->hotspot_y) / Scale);
}

}  // namespace vcl::wayland
