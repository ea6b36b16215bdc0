#pragma once
// A small Wayland compositor in the test's own process, on a thread of its own, for one client
// at a time over a socket pair: the globals a window needs (wl_compositor, wl_shm, xdg_wm_base),
// a seat with a pointer, and where asked the fractional-scale and viewporter globals. It keeps
// what the client's toplevel surface commits, pixels included, and configures the toplevel on
// its first commit after stating its preferred scale; the same for a popup of it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace testing_wayland {

struct TCommit {
  int Width = 0, Height = 0;  // the buffer's
  int BufferScale = 1;
  int DestinationWidth = -1, DestinationHeight = -1;  // the viewport's, -1 without one
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB, rows top-down
  bool Popup = false;  // a popup's rather than the toplevel's
  int AnchorX = 0, AnchorY = 0;  // a popup's place on its parent, in units
};

class TFakeCompositor {
public:
  // With Fractional, it announces wp_fractional_scale_manager_v1 and wp_viewporter.
  explicit TFakeCompositor(bool Fractional);
  ~TFakeCompositor();
  TFakeCompositor(const TFakeCompositor&) = delete;
  TFakeCompositor& operator=(const TFakeCompositor&) = delete;

  // The client's end of a new connection, for WAYLAND_SOCKET; inherited by programs started
  // while it is open.
  int Connect();
  // States Numerator/120 as the preferred scale of every surface that asked, and of those
  // that ask later.
  void SetPreferredScale(int Numerator);
  // The pointer enters the toplevel at (X, Y) in the compositor's units and presses the left
  // button.
  void Click(double X, double Y);
  // The first commit of a buffer to the toplevel or its popup for which Wanted holds, waiting at most
  // TimeoutMs for it.
  std::optional<TCommit> WaitCommit(const std::function<bool(const TCommit&)>& Wanted, int TimeoutMs);

  struct TState;

private:
  void Run(std::function<void()> Task);
  std::unique_ptr<TState> FState;
};

}  // namespace testing_wayland
