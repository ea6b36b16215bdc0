// The window system over SDL2. It presents through the window's software framebuffer only,
// so that no GL stack is ever loaded, and enlarges pixels by an integer factor if asked.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <kalot/vcl/platform/SdlWindow.h>

namespace vcl {

namespace {

int FloorDiv(int A, int B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

// Copies the area R of the surface onto an SDL surface, each pixel as a Scale by Scale block;
// returns the area written on the SDL surface.
SDL_Rect Blit(const TSurface& From, SDL_Surface* To, int Scale, TRect R) {
  R = R.Intersect({0, 0, std::min(From.Width(), To->w / Scale), std::min(From.Height(), To->h / Scale)});
  if (R.IsEmpty() || (SDL_MUSTLOCK(To) && SDL_LockSurface(To) != 0)) return {0, 0, 0, 0};
  const int BytesPerPixel = To->format->BytesPerPixel;
  std::vector<uint32_t> Row(size_t(R.Width()) * size_t(Scale));
  for (int Y = R.Top; Y < R.Bottom; ++Y) {
    const uint32_t* Source = From.Row(Y);
    for (int X = R.Left; X < R.Right; ++X) {
      const uint32_t C = Source[X];
      const uint32_t P = SDL_MapRGB(To->format, C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
      std::fill_n(Row.begin() + ptrdiff_t(X - R.Left) * Scale, Scale, P);
    }
    for (int S = 0; S < Scale; ++S) {
      auto* Line = static_cast<uint8_t*>(To->pixels) + ptrdiff_t(Y * Scale + S) * To->pitch +
                   ptrdiff_t(R.Left) * Scale * BytesPerPixel;
      for (size_t I = 0; I < Row.size(); ++I) {
        if (BytesPerPixel == 4) reinterpret_cast<uint32_t*>(Line)[I] = Row[I];
        else if (BytesPerPixel == 2) reinterpret_cast<uint16_t*>(Line)[I] = uint16_t(Row[I]);
        else if (BytesPerPixel == 3) {
          // Three bytes in the machine's order (little-endian here), as SDL_MapRGB packs them.
          Line[I * 3] = uint8_t(Row[I]);
          Line[I * 3 + 1] = uint8_t(Row[I] >> 8);
          Line[I * 3 + 2] = uint8_t(Row[I] >> 16);
        } else {
          Line[I] = uint8_t(Row[I]);
        }
      }
    }
  }
  if (SDL_MUSTLOCK(To)) SDL_UnlockSurface(To);
  return {R.Left * Scale, R.Top * Scale, R.Width() * Scale, R.Height() * Scale};
}

// "cannot open display NAME", naming the display that the environment points at.
std::string CannotOpenDisplay() {
  const char* X = std::getenv("DISPLAY");
  const char* Wayland = std::getenv("WAYLAND_DISPLAY");
  if (X && *X) return std::string("cannot open display ") + X;
  if (Wayland && *Wayland) return std::string("cannot open display ") + Wayland;
  return "cannot open display: DISPLAY is not set";
}

// Whether a Wayland compositor can be reached at all. Without XDG_RUNTIME_DIR (and without
// an absolute WAYLAND_DISPLAY or an inherited WAYLAND_SOCKET) the Wayland client library only
// prints an error of its own, before the program can say what is wrong.
bool WaylandReachable() {
  const auto Set = [](const char* Name) {
    const char* Value = std::getenv(Name);
    return Value && *Value ? Value : nullptr;
  };
  const char* Display = Set("WAYLAND_DISPLAY");
  return Set("XDG_RUNTIME_DIR") || Set("WAYLAND_SOCKET") || (Display && Display[0] == '/');
}

// The video drivers to try, in SDL's order: those that show real windows and can be reached.
// SDL would otherwise end with drivers that show nothing (offscreen, dummy) or that read
// input devices only (evdev); a program that names a driver in SDL_VIDEODRIVER gets it.
std::string WindowDrivers() {
  std::string List;
  for (int I = 0; I < SDL_GetNumVideoDrivers(); ++I) {
    const std::string Name = SDL_GetVideoDriver(I) ? SDL_GetVideoDriver(I) : "";
    if (Name.empty() || Name == "offscreen" || Name == "dummy" || Name == "evdev") continue;
    if (Name == "wayland" && !WaylandReachable()) continue;
    List += (List.empty() ? "" : ",") + Name;
  }
  return List;
}

class TSdlWindowSystem;

class TSdlWindow : public TNativeWindow {
public:
  TSdlWindow(TSdlWindowSystem& System, SDL_Window* Handle) : FSystem(System), FHandle(Handle) {}
  ~TSdlWindow() override;
  void Show() override { SDL_ShowWindow(FHandle); }
  void SetCaption(const std::string& Caption) override { SDL_SetWindowTitle(FHandle, Caption.c_str()); }
  void Present(const TSurface& Surface) override { PresentRect(Surface, {0, 0, Surface.Width(), Surface.Height()}); }
  void PresentRect(const TSurface& Surface, const TRect& R) override;
  SDL_Window* Handle() const { return FHandle; }

private:
  TSdlWindowSystem& FSystem;
  SDL_Window* FHandle;
};

class TSdlWindowSystem : public TWindowSystem {
public:
  explicit TSdlWindowSystem(int Scale) : FScale(Scale) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const bool DriverNamed = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!DriverNamed) {
      const std::string Drivers = WindowDrivers();
      if (Drivers.empty()) throw EInvalidOperation(CannotOpenDisplay());
      SDL_SetHint(SDL_HINT_VIDEODRIVER, Drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      // SDL's own words only help when the program chose the driver.
      const std::string Reason = DriverNamed ? std::string(": ") + SDL_GetError() : "";
      SDL_Quit();
      throw EInvalidOperation(CannotOpenDisplay() + Reason);
    }
    FExitAfterFirstPresent = std::getenv(ExitAfterFirstPresentVariable) != nullptr;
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
    SDL_Window* Handle =
        SDL_CreateWindow(Params.Caption.c_str(), Params.Left, Params.Top, std::max(Params.ClientWidth, 1) * FScale,
                         std::max(Params.ClientHeight, 1) * FScale, Flags);
    if (!Handle) throw EInvalidOperation(std::string("Cannot create a window: ") + SDL_GetError());
    auto Window = std::make_unique<TSdlWindow>(*this, Handle);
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
      if (std::optional<TWindowEvent> Event = Translate(E)) return Event;
    }
  }

  uint64_t TickCount() override { return SDL_GetTicks64(); }

  void ShowMessage(const std::string& Title, const std::string& Text) override {
    std::string Lines;
    for (size_t I = 0; I < Text.size(); ++I) {
      if (Text[I] == '\r') {
        Lines += '\n';
        if (I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      } else {
        Lines += Text[I];
      }
    }
    const SDL_MessageBoxButtonData Ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                      0, "OK"};
    // No parent window: the box is centred on the screen.
    const SDL_MessageBoxData Box{0, nullptr, Title.c_str(), Lines.c_str(), 1, &Ok, nullptr};
    int Pressed = 0;
    if (SDL_ShowMessageBox(&Box, &Pressed) != 0) std::fprintf(stderr, "%s\n\n%s\n", Title.c_str(), Lines.c_str());
    // The box was modal: what the mouse did to the other windows meanwhile is dropped.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    FButtons = 0;
  }

  // One popup window serves every hint: it is moved, resized and shown again rather than
  // destroyed and created anew, so that no request of the X11 backend can reach a window that
  // is already gone (which ends the program with BadWindow).
  void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string&, int X, int Y) override {
    int OwnerX = 0, OwnerY = 0;
    SDL_GetWindowPosition(static_cast<TSdlWindow&>(Owner).Handle(), &OwnerX, &OwnerY);
    const int W = Box.Width() * FScale, H = Box.Height() * FScale;
    if (!FPopup) {
      FPopup = SDL_CreateWindow("", OwnerX + X * FScale, OwnerY + Y * FScale, W, H,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS |
                                    SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP);
      if (!FPopup) return;  // a hint that cannot be shown is no error
    } else {
      SDL_SetWindowSize(FPopup, W, H);
      SDL_SetWindowPosition(FPopup, OwnerX + X * FScale, OwnerY + Y * FScale);
    }
    SDL_ShowWindow(FPopup);
    if (SDL_Surface* Screen = SDL_GetWindowSurface(FPopup)) {
      Blit(Box, Screen, FScale, {0, 0, Box.Width(), Box.Height()});
      SDL_UpdateWindowSurface(FPopup);
    }
  }

