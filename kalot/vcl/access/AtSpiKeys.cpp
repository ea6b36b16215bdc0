// Keys through the registry's device event controller before the focused control gets them.
#include <kalot/vcl/access/AtSpiBridge.h>
#include <kalot/vcl/access/AtSpiKeys.h>

#include <algorithm>
#include <array>

namespace vcl::atspi {

namespace {

// The registry's device event controller, asked about each key by Offer before the control gets
// it.
constexpr const char* RegistryName = "org.a11y.atspi.Registry";
constexpr const char* ControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* ControllerInterface = "org.a11y.atspi.DeviceEventController";

// X's modifier bits.
constexpr int32_t ShiftMask = 1, ControlMask = 4, Mod1Mask = 8;

struct TNamedKey {
  TKey Key;
  int32_t KeySym;
  int32_t Code;  // the keycode of a PC keyboard under X (evdev code + 8)
  const char* Name;  // the keysym's name, the key's text for keys that type none
};

// Searched in order by DeviceKeyEvent for keys outside the letter, digit, keypad and F1–F10
// ranges; keypad 0 and F11–F12 are found only here.
constexpr std::array<TNamedKey, 26> NamedKeys{{
    {VK_BACK, 0xff08, 22, "BackSpace"},
    {VK_TAB, 0xff09, 23, "Tab"},
    {VK_RETURN, 0xff0d, 36, "Return"},
    {VK_ESCAPE, 0xff1b, 9, "Escape"},
    {VK_SPACE, 0x20, 65, " "},
    {VK_PRIOR, 0xff55, 112, "Page_Up"},
    {VK_NEXT, 0xff56, 117, "Page_Down"},
    {VK_END, 0xff57, 115, "End"},
    {VK_HOME, 0xff50, 110, "Home"},
    {VK_LEFT, 0xff51, 113, "Left"},
    {VK_UP, 0xff52, 111, "Up"},
    {VK_RIGHT, 0xff53, 114, "Right"},
    {VK_DOWN, 0xff54, 116, "Down"},
    {VK_INSERT, 0xff63, 118, "Insert"},
    {VK_DELETE, 0xffff, 119, "Delete"},
    {VK_SHIFT, 0xffe1, 50, "Shift_L"},
    {VK_CONTROL, 0xffe3, 37, "Control_L"},
    {VK_MENU, 0xffe9, 64, "Alt_L"},
    {VK_MULTIPLY, 0xffaa, 63, "*"},
    {VK_ADD, 0xffab, 86, "+"},
    {VK_SUBTRACT, 0xffad, 82, "-"},
    {VK_DECIMAL, 0xffae, 91, "."},
    {VK_DIVIDE, 0xffaf, 106, "/"},
    {VK_NUMPAD0, 0xffb0, 90, "0"},
    {VK_F1 + 10, 0xffc8, 95, "F11"},
    {VK_F1 + 11, 0xffc9, 96, "F12"},
}};

// The keycodes of a PC keyboard's letters, digits and keypad digits.
constexpr uint8_t LetterCodes[26] = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
                                     57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52};
// Indexed by the digit: '0' gives DigitCodes[0]; the keypad's row is indexed by the key's distance
// from VK_NUMPAD0.
constexpr uint8_t DigitCodes[10] = {19, 10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr uint8_t KeypadCodes[10] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};

}  // namespace

TDeviceKeyEvent DeviceKeyEvent(const TAccessibleKey& Key) {
  TDeviceKeyEvent E;
  E.Type = Key.Pressed ? 0 : 1;
  // Only the low 32 bits of the time are kept, read as a signed number as the registry expects.
  E.Time = int32_t(uint32_t(Key.Time));
  if (Key.Shift & ssShift) E.Modifiers |= ShiftMask;
  if (Key.Shift & ssCtrl) E.Modifiers |= ControlMask;
  if (Key.Shift & ssAlt) E.Modifiers |= Mod1Mask;
  const TKey K = Key.Key;
  if (K >= 'A' && K <= 'Z') {
    // Without Shift the letter is lower-cased, so 'A' gives keysym and text "a" with
    // LetterCodes[0].
    const char C = char((Key.Shift & ssShift) ? K : K - 'A' + 'a');
    E.KeySym = C;
    E.HardwareCode = LetterCodes[K - 'A'];
    E.Text = std::string(1, C);
    E.IsText = true;
  } else if (K >= '0' && K <= '9') {
    E.KeySym = K;
    E.HardwareCode = DigitCodes[K - '0'];
    E.Text = std::string(1, char(K));
    E.IsText = true;
  } else if (K > VK_NUMPAD0 && K <= VK_NUMPAD0 + 9) {
    E.KeySym = int32_t(0xffb0 + (K - VK_NUMPAD0));
    E.HardwareCode = KeypadCodes[K - VK_NUMPAD0];
    E.Text = std::string(1, char('0' + (K - VK_NUMPAD0)));
    E.IsText = true;
  } else if (K >= VK_F1 && K < VK_F1 + 10) {
    E.KeySym = int32_t(0xffbe + (K - VK_F1));
    E.HardwareCode = 67 + (K - VK_F1);
    E.Text = "F" + std::to_string(K - VK_F1 + 1);
  } else {
    const auto It = std::find_if(NamedKeys.begin(), NamedKeys.end(), [K](const TNamedKey& N) { return N.Key == K; });
    if (It == NamedKeys.end()) return E;  // KeySym 0: a key the registry cannot name
    E.KeySym = It->KeySym;
    E.HardwareCode = It->Code;
    E.Text = It->Name;
    // Only one-character names count as typed text, so " " and "+" do while "Tab" does not.
    E.IsText = E.Text.size() == 1;
  }
  return E;
}

