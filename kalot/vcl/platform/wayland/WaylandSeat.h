#pragma once
// A seat: its pointer and keyboard, which come and go with its capabilities at any time.
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <optional>

#include <kalot/vcl/core/UITypes.h>
#include <kalot/vcl/platform/WindowSystem.h>
#include <kalot/vcl/platform/wayland/WaylandClipboard.h>
#include <kalot/vcl/platform/wayland/WaylandCursor.h>
#include <kalot/vcl/platform/wayland/WaylandKeyboard.h>
#include <kalot/vcl/platform/wayland/WaylandTextInput.h>

namespace vcl::wayland {

class TConnection;

class TSeat {
public:
  TSeat(TConnection& Connection, wl_registry* Registry, uint32_t Name, uint32_t Version);
  ~TSeat();
  TSeat(const TSeat&) = delete;
  TSeat& operator=(const TSeat&) = delete;
  uint32_t Name() const { return FName; }
  // Key repeats due at Now; when the next is due.
  std::optional<uint64_t> Repeat(uint64_t Now) { return FKeyboard ? FKeyboard->Repeat(Now) : std::nullopt; }
  void Forget(wl_surface* Surface);
  // Shows the cursor of the window under the pointer again (it changed its cursor or scale).
  void UpdateCursor();
  // The seat's selection, through the compositor's data devices.
  void TakeSelection(wl_data_device_manager* Manager);
  const TSelection* Selection() const { return FSelection.get(); }
  // The seat's text input, through the compositor's manager of them.
  void TakeTextInput(zwp_text_input_manager_v3* Manager);
  void UpdateTextInput() {
    if (FTextInput) FTextInput->Update();
  }

private:
  static const wl_seat_listener SeatListener;
  static const wl_pointer_listener PointerListener;
  void Capabilities(uint32_t Caps);
  void Button(uint32_t Time, uint32_t Button, bool Down);
  void Post(TWindowEventKind Kind, int WheelDelta = 0);
  // The wheel: the turns of a frame add up, and the frame's end posts them.
  void Axis(uint32_t Axis, wl_fixed_t Value);
  void AxisSteps(uint32_t Axis, int64_t Value120);
  void Frame();

  TConnection& FConnection;
  wl_seat* FSeat;
  uint32_t FName;
  wl_pointer* FPointer = nullptr;
  std::unique_ptr<TKeyboard> FKeyboard;
  std::unique_ptr<TCursorImage> FCursor;
  std::unique_ptr<TSelection> FSelection;
  std::unique_ptr<TTextInput> FTextInput;
  wl_surface* FPointerFocus = nullptr;
  uint32_t FEnterSerial = 0;
  double FX = 0, FY = 0;  // where the pointer is, in the surface's units
  TShiftState FButtons = 0;
  // The last press, for double clicks: its button, time and place in pixels.
  uint32_t FLastButton = 0, FLastTime = 0;
  int FLastX = 0, FLastY = 0;
  int FClicks = 0;
  // The wheel's turn in the frame so far: in the surface's units, and in 120ths of a notch
  // where the compositor counts notches (then that count is the turn).
  double FWheelUnits = 0;
  int64_t FWheel120 = 0;
  bool FWheelCounted = false;
};

}  // namespace vcl::wayland
