#pragma once
// Input methods through the compositor's text-input protocol: a seat's text input is enabled
// while the window it focuses has a control that takes text, tells the input method where the
// caret is, and turns what the input method sends into the window seam's text events.
#include <wayland-client.h>

#include <cstdint>
#include <string>
#include <vector>

#include <kalot/vcl/platform/WindowSystem.h>

struct zwp_text_input_manager_v3;
struct zwp_text_input_v3;
struct zwp_text_input_v3_listener;

namespace vcl::wayland {

class TConnection;

// What an input method asked for since its last done, and the events that applying it makes,
// in the order the protocol gives: the composition shown ends, text around the caret is
// deleted, the committed text goes in, and the new composition shows.
class TTextInputState {
public:
  // A new composition (none for null or empty) with its cursor at byte CursorBegin (negative:
  // hidden, shown at its end; inside a character: before it).
  void Preedit(const char* Text, int32_t CursorBegin);
  void Commit(const char* Text);
  void DeleteSurrounding(uint32_t Before, uint32_t After);
  // The events of what was asked, for Window; what was asked starts anew.
  std::vector<TWindowEvent> Done(TNativeWindow* Window);
  // The focus went: the composition shown ends (its event, when one was shown), the rest is
  // dropped.
  std::vector<TWindowEvent> Leave(TNativeWindow* Window);
  bool Composing() const { return FShown; }

private:
  std::string FPreedit, FCommit;
  int FCursor = 0;
  uint32_t FBefore = 0, FAfter = 0;
  bool FShown = false;  // a composition is shown
};

// The rectangle R of pixels in the units of a surface of Scale pixels a unit: every unit that
// holds one of its pixels.
TRect SurfaceRect(const TRect& R, double Scale);

class TTextInput {
public:
  TTextInput(TConnection& Connection, zwp_text_input_manager_v3* Manager, wl_seat* Seat);
  ~TTextInput();
  TTextInput(const TTextInput&) = delete;
  TTextInput& operator=(const TTextInput&) = delete;
  // Enables or disables input for the window focused as its control asks, and tells the caret's
  // place when it moved.
  void Update();
  // The window gone: nothing more goes to it.
  void Forget(wl_surface* Surface);

private:
  static const zwp_text_input_v3_listener Listener;
  void Enter(wl_surface* Surface);
  void Leave();
  void Done();
  // Ends the composition shown in Window (if any) and disables input where it was enabled.
  void Disable(TNativeWindow* Window);
  void Post(std::vector<TWindowEvent> Events);
  void Commit();

  TConnection& FConnection;
  zwp_text_input_v3* FInput;
  wl_surface* FFocus = nullptr;
  bool FEnabled = false;
  TRect FSentRect{-1, -1, -1, -1};  // the caret's place last told, in the surface's units
  TTextInputState FState;
};

}  // namespace vcl::wayland
