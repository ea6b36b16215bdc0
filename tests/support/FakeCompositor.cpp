/*
 * A Wayland server for tests that runs on its own thread and offers the compositor, xdg shell and
 * seat globals, plus viewporter and fractional scale when asked. Every request of every object
 * goes through one generic dispatcher, and only the requests that matter here are acted on. Each
 * shm buffer committed to the toplevel or popup surface is copied into a TCommit. The test thread
 * reaches the server only through Run, which queues tasks for the compositor thread, and through
 * Commits, both guarded by Lock. A test calls Connect to get a client socket, queues events with
 * Click and SetPreferredScale, and blocks in WaitCommit until a matching frame arrives or the wait
 * times out.
 */
#include "FakeCompositor.h"

#include <fcntl.h>
#include <fractional-scale-v1-server-protocol.h>
#include <sys/socket.h>
#include <unistd.h>
#include <viewporter-server-protocol.h>
#include <wayland-server.h>
#include <xdg-shell-server-protocol.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>

namespace testing_wayland {

namespace {

// Double-buffered state of one surface: the Pending values take effect only in Commit. Width and
// Height stay -1 until a viewport destination is set and committed.
struct TSurfaceState {
  wl_resource* Buffer = nullptr;  // attached, not yet committed
  bool Attached = false;
  int Scale = 1, PendingScale = 1;
  int Width = -1, Height = -1, PendingWidth = -1, PendingHeight = -1;  // the viewport's destination
};

}  // namespace

// Every request goes through one dispatcher: new objects are made with it too, "destroy" and
// "release" end theirs, and the few requests that matter here are known by name.
struct TFakeCompositor::TState {
  // Made in the member initializer; the constructor throws if this is null.
  wl_display* Display = wl_display_create();
  std::thread Thread;
  std::atomic<bool> Stop{false};

  // Shared with the test's thread.
  std::mutex Lock;
  std::condition_variable Committed;
  std::vector<TCommit> Commits;
  // Filled by Run from any thread; the compositor thread swaps the whole list out and runs it.
  std::vector<std::function<void()>> Tasks;

  // The compositor's thread only.
  std::map<wl_resource*, TSurfaceState> Surfaces;
  std::map<wl_resource*, wl_resource*> Roles;  // xdg_surface, viewport, fractional scale -> surface
  std::vector<wl_resource*> Scales;  // fractional-scale objects
  // Only the most recent get_toplevel is tracked, so the server knows a single toplevel.
  wl_resource* XdgSurface = nullptr;
  wl_resource* Toplevel = nullptr;
  wl_resource* Pointer = nullptr;
  wl_resource* PopupXdgSurface = nullptr;
  wl_resource* Popup = nullptr;
  // The anchor x and y of each positioner. get_popup copies the positioner's anchor into
  // PopupAnchor, so later changes to that positioner do not move the popup.
  std::map<wl_resource*, std::pair<int, int>> Anchors;  // of positioners
  std::pair<int, int> PopupAnchor;
  bool Configured = false, PopupConfigured = false;
  // Zero means no preferred scale was set. Otherwise it is the numerator over 120 that the
  // fractional scale protocol uses.
  int Preferred = 0;
  // Starts at 1 and is advanced by each configure, pointer enter and button event.
  uint32_t Serial = 1;

  wl_resource* SurfaceOf(wl_resource* Role) const {
    auto It = Roles.find(Role);
    return It == Roles.end() ? nullptr : It->second;
  }
  wl_resource* ToplevelSurface() const { return SurfaceOf(XdgSurface); }

  static int Dispatch(const void*, void* Target, uint32_t, const wl_message* Message, wl_argument* Args);
  static void Destroyed(wl_resource* Resource);
  void Request(wl_resource* Resource, std::string_view Name, const wl_message* Message, wl_argument* Args);
  void Commit(wl_resource* Surface);
  void Forget(wl_resource* Resource);

