// The window system over SDL2. It presents through the window's software framebuffer where the
// video driver has one (X11), so that no GL stack is loaded there, and through a streaming
// texture of SDL's renderer where it has none (Wayland); pixel for pixel either way: forms are
// drawn at the screen's density. Windows are high-density: on Wayland a window's size is in
// the compositor's units and its pixels are that size times the output's scale.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <kalot/vcl/platform/ScreenScale.h>
#include <kalot/vcl/platform/SdlWindow.h>
#include <kalot/vcl/platform/WaylandWindow.h>
#include <kalot/vcl/platform/sdl/SdlCursor.h>
#include <kalot/vcl/platform/sdl/SdlDriver.h>
#include <kalot/vcl/platform/sdl/SdlEvents.h>
#include <kalot/vcl/platform/sdl/SdlFocus.h>
#include <kalot/vcl/platform/sdl/SdlPresent.h>
#include <kalot/vcl/platform/sdl/SdlTexture.h>
#include <kalot/vcl/platform/sdl/SdlWayland.h>
#include <kalot/vcl/platform/sdl/SdlXlib.h>

namespace vcl {

namespace {

using sdl::Blit;

// The density of a display as SDL reports it (from the monitor's physical size).
std::optional<double> DisplayDpi(int DisplayIndex) {
  float Diagonal = 0, Horizontal = 0, Vertical = 0;
  if (SDL_GetDisplayDPI(DisplayIndex, &Diagonal, &Horizontal, &Vertical) != 0) return std::nullopt;
  return double(Horizontal);
}

std::string CurrentDriver() { return SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "(none)"; }

// Pixels of a window per unit of its size: the output's scale on Wayland (fractional where the
// compositor gives its outputs a fractional logical size: SDL then draws that many pixels and
// has the compositor show them on that size, pixel for pixel), 1 elsewhere. In quarter steps, as
// scales go.
double PixelRatio(SDL_Window* Handle) {
  int W = 0, H = 0, PixelW = 0, PixelH = 0;
  SDL_GetWindowSize(Handle, &W, &H);
  SDL_GetWindowSizeInPixels(Handle, &PixelW, &PixelH);
  return W > 0 && PixelW > W ? std::round(4.0 * PixelW / W) / 4 : 1.0;
}

// The window size that holds Pixels pixels at Ratio pixels a unit (never less), and the pixel of
// a unit.
int Units(int Pixels, double Ratio) { return std::max(int(std::ceil(Pixels / Ratio - 1e-9)), 1); }
int Pixels(int Units, double Ratio) { return int(std::lround(Units * Ratio)); }

class TSdlWindowSystem;

class TSdlWindow : public TNativeWindow {
public:
  // Takes the window over (it is destroyed with this object); raises EInvalidOperation naming
  // the video driver when the window can be shown neither through its own framebuffer nor
  // through a renderer.
  TSdlWindow(TSdlWindowSystem& System, SDL_Window* Handle, int PixelsPerInch, int ClientWidth, int ClientHeight);
  ~TSdlWindow() override;
  void Show() override { SDL_ShowWindow(FHandle); }
  void SetCaption(const std::string& Caption) override { SDL_SetWindowTitle(FHandle, Caption.c_str()); }
  void SetClientSize(int Width, int Height) override;
  void Present(const TSurface& Surface) override { PresentRect(Surface, {0, 0, Surface.Width(), Surface.Height()}); }
  void PresentRect(const TSurface& Surface, const TRect& R) override;
  void BringToFront() override { SDL_RaiseWindow(FHandle); }
  TPoint ClientOrigin() const override {
    TPoint P;
    SDL_GetWindowPosition(FHandle, &P.X, &P.Y);
    return P;
  }
  // The candidate window goes beside the caret; SDL takes window units, the rectangle is in
  // pixels.
  void SetTextInputRect(const TRect& R) override {
    SDL_Rect Units{int(R.Left / FRatio), int(R.Top / FRatio), int(R.Width() / FRatio), int(R.Height() / FRatio)};
    SDL_SetTextInputRect(&Units);
  }
  // SDL has one pointer shape for all windows: it is the one of the window the pointer is over,
  // which is the window whose form asks.
  void SetCursor(TCursor Cursor) override;
  SDL_Window* Handle() const { return FHandle; }
  // The density of the screen the window was last known on.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  // Pixels per unit of the window's size, as last measured.
  double Ratio() const { return FRatio; }
  // Measures the ratio again; true when it changed (the window then keeps its size in pixels).
  bool RatioChanged();
  // Whether the window shows a hint inside itself (ShowHint) rather than in a window of its own.
  bool HintsInside() const { return FTexture != nullptr; }
  void ShowHint(const TSurface& Box, int X, int Y);
  void HideHint();

private:
  [[noreturn]] void Fail(const std::string& What) const;

