// Gives a headless Wayland compositor's seat a pointer, so that its windows get pointer events
// (a compositor without input devices offers its clients no pointer, and then moves of its own
// cursor reach nobody): a virtual pointer of the wlroots protocol, held until the program is
// ended. Prints "ready" once the compositor has it.
//   kalot_wayland_pointer      on the compositor WAYLAND_DISPLAY names
#include <wayland-client.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The requests of zwlr_virtual_pointer_manager_v1 and zwlr_virtual_pointer_v1 (version 1),
// in their order; this program sends only create_virtual_pointer and the destructors.
extern const wl_interface VirtualPointerInterface;
const wl_interface* CreateTypes[] = {&wl_seat_interface, &VirtualPointerInterface};
const wl_message ManagerRequests[] = {{"create_virtual_pointer", "?on", CreateTypes}, {"destroy", "", nullptr}};
const wl_interface* NoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message PointerRequests[] = {{"motion", "uff", NoTypes},   {"motion_absolute", "uuuuu", NoTypes},
                                      {"button", "uuu", NoTypes},   {"axis", "uuf", NoTypes},
                                      {"frame", "", nullptr},       {"axis_source", "u", NoTypes},
                                      {"axis_stop", "uu", NoTypes}, {"axis_discrete", "uufi", NoTypes},
                                      {"destroy", "", nullptr}};
const wl_interface ManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, ManagerRequests, 0, nullptr};
const wl_interface VirtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, PointerRequests, 0, nullptr};

struct TGlobals {
  wl_seat* Seat = nullptr;
  wl_proxy* Manager = nullptr;
};

void Global(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t) {
  auto* G = static_cast<TGlobals*>(Data);
  if (std::strcmp(Interface, wl_seat_interface.name) == 0 && !G->Seat)
    G->Seat = static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, 1));
  else if (std::strcmp(Interface, ManagerInterface.name) == 0)
    G->Manager = static_cast<wl_proxy*>(wl_registry_bind(Registry, Name, &ManagerInterface, 1));
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

void Quit(int) {}

}  // namespace

int main() {
  wl_display* Display = wl_display_connect(nullptr);
  if (!Display) {
    std::fprintf(stderr, "kalot_wayland_pointer: cannot connect to the Wayland compositor\n");
    return 1;
  }
  TGlobals G;
  const wl_registry_listener Listener = {Global, GlobalRemove};
  wl_registry* Registry = wl_display_get_registry(Display);
  wl_registry_add_listener(Registry, &Listener, &G);
  wl_display_roundtrip(Display);
  if (!G.Seat || !G.Manager) {
    std::fprintf(stderr, "kalot_wayland_pointer: the compositor offers no %s\n",
                 G.Seat ? ManagerInterface.name : "seat");
    return 1;
  }
  wl_proxy* Pointer = wl_proxy_marshal_flags(G.Manager, 0, &VirtualPointerInterface, 1, 0, G.Seat, nullptr);
  wl_display_roundtrip(Display);
  std::printf("ready\n");
  std::fflush(stdout);
  std::signal(SIGTERM, Quit);
  std::signal(SIGINT, Quit);
  pause();
  wl_proxy_marshal_flags(Pointer, 8, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_proxy_marshal_flags(G.Manager, 1, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_seat_destroy(G.Seat);
  wl_registry_destroy(Registry);
  wl_display_disconnect(Display);
  return 0;
}
