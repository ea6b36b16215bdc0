#pragma once
// The hint box: a popup of the XDG shell placed at a point of its owner's surface, moved by
// the compositor to stay on the output, and free to reach past the owner's edges.
#include <wayland-client.h>

#include <memory>

#include <kalot/vcl/graphics/Graphics.h>
#include <kalot/vcl/platform/wayland/WaylandBuffers.h>
#include <kalot/vcl/platform/wayland/WaylandScale.h>

struct xdg_surface;
struct xdg_popup_listener;
struct xdg_surface_listener;
struct xdg_popup;
struct wp_viewport;

namespace vcl::wayland {

class TConnection;
class TWaylandWindow;

class TPopup {
public:
  // Shows Box with its top-left corner at (X, Y), pixels of Owner's client area.
  TPopup(TConnection& Connection, TWaylandWindow& Owner, const TSurface& Box, int X, int Y);
  ~TPopup();
  TPopup(const TPopup&) = delete;
  TPopup& operator=(const TPopup&) = delete;
  const TWaylandWindow& Owner() const { return FOwner; }

private:
  static const ::xdg_surface_listener SurfaceListener;
  static const ::xdg_popup_listener PopupListener;
  void Draw();

  TConnection& FConnection;
  TWaylandWindow& FOwner;
  TSurface FBox;
  TSurfaceScale FScale;  // its owner's
  wl_surface* FSurface;
  xdg_surface* FXdgSurface;
  xdg_popup* FPopup;
  wp_viewport* FViewport = nullptr;  // where its owner has one
  TBufferChain FBuffers;
};

}  // namespace vcl::wayland
