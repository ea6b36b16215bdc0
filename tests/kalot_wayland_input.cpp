// Gives a headless Wayland compositor's seat a pointer and a keyboard, so that its windows get
// pointer and key events (a compositor without input devices offers its clients neither, and
// then moves of its own cursor reach nobody): a virtual pointer and a virtual keyboard of the
// wlroots and input-method protocols, held until standard input ends. The keyboard types what
// standard input asks, a line at a time: "down KEY", "up KEY" or "press KEY", KEY being Escape,
// Return, Shift_L or a digit; each line is answered "ok" once the compositor has the key. The line
// "flash keyboard" plugs a second keyboard into the seat and unplugs it again, as an on-screen
// keyboard or a typing tool does. "scroll N" turns the pointer's wheel N notches towards the user
// (away for negative N). Where the compositor relays text input to input methods, it is one too:
// "preedit TEXT" composes TEXT (its cursor at its end) and "commit TEXT" commits it, each once
// the compositor has activated it (a program enabled text input); they are answered "ok", or
// "inactive" when no program enabled it in time.
// Prints "ready" once the compositor has both devices.
//   kalot_wayland_input      on the compositor WAYLAND_DISPLAY names
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// The requests of the protocols' objects, in their order; only these are sent.
extern const wl_interface VirtualPointerInterface;
extern const wl_interface VirtualKeyboardInterface;
const wl_interface* PointerTypes[] = {&wl_seat_interface, &VirtualPointerInterface};
const wl_interface* KeyboardTypes[] = {&wl_seat_interface, &VirtualKeyboardInterface};
const wl_interface* NoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message PointerManagerRequests[] = {{"create_virtual_pointer", "?on", PointerTypes}, {"destroy", "", nullptr}};
const wl_message PointerRequests[] = {{"motion", "uff", NoTypes},   {"motion_absolute", "uuuuu", NoTypes},
                                      {"button", "uuu", NoTypes},   {"axis", "uuf", NoTypes},
                                      {"frame", "", nullptr},       {"axis_source", "u", NoTypes},
                                      {"axis_stop", "uu", NoTypes}, {"axis_discrete", "uufi", NoTypes},
                                      {"destroy", "", nullptr}};
const wl_message KeyboardManagerRequests[] = {{"create_virtual_keyboard", "on", KeyboardTypes}};
const wl_message KeyboardRequests[] = {
    {"keymap", "uhu", NoTypes}, {"key", "uuu", NoTypes}, {"modifiers", "uuuu", NoTypes}, {"destroy", "", nullptr}};
const wl_interface PointerManagerInterface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, PointerManagerRequests, 0, nullptr};
const wl_interface VirtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, PointerRequests, 0, nullptr};
const wl_interface KeyboardManagerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                               KeyboardManagerRequests,           0, nullptr};
const wl_interface VirtualKeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, KeyboardRequests, 0, nullptr};
constexpr uint32_t KeymapRequest = 0, KeyRequest = 1, KeyboardDestroy = 3, PointerDestroy = 8, ManagerDestroy = 1;
constexpr uint32_t XkbV1 = 1, Released = 0, Pressed = 1;
constexpr uint32_t FrameRequest = 4, AxisSourceRequest = 5, AxisDiscreteRequest = 7;
constexpr uint32_t VerticalScroll = 0, WheelSource = 0;

// The input method's protocol: its manager's requests, and the method's requests and events.
extern const wl_interface InputMethodInterface;
const wl_interface* InputMethodTypes[] = {&wl_seat_interface, &InputMethodInterface};
const wl_message InputMethodManagerRequests[] = {{"get_input_method", "on", InputMethodTypes},
                                                 {"destroy", "", nullptr}};
const wl_message InputMethodRequests[] = {{"commit_string", "s", NoTypes},
                                          {"set_preedit_string", "sii", NoTypes},
                                          {"delete_surrounding_text", "uu", NoTypes},
                                          {"commit", "u", NoTypes},
                                          {"get_input_popup_surface", "no", NoTypes},
                                          {"grab_keyboard", "n", NoTypes},
                                          {"destroy", "", nullptr}};
const wl_message InputMethodEvents[] = {
    {"activate", "", nullptr},           {"deactivate", "", nullptr},     {"surrounding_text", "suu", NoTypes},
    {"text_change_cause", "u", NoTypes}, {"content_type", "uu", NoTypes}, {"done", "", nullptr},
    {"unavailable", "", nullptr}};
const wl_interface InputMethodManagerInterface = {"zwp_input_method_manager_v2", 1, 2,
                                                  InputMethodManagerRequests,    0, nullptr};
const wl_interface InputMethodInterface = {"zwp_input_method_v2", 1, 7, InputMethodRequests, 7, InputMethodEvents};
constexpr uint32_t CommitStringRequest = 0, PreeditRequest = 1, InputCommitRequest = 3, InputMethodDestroy = 6;

