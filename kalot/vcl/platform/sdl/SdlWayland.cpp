/*
 * Calls the Wayland client library through dlopen and dlsym, so that nothing links it. One
 * function ends the process when the connection behind a window has failed. The other opens a
 * connection of its own to find out whether the compositor offers a seat.
 */
#include <kalot/vcl/platform/sdl/SdlWayland.h>

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vcl::sdl {

void EndIfCompositorLost(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  // Only a window on SDL's Wayland subsystem has a Wayland display to ask.
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND) return;
  // The library SDL loaded stays loaded by SDL, so the function outlives the handle taken here.
  void* Library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (!Library) return;
  const auto GetError = reinterpret_cast<int (*)(void*)>(dlsym(Library, "wl_display_get_error"));
  dlclose(Library);  // only drops the reference that NOLOAD took
  if (!GetError || GetError(Info.info.wl.display) == 0) return;
  const char* Display = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "%s: lost the connection to display %s (Wayland); ending\n", program_invocation_short_name,
               Display && *Display ? Display : "wayland-0");
  std::fflush(nullptr);
  // _Exit skips destructors and atexit handlers, so all output streams are flushed by hand first.
  std::_Exit(1);
}

bool CompositorHasSeat() {
  void* Library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!Library) return true;
  const auto Connect = reinterpret_cast<void* (*)(const char*)>(dlsym(Library, "wl_display_connect"));
  const auto Marshal = reinterpret_cast<void* (*)(void*, uint32_t, const void*, uint32_t, uint32_t, ...)>(
      dlsym(Library, "wl_proxy_marshal_flags"));
  const auto Version = reinterpret_cast<uint32_t (*)(void*)>(dlsym(Library, "wl_proxy_get_version"));
  const auto AddListener =
      reinterpret_cast<int (*)(void*, void (**)(), void*)>(dlsym(Library, "wl_proxy_add_listener"));
  const auto Roundtrip = reinterpret_cast<int (*)(void*)>(dlsym(Library, "wl_display_roundtrip"));
  const auto Destroy = reinterpret_cast<void (*)(void*)>(dlsym(Library, "wl_proxy_destroy"));
  const auto Disconnect = reinterpret_cast<void (*)(void*)>(dlsym(Library, "wl_display_disconnect"));
  const void* RegistryInterface = dlsym(Library, "wl_registry_interface");
  bool HasSeat = true;
  // If any symbol is missing, no connection is made and HasSeat stays true; a null name connects
  // to the display that the environment names.
  void* Display =
      Connect && Marshal && Version && AddListener && Roundtrip && Destroy && Disconnect && RegistryInterface
          ? Connect(nullptr)
          : nullptr;
  if (Display) {
    // wl_display.get_registry (request 1) and the registry's events: global, global_remove.
    struct TRegistryListener {
      void (*Global)(void*, void*, uint32_t, const char*, uint32_t);
      void (*GlobalRemove)(void*, void*, uint32_t);
    };
    // Static because the listener's address is handed to the library and has to stay valid while
    // the registry proxy lives; the data pointer is the local Seat flag.
    static const TRegistryListener Listener = {[](void* Data, void*, uint32_t, const char* Interface, uint32_t) {
                                                 if (std::strcmp(Interface, "wl_seat") == 0)
                                                   *static_cast<bool*>(Data) = true;
                                               },
                                               [](void*, void*, uint32_t) {}};
    if (void* Registry = Marshal(Display, 1, RegistryInterface, Version(Display), 0, nullptr)) {
      bool Seat = false;
      AddListener(Registry, reinterpret_cast<void (**)()>(const_cast<TRegistryListener*>(&Listener)), &Seat);
      // The round trip returns once the compositor has answered, by which time it has announced
      // its globals; if the round trip fails, the answer stays true.
      if (Roundtrip(Display) >= 0) HasSeat = Seat;
      Destroy(Registry);
    }
    Disconnect(Display);
  }
  dlclose(Library);
  return HasSeat;
}

}  // namespace vcl::sdl