  TSdlWindowSystem& FSystem;
  SDL_Window* FHandle;
  int FPixelsPerInch;
  double FRatio = 1;
  int FClientWidth, FClientHeight;  // in pixels
  std::unique_ptr<sdl::TTexturePresenter> FTexture;  // where the driver gives no window surface
  const void* FPrefaulted = nullptr;  // the window surface's pixels once made resident
};

class TSdlWindowSystem : public TWindowSystem {
public:
  explicit TSdlWindowSystem(double Scale) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const bool DriverNamed = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!DriverNamed) {
      const std::string Drivers = sdl::WindowDrivers();
      if (Drivers.empty()) throw EInvalidOperation(sdl::CannotOpenDisplay());
      SDL_SetHint(SDL_HINT_VIDEODRIVER, Drivers.c_str());
    }
    if (DriverNamed && std::string(std::getenv("SDL_VIDEODRIVER")) == "wayland" && !sdl::CompositorHasSeat())
      throw EInvalidOperation(sdl::CannotStartDriver("wayland",
                                                     "the compositor offers no seat (no input devices), "
                                                     "without which SDL's Wayland driver cannot run"));
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      // SDL's own words only help when the program chose the driver.
      const std::string Message = DriverNamed ? sdl::CannotStartDriver(std::getenv("SDL_VIDEODRIVER"), SDL_GetError())
                                              : sdl::CannotOpenDisplay();
      SDL_Quit();
      throw EInvalidOperation(Message);
    }
    try {
      ChooseScale(Scale, SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");
    } catch (...) {
      SDL_Quit();
      throw;
    }
    sdl::EndOnDisplayLoss();
    sdl::LoseMessagesToGoneWindows();
    sdl::WatchKeyboardFocus();
    FWakeEvent = SDL_RegisterEvents(1);
  }
  ~TSdlWindowSystem() override {
    if (FPopup) SDL_DestroyWindow(FPopup);
    FCursors.reset();
    SDL_Quit();
  }

  std::unique_ptr<TNativeWindow> CreateWindow(const TWindowParams& Params) override {
    Uint32 Flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (Params.BorderStyle == bsToolWindow || Params.BorderStyle == bsSizeToolWin) Flags |= SDL_WINDOW_UTILITY;
    if (Params.BorderStyle == bsSizeable || Params.BorderStyle == bsSizeToolWin) Flags |= SDL_WINDOW_RESIZABLE;
    if (Params.BorderStyle == bsNone) Flags |= SDL_WINDOW_BORDERLESS;
    const int W = std::max(Params.ClientWidth, 1), H = std::max(Params.ClientHeight, 1);
    int Left = Params.CentreOnScreen ? int(SDL_WINDOWPOS_CENTERED) : Params.Left;
    int Top = Params.CentreOnScreen ? int(SDL_WINDOWPOS_CENTERED) : Params.Top;
    SDL_Window* Owner = Params.Owner ? static_cast<TSdlWindow*>(Params.Owner)->Handle() : nullptr;
    if (Owner && Params.CentreOnOwner) {
      int OwnerX = 0, OwnerY = 0, OwnerW = 0, OwnerH = 0;
      SDL_GetWindowPosition(Owner, &OwnerX, &OwnerY);
      SDL_GetWindowSize(Owner, &OwnerW, &OwnerH);
      Left = OwnerX + (OwnerW - W) / 2;
      Top = OwnerY + (OwnerH - H) / 2;
    }
    SDL_Window* Handle =
        SDL_CreateWindow(Params.Caption.c_str(), Left, Top, Units(W, FPixelRatio), Units(H, FPixelRatio), Flags);
    if (!Handle)
      throw EInvalidOperation("Cannot create a window on the " + CurrentDriver() + " video driver: " + SDL_GetError());
    auto Window = std::make_unique<TSdlWindow>(*this, Handle, FPixelsPerInch, W, H);
    // A modal window stays above its owner (on Wayland: the owner is its parent).
    if (Owner && Params.Modal) SDL_SetWindowModalFor(Handle, Owner);
    FWindows.push_back(Window.get());
    return Window;
  }