// What the compositor told the input method: whether a program has text input enabled (as of
// the last done), and how many dones came (the serial of a commit).
struct TInputMethod {
  bool Pending = false, Active = false;
  uint32_t Dones = 0;
};
void Activate(void* Data, wl_proxy*) { static_cast<TInputMethod*>(Data)->Pending = true; }
void Deactivate(void* Data, wl_proxy*) { static_cast<TInputMethod*>(Data)->Pending = false; }
void SurroundingText(void*, wl_proxy*, const char*, uint32_t, uint32_t) {}
void TextChangeCause(void*, wl_proxy*, uint32_t) {}
void ContentType(void*, wl_proxy*, uint32_t, uint32_t) {}
void Done(void* Data, wl_proxy*) {
  auto* M = static_cast<TInputMethod*>(Data);
  M->Active = M->Pending;
  ++M->Dones;
}
void Unavailable(void*, wl_proxy*) {}

// The keys the keyboard has: their names, their evdev codes and their keymap.
struct TKey {
  const char* Name;
  uint32_t Code;
};
constexpr TKey Keys[] = {{"Escape", 1}, {"1", 2}, {"2", 3},  {"3", 4},  {"4", 5},       {"5", 6},       {"6", 7},
                         {"7", 8},      {"8", 9}, {"9", 10}, {"0", 11}, {"Return", 28}, {"Shift_L", 42}};
constexpr const char* Keymap = R"(xkb_keymap {
  xkb_keycodes "kalot" { minimum = 8; maximum = 255; <ESC> = 9; <AE01> = 10; <AE02> = 11; <AE03> = 12;
    <AE04> = 13; <AE05> = 14; <AE06> = 15; <AE07> = 16; <AE08> = 17; <AE09> = 18; <AE10> = 19;
    <RTRN> = 36; <LFSH> = 50; };
  xkb_types "kalot" { include "complete" };
  xkb_compat "kalot" { include "complete" };
  xkb_symbols "kalot" { key <ESC> { [ Escape ] }; key <AE01> { [ 1 ] }; key <AE02> { [ 2 ] };
    key <AE03> { [ 3 ] }; key <AE04> { [ 4 ] }; key <AE05> { [ 5 ] }; key <AE06> { [ 6 ] };
    key <AE07> { [ 7 ] }; key <AE08> { [ 8 ] }; key <AE09> { [ 9 ] }; key <AE10> { [ 0 ] };
    key <RTRN> { [ Return ] }; key <LFSH> { [ Shift_L ] }; modifier_map Shift { <LFSH> }; };
};
)";

struct TGlobals {
  wl_seat* Seat = nullptr;
  wl_proxy* PointerManager = nullptr;
  wl_proxy* KeyboardManager = nullptr;
  wl_proxy* InputMethodManager = nullptr;
};

void Global(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t) {
  auto* G = static_cast<TGlobals*>(Data);
  if (std::strcmp(Interface, wl_seat_interface.name) == 0 && !G->Seat)
    G->Seat = static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, 1));
  else if (std::strcmp(Interface, PointerManagerInterface.name) == 0)
    G->PointerManager = static_cast<wl_proxy*>(wl_registry_bind(Registry, Name, &PointerManagerInterface, 1));
  else if (std::strcmp(Interface, KeyboardManagerInterface.name) == 0)
    G->KeyboardManager = static_cast<wl_proxy*>(wl_registry_bind(Registry, Name, &KeyboardManagerInterface, 1));
  else if (std::strcmp(Interface, InputMethodManagerInterface.name) == 0)
    G->InputMethodManager = static_cast<wl_proxy*>(wl_registry_bind(Registry, Name, &InputMethodManagerInterface, 1));
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

int Fail(const char* What) {
  std::fprintf(stderr, "kalot_wayland_input: %s\n", What);
  return 1;
}

// The keymap in a file the compositor can map.
int KeymapFile() {
  const int File = memfd_create("kalot-keymap", MFD_CLOEXEC);
  const size_t Size = std::strlen(Keymap) + 1;
  if (File < 0 || write(File, Keymap, Size) != ssize_t(Size)) return -1;
  return File;
}

}  // namespace

