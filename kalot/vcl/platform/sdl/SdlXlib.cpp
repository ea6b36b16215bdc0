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

}  // namespace vcl::sdl
