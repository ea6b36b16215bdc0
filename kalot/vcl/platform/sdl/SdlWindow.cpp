// The window system over SDL2. It presents through the window's software framebuffer only,
// so that no GL stack is ever loaded, pixel for pixel: forms are drawn at the screen's density.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <kalot/vcl/platform/ScreenScale.h>
#include <kalot/vcl/platform/SdlWindow.h>
#include <kalot/vcl/platform/sdl/SdlDriver.h>
#include <kalot/vcl/platform/sdl/SdlEvents.h>
#include <kalot/vcl/platform/sdl/SdlPresent.h>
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

class TSdlWindowSystem;

class TSdlWindow : public TNativeWindow {
public:
  TSdlWindow(TSdlWindowSystem& System, SDL_Window* Handle, int PixelsPerInch)
      : FSystem(System), FHandle(Handle), FPixelsPerInch(PixelsPerInch) {}
  ~TSdlWindow() override;
  void Show() override { SDL_ShowWindow(FHandle); }
  void SetCaption(const std::string& Caption) override { SDL_SetWindowTitle(FHandle, Caption.c_str()); }
  void SetClientSize(int Width, int Height) override {
    SDL_SetWindowSize(FHandle, std::max(Width, 1), std::max(Height, 1));
  }
  void Present(const TSurface& Surface) override { PresentRect(Surface, {0, 0, Surface.Width(), Surface.Height()}); }
  void PresentRect(const TSurface& Surface, const TRect& R) override;
  void BringToFront() override { SDL_RaiseWindow(FHandle); }
  SDL_Window* Handle() const { return FHandle; }
  // The density of the screen the window was last known on.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

private:
  TSdlWindowSystem& FSystem;
  SDL_Window* FHandle;
  int FPixelsPerInch;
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      // SDL's own words only help when the program chose the driver.
      const std::string Reason = DriverNamed ? std::string(": ") + SDL_GetError() : "";
      SDL_Quit();
      throw EInvalidOperation(sdl::CannotOpenDisplay() + Reason);
    }
    try {
      ChooseScale(Scale, SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");
    } catch (...) {
      SDL_Quit();
      throw;
    }
    sdl::EndOnDisplayLoss();
    sdl::LoseMessagesToGoneWindows();
    SDL_StartTextInput();
  }
  ~TSdlWindowSystem() override {
    if (FPopup) SDL_DestroyWindow(FPopup);
    SDL_Quit();
  }

  std::unique_ptr<TNativeWindow> CreateWindow(const TWindowParams& Params) override {
    Uint32 Flags = SDL_WINDOW_HIDDEN;
    if (Params.BorderStyle == bsToolWindow || Params.BorderStyle == bsSizeToolWin) Flags |= SDL_WINDOW_UTILITY;
    if (Params.BorderStyle == bsSizeable || Params.BorderStyle == bsSizeToolWin) Flags |= SDL_WINDOW_RESIZABLE;
    if (Params.BorderStyle == bsNone) Flags |= SDL_WINDOW_BORDERLESS;
    const int W = std::max(Params.ClientWidth, 1), H = std::max(Params.ClientHeight, 1);
    int Left = Params.Left, Top = Params.Top;
    SDL_Window* Owner = Params.Owner ? static_cast<TSdlWindow*>(Params.Owner)->Handle() : nullptr;
    if (Owner && Params.CentreOnOwner) {
      int OwnerX = 0, OwnerY = 0, OwnerW = 0, OwnerH = 0;
      SDL_GetWindowPosition(Owner, &OwnerX, &OwnerY);
      SDL_GetWindowSize(Owner, &OwnerW, &OwnerH);
      Left = OwnerX + (OwnerW - W) / 2;
      Top = OwnerY + (OwnerH - H) / 2;
    }
    SDL_Window* Handle = SDL_CreateWindow(Params.Caption.c_str(), Left, Top, W, H, Flags);
    if (!Handle) throw EInvalidOperation(std::string("Cannot create a window: ") + SDL_GetError());
    if (Owner && Params.Modal) SDL_SetWindowModalFor(Handle, Owner);
    auto Window = std::make_unique<TSdlWindow>(*this, Handle, FPixelsPerInch);
    FWindows.push_back(Window.get());
    return Window;
  }

  std::optional<TWindowEvent> WaitEvent(int TimeoutMs) override {
    const uint64_t Deadline = SDL_GetTicks64() + uint64_t(std::max(TimeoutMs, 0));
    for (;;) {
      SDL_Event E;
      int Got;
      if (TimeoutMs < 0) {
        Got = SDL_WaitEvent(&E);
      } else {
        const uint64_t Now = SDL_GetTicks64();
        Got = Now >= Deadline ? SDL_PollEvent(&E) : SDL_WaitEventTimeout(&E, int(Deadline - Now));
      }
      if (!Got) return std::nullopt;
      if (std::optional<TWindowEvent> Event = FEvents.Translate(E)) return Event;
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
  void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string&, int X, int Y) override {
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
    if (FPopup) SDL_HideWindow(FPopup);
  }

  int PixelsPerInch() override { return FPixelsPerInch; }

  void Forget(TSdlWindow* Window) { std::erase(FWindows, Window); }

private:
  // The scale given, or the one the user's settings or the display ask for (ScreenScale.h).
  void ChooseScale(double Scale, const std::string& Driver) {
    if (Scale > 0) {
      FPixelsPerInch = PixelsPerInchOfFactor(Scale);
      return;
    }
    TScaleSettings Settings = ScaleSettingsFromEnvironment();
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

  // A window that reached another display, when the scale follows the displays' densities.
  std::optional<TWindowEvent> DensityChange(TSdlWindow& Window, int DisplayIndex) {
    if (!FScaleFromDisplay) return std::nullopt;
    const std::optional<double> Dpi = DisplayDpi(DisplayIndex);
    const std::optional<int> PixelsPerInch = Dpi ? PixelsPerInchOfDensity(*Dpi) : std::nullopt;
    if (!PixelsPerInch || *PixelsPerInch == Window.PixelsPerInch()) return std::nullopt;
    Window.SetPixelsPerInch(*PixelsPerInch);
    TWindowEvent Event;
    Event.Kind = weDensityChanged;
    Event.Window = &Window;
    Event.PixelsPerInch = *PixelsPerInch;
    return Event;
  }

  TSdlWindow* Find(Uint32 WindowID) const {
    for (TSdlWindow* W : FWindows)
      if (SDL_GetWindowID(W->Handle()) == WindowID) return W;
    return nullptr;
  }

  int FPixelsPerInch = DefaultPixelsPerInch;
  bool FScaleFromDisplay = false;  // the scale follows each display's density
  sdl::TSdlEventTranslator FEvents{[this](Uint32 WindowID) -> TNativeWindow* { return Find(WindowID); },
                                   [this](TNativeWindow& Window, int DisplayIndex) {
                                     return DensityChange(static_cast<TSdlWindow&>(Window), DisplayIndex);
                                   }};
  std::vector<TSdlWindow*> FWindows;
  SDL_Window* FPopup = nullptr;
};

TSdlWindow::~TSdlWindow() {
  FSystem.Forget(this);
  SDL_DestroyWindow(FHandle);
}

void TSdlWindow::PresentRect(const TSurface& Surface, const TRect& R) {
  SDL_Surface* Screen = SDL_GetWindowSurface(FHandle);
  if (!Screen) return;
  if (Screen->pixels != FPrefaulted) {
    // A new window surface is written whole before long.
    PrefaultForWriting(Screen->pixels, size_t(Screen->h) * size_t(Screen->pitch));
    FPrefaulted = Screen->pixels;
  }
  const SDL_Rect Written = Blit(Surface, Screen, R);
  if (Written.w > 0) SDL_UpdateWindowSurfaceRects(FHandle, &Written, 1);
}

}  // namespace

std::unique_ptr<TWindowSystem> CreateSdlWindowSystem(double Scale) { return std::make_unique<TSdlWindowSystem>(Scale); }

}  // namespace vcl