  // Bound globals and new objects alike get Dispatch, Destroyed and this state as user data, which
  // is how every object reaches Request and Forget.
  wl_resource* Make(wl_client* Client, const wl_interface* Interface, int Version, uint32_t Id) {
    wl_resource* R = wl_resource_create(Client, Interface, Version, Id);
    wl_resource_set_dispatcher(R, &Dispatch, nullptr, this, &Destroyed);
    return R;
  }
};

namespace {

void Bind(wl_client* Client, void* Data, uint32_t Version, uint32_t Id, const wl_interface* Interface);

}  // namespace

// Walks the signature letter by letter. '?' and version digits are not arguments, so they do not
// advance Index. For each 'n', the new resource is made before Request runs, with the interface
// from the message's types at that index and the parent's version, and it is stored in .o.
// Example: get_xdg_surface "no" makes an xdg_surface at index 0, and index 1 is the wl_surface.
int TFakeCompositor::TState::Dispatch(const void*, void* Target, uint32_t, const wl_message* Message,
                                      wl_argument* Args) {
  auto* Resource = static_cast<wl_resource*>(Target);
  auto* Self = static_cast<TState*>(wl_resource_get_user_data(Resource));
  // New objects of the request, of the interfaces the message names.
  int Index = 0;
  for (const char* S = Message->signature; *S; ++S) {
    if (*S == '?' || (*S >= '0' && *S <= '9')) continue;
    if (*S == 'n')
      Args[Index].o = reinterpret_cast<wl_object*>(Self->Make(wl_resource_get_client(Resource), Message->types[Index],
                                                              wl_resource_get_version(Resource), Args[Index].n));
    ++Index;
  }
  Self->Request(Resource, Message->name, Message, Args);
  return 0;
}

// libwayland calls this for any resource that ends, including every resource of a client that
// disconnects.
void TFakeCompositor::TState::Destroyed(wl_resource* Resource) {
  static_cast<TState*>(wl_resource_get_user_data(Resource))->Forget(Resource);
}

// Removes the resource from every table and clears any pending Buffer that pointed at it, so
// Commit never reads a destroyed buffer. Losing the popup's xdg_surface resets PopupConfigured, so
// the next popup gets its own configure.
void TFakeCompositor::TState::Forget(wl_resource* Resource) {
  Surfaces.erase(Resource);
  Roles.erase(Resource);
  std::erase(Scales, Resource);
  for (auto& [Surface, State] : Surfaces)
    if (State.Buffer == Resource) State.Buffer = nullptr;
  if (Resource == XdgSurface) XdgSurface = nullptr;
  if (Resource == Toplevel) Toplevel = nullptr;
  if (Resource == Pointer) Pointer = nullptr;
  if (Resource == PopupXdgSurface) {
    PopupXdgSurface = nullptr;
    PopupConfigured = false;
  }
  if (Resource == Popup) Popup = nullptr;
  Anchors.erase(Resource);
}

// Requests are matched by interface name and request name; any other request is ignored. "destroy"
// or "release" on any interface destroys the resource, which ends in Forget.
void TFakeCompositor::TState::Request(wl_resource* Resource, std::string_view Name, const wl_message*,
                                      wl_argument* Args) {
  const std::string_view Kind = wl_resource_get_class(Resource);
  auto New = [&](int I) { return reinterpret_cast<wl_resource*>(Args[I].o); };
  auto Object = [&](int I) { return reinterpret_cast<wl_resource*>(Args[I].o); };
  if (Name == "destroy" || Name == "release") {
    wl_resource_destroy(Resource);
  } else if (Kind == "wl_compositor" && Name == "create_surface") {
    Surfaces[New(0)] = {};
  } else if (Kind == "wl_surface" && Name == "attach") {
    // A null attach still sets Attached. Commit then finds no shm buffer and records nothing.
    Surfaces[Resource].Buffer = Object(0);
    Surfaces[Resource].Attached = true;
  } else if (Kind == "wl_surface" && Name == "set_buffer_scale") {
    Surfaces[Resource].PendingScale = Args[0].i;
  } else if (Kind == "wl_surface" && Name == "commit") {
    Commit(Resource);
  } else if (Kind == "xdg_wm_base" && Name == "get_xdg_surface") {
    Roles[New(0)] = Object(1);
  } else if (Kind == "xdg_surface" && Name == "get_toplevel") {
    XdgSurface = Resource;
    Toplevel = New(0);
  } else if (Kind == "xdg_positioner" && Name == "set_anchor_rect") {
    Anchors[Resource] = {Args[0].i, Args[1].i};
  } else if (Kind == "xdg_surface" && Name == "get_popup") {
    PopupXdgSurface = Resource;
    Popup = New(0);
    // Object(2) is the positioner. If no anchor rect was set on it, operator[] yields (0, 0).
    PopupAnchor = Anchors[Object(2)];
  } else if (Kind == "wp_viewporter" && Name == "get_viewport") {
    Roles[New(0)] = Object(1);
  } else if (Kind == "wp_viewport" && Name == "set_destination") {
    // A destination sent on a viewport that is no longer in Roles is dropped.
    if (auto It = Roles.find(Resource); It != Roles.end()) {
      Surfaces[It->second].PendingWidth = Args[0].i;
      Surfaces[It->second].PendingHeight = Args[1].i;
    }
  } else if (Kind == "wp_fractional_scale_manager_v1" && Name == "get_fractional_scale") {
    // Fractional scale objects are not tied to a surface, so a preferred scale goes to all of
    // them.
    Scales.push_back(New(0));
  } else if (Kind == "wl_seat" && Name == "get_pointer") {
    Pointer = New(0);
  }
}

// Applies the pending scale and destination first, so both the configure and the recorded commit
// see this commit's values.
void TFakeCompositor::TState::Commit(wl_resource* Surface) {
  TSurfaceState& S = Surfaces[Surface];
  S.Scale = S.PendingScale;
  S.Width = S.PendingWidth;
  S.Height = S.PendingHeight;
  // Example: on the toplevel's first commit with Preferred 180, preferred_scale(180) goes to every
  // scale object, then a 0×0 toplevel configure that leaves the size to the client, then the
  // xdg_surface configure with the next serial.
  if (Surface == ToplevelSurface() && !Configured) {
    // The first commit asks for the configure; the preferred scale comes before it.
    Configured = true;
    if (Preferred)
      for (wl_resource* R : Scales) wp_fractional_scale_v1_send_preferred_scale(R, uint32_t(Preferred));
    wl_array States;
    wl_array_init(&States);
    xdg_toplevel_send_configure(Toplevel, 0, 0, &States);
    wl_array_release(&States);
    xdg_surface_send_configure(XdgSurface, Serial++);
  }
  if (Surface == SurfaceOf(PopupXdgSurface) && Popup && !PopupConfigured) {
    PopupConfigured = true;
    xdg_popup_send_configure(Popup, PopupAnchor.first, PopupAnchor.second, 1, 1);
    xdg_surface_send_configure(PopupXdgSurface, Serial++);
  }
  // A commit without a new attach records nothing and releases nothing.
  if (!S.Attached) return;
  S.Attached = false;
  wl_resource* Buffer = S.Buffer;
  wl_shm_buffer* Shm = Buffer ? wl_shm_buffer_get(Buffer) : nullptr;
  if (!Shm) return;
  const bool Popup = Surface == SurfaceOf(PopupXdgSurface);
  if (Surface == ToplevelSurface() || Popup) {
    TCommit C;
    C.Popup = Popup;
    if (Popup) std::tie(C.AnchorX, C.AnchorY) = PopupAnchor;
    C.Width = wl_shm_buffer_get_width(Shm);
    C.Height = wl_shm_buffer_get_height(Shm);
    C.BufferScale = S.Scale;
    C.DestinationWidth = S.Width;
    C.DestinationHeight = S.Height;
    const int Stride = wl_shm_buffer_get_stride(Shm);
    wl_shm_buffer_begin_access(Shm);
    const auto* Data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(Shm));
    // Copies row by row because the stride may be wider than Width×4. Each pixel is taken as four
    // bytes.
    C.Pixels.resize(size_t(C.Width) * size_t(C.Height));
    for (int Y = 0; Y < C.Height; ++Y)
      std::memcpy(C.Pixels.data() + size_t(Y) * size_t(C.Width), Data + size_t(Y) * size_t(Stride),
                  size_t(C.Width) * 4);
    wl_shm_buffer_end_access(Shm);
    // Drops the top byte of each 32-bit pixel, so tests compare colours whatever the alpha or
    // padding byte holds.
    for (uint32_t& P : C.Pixels) P &= 0xFFFFFFu;
    std::lock_guard<std::mutex> Guard(Lock);
    Commits.push_back(std::move(C));
    Committed.notify_all();
  }
  // Sent for any shm buffer, recorded or not, so the client can reuse it.
  wl_buffer_send_release(Buffer);
}

