#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cerrno>

#include <kalot/vcl/platform/ScreenScale.h>
#include <kalot/vcl/platform/wayland/WaylandDisplay.h>
#include <kalot/vcl/platform/wayland/WaylandOutput.h>
#include <kalot/vcl/platform/wayland/WaylandSeat.h>

namespace vcl::wayland {

namespace {

// The units that hold Pixels pixels at Scale pixels a unit (never less, at least 1).
int Units(int Pixels, int Scale) { return std::max((Pixels + Scale - 1) / Scale, 1); }

}  // namespace

const xdg_surface_listener TWaylandWindow::SurfaceListener = {[](void* Data, xdg_surface* Surface, uint32_t Serial) {
  xdg_surface_ack_configure(Surface, Serial);
  static_cast<TWaylandWindow*>(Data)->Configured();
}};

const xdg_toplevel_listener TWaylandWindow::ToplevelListener = {
    [](void* Data, xdg_toplevel*, int32_t Width, int32_t Height, wl_array*) {
      auto* Self = static_cast<TWaylandWindow*>(Data);
      Self->FConfigureWidth = Width;
      Self->FConfigureHeight = Height;
    },
    [](void* Data, xdg_toplevel*) { static_cast<TWaylandWindow*>(Data)->Post(weClose); },
#ifdef XDG_TOPLEVEL_CONFIGURE_BOUNDS_SINCE_VERSION
    [](void*, xdg_toplevel*, int32_t, int32_t) {},
#endif
#ifdef XDG_TOPLEVEL_WM_CAPABILITIES_SINCE_VERSION
    [](void*, xdg_toplevel*, wl_array*) {},
#endif
};

const wl_surface_listener TWaylandWindow::EnterLeaveListener = {
    [](void* Data, wl_surface*, wl_output* Output) {
      auto* Self = static_cast<TWaylandWindow*>(Data);
      Self->FOutputs.push_back(Output);
      Self->FollowOutputs();
    },
    [](void* Data, wl_surface*, wl_output* Output) {
      auto* Self = static_cast<TWaylandWindow*>(Data);
      std::erase(Self->FOutputs, Output);
      Self->FollowOutputs();
    },
};

TWaylandWindow::TWaylandWindow(TConnection& Connection, const TWindowParams& Params, const TDensityRule& Density)
    : FConnection(Connection),
      FDensity(Density),
      FSurface(wl_compositor_create_surface(Connection.Compositor())),
      FBuffers(Connection.Shm()),
      FFixedSize(Params.BorderStyle != bsSizeable && Params.BorderStyle != bsSizeToolWin),
      FScale(Connection.LargestOutputScale()),
      FPixelsPerInch(Density.FollowOutputs ? PixelsPerInchOfFactor(FScale) : Density.PixelsPerInch),
      FClientWidth(std::max(Params.ClientWidth, 1)),
      FClientHeight(std::max(Params.ClientHeight, 1)) {
  wl_surface_add_listener(FSurface, &EnterLeaveListener, this);
  FXdgSurface = xdg_wm_base_get_xdg_surface(Connection.WmBase(), FSurface);
  xdg_surface_add_listener(FXdgSurface, &SurfaceListener, this);
  FToplevel = xdg_surface_get_toplevel(FXdgSurface);
  xdg_toplevel_add_listener(FToplevel, &ToplevelListener, this);
  xdg_toplevel_set_title(FToplevel, Params.Caption.c_str());
  xdg_toplevel_set_app_id(FToplevel, program_invocation_short_name);
  if (Params.Owner && Params.Modal)
    if (auto* Owner = dynamic_cast<TWaylandWindow*>(Params.Owner)) xdg_toplevel_set_parent(FToplevel, Owner->FToplevel);
  // The compositor draws the frame where it offers to; a form without a border gets none.
  if (Connection.Decorations() && Params.BorderStyle != bsNone) {
    FDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(Connection.Decorations(), FToplevel);
    zxdg_toplevel_decoration_v1_set_mode(FDecoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  SizeLimits();
  Connection.AddWindow(this);
}

TWaylandWindow::~TWaylandWindow() {
  FConnection.RemoveWindow(this);
  if (FDecoration) zxdg_toplevel_decoration_v1_destroy(FDecoration);
  xdg_toplevel_destroy(FToplevel);
  xdg_surface_destroy(FXdgSurface);
  wl_surface_destroy(FSurface);
  wl_display_flush(FConnection.Display());
}

void TWaylandWindow::Show() {
  if (FShown) return;
  FShown = true;
  // The first commit asks for a configure; frames follow it (weExpose).
  wl_surface_commit(FSurface);
  wl_display_flush(FConnection.Display());
}

void TWaylandWindow::SetCursor(TCursor Cursor) {
  if (Cursor == FCursor) return;
  FCursor = Cursor;
  for (const auto& Seat : FConnection.Seats()) Seat->UpdateCursor();
  wl_display_flush(FConnection.Display());
}

void TWaylandWindow::SetTextInputRect(const TRect& R) {
  if (R == FTextInputRect) return;
  FTextInputRect = R;
  FConnection.TextInputChanged();
}

void TWaylandWindow::SetTextInputActive(bool Active) {
  if (Active == FTextInputActive) return;
  FTextInputActive = Active;
  FConnection.TextInputChanged();
}

void TWaylandWindow::SetCaption(const std::string& Caption) { xdg_toplevel_set_title(FToplevel, Caption.c_str()); }

void TWaylandWindow::SetClientSize(int Width, int Height) {
  FClientWidth = std::max(Width, 1);
  FClientHeight = std::max(Height, 1);
  SizeLimits();
}

// A form of a fixed size keeps it: its least and greatest sizes are its size.
void TWaylandWindow::SizeLimits() {
  const int W = FFixedSize ? Units(FClientWidth, FScale) : 0, H = FFixedSize ? Units(FClientHeight, FScale) : 0;
  xdg_toplevel_set_min_size(FToplevel, W, H);
  xdg_toplevel_set_max_size(FToplevel, W, H);
}

void TWaylandWindow::PresentRect(const TSurface& Surface, const TRect& R) {
  if (!FConfigured) return;  // the frame comes with the configure's weExpose
  const int W = Units(FClientWidth, FScale) * FScale, H = Units(FClientHeight, FScale) * FScale;
  TRect Changed = R.Intersect({0, 0, W, H});
  if (FScale != FCommittedScale) Changed = {0, 0, W, H};
  TBuffer& Buffer = FBuffers.Next(W, H, Changed);
  Buffer.Refresh(Surface);
  wl_surface_set_buffer_scale(FSurface, FScale);
  FCommittedScale = FScale;
  wl_surface_attach(FSurface, Buffer.Handle(), 0, 0);
  if (!Changed.IsEmpty())
    wl_surface_damage_buffer(FSurface, Changed.Left, Changed.Top, Changed.Width(), Changed.Height());
  wl_surface_commit(FSurface);
  Buffer.Attached();
  wl_display_flush(FConnection.Display());
}

void TWaylandWindow::Configured() {
  const bool First = !FConfigured;
  FConfigured = true;
  if (!FFixedSize && FConfigureWidth > 0 && FConfigureHeight > 0) {
    const int W = FConfigureWidth * FScale, H = FConfigureHeight * FScale;
    if (W != FClientWidth || H != FClientHeight) {
      FClientWidth = W;
      FClientHeight = H;
      TWindowEvent Event;
      Event.Kind = weResize;
      Event.Window = this;
      Event.Width = W;
      Event.Height = H;
      FConnection.Post(std::move(Event));
      return;
    }
  }
  if (First) Post(weExpose);
}

void TWaylandWindow::FollowOutputs() {
  int Scale = 0;
  for (wl_output* Output : FOutputs)
    if (TOutput* Known = FConnection.FindOutput(Output)) Scale = std::max(Scale, Known->Scale());
  if (Scale == 0) Scale = FConnection.LargestOutputScale();
  if (Scale == FScale) return;
  FScale = Scale;
  SizeLimits();
  for (const auto& Seat : FConnection.Seats()) Seat->UpdateCursor();
  const int PixelsPerInch = FDensity.FollowOutputs ? PixelsPerInchOfFactor(Scale) : FDensity.PixelsPerInch;
  if (PixelsPerInch == FPixelsPerInch) {
    Post(weExpose);
    return;
  }
  FPixelsPerInch = PixelsPerInch;
  TWindowEvent Event;
  Event.Kind = weDensityChanged;
  Event.Window = this;
  Event.PixelsPerInch = PixelsPerInch;
  FConnection.Post(std::move(Event));
}

void TWaylandWindow::Post(TWindowEventKind Kind) {
  TWindowEvent Event;
  Event.Kind = Kind;
  Event.Window = this;
  FConnection.Post(std::move(Event));
}

}  // namespace vcl::wayland
