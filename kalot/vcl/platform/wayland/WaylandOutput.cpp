/*
 * Binds a compositor output and follows its integer scale. A scale event only stages the new
 * value. The done event that closes each batch of events commits it, and calls the change callback
 * only when the committed scale differs from the one before.
 */
#include <kalot/vcl/platform/wayland/WaylandOutput.h>

#include <algorithm>

#include <kalot/vcl/platform/ScreenScale.h>

namespace vcl::wayland {

const wl_output_listener TOutput::Listener = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
    [](void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {},
    [](void* Data, wl_output*) {
      auto* Self = static_cast<TOutput*>(Data);
      // A batch that repeats the current scale, or carries no scale at all, notifies nobody.
      if (Self->FPendingScale == Self->FScale) return;
      Self->FScale = Self->FPendingScale;
      if (Self->FChanged) Self->FChanged();
    },
    [](void* Data, wl_output*, int32_t Factor) {
      // A zero or negative factor reads as 1, and factors above MaxScale are capped.
      static_cast<TOutput*>(Data)->FPendingScale = std::clamp(int(Factor), 1, MaxScale);
    },
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
#endif
};

// Binds at most version 3, which brings scale and done events.
TOutput::TOutput(wl_registry* Registry, uint32_t Name, uint32_t Version, std::function<void()> Changed)
    : FOutput(static_cast<wl_output*>(
          wl_registry_bind(Registry, Name, &wl_output_interface, std::min<uint32_t>(Version, 3)))),
      FName(Name),
      FChanged(std::move(Changed)) {
  wl_output_add_listener(FOutput, &Listener, this);
}

TOutput::~TOutput() {
  // Release, from its version on, tells the compositor to free the output. Before it, only the
  // client's proxy can be destroyed.
  if (wl_output_get_version(FOutput) >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(FOutput);
  else wl_output_destroy(FOutput);
}

}  // namespace vcl::wayland
