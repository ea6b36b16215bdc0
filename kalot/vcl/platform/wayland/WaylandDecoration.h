#pragma once
// A toplevel framed on our side, for compositors that draw no frames of their own (no
// xdg-decoration): libdecor makes the XDG toplevel and draws its title bar and borders with its
// plugin around our surface, and hands the compositor's configures on.
#include <wayland-client.h>

#include <functional>
#include <string>

struct libdecor;
struct libdecor_frame;
struct libdecor_configuration;
struct libdecor_frame_interface;
struct xdg_surface;

namespace vcl::wayland {

class TFrame {
public:
  // Configure gets the size the compositor asks for, in units (0: the window's choice), and
  // answers the size the window takes; Close is the compositor's or the frame's request to
  // close.
  struct TEvents {
    std::function<void(int& Width, int& Height)> Configure;
    std::function<void()> Close;
  };
  TFrame(libdecor* Context, wl_surface* Surface, const std::string& Title, const std::string& AppId, TEvents Events);
  ~TFrame();
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;

  void SetTitle(const std::string& Title);
  void SetParent(TFrame& Parent);
  // The least and greatest size of the window's content in units (0 x 0: no limit).
  void SetSizeLimits(int Width, int Height);
  // The content's size in units, after the window changed it by itself.
  void Resize(int Width, int Height);
  void Map();
  // The XDG surface libdecor made (for popups); nothing before it has the compositor's globals.
  xdg_surface* XdgSurface() const;

private:
  static ::libdecor_frame_interface Interface;
  void Commit(int Width, int Height, libdecor_configuration* Configuration);

  libdecor_frame* FFrame;
  TEvents FEvents;
  bool FConfigured = false;
  int FWidth = 0, FHeight = 0;  // as last committed, in units
};

// The context of the frames of one connection; nothing when libdecor cannot start.
libdecor* NewDecorator(wl_display* Display);
void FreeDecorator(libdecor* Context);

}  // namespace vcl::wayland