int main() {
  wl_display* Display = wl_display_connect(nullptr);
  if (!Display) return Fail("cannot connect to the Wayland compositor");
  TGlobals G;
  const wl_registry_listener Listener = {Global, GlobalRemove};
  wl_registry* Registry = wl_display_get_registry(Display);
  wl_registry_add_listener(Registry, &Listener, &G);
  wl_display_roundtrip(Display);
  if (!G.Seat || !G.PointerManager || !G.KeyboardManager)
    return Fail("the compositor offers no seat, virtual pointers or virtual keyboards");
  wl_proxy* Pointer = wl_proxy_marshal_flags(G.PointerManager, 0, &VirtualPointerInterface, 1, 0, G.Seat, nullptr);
  wl_proxy* Keyboard = wl_proxy_marshal_flags(G.KeyboardManager, 0, &VirtualKeyboardInterface, 1, 0, G.Seat, nullptr);
  const int Map = KeymapFile();
  if (Map < 0) return Fail("cannot write the keymap");
  wl_proxy_marshal_flags(Keyboard, KeymapRequest, nullptr, 1, 0, XkbV1, Map, uint32_t(std::strlen(Keymap) + 1));
  close(Map);
  TInputMethod Method;
  wl_proxy* InputMethod = nullptr;
  if (G.InputMethodManager) {
    InputMethod = wl_proxy_marshal_flags(G.InputMethodManager, 0, &InputMethodInterface, 1, 0, G.Seat, nullptr);
    static void (*const Events[])() = {
        reinterpret_cast<void (*)()>(Activate),        reinterpret_cast<void (*)()>(Deactivate),
        reinterpret_cast<void (*)()>(SurroundingText), reinterpret_cast<void (*)()>(TextChangeCause),
        reinterpret_cast<void (*)()>(ContentType),     reinterpret_cast<void (*)()>(Done),
        reinterpret_cast<void (*)()>(Unavailable)};
    wl_proxy_add_listener(InputMethod, const_cast<void (**)()>(Events), &Method);
  }
  wl_display_roundtrip(Display);
  std::printf("ready\n");
  std::fflush(stdout);

  uint32_t Time = 0;  // milliseconds, as the protocol counts them; only their order matters
  std::string Action, Name;
  while (std::cin >> Action >> Name) {
    if (Action == "flash" && Name == "keyboard") {
      wl_proxy* Second = wl_proxy_marshal_flags(G.KeyboardManager, 0, &VirtualKeyboardInterface, 1, 0, G.Seat, nullptr);
      const int SecondMap = KeymapFile();
      if (SecondMap < 0) return Fail("cannot write the keymap");
      wl_proxy_marshal_flags(Second, KeymapRequest, nullptr, 1, 0, XkbV1, SecondMap, uint32_t(std::strlen(Keymap) + 1));
      close(SecondMap);
      if (wl_display_roundtrip(Display) < 0) return Fail("lost the compositor");
      wl_proxy_marshal_flags(Second, KeyboardDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
      if (wl_display_roundtrip(Display) < 0) return Fail("lost the compositor");
      std::printf("ok\n");
      std::fflush(stdout);
      continue;
    }
    if (Action == "scroll") {
      const int Notches = std::stoi(Name);
      wl_proxy_marshal_flags(Pointer, AxisSourceRequest, nullptr, 1, 0, WheelSource);
      wl_proxy_marshal_flags(Pointer, AxisDiscreteRequest, nullptr, 1, 0, Time += 10, VerticalScroll,
                             wl_fixed_from_int(15 * Notches), Notches);
      wl_proxy_marshal_flags(Pointer, FrameRequest, nullptr, 1, 0);
      if (wl_display_roundtrip(Display) < 0) return Fail("lost the compositor");
      std::printf("ok\n");
      std::fflush(stdout);
      continue;
    }
    if (Action == "preedit" || Action == "commit") {
      // A program enables text input when its edit has the keyboard: wait for that a while.
      const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (InputMethod && !Method.Active && std::chrono::steady_clock::now() < Deadline) {
        if (wl_display_roundtrip(Display) < 0) return Fail("lost the compositor");
        if (!Method.Active) usleep(20000);
      }
      if (!InputMethod || !Method.Active) {
        std::printf("inactive\n");
        std::fflush(stdout);
        continue;
      }
      if (Action == "preedit")
        wl_proxy_marshal_flags(InputMethod, PreeditRequest, nullptr, 1, 0, Name.c_str(), int32_t(Name.size()),
                               int32_t(Name.size()));
      else wl_proxy_marshal_flags(InputMethod, CommitStringRequest, nullptr, 1, 0, Name.c_str());
      wl_proxy_marshal_flags(InputMethod, InputCommitRequest, nullptr, 1, 0, Method.Dones);
      if (wl_display_roundtrip(Display) < 0) return Fail("lost the compositor");
      std::printf("ok\n");
      std::fflush(stdout);
      continue;
    }
    const TKey* Key = nullptr;
    for (const TKey& K : Keys)
      if (Name == K.Name) Key = &K;
    if (!Key || (Action != "down" && Action != "up" && Action != "press")) return Fail("cannot do that");
    if (Action != "up") wl_proxy_marshal_flags(Keyboard, KeyRequest, nullptr, 1, 0, Time += 10, Key->Code, Pressed);
    if (Action != "down") wl_proxy_marshal_flags(Keyboard, KeyRequest, nullptr, 1, 0, Time += 10, Key->Code, Released);
    if (wl_display_roundtrip(Display) < 0) return Fail("lost the compositor");
    std::printf("ok\n");
    std::fflush(stdout);
  }
  if (InputMethod) wl_proxy_marshal_flags(InputMethod, InputMethodDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  if (G.InputMethodManager) wl_proxy_destroy(G.InputMethodManager);
  wl_proxy_marshal_flags(Keyboard, KeyboardDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_proxy_marshal_flags(Pointer, PointerDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_proxy_marshal_flags(G.PointerManager, ManagerDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_proxy_destroy(G.KeyboardManager);
  wl_seat_destroy(G.Seat);
  wl_registry_destroy(Registry);
  wl_display_disconnect(Display);
  return 0;
}
