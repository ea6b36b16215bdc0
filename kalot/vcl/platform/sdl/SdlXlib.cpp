#include <kalot/vcl/platform/sdl/SdlXlib.h>

#include <SDL.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vcl::sdl {

namespace {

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

// Xlib's XErrorEvent, as far as the handler below reads it.
struct TXErrorEvent {
  int Type;
  void* Display;
  unsigned long ResourceId;
  unsigned long Serial;
  unsigned char ErrorCode;
  unsigned char RequestCode;
  unsigned char MinorCode;
};
using TErrorHandler = int (*)(void*, TXErrorEvent*);
constexpr unsigned char BadWindow = 3;  // X11/X.h
constexpr unsigned char SendEventRequest = 25;  // X_SendEvent, X11/Xproto.h

TErrorHandler FormerErrorHandler = nullptr;

// SDL wakes its own waits with a message sent to one of the program's windows over a second
// connection to the server, so the server may take a wake-up sent just before the window was
// destroyed on the main connection after the destruction. It answers BadWindow, and Xlib's
// default handler (which SDL's own handler calls) ends the program. A message to a window
// that is gone is lost and harms nothing; every other error goes to the handler there was.
int IgnoreMessagesToGoneWindows(void* Display, TXErrorEvent* Error) {
  if (Error->ErrorCode == BadWindow && Error->RequestCode == SendEventRequest) return 0;
  return FormerErrorHandler ? FormerErrorHandler(Display, Error) : 0;
}

}  // namespace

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

void EndOnDisplayLoss() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Driver || std::string(Driver) != "x11") return;
  using THandler = int (*)(void*);
  if (const auto SetHandler = XlibFunction<THandler (*)(THandler)>("XSetIOErrorHandler")) SetHandler(&DisplayLost);
}

void LoseMessagesToGoneWindows() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Driver || std::string(Driver) != "x11") return;
  if (const auto SetHandler = XlibFunction<TErrorHandler (*)(TErrorHandler)>("XSetErrorHandler")) {
    const TErrorHandler Former = SetHandler(&IgnoreMessagesToGoneWindows);
    if (Former != &IgnoreMessagesToGoneWindows) FormerErrorHandler = Former;
  }
}

}  // namespace vcl::sdl
