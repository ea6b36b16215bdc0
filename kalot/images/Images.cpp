// The one place where the builder is chosen: the fast path, and the reference for the looks
// the fast path declines, or for every look while reference::ReferenceOnly() holds.
#include <kalot/images/Look.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <kalot/vcl/core/SysUtils.h>
#include <kalot/images/Fast.h>
#include <kalot/images/Reference.h>

namespace kalot {

using namespace vcl;

namespace images::reference {

namespace {

// -1 until the environment is first read.
std::atomic<int> ReferenceOnlySetting{-1};

}  // namespace

bool ReferenceOnly() {
  int Value = ReferenceOnlySetting.load();
  if (Value < 0) {
    const char* Variable = std::getenv("KALOT_REFERENCE");
    const int Requested = Variable && std::strcmp(Variable, "1") == 0;
    // A setting made meanwhile wins over the environment.
    ReferenceOnlySetting.compare_exchange_strong(Value, Requested);
    Value = ReferenceOnlySetting.load();
  }
  return Value == 1;
}

void SetReferenceOnly(bool Value) { ReferenceOnlySetting.store(Value ? 1 : 0); }

}  // namespace images::reference

namespace {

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
  if (!images::reference::ReferenceOnly() && images::fast::TryBuildFast(Look, Released, Pressed)) return;
  images::reference::BuildReference(Look, Released, Pressed);
}

}  // namespace kalot
