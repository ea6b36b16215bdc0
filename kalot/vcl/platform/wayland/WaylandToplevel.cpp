/*
 * Builds a form's Wayland window and keeps its size and scale in step with the compositor. The
 * constructor chooses between a libdecor frame and a plain XDG toplevel with server-side
 * decoration. Both routes lead configures to Configured, which posts the first weExpose or a
 * weResize. The listeners for enter, leave and preferred scale all lead to FollowOutputs, which
 * sets FScale, updates the size limits and cursors, and posts weExpose or weDensityChanged.
 * PresentRect copies a drawn TSurface into the next buffer and commits it, but only after the
 * first configure.
 */
#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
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

// The scale a window's pixels are shown at: where the form follows the compositor, the step
// of scale its form is drawn at, so that a pixel of the form is a pixel of the output.
TSurfaceScale Shown(TSurfaceScale Scale, const TDensityRule& Density) {
  // With a fixed density the scale stays as given. Otherwise it becomes a fraction through
  // PixelsPerInchOfFactor, so only scales that give a whole pixels-per-inch value are used.
  if (!Density.FollowOutputs) return Scale;
  return TSurfaceScale::Fraction(PixelsPerInchOfFactor(Scale.Factor()) * TSurfaceScale::Denominator /
                                 DefaultPixelsPerInch);
}

}  // namespace

// The configure is acknowledged before Configured, so any buffer committed from it belongs to this
// configure.
const xdg_surface_listener TWaylandWindow::SurfaceListener = {[](void* Data, xdg_surface* Surface, uint32_t Serial) {
  xdg_surface_ack_configure(Surface, Serial);
  static_cast<TWaylandWindow*>(Data)->Configured();
}};

// The size is only stored here; Configured applies it when the surface's configure ends the batch.
// A width or height of 0 leaves the size to the window. The two entries under #ifdef exist only
// where the protocol header has those events.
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

// Entering and leaving outputs both make the window choose its scale again.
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

const wp_fractional_scale_v1_listener TWaylandWindow::PreferredListener = {
    [](void* Data, wp_fractional_scale_v1*, uint32_t Scale) {
      auto* Self = static_cast<TWaylandWindow*>(Data);
      // The clamp keeps 0, which means no preferred scale has been stated, from being stored, and
      // caps large values.
      Self->FPreferred = int(std::clamp<uint32_t>(Scale, 1, MaxScale * TSurfaceScale::Denominator));
      Self->FollowOutputs();
    },
};

