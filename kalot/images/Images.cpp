// The one place where the builder is chosen: the fast path, and the reference for the looks
// the fast path declines. KALOT_REFERENCE=1 in the environment sends every look to the
// reference, so that any program's pictures can be checked against it.
#include <kalot/images/Look.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <kalot/vcl/core/SysUtils.h>
#include <kalot/images/Fast.h>
#include <kalot/images/Reference.h>

namespace kalot {

using namespace vcl;

namespace {

bool ReferenceRequested() {
  static const bool Requested = [] {
    const char* Value = std::getenv("KALOT_REFERENCE");
    return Value && std::strcmp(Value, "1") == 0;
  }();
  return Requested;
}

void CheckLook(const TKalotLook& Look) {
  if (Look.Width < 2 || Look.Height < 2)
    throw EInvalidOperation("BuildImages: the look's size " + std::to_string(Look.Width) + "x" +
                            std::to_string(Look.Height) + " is below 2 by 2 pixels");
  if (Look.BevelWidth < 1 || Look.BevelWidth > MaxBevelWidth)
    throw EInvalidOperation("BuildImages: the look's bevel width " + std::to_string(Look.BevelWidth) +
                            " is outside 1.." + std::to_string(MaxBevelWidth));
}

}  // namespace

void BuildImages(const TKalotLook& Look, TBitmap& Released, TBitmap& Pressed) {
  CheckLook(Look);
  if (&Released == &Pressed)
    throw EInvalidOperation("BuildImages: the released and the pressed image must be two bitmaps, not the same one");
  if (!ReferenceRequested() && images::fast::BuildImages(Look, Released, Pressed)) return;
  images::reference::BuildImages(Look, Released, Pressed);
}

}  // namespace kalot