namespace {

void Bind(wl_client* Client, void* Data, uint32_t Version, uint32_t Id, const wl_interface* Interface) {
  auto* Self = static_cast<TFakeCompositor::TState*>(Data);
  wl_resource* R = Self->Make(Client, Interface, int(Version), Id);
  // The seat announces only a pointer. The name is sent only to clients that bound a version that
  // has the name event.
  if (Interface == &wl_seat_interface) {
    wl_seat_send_capabilities(R, WL_SEAT_CAPABILITY_POINTER);
    if (Version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(R, "seat0");
  }
}

// Adapts Bind to the global bind callback, with the interface passed as a template argument.
template <const wl_interface* Interface>
void BindOne(wl_client* Client, void* Data, uint32_t Version, uint32_t Id) {
  Bind(Client, Data, Version, Id, Interface);
}

}  // namespace

TFakeCompositor::TFakeCompositor(bool Fractional) : FState(std::make_unique<TState>()) {
  TState& S = *FState;
  if (!S.Display) throw std::runtime_error("cannot make a Wayland display");
  wl_display_init_shm(S.Display);
  wl_global_create(S.Display, &wl_compositor_interface, 4, &S, &BindOne<&wl_compositor_interface>);
  wl_global_create(S.Display, &xdg_wm_base_interface, 2, &S, &BindOne<&xdg_wm_base_interface>);
  wl_global_create(S.Display, &wl_seat_interface, 5, &S, &BindOne<&wl_seat_interface>);
  if (Fractional) {
    wl_global_create(S.Display, &wp_viewporter_interface, 1, &S, &BindOne<&wp_viewporter_interface>);
    wl_global_create(S.Display, &wp_fractional_scale_manager_v1_interface, 1, &S,
                     &BindOne<&wp_fractional_scale_manager_v1_interface>);
  }
  // S lives in FState, which outlives the thread because the destructor joins the thread first.
  // The 5 ms dispatch timeout bounds how long Stop and queued tasks wait. Tasks run outside the
  // lock, and the flush sends the events they queued.
  S.Thread = std::thread([&S] {
    wl_event_loop* Loop = wl_display_get_event_loop(S.Display);
    while (!S.Stop) {
      wl_event_loop_dispatch(Loop, 5);
      std::vector<std::function<void()>> Tasks;
      {
        std::lock_guard<std::mutex> Guard(S.Lock);
        Tasks.swap(S.Tasks);
      }
      for (auto& Task : Tasks) Task();
      wl_display_flush_clients(S.Display);
    }
  });
}

// The thread is stopped before the display is touched, and clients are destroyed before the
// display.
TFakeCompositor::~TFakeCompositor() {
  FState->Stop = true;
  FState->Thread.join();
  wl_display_destroy_clients(FState->Display);
  wl_display_destroy(FState->Display);
}

// The task runs on the compositor thread after the next dispatch pass, in queue order.
void TFakeCompositor::Run(std::function<void()> Task) {
  std::lock_guard<std::mutex> Guard(FState->Lock);
  FState->Tasks.push_back(std::move(Task));
}

// The client is created on the compositor thread, and the wait ensures it exists before the other
// end of the socket is returned. The caller owns that end.
int TFakeCompositor::Connect() {
  int Fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, Fds) != 0) throw std::runtime_error("socketpair failed");
  fcntl(Fds[0], F_SETFD, FD_CLOEXEC);
  std::mutex Done;
  std::condition_variable Made;
  bool Ready = false;
  Run([&] {
    wl_client_create(FState->Display, Fds[0]);
    std::lock_guard<std::mutex> Guard(Done);
    Ready = true;
    Made.notify_all();
  });
  std::unique_lock<std::mutex> Wait(Done);
  Made.wait(Wait, [&] { return Ready; });
  return Fds[1];
}

