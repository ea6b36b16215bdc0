/*
 * Holds the session with the compositor. Open connects, binds the globals as the registry
 * announces them, and throws when one of the three a window needs is missing. Wait is the loop's
 * one blocking step: it reads and dispatches the display's events while also watching a wake
 * descriptor. Seats and outputs are owned here and follow the registry as globals come and go.
 * Windows are only listed, by pointer, so input can be routed by surface. Events that callbacks
 * post queue in FEvents until Take hands them out, oldest first.
 */
#include <kalot/vcl/platform/wayland/WaylandDisplay.h>

#include <fractional-scale-v1-client-protocol.h>
#include <poll.h>
#include <text-input-unstable-v3-client-protocol.h>
#include <unistd.h>
#include <viewporter-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kalot/vcl/core/SysUtils.h>
#include <kalot/vcl/platform/wayland/WaylandDecoration.h>
#include <kalot/vcl/platform/wayland/WaylandOutput.h>
#include <kalot/vcl/platform/wayland/WaylandSeat.h>
#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

namespace vcl::wayland {

namespace {

// Each ping is answered at once with its own serial, so the compositor keeps seeing the client as
// responsive.
const xdg_wm_base_listener WmBaseListener = {
    [](void*, xdg_wm_base* Base, uint32_t Serial) { xdg_wm_base_pong(Base, Serial); }};

const char* DisplayName() {
  const char* Name = std::getenv("WAYLAND_DISPLAY");
  // Used only in messages; wayland-0 is the name the client library uses when WAYLAND_DISPLAY is
  // unset.
  return Name && *Name ? Name : "wayland-0";
}

template <typename T>
T* Bind(wl_registry* Registry, uint32_t Name, const wl_interface* Interface, uint32_t Offered, uint32_t Wanted) {
  // Binds at the lower of the offered and wanted versions: a wl_compositor offered at 6 is bound
  // at 4, and one offered at 3 at 3.
  return static_cast<T*>(wl_registry_bind(Registry, Name, Interface, std::min(Offered, Wanted)));
}

}  // namespace

std::unique_ptr<TConnection> TConnection::Open() {
  // Without a runtime folder (and without an absolute WAYLAND_DISPLAY or an inherited socket)
  // the client library would only print an error of its own.
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* Socket = std::getenv("WAYLAND_SOCKET");
  const char* Name = std::getenv("WAYLAND_DISPLAY");
  if (!(Runtime && *Runtime) && !(Socket && *Socket) && !(Name && Name[0] == '/')) return nullptr;
  // A null name lets the client library choose between WAYLAND_SOCKET, WAYLAND_DISPLAY and
  // wayland-0 itself.
  wl_display* Display = wl_display_connect(nullptr);
  if (!Display) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<TConnection> C(new TConnection);
  C->FDisplay = Display;
  C->FStart = std::chrono::steady_clock::now();
  static const wl_registry_listener RegistryListener = {&TConnection::Global, &TConnection::GlobalRemove};
  C->FRegistry = wl_display_get_registry(Display);
  wl_registry_add_listener(C->FRegistry, &RegistryListener, C.get());
  // The globals, then what the bound ones tell at once (outputs' scales, seats' devices).
  C->Roundtrip();
  C->Roundtrip();
  // Only these three are required. Any other global may be missing, and its accessor then gives
  // null.
  const char* Missing = !C->FCompositor ? "wl_compositor" : !C->FShm ? "wl_shm" : !C->FWmBase ? "xdg_wm_base" : nullptr;
  if (Missing)
    throw EInvalidOperation(std::string("cannot show windows on Wayland display ") + DisplayName() +
                            ": the compositor offers no " + Missing);
  return C;
}

// The libdecor context goes first and the display last, after every object made on the connection
// has been destroyed.
TConnection::~TConnection() {
  FreeDecorator(FDecorator);
  FSeats.clear();
  FOutputs.clear();
  if (FDataDevices) wl_data_device_manager_destroy(FDataDevices);
  if (FFractionalScales) wp_fractional_scale_manager_v1_destroy(FFractionalScales);
  if (FViewporter) wp_viewporter_destroy(FViewporter);
  if (FTextInputs) zwp_text_input_manager_v3_destroy(FTextInputs);
  if (FDecorations) zxdg_decoration_manager_v1_destroy(FDecorations);
  if (FWmBase) xdg_wm_base_destroy(FWmBase);
  if (FShm) wl_shm_destroy(FShm);
  if (FCompositor) wl_compositor_destroy(FCompositor);
  if (FRegistry) wl_registry_destroy(FRegistry);
  wl_display_disconnect(FDisplay);
}

void TConnection::Global(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t Version) {
  auto* Self = static_cast<TConnection*>(Data);
  const std::string_view Kind = Interface;
  if (Kind == wl_compositor_interface.name) {
    Self->FCompositor = Bind<wl_compositor>(Registry, Name, &wl_compositor_interface, Version, 4);
  } else if (Kind == wl_shm_interface.name) {
    Self->FShm = Bind<wl_shm>(Registry, Name, &wl_shm_interface, Version, 1);
  } else if (Kind == xdg_wm_base_interface.name) {
    Self->FWmBase = Bind<xdg_wm_base>(Registry, Name, &xdg_wm_base_interface, Version, 2);
    xdg_wm_base_add_listener(Self->FWmBase, &WmBaseListener, Self);
  } else if (Kind == zxdg_decoration_manager_v1_interface.name) {
    Self->FDecorations =
        Bind<zxdg_decoration_manager_v1>(Registry, Name, &zxdg_decoration_manager_v1_interface, Version, 1);
  } else if (Kind == wl_data_device_manager_interface.name) {
    Self->FDataDevices = Bind<wl_data_device_manager>(Registry, Name, &wl_data_device_manager_interface, Version, 3);
    // A manager announced after some seats is handed to those seats here. Seats announced later
    // get it as they are made, below.
    for (const auto& Seat : Self->FSeats) Seat->TakeSelection(Self->FDataDevices);
  } else if (Kind == wl_subcompositor_interface.name) {
    // wl_subcompositor is not bound, only noted, because Decorator starts libdecor only when it is
    // there.
    Self->FSubsurfaces = true;
  } else if (Kind == wp_viewporter_interface.name) {
    Self->FViewporter = Bind<wp_viewporter>(Registry, Name, &wp_viewporter_interface, Version, 1);
  } else if (Kind == wp_fractional_scale_manager_v1_interface.name) {
    Self->FFractionalScales =
        Bind<wp_fractional_scale_manager_v1>(Registry, Name, &wp_fractional_scale_manager_v1_interface, Version, 1);
  } else if (Kind == zwp_text_input_manager_v3_interface.name) {
    Self->FTextInputs =
        Bind<zwp_text_input_manager_v3>(Registry, Name, &zwp_text_input_manager_v3_interface, Version, 1);
    for (const auto& Seat : Self->FSeats) Seat->TakeTextInput(Self->FTextInputs);
  } else if (Kind == wl_seat_interface.name) {
    Self->FSeats.push_back(std::make_unique<TSeat>(*Self, Registry, Name, Version));
    if (Self->FDataDevices) Self->FSeats.back()->TakeSelection(Self->FDataDevices);
    if (Self->FTextInputs) Self->FSeats.back()->TakeTextInput(Self->FTextInputs);
  } else if (Kind == wl_output_interface.name) {
    // Each output calls back when its state changes; this passes that on to OnOutputsChanged when
    // it is set.
    Self->FOutputs.push_back(std::make_unique<TOutput>(Registry, Name, Version, [Self] {
      if (Self->OnOutputsChanged) Self->OnOutputsChanged();
    }));
  }
}

// Seats and outputs may go at any time; the other globals stay while the compositor runs.
void TConnection::GlobalRemove(void* Data, wl_registry*, uint32_t Name) {
  auto* Self = static_cast<TConnection*>(Data);
  // The input seat is cleared before its seat is erased, so InputSeat never gives a freed seat.
  // Windows forget an output while its handle is still valid, before it is erased.
  for (const auto& S : Self->FSeats)
    if (S->Name() == Name && S.get() == Self->FInputSeat) Self->FInputSeat = nullptr;
  std::erase_if(Self->FSeats, [Name](const auto& S) { return S->Name() == Name; });
  const size_t Outputs = Self->FOutputs.size();
  for (const auto& O : Self->FOutputs)
    if (O->Name() == Name)
      for (TWaylandWindow* W : Self->FWindows) W->ForgetOutput(O->Handle());
  std::erase_if(Self->FOutputs, [Name](const auto& O) { return O->Name() == Name; });
  // The callback runs only when an output actually went; removing a seat or a name not held here
  // calls nothing.
  if (Self->FOutputs.size() != Outputs && Self->OnOutputsChanged) Self->OnOutputsChanged();
}

libdecor* TConnection::Decorator() {
  if (!FDecoratorStarted) {
    FDecoratorStarted = true;
    // Tried only once: without wl_subcompositor, or when libdecor fails, every later call gives
    // null without trying again.
    if (FSubsurfaces) FDecorator = NewDecorator(FDisplay);
    // It learns the globals and loads its plugin.
    if (FDecorator) Roundtrip();
  }
  return FDecorator;
}

uint64_t TConnection::Now() const {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count());
}

