#pragma once
// The window seam: what the forms need of a window system. One implementation opens real
// windows (SdlWindow.h, library vcl_sdl); the other keeps everything in memory for tests and
// screenshots (MemoryWindow.h). Forms paint into their own surfaces; a window only shows them.
#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <kalot/vcl/core/UITypes.h>
#include <kalot/vcl/graphics/Graphics.h>
#include <kalot/vcl/platform/ScreenScale.h>

namespace vcl {

class TNativeWindow;

enum TWindowEventKind : uint8_t {
  weMouseDown,
  weMouseMove,
  weMouseUp,
  weMouseLeave,  // the pointer left the window
  // The wheel turned by WheelDelta (120 a notch, positive away from the user) with the
  // pointer at (X, Y).
  weMouseWheel,
  weExpose,  // the window's contents were lost and must be shown again
  weResize,  // the window's client area has a new size (Width, Height); it must be shown again
  weDensityChanged,  // the window is now on a screen of another density (PixelsPerInch)
  weClose,  // the user asked to close the window
  weQuit,  // the session asks the whole program to end
  weKeyDown,  // a key went down, or repeats while held
  weKeyUp,
  weText,  // text typed or composed by an input method (UTF-8), after the key that made it
  // An input method's text being composed (preedit, UTF-8 in Text, empty when composing
  // ends), not yet part of the control's text; its cursor is at byte TextCursor of Text.
  weTextEditing,
  // An input method deletes text around the caret: DeleteBefore bytes before it and
  // DeleteAfter after it (of the control's text, beside any composition).
  weTextDelete,
  weActivate,  // the window got the keyboard (it is the active window of the desktop)
  weDeactivate,  // the window lost the keyboard, to another window of ours or another program's
};

struct TWindowEvent {
  TWindowEventKind Kind = weMouseMove;
  TNativeWindow* Window = nullptr;
  TMouseButton Button = mbLeft;
  // Buttons and keys held; the second press of a double click carries ssDouble.
  TShiftState Shift = 0;
  int X = 0, Y = 0;  // client coordinates of the form
  int WheelDelta = 0;  // weMouseWheel
  int Width = 0, Height = 0;  // weResize: the new size of the client area
  int PixelsPerInch = 0;  // weDensityChanged: the density of the window's screen
  TKey Key = 0;  // weKeyDown, weKeyUp
  std::string Text;  // weText, weTextEditing
  int TextCursor = 0;  // weTextEditing
  int DeleteBefore = 0, DeleteAfter = 0;  // weTextDelete
};

struct TWindowParams {
  std::string Caption;
  int Left = 0, Top = 0;  // screen position of the window
  int ClientWidth = 0, ClientHeight = 0;
  TBorderStyle BorderStyle = bsSizeable;
  // A window that this one belongs to: with CentreOnOwner the window opens centred on it
  // instead of at Left and Top; a Modal one stays above it.
  TNativeWindow* Owner = nullptr;
  bool CentreOnOwner = false;
  bool Modal = false;
  // Opens the window centred on the screen instead of at Left and Top (without an owner).
  bool CentreOnScreen = false;
};

class TNativeWindow {
public:
  virtual ~TNativeWindow() = default;
  virtual void Show() = 0;
  virtual void SetCaption(const std::string& Caption) = 0;
  // Gives the client area a new size (the form's, after a change of size or scale).
  virtual void SetClientSize(int Width, int Height) = 0;
  // Puts the surface (the form's client area) on the screen.
  virtual void Present(const TSurface& Surface) = 0;
  // Puts the rectangle R of the surface on the screen; the rest of the screen stays as it was.
  virtual void PresentRect(const TSurface& Surface, const TRect& /*R*/) { Present(Surface); }
  // Raises the window above the others and asks for the keyboard.
  virtual void BringToFront() = 0;
  // Where the top-left corner of the client area is on the screen.
  virtual TPoint ClientOrigin() const { return {}; }
  // Where the caret of the control taking text is, in client coordinates, so that an input
  // method places its candidate window beside it.
  virtual void SetTextInputRect(const TRect& /*R*/) {}
  // Whether the window's focused control takes text, so that an input method composes for it
  // (where the window system turns input methods on and off as controls ask).
  virtual void SetTextInputActive(bool /*Active*/) {}
  // The pointer's shape while it is over the window (crDefault: the system's arrow).
  virtual void SetCursor(TCursor /*Cursor*/) {}
};

class TWindowSystem {
public:
  virtual ~TWindowSystem() = default;
  // A window, hidden until Show.
  virtual std::unique_ptr<TNativeWindow> CreateWindow(const TWindowParams& Params) = 0;
  // The next event; waits at most TimeoutMs milliseconds for one (0: only what is pending,
  // negative: as long as it takes). Nothing when the time ran out.
  virtual std::optional<TWindowEvent> WaitEvent(int TimeoutMs) = 0;
  // The density forms are drawn at, in pixels per inch (96 is scale 1; ScreenScale.h).
  virtual int PixelsPerInch() { return DefaultPixelsPerInch; }
  // Milliseconds since an arbitrary start; never decreases.
  virtual uint64_t TickCount() = 0;
  // The text on the system clipboard (empty when there is none), and putting text there.
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& Text) = 0;
  // A small borderless popup (the hint box) showing Box with its top-left corner at (X, Y)
  // in Owner's client coordinates; replaces the popup shown before.
  virtual void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string& Text, int X, int Y) = 0;
  virtual void HidePopup() = 0;
  // A function that any thread may call to make a WaitEvent that is waiting return (with
  // nothing) soon; empty when the window system cannot be woken from another thread.
  virtual std::function<void()> Waker() { return {}; }
};

}  // namespace vcl