// Before any enter event, the scale is the largest whole scale among all outputs. The client size
// is at least 1 pixel each way.
TWaylandWindow::TWaylandWindow(TConnection& Connection, const TWindowParams& Params, const TDensityRule& Density)
    : FConnection(Connection),
      FDensity(Density),
      FSurface(wl_compositor_create_surface(Connection.Compositor())),
      FBuffers(Connection.Shm()),
      FFixedSize(Params.BorderStyle != bsSizeable && Params.BorderStyle != bsSizeToolWin),
      FScale(TSurfaceScale::Whole(Connection.LargestOutputScale())),
      FPixelsPerInch(Density.FollowOutputs ? PixelsPerInchOfFactor(FScale.Factor()) : Density.PixelsPerInch),
      FClientWidth(std::max(Params.ClientWidth, 1)),
      FClientHeight(std::max(Params.ClientHeight, 1)) {
  wl_surface_add_listener(FSurface, &EnterLeaveListener, this);
  // A viewport and a fractional scale object are made together, and only where the compositor
  // offers fractional scales.
  if (Connection.FractionalScales()) {
    FViewport = wp_viewporter_get_viewport(Connection.Viewporter(), FSurface);
    FFractional = wp_fractional_scale_manager_v1_get_fractional_scale(Connection.FractionalScales(), FSurface);
    wp_fractional_scale_v1_add_listener(FFractional, &PreferredListener, this);
  }
  // Only a modal window gets its owner as parent.
  auto* Owner = Params.Owner && Params.Modal ? dynamic_cast<TWaylandWindow*>(Params.Owner) : nullptr;
  // The compositor draws the frame where it offers to, we draw it where it does not; a form
  // without a border gets none.
  libdecor* Decorator = Params.BorderStyle != bsNone && !Connection.Decorations() ? Connection.Decorator() : nullptr;
  if (Decorator) {
    TFrame::TEvents Events;
    // libdecor passes its configure size in and takes the content size back out. Configured runs
    // first, so the size returned is the one it may have just taken on.
    Events.Configure = [this](int& Width, int& Height) {
      FConfigureWidth = Width;
      FConfigureHeight = Height;
      Configured();
      Width = FScale.Units(FClientWidth);
      Height = FScale.Units(FClientHeight);
    };
    Events.Close = [this] { Post(weClose); };
    FFrame =
        std::make_unique<TFrame>(Decorator, FSurface, Params.Caption, program_invocation_short_name, std::move(Events));
    if (Owner && Owner->FFrame) FFrame->SetParent(*Owner->FFrame);
  } else {
    FXdgSurface = xdg_wm_base_get_xdg_surface(Connection.WmBase(), FSurface);
    xdg_surface_add_listener(FXdgSurface, &SurfaceListener, this);
    FToplevel = xdg_surface_get_toplevel(FXdgSurface);
    xdg_toplevel_add_listener(FToplevel, &ToplevelListener, this);
    xdg_toplevel_set_title(FToplevel, Params.Caption.c_str());
    xdg_toplevel_set_app_id(FToplevel, program_invocation_short_name);
    if (Owner && Owner->FToplevel) xdg_toplevel_set_parent(FToplevel, Owner->FToplevel);
    if (Connection.Decorations() && Params.BorderStyle != bsNone) {
      FDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(Connection.Decorations(), FToplevel);
      zxdg_toplevel_decoration_v1_set_mode(FDecoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
  }
  // The size limits are sent before the window is registered with the connection.
  SizeLimits();
  Connection.AddWindow(this);
}

// The window leaves the connection first, so no lookup finds it half destroyed. The protocol
// objects go before the surface they were made on, and the flush sends all destroys now.
TWaylandWindow::~TWaylandWindow() {
  FConnection.RemoveWindow(this);
  FFrame.reset();
  if (FDecoration) zxdg_toplevel_decoration_v1_destroy(FDecoration);
  if (FFractional) wp_fractional_scale_v1_destroy(FFractional);
  if (FViewport) wp_viewport_destroy(FViewport);
  if (FToplevel) xdg_toplevel_destroy(FToplevel);
  if (FXdgSurface) xdg_surface_destroy(FXdgSurface);
  wl_surface_destroy(FSurface);
  wl_display_flush(FConnection.Display());
}

void TWaylandWindow::Show() {
  // A second Show does nothing.
  if (FShown) return;
  FShown = true;
  // The first commit asks for a configure; frames follow it (weExpose).
  if (FFrame) FFrame->Map();
  else wl_surface_commit(FSurface);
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
  // The connection is told so that the text inputs can Update.
  FConnection.TextInputChanged();
}

void TWaylandWindow::SetTextInputActive(bool Active) {
  if (Active == FTextInputActive) return;
  FTextInputActive = Active;
  FConnection.TextInputChanged();
}

void TWaylandWindow::SetCaption(const std::string& Caption) {
  if (FFrame) FFrame->SetTitle(Caption);
  else xdg_toplevel_set_title(FToplevel, Caption.c_str());
}

// No weResize is posted here; with a frame, SizeLimits also resizes the frame.
void TWaylandWindow::SetClientSize(int Width, int Height) {
  FClientWidth = std::max(Width, 1);
  FClientHeight = std::max(Height, 1);
  SizeLimits();
}

// A form of a fixed size keeps it: its least and greatest sizes are its size.
void TWaylandWindow::SizeLimits() {
  // A resizable window sends 0 by 0, which the XDG protocol takes as no limit.
  const int W = FFixedSize ? FScale.Units(FClientWidth) : 0, H = FFixedSize ? FScale.Units(FClientHeight) : 0;
  if (!FFrame) {
    xdg_toplevel_set_min_size(FToplevel, W, H);
    xdg_toplevel_set_max_size(FToplevel, W, H);
    return;
  }
  // The frame is drawn around the content: it learns the content's size too.
  FFrame->SetSizeLimits(W, H);
  FFrame->Resize(FScale.Units(FClientWidth), FScale.Units(FClientHeight));
}

void TWaylandWindow::PresentRect(const TSurface& Surface, const TRect& R) {
  if (!FConfigured) return;  // the frame comes with the configure's weExpose
  const int UnitsWide = FScale.Units(FClientWidth), UnitsHigh = FScale.Units(FClientHeight);
  // The client size goes through units and back to pixels, so the buffer is a whole number of
  // units at the current scale.
  const int W = FScale.Pixels(UnitsWide), H = FScale.Pixels(UnitsHigh);
  TRect Changed = R.Intersect({0, 0, W, H});
  // After a change of scale the buffer's size or scale changed, so all of it is damaged.
  if (FScale != FCommittedScale) Changed = {0, 0, W, H};
  TBuffer& Buffer = FBuffers.Next(W, H, Changed);
  Buffer.Refresh(Surface);
  // Through a viewport the buffer keeps scale 1 and the viewport gives its size in units.
  if (FViewport) wp_viewport_set_destination(FViewport, UnitsWide, UnitsHigh);
  else wl_surface_set_buffer_scale(FSurface, FScale.Ceiling());
  FCommittedScale = FScale;
  wl_surface_attach(FSurface, Buffer.Handle(), 0, 0);
  if (!Changed.IsEmpty())
    wl_surface_damage_buffer(FSurface, Changed.Left, Changed.Top, Changed.Width(), Changed.Height());
  wl_surface_commit(FSurface);
  Buffer.Attached();
  wl_display_flush(FConnection.Display());
}

// Only the first configure posts weExpose, unless a weResize is posted in its place. A fixed-size
// window ignores the configured size.
void TWaylandWindow::Configured() {
  const bool First = !FConfigured;
  FConfigured = true;
  if (!FFixedSize && FConfigureWidth > 0 && FConfigureHeight > 0) {
    // The configure's size is in units and becomes pixels at the current scale.
    const int W = FScale.Pixels(FConfigureWidth), H = FScale.Pixels(FConfigureHeight);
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
  // The compositor's preferred scale, once stated, stands for the outputs'.
  int Whole = 0;
  // The largest scale among the known outputs the surface is on. With none of them known, the
  // largest of all outputs is used.
  for (wl_output* Output : FOutputs)
    if (TOutput* Known = FConnection.FindOutput(Output)) Whole = std::max(Whole, Known->Scale());
  if (Whole == 0) Whole = FConnection.LargestOutputScale();
  const TSurfaceScale Scale =
      Shown(FPreferred ? TSurfaceScale::Fraction(FPreferred) : TSurfaceScale::Whole(Whole), FDensity);
  // An unchanged scale posts nothing.
  if (Scale == FScale) return;
  FScale = Scale;
  SizeLimits();
  for (const auto& Seat : FConnection.Seats()) Seat->UpdateCursor();
  const int PixelsPerInch = FDensity.FollowOutputs ? PixelsPerInchOfFactor(Scale.Factor()) : FDensity.PixelsPerInch;
  // When only the scale changed, a redraw is enough. When the density changed too,
  // weDensityChanged carries the new value and no weExpose is posted here.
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