void TConnection::Roundtrip() {
  if (wl_display_roundtrip(FDisplay) < 0) Lost();
}

bool TConnection::Wait(int TimeoutMs, int WakeFd) {
  // prepare_read fails while events are already queued. Those are dispatched first, or the poll
  // below could sleep with work waiting.
  while (wl_display_prepare_read(FDisplay) != 0)
    if (wl_display_dispatch_pending(FDisplay) < 0) Lost();
  // EAGAIN means the socket's buffer is full and the rest goes at a later flush, so it does not
  // count as a loss.
  if (wl_display_flush(FDisplay) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(FDisplay);
    Lost();
  }
  pollfd Fds[2] = {{wl_display_get_fd(FDisplay), POLLIN, 0}, {WakeFd, POLLIN, 0}};
  // With WakeFd negative only the display is polled. A negative TimeoutMs makes poll wait without
  // end.
  const int Ready = poll(Fds, WakeFd >= 0 ? 2 : 1, TimeoutMs);
  // After prepare_read, every path ends in either read_events or cancel_read, as the library
  // requires. A timeout or a poll error cancels the read.
  if (Ready > 0 && Fds[0].revents) {
    if (wl_display_read_events(FDisplay) < 0) Lost();
  } else {
    wl_display_cancel_read(FDisplay);
  }
  if (wl_display_dispatch_pending(FDisplay) < 0) Lost();
  // Display events alone return false, even when some were dispatched.
  return Ready > 0 && WakeFd >= 0 && (Fds[1].revents & POLLIN);
}

