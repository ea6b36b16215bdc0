#pragma once
// Keys of the keyboard (xkbcommon's key symbols) as the class library's virtual-key codes.
#include <xkbcommon/xkbcommon.h>

#include <kalot/vcl/core/UITypes.h>

namespace vcl::wayland {

// The virtual-key code of a key symbol; 0 for keys that have none (their characters still
// arrive as text). Letters give their capital's code whatever the case.
TKey VirtualKey(xkb_keysym_t Sym);

}  // namespace vcl::wayland