// Stored for toplevels whose first commit is still to come, and sent now to every existing scale
// object.
void TFakeCompositor::SetPreferredScale(int Numerator) {
  Run([S = FState.get(), Numerator] {
    S->Preferred = Numerator;
    for (wl_resource* R : S->Scales) wp_fractional_scale_v1_send_preferred_scale(R, uint32_t(Numerator));
  });
}

// Sends an enter at surface-local X, Y, then a left-button press, each in its own frame. Does
// nothing until the client has a pointer and a toplevel surface.
void TFakeCompositor::Click(double X, double Y) {
  Run([S = FState.get(), X, Y] {
    wl_resource* Surface = S->ToplevelSurface();
    if (!S->Pointer || !Surface) return;
    wl_pointer_send_enter(S->Pointer, S->Serial++, Surface, wl_fixed_from_double(X), wl_fixed_from_double(Y));
    wl_pointer_send_frame(S->Pointer);
    wl_pointer_send_button(S->Pointer, S->Serial++, 0, 0x110 /* BTN_LEFT */, WL_POINTER_BUTTON_STATE_PRESSED);
    wl_pointer_send_frame(S->Pointer);
  });
}

// Checks every commit recorded so far, not only new ones, so a commit that arrived before the call
// still counts. Returns a copy of the first match, or nullopt when the wait times out.
std::optional<TCommit> TFakeCompositor::WaitCommit(const std::function<bool(const TCommit&)>& Wanted, int TimeoutMs) {
  std::unique_lock<std::mutex> Guard(FState->Lock);
  std::optional<TCommit> Found;
  FState->Committed.wait_for(Guard, std::chrono::milliseconds(TimeoutMs), [&] {
    for (const TCommit& C : FState->Commits)
      if (Wanted(C)) {
        Found = C;
        return true;
      }
    return false;
  });
  return Found;
}

}  // namespace testing_wayland
