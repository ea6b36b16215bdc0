/*
 * Shows a hint box as an XDG popup of its owner's surface. The constructor creates the surfaces
 * and describes the placement through a positioner. It then commits with no buffer, which asks the
 * compositor to configure the popup. Each configure is acknowledged and answered by drawing the
 * box into the next buffer of the chain at the owner's scale. The destructor tears down the
 * objects, children before their parents.
 */
#include <kalot/vcl/platform/wayland/WaylandPopup.h>

#include <viewporter-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <kalot/vcl/platform/wayland/WaylandDisplay.h>
#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

namespace vcl::wayland {

const xdg_surface_listener TPopup::SurfaceListener = {[](void* Data, xdg_surface* Surface, uint32_t Serial) {
  // The acknowledgement comes before the draw, because the XDG shell takes a buffer only for an
  // acknowledged configure. Every configure redraws.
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
  if (Owner.Viewport()) FViewport = wp_viewporter_get_viewport(Connection.Viewporter(), FSurface);
  // The box's corner at the point, sliding or flipping to stay on the output.
  xdg_positioner* Positioner = xdg_wm_base_create_positioner(Connection.WmBase());
  // Size in units, just enough to hold the box's pixels: a 100-pixel box at scale 180 (1.5) needs
  // 67 units, since 66 units give only 99.
  xdg_positioner_set_size(Positioner, FScale.Units(Box.Width()), FScale.Units(Box.Height()));
  // A 1x1 anchor at the unit holding the point, with the box growing right and down from it.
  xdg_positioner_set_anchor_rect(Positioner, FScale.Unit(X), FScale.Unit(Y), 1, 1);
  xdg_positioner_set_anchor(Positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
  xdg_positioner_set_gravity(Positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  xdg_positioner_set_constraint_adjustment(Positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                                                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
  FPopup = xdg_surface_get_popup(FXdgSurface, Owner.XdgSurface(), Positioner);
  // The popup keeps the placement it was given, so the positioner is not needed after this call.
  xdg_positioner_destroy(Positioner);
  xdg_popup_add_listener(FPopup, &PopupListener, this);
  // No buffer is attached yet. Drawing waits for the first configure.
  wl_surface_commit(FSurface);
  wl_display_flush(Connection.Display());
}

TPopup::~TPopup() {
  if (FViewport) wp_viewport_destroy(FViewport);
  xdg_popup_destroy(FPopup);
  xdg_surface_destroy(FXdgSurface);
  wl_surface_destroy(FSurface);
  wl_display_flush(FConnection.Display());
}

void TPopup::Draw() {
  // A box with no width or height draws nothing and attaches no buffer.
  if (FBox.Width() <= 0 || FBox.Height() <= 0) return;
  const int UnitsWide = FScale.Units(FBox.Width()), UnitsHigh = FScale.Units(FBox.Height());
  // The buffer is sized as the pixels of the rounded units, so it can be a pixel larger than the
  // box: 67 units at 1.5 make 101 pixels, against the box's 100.
  const int W = FScale.Pixels(UnitsWide), H = FScale.Pixels(UnitsHigh);
  TBuffer& Buffer = FBuffers.Next(W, H, {0, 0, W, H});
  Buffer.Refresh(FBox);
  // A viewport states the size in units, so a fractional scale stays exact. Without one, the
  // buffer is declared at the nearest whole scale above.
  if (FViewport) wp_viewport_set_destination(FViewport, UnitsWide, UnitsHigh);
  else wl_surface_set_buffer_scale(FSurface, FScale.Ceiling());
  wl_surface_attach(FSurface, Buffer.Handle(), 0, 0);
  // The whole buffer is damaged, since every configure repaints the box in full.
  wl_surface_damage_buffer(FSurface, 0, 0, W, H);
  wl_surface_commit(FSurface);
  Buffer.Attached();
  wl_display_flush(FConnection.Display());
}

}  // namespace vcl::wayland
