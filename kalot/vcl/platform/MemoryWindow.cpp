/*
 * Keeps an in-memory window system for tests: windows register in FWindows when created and null
 * their slot when destroyed, so indexes never shift. Post* calls queue events that WaitEvent hands
 * back first in, first out. The clock moves only by Advance or by the timeout of a wait that found
 * nothing. Destruction also clears the popup and the front window when they point at the window,
 * so no pointer into it outlives it.
 */
#include <algorithm>

#include <kalot/vcl/platform/MemoryWindow.h>

namespace vcl {

TMemoryWindow::~TMemoryWindow() {
  // Replacing the entry with null, not erasing it, keeps Window(Index) stable for windows created
  // later.
  std::replace(FSystem.FWindows.begin(), FSystem.FWindows.end(), this, static_cast<TMemoryWindow*>(nullptr));
  if (FSystem.FPopup.Owner == this) FSystem.FPopup = {};
  if (FSystem.FFront == this) FSystem.FFront = nullptr;
}

void TMemoryWindow::BringToFront() { FSystem.FFront = this; }

void TMemoryWindow::Present(const TSurface& Surface) {
  FScreen = Surface;
  ++FPresentCount;
}

std::unique_ptr<TNativeWindow> TMemoryWindowSystem::CreateWindow(const TWindowParams& Params) {
  TWindowParams Placed = Params;
  // Centring applies only to an owner that is a memory window; e.g. an owner at Left 100 and 400
  // wide with a 200-wide child puts the child at Left 200.
  if (auto* Owner = dynamic_cast<TMemoryWindow*>(Params.Owner); Owner && Params.CentreOnOwner) {
    const TWindowParams& O = Owner->Params();
    Placed.Left = O.Left + (O.ClientWidth - Params.ClientWidth) / 2;
    Placed.Top = O.Top + (O.ClientHeight - Params.ClientHeight) / 2;
  }
  auto Window = std::make_unique<TMemoryWindow>(*this, Placed);
  FWindows.push_back(Window.get());
  return Window;
}

std::optional<TWindowEvent> TMemoryWindowSystem::WaitEvent(int TimeoutMs) {
  // OnIdle runs only for a wait (TimeoutMs != 0); if it queues nothing, the call returns at once
  // without moving the clock.
  if (FEvents.empty() && OnIdle && TimeoutMs != 0) {
    OnIdle();
    if (FEvents.empty()) return std::nullopt;
  }
  if (FEvents.empty()) {
    // A negative timeout means waiting with no limit, which could never end here.
    if (TimeoutMs < 0) throw EInvalidOperation(FNoEventMessage);
    // A timed wait that finds nothing counts as having waited its whole timeout; a poll (0) leaves
    // the clock unchanged.
    FTicks += uint64_t(TimeoutMs);
    return std::nullopt;
  }
  TWindowEvent Event = FEvents.front();
  FEvents.pop_front();
  return Event;
}

void TMemoryWindowSystem::PostEvent(TWindowEvent Event) {
  if (!Event.Window) {
    // Destroyed windows have null slots, so this picks the oldest window still alive.
    auto It = std::find_if(FWindows.begin(), FWindows.end(), [](TMemoryWindow* W) { return W != nullptr; });
    if (It == FWindows.end()) throw EInvalidOperation("No window to post an event to");
    Event.Window = *It;
  }
  // The user resized the window: it has the new size before the program hears of it.
  if (Event.Kind == weResize) Event.Window->SetClientSize(Event.Width, Event.Height);
  FEvents.push_back(Event);
}

void TMemoryWindowSystem::PostKeyDown(TKey Key, TShiftState Shift) {
  TWindowEvent E;
  E.Kind = weKeyDown;
  E.Key = Key;
  E.Shift = Shift;
  PostEvent(E);
}

void TMemoryWindowSystem::PostKeyUp(TKey Key, TShiftState Shift) {
  TWindowEvent E;
  E.Kind = weKeyUp;
  E.Key = Key;
  E.Shift = Shift;
  PostEvent(E);
}

void TMemoryWindowSystem::PostText(const std::string& Text) {
  TWindowEvent E;
  E.Kind = weText;
  E.Text = Text;
  PostEvent(E);
}

void TMemoryWindowSystem::PostTextEditing(const std::string& Text, int Cursor) {
  TWindowEvent E;
  E.Kind = weTextEditing;
  E.Text = Text;
  E.TextCursor = Cursor;
  PostEvent(E);
}

void TMemoryWindowSystem::PostKey(TKey Key, TShiftState Shift, const std::string& Text) {
  PostKeyDown(Key, Shift);
  // The queue gets key down, then the text if any, then key up.
  if (!Text.empty()) PostText(Text);
  PostKeyUp(Key, Shift);
}

TMemoryWindow* TMemoryWindowSystem::FrontWindow() const {
  if (FFront) return FFront;
  auto It = std::find_if(FWindows.begin(), FWindows.end(), [](TMemoryWindow* W) { return W != nullptr; });
  return It == FWindows.end() ? nullptr : *It;
}

void TMemoryWindowSystem::PostEvent(TWindowEventKind Kind, int X, int Y, TMouseButton Button, TNativeWindow* Window) {
  // Held is indexed by Button, so it depends on mbLeft, mbRight and mbMiddle being 0, 1 and 2.
  static constexpr TShiftState Held[] = {ssLeft, ssRight, ssMiddle};
  TWindowEvent Event;
  Event.Kind = Kind;
  Event.Window = Window;
  Event.Button = Button;
  // Only a press carries a button flag; moves and releases post an empty shift state.
  Event.Shift = Kind == weMouseDown ? Held[Button] : TShiftState(0);
  Event.X = X;
  Event.Y = Y;
  PostEvent(Event);
}

void TMemoryWindowSystem::ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string& Text, int X, int Y) {
  // There is one popup slot; showing another replaces it.
  FPopup = {true, &Owner, Box, Text, X, Y};
}

}  // namespace vcl