void TConnection::Lost() const {
  // The loss of the compositor ends the program, as the loss of an X display does.
  const int Error = wl_display_get_error(FDisplay);
  std::fprintf(stderr, "%s: lost the connection to display %s (Wayland: %s); ending\n", program_invocation_short_name,
               DisplayName(), std::strerror(Error ? Error : EPIPE));
  std::fflush(nullptr);
  // _Exit skips destructors and atexit handlers, so the streams are flushed by hand just before
  // it.
  std::_Exit(1);
}

std::optional<TWindowEvent> TConnection::Take() {
  if (FEvents.empty()) return std::nullopt;
  TWindowEvent Event = std::move(FEvents.front());
  FEvents.pop_front();
  return Event;
}

void TConnection::RemoveWindow(TWaylandWindow* Window) {
  // OnWindowGone runs first, while the window is still listed. The seats then forget its surface,
  // so no focus they hold names it.
  if (OnWindowGone) OnWindowGone(Window);
  std::erase(FWindows, Window);
  for (auto& Seat : FSeats) Seat->Forget(Window->Surface());
  // Events of the window that the program has not taken go with it.
  std::erase_if(FEvents, [Window](const TWindowEvent& E) { return E.Window == Window; });
}

void TConnection::TextInputChanged() {
  for (const auto& Seat : FSeats) Seat->UpdateTextInput();
}

TWaylandWindow* TConnection::FindWindow(wl_surface* Surface) const {
  if (!Surface) return nullptr;
  for (TWaylandWindow* W : FWindows)
    if (W->Surface() == Surface) return W;
  return nullptr;
}

TSeat* TConnection::InputSeat() const {
  // Gives the seat of the latest input, else the first seat; it is null only when there are no
  // seats.
  return FInputSeat ? FInputSeat : FSeats.empty() ? nullptr : FSeats.front().get();
}

TOutput* TConnection::FindOutput(wl_output* Output) const {
  for (const auto& O : FOutputs)
    if (O->Handle() == Output) return O.get();
  return nullptr;
}

int TConnection::LargestOutputScale() const {
  int Scale = 1;
  // Starting at 1 means no outputs gives 1; outputs at scales 1 and 2 give 2.
  for (const auto& O : FOutputs) Scale = std::max(Scale, O->Scale());
  return Scale;
}

}  // namespace vcl::wayland
