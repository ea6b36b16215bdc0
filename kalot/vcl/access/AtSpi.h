#pragma once
// The bridge to the AT-SPI2 accessibility bus (library vcl_access), through which screen
// readers and test robots find, read and work the application's forms and controls.

namespace vcl {

// Puts the application's forms and controls on the accessibility bus when the session has one
// and accessibility is switched on (org.a11y.Status), or AT_SPI_BUS_ADDRESS names the bus;
// waits for it otherwise, connecting when it is switched on and letting go when it is switched
// off (no session bus: nothing at all). Call it before Application->Run,
// before or after Application->SetWindowSystem: the bridge wakes whichever window system is
// installed. It never waits for the bus: connecting, registering and answering happen in the
// application's loop.
void EnableAccessibility();

}  // namespace vcl
