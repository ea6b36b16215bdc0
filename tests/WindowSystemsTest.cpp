// The pieces of the real window systems that need no display: the keys of the Wayland keyboard,
// the cursor names of the theme, and which window system a program gets.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <kalot/vcl/core/SysUtils.h>
#include <kalot/vcl/platform/sdl/SdlDriver.h>
#include <kalot/vcl/platform/wayland/WaylandCursor.h>
#include <kalot/vcl/platform/wayland/WaylandKeys.h>

namespace {

using namespace vcl;

TEST(WaylandKeys, KeySymbolsGiveTheVirtualKeysOfTheSdlSystem) {
  const struct {
    xkb_keysym_t Sym;
    TKey Key;
  } Cases[] = {
      {XKB_KEY_a, 'A'},
      {XKB_KEY_Z, 'Z'},
      {XKB_KEY_0, '0'},
      {XKB_KEY_9, '9'},
      {XKB_KEY_KP_0, VK_NUMPAD0},
      {XKB_KEY_KP_9, VK_NUMPAD0 + 9},
      {XKB_KEY_F1, VK_F1},
      {XKB_KEY_F12, VK_F1 + 11},
      {XKB_KEY_Return, VK_RETURN},
      {XKB_KEY_KP_Enter, VK_RETURN},
      {XKB_KEY_ISO_Left_Tab, VK_TAB},
      {XKB_KEY_Escape, VK_ESCAPE},
      {XKB_KEY_BackSpace, VK_BACK},
      {XKB_KEY_Delete, VK_DELETE},
      {XKB_KEY_Shift_R, VK_SHIFT},
      {XKB_KEY_Control_L, VK_CONTROL},
      {XKB_KEY_Alt_R, VK_MENU},
      {XKB_KEY_Page_Down, VK_NEXT},
      {XKB_KEY_KP_Divide, VK_DIVIDE},
      // Keys without a code of their own type text only.
      {XKB_KEY_eacute, 0},
      {XKB_KEY_F13, 0},
      {XKB_KEY_NoSymbol, 0},
  };
  for (const auto& C : Cases) EXPECT_EQ(wayland::VirtualKey(C.Sym), C.Key) << "key symbol 0x" << std::hex << C.Sym;
}

TEST(WaylandCursor, EveryShapeHasThemeNames) {
  for (TCursor Cursor = crSizeAll; Cursor <= crDefault; ++Cursor) {
    const char* const* Names = wayland::CursorNames(Cursor);
    ASSERT_NE(Names, nullptr);
    EXPECT_NE(Names[0], nullptr) << "cursor " << Cursor;
  }
  EXPECT_STREQ(wayland::CursorNames(crIBeam)[0], "xterm");
  EXPECT_STREQ(wayland::CursorNames(crDefault)[0], "left_ptr");
}

// Sets the variables for the life of the object and restores them after.
class TEnvironment {
public:
  explicit TEnvironment(const std::map<std::string, std::optional<std::string>>& Values) {
    for (const auto& [Name, Value] : Values) {
      const char* Old = std::getenv(Name.c_str());
      FSaved[Name] = Old ? std::optional<std::string>(Old) : std::nullopt;
      Set(Name, Value);
    }
  }
  ~TEnvironment() {
    for (const auto& [Name, Value] : FSaved) Set(Name, Value);
  }

private:
  static void Set(const std::string& Name, const std::optional<std::string>& Value) {
    if (Value) setenv(Name.c_str(), Value->c_str(), 1);
    else unsetenv(Name.c_str());
  }
  std::map<std::string, std::optional<std::string>> FSaved;
};

TEST(WindowSystemChoice, OursInAWaylandSessionTheVariablesDecide) {
  using enum sdl::TWindowSystemChoice;
  const std::nullopt_t Unset = std::nullopt;
  const struct {
    std::optional<std::string> Named, Driver, Wayland;
    sdl::TWindowSystemChoice Choice;
  } Cases[] = {
      {Unset, Unset, "wayland-1", WaylandFirst},
      {Unset, Unset, Unset, Sdl},  // an X11 session
      {Unset, Unset, "", Sdl},
      {Unset, "wayland", "wayland-1", Sdl},  // SDL_VIDEODRIVER asks for SDL's own drivers
      {Unset, "x11", "wayland-1", Sdl},
      {"wayland", "x11", Unset, Wayland},  // ours named outranks everything
      {"sdl", Unset, "wayland-1", Sdl},
      {"", Unset, "wayland-1", WaylandFirst},  // empty is unset
  };
  for (const auto& C : Cases) {
    TEnvironment Env({{"KALOT_WINDOW_SYSTEM", C.Named}, {"SDL_VIDEODRIVER", C.Driver}, {"WAYLAND_DISPLAY", C.Wayland}});
    EXPECT_EQ(sdl::ChooseWindowSystem(), C.Choice)
        << C.Named.value_or("-") << " " << C.Driver.value_or("-") << " " << C.Wayland.value_or("-");
  }
  TEnvironment Env({{"KALOT_WINDOW_SYSTEM", std::optional<std::string>("x11")}});
  try {
    sdl::ChooseWindowSystem();
    FAIL() << "KALOT_WINDOW_SYSTEM=x11 was taken";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "KALOT_WINDOW_SYSTEM is 'x11': use wayland or sdl");
  }
}

}  // namespace
