/*
 * Turns a seat's text-input-v3 object into window events and keeps it in line with the focused
 * window. TTextInputState gathers the preedit, commit and delete-surrounding requests of one
 * batch, and its Done turns them into text events in a fixed order. TTextInput owns the protocol
 * object and routes each listener callback into that state. It also enables, disables and places
 * the caret through Update, sending each change with a commit and a flush. Events go to the window
 * TConnection finds for the entered surface and are dropped when there is none. Forget clears the
 * focus when its surface goes.
 */
#include <kalot/vcl/platform/wayland/WaylandTextInput.h>

#include <text-input-unstable-v3-client-protocol.h>

#include <algorithm>
#include <cmath>

#include <kalot/vcl/platform/wayland/WaylandDisplay.h>
#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

namespace vcl::wayland {

namespace {

TWindowEvent TextEvent(TWindowEventKind Kind, TNativeWindow* Window, std::string Text = {}) {
  TWindowEvent Event;
  Event.Kind = Kind;
  Event.Window = Window;
  Event.Text = std::move(Text);
  return Event;
}

}  // namespace

// For example, in "héllo" (é is bytes 1 and 2), CursorBegin 2 lands on a continuation byte and
// moves back to 1. A negative CursorBegin gives 5, the length, and any value past the end is
// clamped to the length.
void TTextInputState::Preedit(const char* Text, int32_t CursorBegin) {
  FPreedit = Text ? Text : "";
  FCursor = CursorBegin < 0 ? int(FPreedit.size()) : std::min(int(CursorBegin), int(FPreedit.size()));
  // A cursor inside a character stands before it.
  while (FCursor > 0 && FCursor < int(FPreedit.size()) &&
         (static_cast<unsigned char>(FPreedit[size_t(FCursor)]) & 0xC0) == 0x80)
    --FCursor;
}

// A later commit in the same batch replaces an earlier one.
void TTextInputState::Commit(const char* Text) { FCommit = Text ? Text : ""; }

void TTextInputState::DeleteSurrounding(uint32_t Before, uint32_t After) {
  FBefore = Before;
  FAfter = After;
}

// When a composition is shown and a commit of "a" arrives without a new preedit, the events are an
// empty weTextEditing and then weText "a". A batch with only a new preedit sends a single
// weTextEditing that replaces the shown one.
std::vector<TWindowEvent> TTextInputState::Done(TNativeWindow* Window) {
  std::vector<TWindowEvent> Events;
  const bool Deletes = FBefore > 0 || FAfter > 0;
  // The composition shown goes before any change to the text around it.
  if (FShown && (Deletes || !FCommit.empty())) {
    Events.push_back(TextEvent(weTextEditing, Window));
    FShown = false;
  }
  if (Deletes) {
    TWindowEvent Delete = TextEvent(weTextDelete, Window);
    // Counts above INT_MAX are clamped so that they cannot turn negative as int.
    constexpr uint32_t Most = 0x7FFFFFFF;
    Delete.DeleteBefore = int(std::min(FBefore, Most));
    Delete.DeleteAfter = int(std::min(FAfter, Most));
    Events.push_back(std::move(Delete));
  }
  if (!FCommit.empty()) Events.push_back(TextEvent(weText, Window, FCommit));
  if (!FPreedit.empty() || FShown) {
    TWindowEvent Editing = TextEvent(weTextEditing, Window, FPreedit);
    Editing.TextCursor = FCursor;
    Events.push_back(std::move(Editing));
    FShown = !FPreedit.empty();
  }
  // Each batch starts from nothing, so a batch without a preedit ends the composition shown.
  FPreedit.clear();
  FCommit.clear();
  FCursor = 0;
  FBefore = FAfter = 0;
  return Events;
}

// Assigning a fresh state also drops requests not yet applied by a done.
std::vector<TWindowEvent> TTextInputState::Leave(TNativeWindow* Window) {
  std::vector<TWindowEvent> Events;
  if (FShown && Window) Events.push_back(TextEvent(weTextEditing, Window));
  *this = TTextInputState();
  return Events;
}

// Left and top are floored and right and bottom are ceiled, so every partly covered unit is
// included. For example, {3,3,9,10} at scale 2 gives {1,1,5,5}. A scale of zero or less counts as
// 1, and the max calls keep the width and height from going negative.
TRect SurfaceRect(const TRect& R, double Scale) {
  if (Scale <= 0) Scale = 1;
  const int Left = int(std::floor(R.Left / Scale)), Top = int(std::floor(R.Top / Scale));
  const int Right = int(std::ceil(R.Right / Scale)), Bottom = int(std::ceil(R.Bottom / Scale));
  return {Left, Top, std::max(Right, Left), std::max(Bottom, Top)};
}

// The entries follow the protocol's order: enter, leave, preedit, commit, delete surrounding,
// done. Requests only collect in FState until done.
const zwp_text_input_v3_listener TTextInput::Listener = {
    [](void* Data, zwp_text_input_v3*, wl_surface* Surface) { static_cast<TTextInput*>(Data)->Enter(Surface); },
    [](void* Data, zwp_text_input_v3*, wl_surface*) { static_cast<TTextInput*>(Data)->Leave(); },
    [](void* Data, zwp_text_input_v3*, const char* Text, int32_t CursorBegin, int32_t) {
      static_cast<TTextInput*>(Data)->FState.Preedit(Text, CursorBegin);
    },
    [](void* Data, zwp_text_input_v3*, const char* Text) { static_cast<TTextInput*>(Data)->FState.Commit(Text); },
    [](void* Data, zwp_text_input_v3*, uint32_t Before, uint32_t After) {
      static_cast<TTextInput*>(Data)->FState.DeleteSurrounding(Before, After);
    },
    // What the done's serial says about the state is not needed: the caret's place is told
    // again whenever it moves.
    [](void* Data, zwp_text_input_v3*, uint32_t) { static_cast<TTextInput*>(Data)->Done(); },
};

TTextInput::TTextInput(TConnection& Connection, zwp_text_input_manager_v3* Manager, wl_seat* Seat)
    : FConnection(Connection), FInput(zwp_text_input_manager_v3_get_text_input(Manager, Seat)) {
  zwp_text_input_v3_add_listener(FInput, &Listener, this);
}

TTextInput::~TTextInput() { zwp_text_input_v3_destroy(FInput); }

// After an enter the compositor expects enable again, so Update sends it when the window wants
// input.
void TTextInput::Enter(wl_surface* Surface) {
  FFocus = Surface;
  // State told before the enter no longer holds.
  FEnabled = false;
  Update();
}

// The window is looked up before the focus is cleared, so the end of a shown composition still
// reaches it.
void TTextInput::Leave() {
  Disable(FConnection.FindWindow(FFocus));
  FFocus = nullptr;
}

void TTextInput::Update() {
  TWaylandWindow* Window = FConnection.FindWindow(FFocus);
  const bool Wanted = Window && Window->TextInputActive();
  if (!Wanted) {
    Disable(Window);
    return;
  }
  bool Changed = false;
  if (!FEnabled) {
    // Enabling starts the state anew: the content's kind and the caret's place follow it.
    zwp_text_input_v3_enable(FInput);
    zwp_text_input_v3_set_content_type(FInput, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE,
                                       ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL);
    FEnabled = Changed = true;
    // An impossible rectangle makes the caret's place always be sent after an enable.
    FSentRect = {-1, -1, -1, -1};
  }
  if (const TRect R = SurfaceRect(Window->TextInputRect(), Window->Scale().Factor()); R != FSentRect) {
    zwp_text_input_v3_set_cursor_rectangle(FInput, R.Left, R.Top, R.Width(), R.Height());
    FSentRect = R;
    Changed = true;
  }
  // One commit carries both the enable and the rectangle.
  if (Changed) Commit();
}

// The composition's end is posted even when input was not enabled. The disable request is sent
// only while enabled.
void TTextInput::Disable(TNativeWindow* Window) {
  Post(FState.Leave(Window));
  if (!FEnabled) return;
  FEnabled = false;
  zwp_text_input_v3_disable(FInput);
  Commit();
}

// The state is applied and reset even when no window is found; its events are then dropped.
void TTextInput::Done() {
  TWaylandWindow* Window = FConnection.FindWindow(FFocus);
  std::vector<TWindowEvent> Events = FState.Done(Window);
  if (Window) Post(std::move(Events));
}

void TTextInput::Post(std::vector<TWindowEvent> Events) {
  for (TWindowEvent& Event : Events) FConnection.Post(std::move(Event));
}

void TTextInput::Commit() {
  zwp_text_input_v3_commit(FInput);
  wl_display_flush(FConnection.Display());
}

void TTextInput::Forget(wl_surface* Surface) {
  if (FFocus != Surface) return;
  // With no window, nothing is posted to the one that is gone, yet the state is reset and input is
  // disabled.
  Disable(nullptr);
  FFocus = nullptr;
}

}  // namespace vcl::wayland