  void HidePopup() override {
    if (FPopup) SDL_HideWindow(FPopup);
  }

  int Scale() const { return FScale; }

  void Presented() {
    if (!FExitAfterFirstPresent) return;
    timespec T;
    clock_gettime(CLOCK_MONOTONIC, &T);
    std::printf("first-present %lld\n", static_cast<long long>(T.tv_sec) * 1000000000LL + T.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0);
  }

  void Forget(TSdlWindow* Window) { std::erase(FWindows, Window); }

private:
  TSdlWindow* Find(Uint32 WindowID) const {
    for (TSdlWindow* W : FWindows)
      if (SDL_GetWindowID(W->Handle()) == WindowID) return W;
    return nullptr;
  }

  TShiftState Shift() const {
    const SDL_Keymod Mod = SDL_GetModState();
    TShiftState S = FButtons;
    if (Mod & KMOD_SHIFT) S |= ssShift;
    if (Mod & KMOD_CTRL) S |= ssCtrl;
    if (Mod & KMOD_ALT) S |= ssAlt;
    return S;
  }

  std::optional<TWindowEvent> Translate(const SDL_Event& E) {
    TWindowEvent Event;
    switch (E.type) {
      case SDL_QUIT: Event.Kind = weQuit; return Event;
      case SDL_WINDOWEVENT:
        if (!(Event.Window = Find(E.window.windowID))) return std::nullopt;
        switch (E.window.event) {
          case SDL_WINDOWEVENT_CLOSE: Event.Kind = weClose; return Event;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: Event.Kind = weExpose; return Event;
          case SDL_WINDOWEVENT_LEAVE: Event.Kind = weMouseLeave; return Event;
          default: return std::nullopt;
        }
      case SDL_MOUSEMOTION:
        if (!(Event.Window = Find(E.motion.windowID))) return std::nullopt;
        Event.Kind = weMouseMove;
        Event.X = FloorDiv(E.motion.x, FScale);
        Event.Y = FloorDiv(E.motion.y, FScale);
        Event.Shift = Shift();
        return Event;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (!(Event.Window = Find(E.button.windowID))) return std::nullopt;
        TShiftState Flag;
        switch (E.button.button) {
          case SDL_BUTTON_LEFT:
            Event.Button = mbLeft;
            Flag = ssLeft;
            break;
          case SDL_BUTTON_RIGHT:
            Event.Button = mbRight;
            Flag = ssRight;
            break;
          case SDL_BUTTON_MIDDLE:
            Event.Button = mbMiddle;
            Flag = ssMiddle;
            break;
          default: return std::nullopt;
        }
        const bool Down = E.type == SDL_MOUSEBUTTONDOWN;
        if (Down) FButtons |= Flag;
        else FButtons &= TShiftState(~Flag);
        Event.Kind = Down ? weMouseDown : weMouseUp;
        Event.X = FloorDiv(E.button.x, FScale);
        Event.Y = FloorDiv(E.button.y, FScale);
        Event.Shift = Shift();
        // Clicks counts on past 2; every second press in a run is a double click.
        if (Down && E.button.clicks >= 2 && E.button.clicks % 2 == 0) Event.Shift |= ssDouble;
        return Event;
      }
      default: return std::nullopt;
    }
  }

  int FScale;
  bool FExitAfterFirstPresent = false;
  TShiftState FButtons = 0;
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
  const SDL_Rect Written = Blit(Surface, Screen, FSystem.Scale(), R);
  if (Written.w > 0) SDL_UpdateWindowSurfaceRects(FHandle, &Written, 1);
  FSystem.Presented();
}

}  // namespace

std::unique_ptr<TWindowSystem> CreateSdlWindowSystem(int Scale) {
  return std::make_unique<TSdlWindowSystem>(std::max(Scale, 1));
}

}  // namespace vcl
