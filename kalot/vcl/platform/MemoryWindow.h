#pragma once
// The in-memory window system: windows that keep what they were last shown, events posted by
// the caller and a clock that moves only when told to. For tests, screenshots and tools.
#include <cstdint>
#include <deque>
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

  const TWindowParams& Params() const { return FParams; }
  bool Shown() const { return FShown; }
  // What the last Present showed, and how many presents there were.
  const TSurface& Screen() const { return FScreen; }
  int PresentCount() const { return FPresentCount; }

private:
  TMemoryWindowSystem& FSystem;
  TWindowParams FParams;
  bool FShown = false;
  TSurface FScreen;
  int FPresentCount = 0;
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
  void ShowMessage(const std::string& Title, const std::string& Text) override;
  void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string& Text, int X, int Y) override;
  void HidePopup() override { FPopup.Visible = false; }

  // An event for a window (the first one created when Event.Window is null). A weResize gives
  // the window its new size at once, as a user's resize does.
  void PostEvent(TWindowEvent Event);
  // An event at (X, Y) of a window's client area as the window systems report it: a press
  // carries the flag of the button that it holds down in Shift.
  void PostEvent(TWindowEventKind Kind, int X = 0, int Y = 0, TMouseButton Button = mbLeft,
                 TNativeWindow* Window = nullptr);
  void Advance(uint64_t Milliseconds) { FTicks += Milliseconds; }

  struct TMessage {
    std::string Title, Text;
    TSurface Screen;  // what the first window showed while the box was up
  };
  const std::vector<TMessage>& Messages() const { return FMessages; }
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

private:
  friend class TMemoryWindow;
  std::deque<TWindowEvent> FEvents;
  uint64_t FTicks = 0;
  int FPixelsPerInch = DefaultPixelsPerInch;
  std::vector<TMessage> FMessages;
  TPopup FPopup;
  std::vector<TMemoryWindow*> FWindows;
  std::string FNoEventMessage = "Waiting for an event that nobody can post";
};

}  // namespace vcl
