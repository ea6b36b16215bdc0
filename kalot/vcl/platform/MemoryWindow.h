#pragma once
// The in-memory window system: windows that keep what they were last shown, events posted by
// the caller, a clipboard of its own and a clock that moves only when told to. For tests,
// screenshots and tools.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl {

class TMemoryWindowSystem;

class TMemoryWindow : public TNativeWindow {
public:
  TMemoryWindow(TMemoryWindowSystem& System, const TWindowParams& Params) : FSystem(System), FParams(Params) {}
  ~TMemoryWindow() override;
  void Show() override { FShown = true; }
  void SetCaption(const std::string& Caption) override { FParams.Caption = Caption; }
  void SetClientSize(int Width, int Height) override {
    FParams.ClientWidth = Width;
    FParams.ClientHeight = Height;
  }
  void Present(const TSurface& Surface) override;
  void BringToFront() override;
  void SetCursor(TCursor Cursor) override { FCursor = Cursor; }

  // As created, with Left and Top where the window opened (centred on its owner if asked).
  const TWindowParams& Params() const { return FParams; }
  bool Shown() const { return FShown; }
  // What the last Present showed, and how many presents there were.
  const TSurface& Screen() const { return FScreen; }
  int PresentCount() const { return FPresentCount; }
  // Where the program last put the caret for an input method's candidate window.
  void SetTextInputRect(const TRect& R) override { FTextInputRect = R; }
  const TRect& TextInputRect() const { return FTextInputRect; }
  // Whether the program last asked for an input method.
  void SetTextInputActive(bool Active) override { FTextInputActive = Active; }
  bool TextInputActive() const { return FTextInputActive; }
  // The pointer's shape last asked for.
  TCursor Cursor() const { return FCursor; }

private:
  TMemoryWindowSystem& FSystem;
  TWindowParams FParams;
  bool FShown = false;
  TSurface FScreen;
  int FPresentCount = 0;
  TRect FTextInputRect;
  bool FTextInputActive = false;
  TCursor FCursor = crDefault;
};

// Events are posted by the caller; the clock only moves when told to, or by the time a
// WaitEvent with a timeout would have waited.
class TMemoryWindowSystem : public TWindowSystem {
public:
  TMemoryWindowSystem() = default;
  // NoEventMessage: what WaitEvent says when it would wait for ever.
  explicit TMemoryWindowSystem(std::string NoEventMessage) : FNoEventMessage(std::move(NoEventMessage)) {}

  std::unique_ptr<TNativeWindow> CreateWindow(const TWindowParams& Params) override;
  // Raises EInvalidOperation when nothing is queued and the wait has no limit: nobody could
  // ever post the event it would wait for.
  std::optional<TWindowEvent> WaitEvent(int TimeoutMs) override;
  uint64_t TickCount() override { return FTicks; }
  // The density of the pretended screen: 96 (scale 1) unless set.
  int PixelsPerInch() override { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  std::string ClipboardText() override { return FClipboard; }
  void SetClipboardText(const std::string& Text) override { FClipboard = Text; }
  void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string& Text, int X, int Y) override;
  void HidePopup() override { FPopup.Visible = false; }

  // An event for a window (the first one created when Event.Window is null). A weResize gives
  // the window its new size at once, as a user's resize does.
  void PostEvent(TWindowEvent Event);
  // A key pressed and released, with the text it types (none for keys that type nothing).
  void PostKey(TKey Key, TShiftState Shift = 0, const std::string& Text = "");
  void PostKeyDown(TKey Key, TShiftState Shift = 0);
  void PostKeyUp(TKey Key, TShiftState Shift = 0);
  // Text as an input method delivers it: no keys, only the text.
  void PostText(const std::string& Text);
  // An input method's composition (empty when it ends), its cursor at byte Cursor of Text.
  void PostTextEditing(const std::string& Text, int Cursor);
  // An event at (X, Y) of a window's client area as the window systems report it: a press
  // carries the flag of the button that it holds down in Shift.
  void PostEvent(TWindowEventKind Kind, int X = 0, int Y = 0, TMouseButton Button = mbLeft,
                 TNativeWindow* Window = nullptr);
  void Advance(uint64_t Milliseconds) { FTicks += Milliseconds; }
  // Called by a WaitEvent that would wait (not one that only polls) when nothing is queued: a
  // test can look at the screens of a modal loop there and post what comes next. When it posts
  // nothing, WaitEvent returns nothing at once, without waiting or moving the clock, so that
  // the loop looks at its state again.
  std::function<void()> OnIdle;

  struct TPopup {
    bool Visible = false;
    TNativeWindow* Owner = nullptr;
    TSurface Box;
    std::string Text;
    int X = 0, Y = 0;
  };
  const TPopup& Popup() const { return FPopup; }
  // The windows created, oldest first; null once destroyed.
  TMemoryWindow* Window(int Index) const { return FWindows.at(size_t(Index)); }
  int WindowCount() const { return int(FWindows.size()); }
  // The window raised last (the first one created until any was raised), or null.
  TMemoryWindow* FrontWindow() const;

private:
  friend class TMemoryWindow;
  std::deque<TWindowEvent> FEvents;
  uint64_t FTicks = 0;
  int FPixelsPerInch = DefaultPixelsPerInch;
  TPopup FPopup;
  std::vector<TMemoryWindow*> FWindows;
  TMemoryWindow* FFront = nullptr;
  std::string FClipboard;
  std::string FNoEventMessage = "Waiting for an event that nobody can post";
};

}  // namespace vcl
