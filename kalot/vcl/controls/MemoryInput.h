#pragma once
// Mouse input for the in-memory window system as a person gives it, for tests, screenshots and
// examples: a click on a control is the pointer moving to the control's centre, the left
// button going down there and coming up again.
#include <kalot/vcl/core/Cpp20.h>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/platform/MemoryWindow.h>

namespace vcl {

// Posts a click at the centre of Control to its form's window (the first window when the
// control has none).
void PostClick(TMemoryWindowSystem& System, const TControl& Control);
// The same without the release: the button stays held.
void PostPress(TMemoryWindowSystem& System, const TControl& Control);

}  // namespace vcl