  std::optional<TWindowEvent> WaitEvent(int TimeoutMs) override {
    const uint64_t Deadline = SDL_GetTicks64() + uint64_t(std::max(TimeoutMs, 0));
    for (;;) {
      // While SDL has a change of keyboard focus to settle, the wait ends in time to let it.
      const uint64_t Now = SDL_GetTicks64();
      int64_t Wait = TimeoutMs < 0 ? -1 : int64_t(Deadline > Now ? Deadline - Now : 0);
      const bool Settling = FFocusSettles > Now;
      if (Settling) Wait = Wait < 0 ? int64_t(FFocusSettles - Now) : std::min(Wait, int64_t(FFocusSettles - Now));
      SDL_Event E;
      const int Got = Wait < 0    ? SDL_WaitEvent(&E)
                      : Wait == 0 ? SDL_PollEvent(&E)
                                  : SDL_WaitEventTimeout(&E, int(Wait));
      if (!Got) {
        if (Settling && (TimeoutMs < 0 || SDL_GetTicks64() < Deadline)) continue;
        return std::nullopt;
      }
      if (E.type == FWakeEvent) return std::nullopt;
      if (sdl::IsKeyboardFocusChange(E)) {
        FFocusSettles = SDL_GetTicks64() + FocusSettleMs;
        continue;
      }
      if (std::optional<TWindowEvent> Event = Receive(E)) return Event;
    }
  }

  uint64_t TickCount() override { return SDL_GetTicks64(); }

  std::string ClipboardText() override {
    char* Text = SDL_GetClipboardText();
    std::string Result = Text ? Text : "";
    SDL_free(Text);
    return Result;
  }

  void SetClipboardText(const std::string& Text) override { SDL_SetClipboardText(Text.c_str()); }

  // One popup window serves every hint: it is moved, resized and shown again rather than
  // destroyed and created anew, so that no request of the X11 backend can reach a window that
  // is already gone (which ends the program with BadWindow).
  //
  // Where windows show through a renderer (Wayland), a client cannot place a window of its own
  // near the pointer: the hint is drawn over the owner's frame instead, inside its window.
  void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string&, int X, int Y) override {
    auto& Window = static_cast<TSdlWindow&>(Owner);
    if (Window.HintsInside()) {
      if (FHintOwner && FHintOwner != &Window) FHintOwner->HideHint();
      FHintOwner = &Window;
      Window.ShowHint(Box, X, Y);
      return;
    }
    int OwnerX = 0, OwnerY = 0;
    SDL_GetWindowPosition(static_cast<TSdlWindow&>(Owner).Handle(), &OwnerX, &OwnerY);
    const int W = Box.Width(), H = Box.Height();
    if (!FPopup) {
      FPopup = SDL_CreateWindow("", OwnerX + X, OwnerY + Y, W, H,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS |
                                    SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP);
      if (!FPopup) return;  // a hint that cannot be shown is no error
    } else {
      SDL_SetWindowSize(FPopup, W, H);
      SDL_SetWindowPosition(FPopup, OwnerX + X, OwnerY + Y);
    }
    SDL_ShowWindow(FPopup);
    if (SDL_Surface* Screen = SDL_GetWindowSurface(FPopup)) {
      Blit(Box, Screen, {0, 0, Box.Width(), Box.Height()});
      SDL_UpdateWindowSurface(FPopup);
    }
  }

  void HidePopup() override {
    if (FHintOwner) FHintOwner->HideHint();
    FHintOwner = nullptr;
    if (FPopup) SDL_HideWindow(FPopup);
  }

  int PixelsPerInch() override { return FPixelsPerInch; }

  // SDL's queue takes events from any thread; one of our own type ends the wait.
  std::function<void()> Waker() override {
    if (FWakeEvent == Uint32(-1)) return {};
    return [Type = FWakeEvent] {
      SDL_Event E{};
      E.type = Type;
      SDL_PushEvent(&E);
    };
  }

  void ShowCursor(TCursor Cursor) { FCursors->Show(Cursor); }

  void Forget(TSdlWindow* Window) {
    std::erase(FWindows, Window);
    if (FHintOwner == Window) FHintOwner = nullptr;
  }

