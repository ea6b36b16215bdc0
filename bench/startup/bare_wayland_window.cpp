// The yardstick for KalotTester's start-up on Wayland: the least a client does to show a window
// of the tester's size (136 by 218, or WIDTH by HEIGHT as given) through shared memory, as the
// tester's window system does: an XDG toplevel, its first configure, one buffer filled and
// committed. It presents one frame and ends. Usage: bare_wayland_window [WIDTH HEIGHT]
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct TGlobals {
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  xdg_wm_base* WmBase = nullptr;
  bool Configured = false;
};

// Binds the globals a window needs; globals going away do not matter in its short life.
const wl_registry_listener RegistryListener = {
    [](void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t) {
      auto* G = static_cast<TGlobals*>(Data);
      const auto Is = [Interface](const wl_interface& I) { return std::strcmp(Interface, I.name) == 0; };
      if (Is(wl_compositor_interface))
        G->Compositor = static_cast<wl_compositor*>(wl_registry_bind(Registry, Name, &wl_compositor_interface, 4));
      else if (Is(wl_shm_interface))
        G->Shm = static_cast<wl_shm*>(wl_registry_bind(Registry, Name, &wl_shm_interface, 1));
      else if (Is(xdg_wm_base_interface))
        G->WmBase = static_cast<xdg_wm_base*>(wl_registry_bind(Registry, Name, &xdg_wm_base_interface, 1));
    },
    [](void*, wl_registry*, uint32_t) {}};

int Failed(const char* What) {
  std::fprintf(stderr, "bare_wayland_window: %s\n", What);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int Width = argc == 3 ? std::atoi(argv[1]) : 136, Height = argc == 3 ? std::atoi(argv[2]) : 218;
  if (Width < 1 || Height < 1 || Width > 8192 || Height > 8192) {
    std::fprintf(stderr, "usage: bare_wayland_window [WIDTH HEIGHT]\n");
    return 2;
  }
  wl_display* Display = wl_display_connect(nullptr);
  if (!Display) return Failed("cannot connect to the Wayland compositor");
  TGlobals G;
  wl_registry* Registry = wl_display_get_registry(Display);
  wl_registry_add_listener(Registry, &RegistryListener, &G);
  wl_display_roundtrip(Display);
  if (!G.Compositor || !G.Shm || !G.WmBase) return Failed("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
  wl_surface* Surface = wl_compositor_create_surface(G.Compositor);
  xdg_surface* XdgSurface = xdg_wm_base_get_xdg_surface(G.WmBase, Surface);
  const xdg_surface_listener SurfaceListener = {[](void* Data, xdg_surface* S, uint32_t Serial) {
    xdg_surface_ack_configure(S, Serial);
    static_cast<TGlobals*>(Data)->Configured = true;
  }};
  xdg_surface_add_listener(XdgSurface, &SurfaceListener, &G);
  xdg_toplevel* Toplevel = xdg_surface_get_toplevel(XdgSurface);
  xdg_toplevel_set_title(Toplevel, "Bare");
  wl_surface_commit(Surface);
  while (!G.Configured)
    if (wl_display_dispatch(Display) < 0) return Failed("lost the compositor");
  // The name is the one the start-up benchmark's preloaded library watches for.
  const size_t Bytes = size_t(Width) * size_t(Height) * 4;
  const int Fd = memfd_create("kalot-frame", MFD_CLOEXEC);
  if (Fd < 0 || ftruncate(Fd, off_t(Bytes)) != 0) return Failed("cannot make a buffer");
  void* Map = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  if (Map == MAP_FAILED) return Failed("cannot map the buffer");
  std::fill_n(static_cast<uint32_t*>(Map), size_t(Width) * size_t(Height), 0xC0C0C0u);
  wl_shm_pool* Pool = wl_shm_create_pool(G.Shm, Fd, int32_t(Bytes));
  wl_buffer* Buffer = wl_shm_pool_create_buffer(Pool, 0, Width, Height, Width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_surface_attach(Surface, Buffer, 0, 0);
  wl_surface_damage_buffer(Surface, 0, 0, Width, Height);
  wl_surface_commit(Surface);
  wl_display_flush(Display);
  wl_buffer_destroy(Buffer);
  wl_shm_pool_destroy(Pool);
  munmap(Map, Bytes);
  close(Fd);
  xdg_toplevel_destroy(Toplevel);
  xdg_surface_destroy(XdgSurface);
  wl_surface_destroy(Surface);
  wl_display_disconnect(Display);
  return 0;
}
