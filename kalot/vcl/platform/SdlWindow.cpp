// The window system over SDL2. It presents through the window's software framebuffer only,
// so that no GL stack is ever loaded, pixel for pixel: forms are drawn at the screen's density.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <kalot/vcl/platform/ScreenScale.h>
#include <kalot/vcl/platform/SdlWindow.h>

namespace vcl {

namespace {

// Copies the area R of the surface onto an SDL surface pixel for pixel; returns the area
// written on the SDL surface.
SDL_Rect Blit(const TSurface& From, SDL_Surface* To, TRect R) {
  R = R.Intersect({0, 0, std::min(From.Width(), To->w), std::min(From.Height(), To->h)});
  if (R.IsEmpty() || (SDL_MUSTLOCK(To) && SDL_LockSurface(To) != 0)) return {0, 0, 0, 0};
  const SDL_PixelFormat* F = To->format;
  const int BytesPerPixel = F->BytesPerPixel;
  // The usual screen formats, 32 bits with 8-bit channels, are packed here as SDL_MapRGB packs
  // them (opaque alpha included), without a call per pixel.
  const bool Packed32 = BytesPerPixel == 4 && !F->palette && F->Rloss == 0 && F->Gloss == 0 && F->Bloss == 0;
  // Copies of the format's fields, which the stores below could otherwise change for all the
  // compiler knows; with them the loop vectorises.
  const unsigned Rshift = F->Rshift, Gshift = F->Gshift, Bshift = F->Bshift;
  const uint32_t Amask = F->Amask;
  for (int Y = R.Top; Y < R.Bottom; ++Y) {
    const uint32_t* Source = From.Row(Y);
    auto* Line = static_cast<uint8_t*>(To->pixels) + ptrdiff_t(Y) * To->pitch;
    if (Packed32) {
      auto* Out = reinterpret_cast<uint32_t*>(Line);
      for (int X = R.Left; X < R.Right; ++X) {
        const uint32_t C = Source[X];
        Out[X] = ((C & 0xFF) << Rshift) | (((C >> 8) & 0xFF) << Gshift) | (((C >> 16) & 0xFF) << Bshift) | Amask;
      }
      continue;
    }
    for (int X = R.Left; X < R.Right; ++X) {
      const uint32_t C = Source[X];
      const uint32_t P = SDL_MapRGB(F, C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
      if (BytesPerPixel == 4) reinterpret_cast<uint32_t*>(Line)[X] = P;
      else if (BytesPerPixel == 2) reinterpret_cast<uint16_t*>(Line)[X] = uint16_t(P);
      else if (BytesPerPixel == 3) {
        // Three bytes in the machine's order (little-endian here), as SDL_MapRGB packs them.
        Line[X * 3] = uint8_t(P);
        Line[X * 3 + 1] = uint8_t(P >> 8);
        Line[X * 3 + 2] = uint8_t(P >> 16);
      } else {
        Line[X] = uint8_t(P);
      }
    }
  }
  if (SDL_MUSTLOCK(To)) SDL_UnlockSurface(To);
  return {R.Left, R.Top, R.Width(), R.Height()};
}

// A function of the Xlib that SDL's X11 driver has loaded, or null. Programs link no Xlib of
// their own; the library stays loaded by SDL, so the function outlives the handle taken here.
template <class TFunction>
TFunction XlibFunction(const char* Name) {
  void* Xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!Xlib) return nullptr;
  const auto Function = reinterpret_cast<TFunction>(dlsym(Xlib, Name));
  dlclose(Xlib);  // only drops the reference that NOLOAD took
  return Function;
}

// The X server's resource database (the RESOURCE_MANAGER text of the root window), where
// desktops keep Xft.dpi; nothing when it cannot be read.
std::optional<std::string> XResourceDatabase() {
  const auto Open = XlibFunction<void* (*)(const char*)>("XOpenDisplay");
  const auto Resources = XlibFunction<char* (*)(void*)>("XResourceManagerString");
  const auto Close = XlibFunction<int (*)(void*)>("XCloseDisplay");
  if (!Open || !Resources || !Close) return std::nullopt;
  std::optional<std::string> Database;
  if (void* Display = Open(nullptr)) {
    if (const char* Text = Resources(Display)) Database = Text;
    Close(Display);
  }
  return Database;
}

// The density of a display as SDL reports it (from the monitor's physical size).
std::optional<double> DisplayDpi(int DisplayIndex) {
  float Diagonal = 0, Horizontal = 0, Vertical = 0;
  if (SDL_GetDisplayDPI(DisplayIndex, &Diagonal, &Horizontal, &Vertical) != 0) return std::nullopt;
  return double(Horizontal);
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

// A lost connection to the X server is fatal to Xlib, which by default exits from inside
// whatever call noticed it. This handler says which display went and ends the process at once,
// without running destructors that would talk to the dead connection again. SDL loads Xlib
// itself, so the handler is installed through the library SDL already loaded (nothing is
// done when SDL runs on another video driver).
int DisplayLost(void*) {
  const char* Display = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: lost the connection to display %s; ending\n", program_invocation_short_name,
               Display && *Display ? Display : "(unknown)");
  std::fflush(nullptr);
  std::_Exit(1);
}

void EndOnDisplayLoss() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Driver || std::string(Driver) != "x11") return;
  using THandler = int (*)(void*);
  if (const auto SetHandler = XlibFunction<THandler (*)(THandler)>("XSetIOErrorHandler")) SetHandler(&DisplayLost);
}