private:
  // The event of the window seam an SDL event makes, in the form's pixels.
  std::optional<TWindowEvent> Receive(const SDL_Event& E) {
    if (E.type == SDL_QUIT) sdl::EndIfCompositorLost(FWindows.empty() ? nullptr : FWindows.front()->Handle());
    if (E.type == SDL_WINDOWEVENT) {
      TSdlWindow* Window = Find(E.window.windowID);
      // Text input goes to the window that has the keyboard; SDL's Wayland driver cannot
      // start it before a window has it.
      if (Window && E.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !SDL_IsTextInputActive()) SDL_StartTextInput();
      const bool MayRescale = E.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                              E.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED ||
                              E.window.event == SDL_WINDOWEVENT_SHOWN || E.window.event == SDL_WINDOWEVENT_EXPOSED;
      if (Window && MayRescale && Window->RatioChanged() && FScaleFromOutput)
        if (std::optional<TWindowEvent> Event = NewDensity(*Window, PixelsPerInchOfFactor(Window->Ratio())))
          return Event;
    }
    std::optional<TWindowEvent> Event = FEvents.Translate(E);
    if (!Event || !Event->Window) return Event;
    const double Ratio = static_cast<TSdlWindow*>(Event->Window)->Ratio();
    if (Ratio != 1) {
      Event->X = Pixels(Event->X, Ratio);
      Event->Y = Pixels(Event->Y, Ratio);
      Event->Width = Pixels(Event->Width, Ratio);
      Event->Height = Pixels(Event->Height, Ratio);
    }
    return Event;
  }

  // The scale given, or the one the user's settings or the display ask for (ScreenScale.h).
  // On Wayland the compositor tells each output's scale: it stands for the other toolkits'
  // settings and the display's density there, and only KALOT_SCALE overrides it.
  void ChooseScale(double Scale, const std::string& Driver) {
    if (Driver != "x11") FPixelRatio = OutputRatio();
    if (Scale > 0) {
      FPixelsPerInch = PixelsPerInchOfFactor(Scale);
      return;
    }
    TScaleSettings Settings = ScaleSettingsFromEnvironment();
    if (Driver == "wayland") {
      FScaleFromOutput = !Settings.KalotScale;
      TScaleSettings Own;
      Own.KalotScale = Settings.KalotScale;
      FPixelsPerInch = FScaleFromOutput ? PixelsPerInchOfFactor(FPixelRatio) : ChooseScreenScale(Own).PixelsPerInch;
      return;
    }
    TScreenScale Chosen = ChooseScreenScale(Settings);
    if (Chosen.Source == std::string_view("default")) {
      // Nothing set in the environment: ask the display, which costs a round trip or two.
      if (Driver == "x11") Settings.XResources = sdl::XResourceDatabase();
      Settings.DisplayDpi = DisplayDpi(0);
      Chosen = ChooseScreenScale(Settings);
    }
    FPixelsPerInch = Chosen.PixelsPerInch;
    FScaleFromDisplay = Chosen.Source == std::string_view("display");
  }

  // The pixels per unit of a window on the output SDL puts new windows on, found with a
  // hidden window before the first frame (the compositor's scale on Wayland).
  static double OutputRatio() {
    SDL_Window* Probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!Probe) return 1;
    const double Ratio = PixelRatio(Probe);
    SDL_DestroyWindow(Probe);
    return std::clamp(Ratio, 1.0, double(MaxScale));
  }

  // A window that reached another display, when the scale follows the displays' densities.
  std::optional<TWindowEvent> DensityChange(TSdlWindow& Window, int DisplayIndex) {
    if (!FScaleFromDisplay) return std::nullopt;
    const std::optional<double> Dpi = DisplayDpi(DisplayIndex);
    const std::optional<int> PixelsPerInch = Dpi ? PixelsPerInchOfDensity(*Dpi) : std::nullopt;
    return PixelsPerInch ? NewDensity(Window, *PixelsPerInch) : std::nullopt;
  }

  static std::optional<TWindowEvent> NewDensity(TSdlWindow& Window, int PixelsPerInch) {
    if (PixelsPerInch == Window.PixelsPerInch()) return std::nullopt;
    Window.SetPixelsPerInch(PixelsPerInch);
    TWindowEvent Event;
    Event.Kind = weDensityChanged;
    Event.Window = &Window;
    Event.PixelsPerInch = PixelsPerInch;
    return Event;
  }

  TSdlWindow* Find(Uint32 WindowID) const {
    for (TSdlWindow* W : FWindows)
      if (SDL_GetWindowID(W->Handle()) == WindowID) return W;
    return nullptr;
  }

  int FPixelsPerInch = DefaultPixelsPerInch;
  bool FScaleFromDisplay = false;  // the scale follows each display's density
  bool FScaleFromOutput = false;  // the scale follows the output's (Wayland)
  double FPixelRatio = 1;  // pixels per unit of a new window's size
  sdl::TSdlEventTranslator FEvents{[this](Uint32 WindowID) -> TNativeWindow* { return Find(WindowID); },
                                   [this](TNativeWindow& Window, int DisplayIndex) {
                                     return DensityChange(static_cast<TSdlWindow&>(Window), DisplayIndex);
                                   }};
  std::vector<TSdlWindow*> FWindows;
  SDL_Window* FPopup = nullptr;
  std::unique_ptr<sdl::TCursorCache> FCursors = std::make_unique<sdl::TCursorCache>();
  Uint32 FWakeEvent = Uint32(-1);
  // When SDL will have settled the last change of keyboard focus the X server reported.
  uint64_t FFocusSettles = 0;
  static constexpr uint64_t FocusSettleMs = 250;
  TSdlWindow* FHintOwner = nullptr;  // the window that shows the hint inside itself
};

