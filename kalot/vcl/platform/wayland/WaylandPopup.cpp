#include <kalot/vcl/platform/wayland/WaylandPopup.h>

#include <xdg-shell-client-protocol.h>

#include <algorithm>

#include <kalot/vcl/platform/wayland/WaylandDisplay.h>
#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

namespace vcl::wayland {

const xdg_surface_listener TPopup::SurfaceListener = {[](void* Data, xdg_surface* Surface, uint32_t Serial) {
  xdg_surface_ack_configure(Surface, Serial);
  static_cast<TPopup*>(Data)->Draw();
}};

const xdg_popup_listener TPopup::PopupListener = {
    [](void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {},
    [](void*, xdg_popup*) {},  // dismissed: it stays unmapped until the next hint replaces it
#ifdef XDG_POPUP_REPOSITIONED_SINCE_VERSION
    [](void*, xdg_popup*, uint32_t) {},
#endif
};

TPopup::TPopup(TConnection& Connection, TWaylandWindow& Owner, const TSurface& Box, int X, int Y)
    : FConnection(Connection),
      FOwner(Owner),
      FBox(Box),
      FScale(Owner.Scale()),
      FSurface(wl_compositor_create_surface(Connection.Compositor())),
      FXdgSurface(xdg_wm_base_get_xdg_surface(Connection.WmBase(), FSurface)),
      FPopup(nullptr),
      FBuffers(Connection.Shm()) {
  xdg_surface_add_listener(FXdgSurface, &SurfaceListener, this);
  // The box's corner at the point, sliding or flipping to stay on the output.
  xdg_positioner* Positioner = xdg_wm_base_create_positioner(Connection.WmBase());
  const int W = std::max((Box.Width() + FScale - 1) / FScale, 1), H = std::max((Box.Height() + FScale - 1) / FScale, 1);
  xdg_positioner_set_size(Positioner, W, H);
  xdg_positioner_set_anchor_rect(Positioner, X / FScale, Y / FScale, 1, 1);
  xdg_positioner_set_anchor(Positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
  xdg_positioner_set_gravity(Positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  xdg_positioner_set_constraint_adjustment(Positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                                                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
  FPopup = xdg_surface_get_popup(FXdgSurface, Owner.XdgSurface(), Positioner);
  xdg_positioner_destroy(Positioner);
  xdg_popup_add_listener(FPopup, &PopupListener, this);
  wl_surface_commit(FSurface);
  wl_display_flush(Connection.Display());
}

TPopup::~TPopup() {
  xdg_popup_destroy(FPopup);
  xdg_surface_destroy(FXdgSurface);
  wl_surface_destroy(FSurface);
  wl_display_flush(FConnection.Display());
}

void TPopup::Draw() {
  const int W = (FBox.Width() + FScale - 1) / FScale * FScale, H = (FBox.Height() + FScale - 1) / FScale * FScale;
  if (W <= 0 || H <= 0) return;
  TBuffer& Buffer = FBuffers.Next(W, H, {0, 0, W, H});
  Buffer.Refresh(FBox);
  wl_surface_set_buffer_scale(FSurface, FScale);
  wl_surface_attach(FSurface, Buffer.Handle(), 0, 0);
  wl_surface_damage_buffer(FSurface, 0, 0, W, H);
  wl_surface_commit(FSurface);
  Buffer.Attached();
  wl_display_flush(FConnection.Display());
}

}  // namespace vcl::wayland
