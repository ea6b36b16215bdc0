#pragma once
// The connection to the compositor: its globals, the objects every window and seat share, the
// events waiting for the program, and the wait for more.
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <kalot/vcl/platform/WindowSystem.h>

struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct wp_viewporter;
struct libdecor;
struct wp_fractional_scale_manager_v1;
struct zwp_text_input_manager_v3;

namespace vcl::wayland {

class TSeat;
class TOutput;
class TWaylandWindow;

class TConnection {
public:
  // Connects to the compositor the environment names and learns its globals; nothing when
  // no compositor answers. EInvalidOperation when one lacks what a window needs.
  static std::unique_ptr<TConnection> Open();
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  wl_display* Display() const { return FDisplay; }
  wl_compositor* Compositor() const { return FCompositor; }
  wl_shm* Shm() const { return FShm; }
  xdg_wm_base* WmBase() const { return FWmBase; }
  zxdg_decoration_manager_v1* Decorations() const { return FDecorations; }
  wl_data_device_manager* DataDevices() const { return FDataDevices; }
  // What frames windows on our side where the compositor draws none (no xdg-decoration),
  // started at the first call; nothing when libdecor cannot start or the compositor has no
  // subsurfaces for its frames.
  libdecor* Decorator();
  // Both where the compositor states scales in fractions; nothing otherwise.
  wp_viewporter* Viewporter() const { return FFractionalScales ? FViewporter : nullptr; }
  wp_fractional_scale_manager_v1* FractionalScales() const { return FViewporter ? FFractionalScales : nullptr; }
  // Null where the compositor offers no text input.
  zwp_text_input_manager_v3* TextInputs() const { return FTextInputs; }
  // A window's control asked for an input method, or moved its caret.
  void TextInputChanged();

  // The seat of the latest input event and that event's serial (for the clipboard).
  void Input(TSeat* Seat, uint32_t Serial) {
    FInputSeat = Seat;
    FInputSerial = Serial;
  }
  TSeat* InputSeat() const;
  uint32_t InputSerial() const { return FInputSerial; }

  // Waits at most TimeoutMs (negative: as long as it takes) for the compositor or WakeFd,
  // and dispatches what came. Ends the process with a message when the connection is lost.
  // True when WakeFd woke it.
  bool Wait(int TimeoutMs, int WakeFd);
  void Roundtrip();
  // Milliseconds since the connection was made.
  uint64_t Now() const;

  // Events for the program, in order.
  void Post(TWindowEvent Event) { FEvents.push_back(std::move(Event)); }
  std::optional<TWindowEvent> Take();

  // The windows shown, found by their surfaces; seats drop what they hold of a window gone.
  void AddWindow(TWaylandWindow* Window) { FWindows.push_back(Window); }
  void RemoveWindow(TWaylandWindow* Window);
  TWaylandWindow* FindWindow(wl_surface* Surface) const;
  const std::vector<TWaylandWindow*>& Windows() const { return FWindows; }

  const std::vector<std::unique_ptr<TSeat>>& Seats() const { return FSeats; }
  const std::vector<std::unique_ptr<TOutput>>& Outputs() const { return FOutputs; }
  TOutput* FindOutput(wl_output* Output) const;
  // The largest scale of the compositor's outputs (1 without one): where a new window goes.
  int LargestOutputScale() const;

  // Called when an output's scale changed or an output went away.
  std::function<void()> OnOutputsChanged;
  // Called as a window goes, before its surface does.
  std::function<void(TWaylandWindow*)> OnWindowGone;

private:
  TConnection() = default;
  static void Global(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t Version);
  static void GlobalRemove(void* Data, wl_registry* Registry, uint32_t Name);
  [[noreturn]] void Lost() const;

  wl_display* FDisplay = nullptr;
  std::chrono::steady_clock::time_point FStart;
  wl_registry* FRegistry = nullptr;
  wl_compositor* FCompositor = nullptr;
  wl_shm* FShm = nullptr;
  xdg_wm_base* FWmBase = nullptr;
  zxdg_decoration_manager_v1* FDecorations = nullptr;
  wl_data_device_manager* FDataDevices = nullptr;
  wp_viewporter* FViewporter = nullptr;
  libdecor* FDecorator = nullptr;
  bool FDecoratorStarted = false;
  bool FSubsurfaces = false;  // the compositor offers wl_subcompositor
  wp_fractional_scale_manager_v1* FFractionalScales = nullptr;
  zwp_text_input_manager_v3* FTextInputs = nullptr;
  TSeat* FInputSeat = nullptr;
  uint32_t FInputSerial = 0;
  std::vector<std::unique_ptr<TSeat>> FSeats;
  std::vector<std::unique_ptr<TOutput>> FOutputs;
  std::vector<TWaylandWindow*> FWindows;
  std::deque<TWindowEvent> FEvents;
};

}  // namespace vcl::wayland
