#pragma once
// What the interfaces of the objects share: the object a find callback gave, what it says of
// itself, the tables of each interface (AtSpiObjects.cpp, AtSpiText.cpp), each made of its
// members' handlers (AtSpiMembers.h).
#include <systemd/sd-bus.h>

#include <kalot/vcl/access/AtSpiBridge.h>
#include <kalot/vcl/access/AtSpiMembers.h>

namespace vcl::atspi {

// The node that a find callback gave as Found (NodeOf), and back.
void* FoundOf(const TNode& Node);
TBridge& Bridge();
// What the node says of itself (the application: its title).
TAccessibleInfo InfoOf(const TNode& Node);
// The control's rectangle in the coordinates asked for (screen, window or parent).
TRect Extents(const TControl& C, uint32_t Coords);

extern const sd_bus_vtable AccessibleTable[], ApplicationTable[], ComponentTable[], ActionTable[], TextTable[],
    EditableTextTable[], CacheTable[];

}  // namespace vcl::atspi
