#pragma once
// The window system of our own for Wayland (library vcl_wayland). Nothing outside its
// implementation sees Wayland.
#include <kalot/vcl/core/Cpp20.h>

#include <memory>

#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl {

// A window system that speaks Wayland to the compositor WAYLAND_DISPLAY names, with shared-
// memory buffers (no GL). Forms are drawn at Scale, a factor from 1 to 8 in quarter steps, or
// with Scale 0 at KALOT_SCALE, else at the scale of the compositor's outputs, followed live: a
// window whose output changes its scale, or that moves to an output of another scale, tells
// its form to rescale. Nothing when no compositor can be reached; EInvalidOperation when one
// is reached but lacks what a window needs (a compositor, shared memory, the XDG shell), and
// EConvertError for a malformed KALOT_SCALE.
std::unique_ptr<TWindowSystem> CreateWaylandWindowSystem(double Scale = 0);

}  // namespace vcl