TKeyVerdict TKeyForwarder::Offer(sd_bus* Bus, uint64_t Serial, const TAccessibleKey& Key, uint64_t Now) {
  // The same key offered again while its question is open waits until FDue, then passes and marks
  // the registry late.
  if (FCall && FSerial == Serial) {
    if (Now < FDue) return kvWait;
    // The registry is late: this key goes on, and the next ones do not wait until it answers.
    FLate = true;
    return kvDeliver;
  }
  // An answer for this very key is given once, then cleared.
  if (FAnswered && FSerial == Serial) {
    FAnswered = false;
    return FConsumed ? kvConsume : kvDeliver;
  }
  // Any other key drops an answer left for an earlier one.
  FAnswered = false;
  // Only one question is in flight: while one is open (late or not) other keys pass unasked.
  if (FCall || !Bus) return kvDeliver;
  const TDeviceKeyEvent E = DeviceKeyEvent(Key);
  if (!E.KeySym) return kvDeliver;
  sd_bus_message* Call = nullptr;
  const bool Sent = sd_bus_message_new_method_call(Bus, &Call, RegistryName, ControllerPath, ControllerInterface,
                                                   "NotifyListenersSync") >= 0 &&
                    sd_bus_message_append(Call, "(uiiiisb)", E.Type, E.KeySym, E.HardwareCode, E.Modifiers, E.Time,
                                          E.Text.c_str(), int(E.IsText)) >= 0 &&
                    sd_bus_call_async(Bus, &FCall, Call, OnReply, this, 0) >= 0;
  // The async call keeps its own reference to the message, so it is released here whether or not
  // sending worked.
  sd_bus_message_unref(Call);
  if (!Sent) {
    FCall = nullptr;
    return kvDeliver;
  }
  // Remembers which key waits and until when; MillisecondsToVerdict reads FDue to wake the loop.
  FSerial = Serial;
  FDue = Now + KeyVerdictBound;
  FLate = false;
  return kvWait;
}

int TKeyForwarder::MillisecondsToVerdict(uint64_t Now) const {
  // -1: there is no deadline to wake for, since nothing is in flight or the registry is already
  // late.
  if (!FCall || FLate) return -1;
  // 0 once the deadline has passed, so the caller offers the key again and Offer lets it pass.
  return FDue > Now ? int(FDue - Now) : 0;
}

int TKeyForwarder::OnReply(sd_bus_message* Reply, void* Self, sd_bus_error*) {
  auto& F = *static_cast<TKeyForwarder*>(Self);
  int Consumed = 0;
  // An error (no registry, no listener, a timeout) lets the key pass.
  if (sd_bus_message_is_method_error(Reply, nullptr) || sd_bus_message_read(Reply, "b", &Consumed) < 0) Consumed = 0;
  // sd_bus_slot_unref returns null, which also marks that no question is in flight.
  F.FCall = sd_bus_slot_unref(F.FCall);
  // A late answer comes after its key went on: it only ends the lateness.
  F.FAnswered = !F.FLate;
  F.FConsumed = Consumed != 0;
  F.FLate = false;
  return 0;
}

void TKeyForwarder::Reset() {
  // Releasing the slot drops the pending call, so OnReply is not called for it.
  FCall = sd_bus_slot_unref(FCall);
  FAnswered = FLate = false;
}

// ---- The bridge's part ---------------------------------------------------------------------

TKeyVerdict TBridge::OfferKey(uint64_t Serial, const TAccessibleKey& Key, uint64_t Now) {
  // Until the bridge is embedded in the registry, the null bus makes every key pass at once.
  return FKeys.Offer(FRegistered ? FBus : nullptr, Serial, Key, Now);
}

int TBridge::MillisecondsToKeyVerdict(uint64_t Now) const { return FKeys.MillisecondsToVerdict(Now); }

}  // namespace vcl::atspi
