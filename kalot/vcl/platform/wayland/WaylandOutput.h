#pragma once
// An output of the compositor and its integer scale.
#include <wayland-client.h>

#include <cstdint>
#include <functional>

namespace vcl::wayland {

class TOutput {
public:
  // Binds the global Name; Changed is called when the output's scale changes once it is known.
  TOutput(wl_registry* Registry, uint32_t Name, uint32_t Version, std::function<void()> Changed);
  ~TOutput();
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;
  uint32_t Name() const { return FName; }
  wl_output* Handle() const { return FOutput; }
  int Scale() const { return FScale; }

private:
  static const wl_output_listener Listener;
  wl_output* FOutput;
  uint32_t FName;
  int FScale = 1;  // as of the last done event
  int FPendingScale = 1;
  std::function<void()> FChanged;
};

}  // namespace vcl::wayland
