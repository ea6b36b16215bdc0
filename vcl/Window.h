#pragma once
// The window seam: what the forms need of a window system. One implementation opens real
// windows (SdlWindow.cpp, library vcl_sdl); the other keeps everything in memory for tests and
// screenshots (MemoryWindow.cpp). Forms paint into their own surfaces; a window only shows them.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controls.h"
#include "Graphics.h"

class TNativeWindow;

enum TWindowEventKind : uint8_t {
  weMouseDown,
  weMouseMove,
  weMouseUp,
  weMouseLeave,  // the pointer left the window
  weExpose,      // the window's contents were lost and must be shown again
  weClose,       // the user asked to close the window
  weQuit,        // the session asks the whole program to end
};

struct TWindowEvent {
  TWindowEventKind Kind = weMouseMove;
  TNativeWindow* Window = nullptr;
  TMouseButton Button = mbLeft;
  // Buttons and keys held; the second press of a double click carries ssDouble.
  TShiftState Shift = 0;
  int X = 0, Y = 0;  // client coordinates of the form
};

struct TWindowParams {
  std::string Caption;
  int Left = 0, Top = 0;  // screen position of the window
  int ClientWidth = 0, ClientHeight = 0;
  TFormBorderStyle BorderStyle = bsSizeable;
};

class TNativeWindow {
public:
  virtual ~TNativeWindow() = default;
  virtual void Show() = 0;
  virtual void SetCaption(const std::string& Caption) = 0;
  // Puts the surface (the form's client area) on the screen.
  virtual void Present(const TSurface& Surface) = 0;
};

class TWindowSystem {
public:
  virtual ~TWindowSystem() = default;
  // A window, hidden until Show.
  virtual std::unique_ptr<TNativeWindow> CreateWindow(const TWindowParams& Params) = 0;
  // The next event; waits at most TimeoutMs milliseconds for one (0: only what is pending,
  // negative: as long as it takes). Nothing when the time ran out.
  virtual std::optional<TWindowEvent> WaitEvent(int TimeoutMs) = 0;
  // Milliseconds since an arbitrary start; never decreases.
  virtual uint64_t TickCount() = 0;
  // A modal message box with the title, the text (carriage returns break lines), no icon and
  // one OK button; returns when it is closed.
  virtual void ShowMessage(const std::string& Title, const std::string& Text) = 0;
  // A small borderless popup (the hint box) showing Box with its top-left corner at (X, Y)
  // in Owner's client coordinates; replaces the popup shown before.
  virtual void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string& Text, int X, int Y) = 0;
  virtual void HidePopup() = 0;
};

// ---- In memory -----------------------------------------------------------------------------

class TMemoryWindowSystem;

class TMemoryWindow : public TNativeWindow {
public:
  TMemoryWindow(TMemoryWindowSystem& System, const TWindowParams& Params) : FSystem(System), FParams(Params) {}
  ~TMemoryWindow() override;
  void Show() override { FShown = true; }
  void SetCaption(const std::string& Caption) override { FParams.Caption = Caption; }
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
  std::unique_ptr<TNativeWindow> CreateWindow(const TWindowParams& Params) override;
  // Raises EInvalidOperation when nothing is queued and the wait has no limit: nobody could
  // ever post the event it would wait for.
  std::optional<TWindowEvent> WaitEvent(int TimeoutMs) override;
  uint64_t TickCount() override { return FTicks; }
  void ShowMessage(const std::string& Title, const std::string& Text) override;
  void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string& Text, int X, int Y) override;
  void HidePopup() override { FPopup.Visible = false; }

  // An event for a window (the first one created when Event.Window is null).
  void PostEvent(TWindowEvent Event);
  void Advance(uint64_t Milliseconds) { FTicks += Milliseconds; }

  struct TMessage {
    std::string Title, Text;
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
  std::vector<TMessage> FMessages;
  TPopup FPopup;
  std::vector<TMemoryWindow*> FWindows;
};

// ---- Real windows --------------------------------------------------------------------------

// The SDL window system (library vcl_sdl). Scale enlarges every pixel to Scale by Scale screen
// pixels, for high-density screens. Raises EInvalidOperation when no display can be opened.
std::unique_ptr<TWindowSystem> CreateSdlWindowSystem(int Scale);
// For start-up measurements: when set, the SDL window system ends the process right after the
// first frame it presents, having written "first-present <CLOCK_MONOTONIC ns>" to stdout.
constexpr const char* ExitAfterFirstPresentVariable = "KALOT_EXIT_AFTER_FIRST_PRESENT";