TSdlWindow::TSdlWindow(TSdlWindowSystem& System, SDL_Window* Handle, int PixelsPerInch, int ClientWidth,
                       int ClientHeight)
    : FSystem(System),
      FHandle(Handle),
      FPixelsPerInch(PixelsPerInch),
      FClientWidth(ClientWidth),
      FClientHeight(ClientHeight) {
  if (!SDL_GetWindowSurface(FHandle)) {
    const std::string NoSurface = SDL_GetError();
    try {
      FTexture = std::make_unique<sdl::TTexturePresenter>(FHandle);
    } catch (const EInvalidOperation& E) {
      SDL_DestroyWindow(FHandle);
      throw EInvalidOperation("the " + CurrentDriver() + " video driver cannot show a window: no window surface" +
                              (NoSurface.empty() ? "" : " (" + NoSurface + ")") + " and " + E.what());
    }
  }
  RatioChanged();
}

void TSdlWindow::SetClientSize(int Width, int Height) {
  FClientWidth = std::max(Width, 1);
  FClientHeight = std::max(Height, 1);
  SDL_SetWindowSize(FHandle, Units(FClientWidth, FRatio), Units(FClientHeight, FRatio));
}

bool TSdlWindow::RatioChanged() {
  const double Ratio = PixelRatio(FHandle);
  if (Ratio == FRatio) return false;
  FRatio = Ratio;
  SDL_SetWindowSize(FHandle, Units(FClientWidth, FRatio), Units(FClientHeight, FRatio));
  return true;
}

void TSdlWindow::ShowHint(const TSurface& Box, int X, int Y) {
  if (!FTexture->ShowOverlay(Box, X, Y)) Fail("show the hint");
}

void TSdlWindow::HideHint() {
  if (!FTexture->HideOverlay()) Fail("hide the hint");
}

void TSdlWindow::Fail(const std::string& What) const {
  const char* Title = SDL_GetWindowTitle(FHandle);
  throw EInvalidOperation("the " + CurrentDriver() + " video driver failed to " + What + " for window '" +
                          (Title ? Title : "") + "': " + SDL_GetError());
}

void TSdlWindow::SetCursor(TCursor Cursor) { FSystem.ShowCursor(Cursor); }

TSdlWindow::~TSdlWindow() {
  FSystem.Forget(this);
  FTexture.reset();  // the renderer goes before its window
  SDL_DestroyWindow(FHandle);
}

void TSdlWindow::PresentRect(const TSurface& Surface, const TRect& R) {
  if (FTexture) {
    if (!FTexture->Present(Surface, R)) Fail("present a frame");
    return;
  }
  SDL_Surface* Screen = SDL_GetWindowSurface(FHandle);
  if (!Screen) Fail("make the window surface");
  if (Screen->pixels != FPrefaulted) {
    // A new window surface is written whole before long.
    PrefaultForWriting(Screen->pixels, size_t(Screen->h) * size_t(Screen->pitch));
    FPrefaulted = Screen->pixels;
  }
  const SDL_Rect Written = Blit(Surface, Screen, R);
  if (Written.w > 0) SDL_UpdateWindowSurfaceRects(FHandle, &Written, 1);
}

}  // namespace

std::unique_ptr<TWindowSystem> CreateSdlWindowSystem(double Scale) {
  const sdl::TWindowSystemChoice Choice = sdl::ChooseWindowSystem();
  if (Choice != sdl::TWindowSystemChoice::Sdl) {
    if (std::unique_ptr<TWindowSystem> Own = CreateWaylandWindowSystem(Scale)) return Own;
    if (Choice == sdl::TWindowSystemChoice::Wayland) {
      const char* Display = std::getenv("WAYLAND_DISPLAY");
      throw EInvalidOperation(std::string("cannot open Wayland display ") +
                              (Display && *Display ? Display : "wayland-0") + " (KALOT_WINDOW_SYSTEM=wayland)");
    }
  }
  return std::make_unique<TSdlWindowSystem>(Scale);
}

}  // namespace vcl