// The class library's virtual-key code of an SDL key; 0 for keys it has no code for (their
// characters still arrive as text).
TKey VirtualKey(SDL_Keycode K) {
  if (K >= SDLK_a && K <= SDLK_z) return TKey('A' + (K - SDLK_a));
  if (K >= SDLK_0 && K <= SDLK_9) return TKey('0' + (K - SDLK_0));
  if (K >= SDLK_KP_1 && K <= SDLK_KP_9) return TKey(VK_NUMPAD0 + 1 + (K - SDLK_KP_1));
  if (K >= SDLK_F1 && K <= SDLK_F12) return TKey(VK_F1 + (K - SDLK_F1));
  switch (K) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
  }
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
    try {
      ChooseScale(Scale, SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");
    } catch (...) {
      SDL_Quit();
      throw;
    }
    EndOnDisplayLoss();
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
      if (std::optional<TWindowEvent> Event = Translate(E)) return Event;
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
      if (Driver == "x11") Settings.XResources = XResourceDatabase();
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

  TShiftState Shift(Uint16 Mod = SDL_GetModState()) const {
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
          case SDL_WINDOWEVENT_RESTORED: Event.Kind = weExpose; return Event;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            Event.Kind = weResize;
            Event.Width = E.window.data1;
            Event.Height = E.window.data2;
            return Event;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            return DensityChange(*static_cast<TSdlWindow*>(Event.Window), E.window.data1);
          case SDL_WINDOWEVENT_LEAVE: Event.Kind = weMouseLeave; return Event;
          default: return std::nullopt;
        }
      case SDL_MOUSEMOTION:
        if (!(Event.Window = Find(E.motion.windowID))) return std::nullopt;
        Event.Kind = weMouseMove;
        Event.X = E.motion.x;
        Event.Y = E.motion.y;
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
        Event.X = E.button.x;
        Event.Y = E.button.y;
        Event.Shift = Shift();
        // Clicks counts on past 2; every second press in a run is a double click.
        if (Down && E.button.clicks >= 2 && E.button.clicks % 2 == 0) Event.Shift |= ssDouble;
        return Event;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!(Event.Window = Find(E.key.windowID)) || !(Event.Key = VirtualKey(E.key.keysym.sym))) return std::nullopt;
        Event.Kind = E.type == SDL_KEYDOWN ? weKeyDown : weKeyUp;
        Event.Shift = Shift(E.key.keysym.mod);
        return Event;
      case SDL_TEXTINPUT:
        if (!(Event.Window = Find(E.text.windowID))) return std::nullopt;
        Event.Kind = weText;
        Event.Text = E.text.text;
        return Event;
      default: return std::nullopt;
    }
  }

  int FPixelsPerInch = DefaultPixelsPerInch;
  bool FScaleFromDisplay = false;  // the scale follows each display's density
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
  if (Screen->pixels != FPrefaulted) {
    // A new window surface is written whole before long.
    PrefaultForWriting(Screen->pixels, size_t(Screen->h) * size_t(Screen->pitch));
    FPrefaulted = Screen->pixels;
  }
  const SDL_Rect Written = Blit(Surface, Screen, R);
  if (Written.w > 0) SDL_UpdateWindowSurfaceRects(FHandle, &Written, 1);
  FSystem.Presented();
}

}  // namespace

std::unique_ptr<TWindowSystem> CreateSdlWindowSystem(double Scale) { return std::make_unique<TSdlWindowSystem>(Scale); }

}  // namespace vcl
