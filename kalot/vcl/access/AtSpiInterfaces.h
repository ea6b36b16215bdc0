#pragma once
// What the interfaces of the objects share: the object a find callback gave, the answers, the
// tables of each interface (AtSpiObjects.cpp, AtSpiText.cpp).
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

// Answers Call with what Fill appends.
template <class F>
int ReplyWith(sd_bus_message* Call, F&& Fill) {
  sd_bus_message* Reply = nullptr;
  int R = sd_bus_message_new_method_return(Call, &Reply);
  if (R >= 0) R = Fill(Reply);
  if (R >= 0) R = sd_bus_send(nullptr, Reply, nullptr);
  sd_bus_message_unref(Reply);
  return R;
}

int AppendEmptyDictionary(sd_bus_message* M);

// A method's handler and a property's getter; Found is the object (NodeOf). The body runs
// Guarded.
#define KALOT_METHOD(Name)                                                            \
  int Name##Body(sd_bus_message* Call, void* Found, sd_bus_error* Error);             \
  int Name(sd_bus_message* Call, void* Found, sd_bus_error* Error) {                  \
    return Guarded(Error, [&] { return Name##Body(Call, Found, Error); });            \
  }                                                                                   \
  int Name##Body([[maybe_unused]] sd_bus_message* Call, [[maybe_unused]] void* Found, \
                 [[maybe_unused]] sd_bus_error* Error)
#define KALOT_GETTER(Name)                                                                                            \
  int Name##Body(sd_bus_message* Reply, void* Found, sd_bus_error* Error);                                            \
  int Name(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Found, sd_bus_error* Error) { \
    return Guarded(Error, [&] { return Name##Body(Reply, Found, Error); });                                           \
  }                                                                                                                   \
  int Name##Body([[maybe_unused]] sd_bus_message* Reply, [[maybe_unused]] void* Found,                                \
                 [[maybe_unused]] sd_bus_error* Error)

extern const sd_bus_vtable AccessibleTable[], ApplicationTable[], ComponentTable[], ActionTable[], TextTable[],
    EditableTextTable[], CacheTable[];

}  // namespace vcl::atspi
