/*
 * Turns a seat's pointer events into window events and keeps its keyboard, cursor, selection and
 * text input. Pointer and keyboard are made or released as the seat's capabilities change. Enter,
 * motion and leave events record focus, position and serials, and every post goes to the window
 * that owns the focused surface. Presses of one button that are close in time and place count
 * towards double clicks. Within a pointer frame the wheel's turns add up, from 120ths of a notch
 * when the compositor counts them and from continuous motion otherwise, and the frame's end posts
 * a single wheel event.
 */
#include <kalot/vcl/platform/wayland/WaylandSeat.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <kalot/vcl/platform/wayland/WaylandDisplay.h>
#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

namespace vcl::wayland {

namespace {

// Presses closer in time (milliseconds) and place (pixels) than these make a double click.
constexpr uint32_t DoubleClickTime = 500;
// In the surface's units, turned into pixels by the window's scale: at 1.5 this is 6 pixels.
constexpr int DoubleClickDistance = 4;
// Continuous scrolling (a touchpad's) turns the wheel a notch for this many of the surface's
// units, the usual reading.
constexpr double UnitsPerNotch = 10;

// The seat's version bound: the one that counts the wheel in 120ths of a notch where this
// libwayland knows it.
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
constexpr uint32_t SeatVersion = WL_POINTER_AXIS_VALUE120_SINCE_VERSION;
#else
// Version 5 still brings frames and discrete wheel steps.
constexpr uint32_t SeatVersion = 5;
#endif

// A place in the surface's units as the form's pixels.
int Pixel(double Units, TSurfaceScale Scale) { return Scale.Pixel(Units); }

}  // namespace

const wl_seat_listener TSeat::SeatListener = {
    [](void* Data, wl_seat*, uint32_t Caps) { static_cast<TSeat*>(Data)->Capabilities(Caps); },
    [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener TSeat::PointerListener = {
    [](void* Data, wl_pointer*, uint32_t Serial, wl_surface* Surface, wl_fixed_t X, wl_fixed_t Y) {
      auto* Self = static_cast<TSeat*>(Data);
      Self->FPointerFocus = Surface;
      // The enter serial is kept for setting the cursor, which the protocol ties to the latest
      // enter.
      Self->FEnterSerial = Serial;
      Self->FConnection.Input(Self, Serial);
      Self->FX = wl_fixed_to_double(X);
      Self->FY = wl_fixed_to_double(Y);
      Self->UpdateCursor();
      Self->Post(weMouseMove);
    },
    [](void* Data, wl_pointer*, uint32_t, wl_surface*) {
      auto* Self = static_cast<TSeat*>(Data);
      // The leave is posted before the focus is cleared, so it still finds its window.
      Self->Post(weMouseLeave);
      Self->FPointerFocus = nullptr;
    },
    [](void* Data, wl_pointer*, uint32_t, wl_fixed_t X, wl_fixed_t Y) {
      auto* Self = static_cast<TSeat*>(Data);
      Self->FX = wl_fixed_to_double(X);
      Self->FY = wl_fixed_to_double(Y);
      Self->Post(weMouseMove);
    },
    [](void* Data, wl_pointer*, uint32_t Serial, uint32_t Time, uint32_t Button, uint32_t State) {
      auto* Self = static_cast<TSeat*>(Data);
      Self->FConnection.Input(Self, Serial);
      Self->Button(Time, Button, State == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void* Data, wl_pointer*, uint32_t, uint32_t Axis, wl_fixed_t Value) {
      static_cast<TSeat*>(Data)->Axis(Axis, Value);
    },
    [](void* Data, wl_pointer*) { static_cast<TSeat*>(Data)->Frame(); },
    // Where the turn comes from, and the end of a touchpad's scrolling, change nothing here.
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void* Data, wl_pointer*, uint32_t Axis, int32_t Discrete) {
      // Discrete steps become 120ths, so one notch adds 120, the same as a value120 event would.
      static_cast<TSeat*>(Data)->AxisSteps(Axis, int64_t(Discrete) * 120);
    },
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
    [](void* Data, wl_pointer*, uint32_t Axis, int32_t Value120) {
      static_cast<TSeat*>(Data)->AxisSteps(Axis, Value120);
    },
#endif
};

TSeat::TSeat(TConnection& Connection, wl_registry* Registry, uint32_t Name, uint32_t Version)
    : FConnection(Connection),
      FSeat(
          static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, std::min(Version, SeatVersion)))),
      FName(Name) {
  wl_seat_add_listener(FSeat, &SeatListener, this);
}

TSeat::~TSeat() {
  FTextInput.reset();
  FSelection.reset();
  // Releases pointer and keyboard through the same path as a lost capability, before the seat
  // itself goes.
  Capabilities(0);
  FCursor.reset();
  if (wl_seat_get_version(FSeat) >= WL_SEAT_RELEASE_SINCE_VERSION) wl_seat_release(FSeat);
  else wl_seat_destroy(FSeat);
}

// Devices come and go as the seat's capabilities say, at any time.
void TSeat::Capabilities(uint32_t Caps) {
  const bool Pointer = Caps & WL_SEAT_CAPABILITY_POINTER, Keyboard = Caps & WL_SEAT_CAPABILITY_KEYBOARD;
  if (Pointer && !FPointer) {
    FPointer = wl_seat_get_pointer(FSeat);
    wl_pointer_add_listener(FPointer, &PointerListener, this);
    if (!FCursor) FCursor = std::make_unique<TCursorImage>(FConnection.Compositor(), FConnection.Shm());
  } else if (!Pointer && FPointer) {
    if (wl_pointer_get_version(FPointer) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(FPointer);
    else wl_pointer_destroy(FPointer);
    FPointer = nullptr;
    // With the pointer gone, no leave or release will come, so focus and held buttons are cleared
    // here.
    FPointerFocus = nullptr;
    FButtons = 0;
  }
  // A keyboard is made once while the capability lasts. Any report without the capability drops
  // it.
  if (Keyboard && !FKeyboard) FKeyboard = std::make_unique<TKeyboard>(FConnection, *this, FSeat);
  else if (!Keyboard) FKeyboard.reset();
}

void TSeat::TakeSelection(wl_data_device_manager* Manager) {
  if (!FSelection) FSelection = std::make_unique<TSelection>(Manager, FSeat);
}

void TSeat::TakeTextInput(zwp_text_input_manager_v3* Manager) {
  if (!FTextInput) FTextInput = std::make_unique<TTextInput>(FConnection, Manager, FSeat);
}

void TSeat::UpdateCursor() {
  TWaylandWindow* Window = FConnection.FindWindow(FPointerFocus);
  // The cursor is set only while there is a pointer, a cursor image and a known window under the
  // pointer. It uses the whole scale at or above the window's.
  if (FPointer && FCursor && Window) FCursor->Show(FPointer, FEnterSerial, Window->Cursor(), Window->Scale().Ceiling());
}

void TSeat::Button(uint32_t Time, uint32_t Code, bool Down) {
  TWaylandWindow* Window = FConnection.FindWindow(FPointerFocus);
  TMouseButton Which;
  TShiftState Flag;
  switch (Code) {
    case BTN_LEFT:
      Which = mbLeft;
      Flag = ssLeft;
      break;
    case BTN_RIGHT:
      Which = mbRight;
      Flag = ssRight;
      break;
    case BTN_MIDDLE:
      Which = mbMiddle;
      Flag = ssMiddle;
      break;
    // Other buttons are ignored and are not tracked in the held-button flags.
    default: return;
  }
  // The held buttons are updated even when no window is known, so later events carry the true
  // state.
  if (Down) FButtons |= Flag;
  else FButtons &= TShiftState(~Flag);
  if (!Window) return;
  TWindowEvent Event;
  Event.Kind = Down ? weMouseDown : weMouseUp;
  Event.Window = Window;
  Event.Button = Which;
  Event.X = Pixel(FX, Window->Scale());
  Event.Y = Pixel(FY, Window->Scale());
  Event.Shift = FButtons | (FKeyboard ? FKeyboard->Shift() : 0);
  if (Down) {
    // Every second press of a run of close presses of one button is a double click.
    const bool Close = Code == FLastButton && Time - FLastTime <= DoubleClickTime &&
                       std::abs(Event.X - FLastX) <= Window->Scale().Pixels(DoubleClickDistance) &&
                       std::abs(Event.Y - FLastY) <= Window->Scale().Pixels(DoubleClickDistance);
    FClicks = Close ? FClicks + 1 : 1;
    FLastButton = Code;
    FLastTime = Time;
    FLastX = Event.X;
    FLastY = Event.Y;
    if (FClicks % 2 == 0) Event.Shift |= ssDouble;
  }
  FConnection.Post(std::move(Event));
}

void TSeat::Axis(uint32_t Axis, wl_fixed_t Value) {
  // Horizontal scrolling is ignored.
  if (Axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
  FWheelUnits += wl_fixed_to_double(Value);
  // Before frames, each event stands alone.
  if (wl_pointer_get_version(FPointer) < WL_POINTER_FRAME_SINCE_VERSION) Frame();
}

void TSeat::AxisSteps(uint32_t Axis, int64_t Value120) {
  if (Axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
  constexpr int64_t Most = int64_t(1) << 40;  // far beyond any turn, far below overflow
  FWheel120 = std::clamp(FWheel120 + Value120, -Most, Most);
  FWheelCounted = true;
}

// The surface's axis grows downwards; the wheel's delta is positive away from the user.
void TSeat::Frame() {
  // Counted steps win over continuous motion. Without them, 15 units of touchpad motion make 15 *
  // 120 / 10 = 180, which is a notch and a half.
  const double Turn = FWheelCounted ? double(FWheel120) : FWheelUnits * 120 / UnitsPerNotch;
  FWheelUnits = 0;
  FWheel120 = 0;
  FWheelCounted = false;
  // The sign is flipped, so a downward turn of 120 posts -120. The clamp keeps the value within
  // int before rounding, and a zero turn posts nothing.
  if (const int Delta = -int(std::lround(std::clamp(Turn, -1e9, 1e9)))) Post(weMouseWheel, Delta);
}

void TSeat::Post(TWindowEventKind Kind, int WheelDelta) {
  TWaylandWindow* Window = FConnection.FindWindow(FPointerFocus);
  if (!Window) return;
  TWindowEvent Event;
  Event.Kind = Kind;
  Event.Window = Window;
  Event.WheelDelta = WheelDelta;
  // The position is converted from units to pixels (floored) by the scale of the window that
  // receives it.
  Event.X = Pixel(FX, Window->Scale());
  Event.Y = Pixel(FY, Window->Scale());
  Event.Shift = FButtons | (FKeyboard ? FKeyboard->Shift() : 0);
  FConnection.Post(std::move(Event));
}

void TSeat::Forget(wl_surface* Surface) {
  // Clears a surface from the pointer, the keyboard and the text input, so nothing is posted to a
  // destroyed window.
  if (FPointerFocus == Surface) FPointerFocus = nullptr;
  if (FKeyboard) FKeyboard->Forget(Surface);
  if (FTextInput) FTextInput->Forget(Surface);
}

}  // namespace vcl::wayland
