#pragma once
// Keys on their way to the focused control pass the registry's device event controller first,
// so that a screen reader hears them and can keep its own commands from the control.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

#include <kalot/vcl/controls/Accessibility.h>

namespace vcl::atspi {

// How long a key may wait for the registry's verdict before the control gets it anyway. A
// registry on an idle machine answers in about a millisecond; a screen reader under load may
// take several hundred (Orca took over 300 ms on a busy machine). A key that goes on before its
// verdict moves the focus while the screen reader is still presenting the key: it then finds
// the new focus itself and says nothing when it hears of it. One second keeps that order under
// load; the loop itself never waits on it (the key waits, painting and the bus go on), and a
// registry that misses the bound is not waited for again until it answers.
constexpr uint64_t KeyVerdictBound = 1000;

// The key event as the registry's device event controller reads it: (uiiiisb), type, keysym,
// hardware code, modifiers, time, text, whether it types text. (The listeners' side of the
// interface is described with unsigned codes, but the registry reads these as 32-bit signed
// integers, else as 16-bit ones, and refuses anything else.)
struct TDeviceKeyEvent {
  uint32_t Type = 0;  // 0 pressed, 1 released
  int32_t KeySym = 0;
  int32_t HardwareCode = 0;
  int32_t Modifiers = 0;
  int32_t Time = 0;
  std::string Text;
  bool IsText = false;
};
// The X keysym, the keycode of a PC keyboard and the name or text of a key.
TDeviceKeyEvent DeviceKeyEvent(const TAccessibleKey& Key);

// One key asked about at a time; the others wait behind it in the application.
class TKeyForwarder {
public:
  TKeyForwarder() = default;
  TKeyForwarder(const TKeyForwarder&) = delete;
  TKeyForwarder& operator=(const TKeyForwarder&) = delete;
  ~TKeyForwarder() { Reset(); }

  // Bus: the accessibility bus once registered, else null (keys pass at once).
  TKeyVerdict Offer(sd_bus* Bus, uint64_t Serial, const TAccessibleKey& Key, uint64_t Now);
  int MillisecondsToVerdict(uint64_t Now) const;
  // Whether the registry let a key wait out the bound and has not answered since.
  bool Late() const { return FLate; }
  // The connection goes: forget the call in flight.
  void Reset();

private:
  static int OnReply(sd_bus_message* Reply, void* Self, sd_bus_error* Error);

  sd_bus_slot* FCall = nullptr;  // the question in flight
  uint64_t FSerial = 0;  // the key it is about
  uint64_t FDue = 0;  // when that key goes to the control anyway
  bool FLate = false;  // the registry let a key wait out the bound: keys pass until it answers
  bool FAnswered = false;
  bool FConsumed = false;
};

}  // namespace vcl::atspi
