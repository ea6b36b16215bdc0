#pragma once
// A form's window: a surface with the XDG shell's toplevel role (libdecor's where we draw the frame),
// its buffers, and its scale: the compositor's preferred fraction where it states one (buffers
// of the physical size shown through a viewport at the logical size), else the largest whole
// scale of the outputs it is on.
#include <wayland-client.h>

#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/platform/WindowSystem.h>
#include <kalot/vcl/platform/wayland/WaylandBuffers.h>
#include <kalot/vcl/platform/wayland/WaylandDecoration.h>
#include <kalot/vcl/platform/wayland/WaylandScale.h>

struct xdg_surface;
struct xdg_toplevel_listener;
struct xdg_surface_listener;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct wp_fractional_scale_v1_listener;

namespace vcl::wayland {

class TConnection;

// How a window's density follows its outputs: at a fixed density, or at the outputs' scale.
struct TDensityRule {
  bool FollowOutputs = true;
  int PixelsPerInch = 96;  // when not following
};

class TWaylandWindow : public TNativeWindow {
public:
  TWaylandWindow(TConnection& Connection, const TWindowParams& Params, const TDensityRule& Density);
  ~TWaylandWindow() override;
  void Show() override;
  void SetCaption(const std::string& Caption) override;
  void SetClientSize(int Width, int Height) override;
  void Present(const TSurface& Surface) override { PresentRect(Surface, {0, 0, Surface.Width(), Surface.Height()}); }
  void PresentRect(const TSurface& Surface, const TRect& R) override;
  void BringToFront() override {}
  void SetCursor(TCursor Cursor) override;
  void SetTextInputRect(const TRect& R) override;
  void SetTextInputActive(bool Active) override;
  // Whether the focused control takes text, and where its caret is (in pixels).
  bool TextInputActive() const { return FTextInputActive; }
  const TRect& TextInputRect() const { return FTextInputRect; }

  wl_surface* Surface() const { return FSurface; }
  xdg_surface* XdgSurface() const { return FFrame ? FFrame->XdgSurface() : FXdgSurface; }
  // Pixels per unit of the compositor's coordinates.
  TSurfaceScale Scale() const { return FScale; }
  // Where the window's buffers go through a viewport (the compositor states fractional scales).
  wp_viewport* Viewport() const { return FViewport; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  TCursor Cursor() const { return FCursor; }
  // Takes the scale of the outputs the window is on again, after they or their scales changed.
  void FollowOutputs();
  // The output is gone: the window is no longer on it.
  void ForgetOutput(wl_output* Output) { std::erase(FOutputs, Output); }

private:
  static const ::xdg_surface_listener SurfaceListener;
  static const ::xdg_toplevel_listener ToplevelListener;
  static const wl_surface_listener EnterLeaveListener;
  static const ::wp_fractional_scale_v1_listener PreferredListener;
  void Configured();
  void SizeLimits();
  void Post(TWindowEventKind Kind);

  TConnection& FConnection;
  TDensityRule FDensity;
  wl_surface* FSurface;
  xdg_surface* FXdgSurface = nullptr;
  xdg_toplevel* FToplevel = nullptr;
  zxdg_toplevel_decoration_v1* FDecoration = nullptr;
  std::unique_ptr<TFrame> FFrame;  // instead of the three above where we draw the frame
  wp_viewport* FViewport = nullptr;
  wp_fractional_scale_v1* FFractional = nullptr;
  int FPreferred = 0;  // the compositor's preferred scale in 120ths, 0 before it states one
  TBufferChain FBuffers;
  std::vector<wl_output*> FOutputs;  // the outputs the surface is on
  bool FFixedSize;
  bool FShown = false, FConfigured = false;
  TSurfaceScale FScale, FCommittedScale;
  int FPixelsPerInch;
  int FClientWidth, FClientHeight;  // in pixels
  int FConfigureWidth = 0, FConfigureHeight = 0;  // in units, 0: the window's choice
  TCursor FCursor = 0;
  bool FTextInputActive = false;
  TRect FTextInputRect;
};

}  // namespace vcl::wayland
