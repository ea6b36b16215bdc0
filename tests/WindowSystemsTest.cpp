// The pieces of the real window systems that need no display: the keys of the Wayland keyboard,
// the cursor names of the theme, an input method's changes as the window seam's events, and
// which window system a program gets.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <kalot/vcl/core/SysUtils.h>
#include <kalot/vcl/platform/sdl/SdlDriver.h>
#include <kalot/vcl/platform/wayland/WaylandCursor.h>
#include <kalot/vcl/platform/wayland/WaylandKeymap.h>
#include <kalot/vcl/platform/wayland/WaylandKeys.h>
#include <kalot/vcl/platform/wayland/WaylandTextInput.h>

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

// The keymap as the compositor sends it: its text must end with a NUL within its size and
// compile, else there is none and keys mean nothing; modifiers before a keymap are ignored.
TEST(WaylandKeymap, AKeymapMustCompileAndKeysFollowItsModifiers) {
  const std::string Text = R"(xkb_keymap {
  xkb_keycodes "t" { minimum = 8; maximum = 255; <AC01> = 38; <LFSH> = 50; <LCTL> = 37; };
  xkb_types "t" { include "complete" };
  xkb_compat "t" { include "complete" };
  xkb_symbols "t" { key <AC01> { [ a, A ] }; key <LFSH> { [ Shift_L ] }; key <LCTL> { [ Control_L ] };
    modifier_map Shift { <LFSH> }; modifier_map Control { <LCTL> }; };
};)";
  const xkb_keycode_t A = 38;
  wayland::TKeymap Keymap;
  Keymap.Modifiers(1, 0, 0, 0);
  EXPECT_EQ(Keymap.Shift(), 0) << "modifiers before a keymap";
  EXPECT_EQ(Keymap.Text(A, false), "");
  EXPECT_FALSE(Keymap.Load(Text.data(), Text.size())) << "no NUL at the end";
  ASSERT_TRUE(Keymap.Load(Text.c_str(), Text.size() + 1));
  EXPECT_EQ(Keymap.Shift(), 0) << "a new keymap starts with no modifiers";
  EXPECT_EQ(Keymap.Text(A, false), "a");
  EXPECT_EQ(Keymap.Sym(A), XKB_KEY_a);
  Keymap.Modifiers(1, 0, 0, 0);  // Shift, the first modifier
  EXPECT_EQ(Keymap.Shift(), ssShift);
  EXPECT_EQ(Keymap.Text(A, false), "A");
  Keymap.Modifiers(4, 0, 0, 0);  // Control, the third
  EXPECT_EQ(Keymap.Shift(), ssCtrl);
  EXPECT_EQ(Keymap.Text(A, false), "") << "Ctrl with a letter types a control character";
  const std::string Broken = "xkb_keymap { xkb_keycodes { <A> = 9 ";
  EXPECT_FALSE(Keymap.Load(Broken.c_str(), Broken.size() + 1));
  EXPECT_FALSE(Keymap.Loaded()) << "a keymap that does not compile leaves none, not the one before";
  EXPECT_EQ(Keymap.Shift(), 0);
  EXPECT_EQ(Keymap.Sym(A), XKB_KEY_NoSymbol);
  EXPECT_FALSE(Keymap.Load(nullptr, 0));
}

// The seam's events as text: "edit(TEXT@CURSOR)", "delete(BEFORE,AFTER)", "text(TEXT)".
std::string Describe(const std::vector<TWindowEvent>& Events) {
  std::string Out;
  for (const TWindowEvent& E : Events) {
    if (!Out.empty()) Out += ' ';
    if (E.Kind == weTextEditing) Out += "edit(" + E.Text + "@" + std::to_string(E.TextCursor) + ")";
    else if (E.Kind == weTextDelete)
      Out += "delete(" + std::to_string(E.DeleteBefore) + "," + std::to_string(E.DeleteAfter) + ")";
    else if (E.Kind == weText) Out += "text(" + E.Text + ")";
    else Out += "?";
  }
  return Out;
}

// Each done applies what came before it in the protocol's order, whatever order it came in:
// the composition shown ends before the text around it changes, the commit goes in, then the
// new composition shows.
TEST(WaylandTextInput, ADoneAppliesItsChangesInTheProtocolsOrder) {
  struct TStep {
    const char* Preedit;  // null: none sent
    int32_t Cursor;
    const char* Commit;  // null: none sent
    uint32_t Before, After;
    const char* Events;
  };
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
  };
  const TCase Cases[] = {
      {"compose then commit",
       {{"ni", 2, nullptr, 0, 0, "edit(ni@2)"},
        {"nihon", 1, nullptr, 0, 0, "edit(nihon@1)"},
        {nullptr, 0, "\u65E5\u672C", 0, 0, "edit(@0) text(\u65E5\u672C)"}}},
      {"commit and a new composition in one done",
       {{"ka", 2, nullptr, 0, 0, "edit(ka@2)"}, {"ki", -1, "x", 1, 0, "edit(@0) delete(1,0) text(x) edit(ki@2)"}}},
      {"a cursor past the end stays at the end", {{"ab", 9, nullptr, 0, 0, "edit(ab@2)"}}},
      {"a cursor inside a character stands before it", {{"a\u65E5", 3, nullptr, 0, 0, "edit(a\u65E5@1)"}}},
      {"an empty done changes nothing", {{nullptr, 0, nullptr, 0, 0, ""}}},
      {"a composition withdrawn", {{"a", 1, nullptr, 0, 0, "edit(a@1)"}, {"", 0, nullptr, 0, 0, "edit(@0)"}}},
      {"a commit without a composition", {{nullptr, 0, "q", 0, 2, "delete(0,2) text(q)"}}},
      {"lengths beyond an int are clamped", {{nullptr, 0, nullptr, 0xFFFFFFFFu, 0, "delete(2147483647,0)"}}},
  };
  for (const TCase& C : Cases) {
    wayland::TTextInputState State;
    for (const TStep& Step : C.Steps) {
      if (Step.Commit) State.Commit(Step.Commit);
      if (Step.Before || Step.After) State.DeleteSurrounding(Step.Before, Step.After);
      if (Step.Preedit) State.Preedit(Step.Preedit, Step.Cursor);
      EXPECT_EQ(Describe(State.Done(nullptr)), Step.Events) << C.Name;
    }
  }
  // The focus leaving ends the composition shown, and nothing else is left of it.
  wayland::TTextInputState State;
  State.Preedit("ab", 1);
  State.Done(nullptr);
  State.Commit("lost");
  TNativeWindow* Window = reinterpret_cast<TNativeWindow*>(&State);
  EXPECT_EQ(Describe(State.Leave(Window)), "edit(@0)");
  EXPECT_EQ(Describe(State.Done(nullptr)), "");
  EXPECT_FALSE(State.Composing());
}

// The caret's rectangle in the surface's units covers every unit that holds one of its pixels.
TEST(WaylandTextInput, TheCaretsRectangleInSurfaceUnits) {
  struct TCase {
    TRect Pixels;
    double Scale;
    TRect Units;
  };
  const TCase Cases[] = {
      {{10, 20, 11, 40}, 1, {10, 20, 11, 40}}, {{10, 20, 12, 40}, 2, {5, 10, 6, 20}},
      {{11, 21, 12, 41}, 2, {5, 10, 6, 21}},   {{15, 15, 16, 30}, 1.5, {10, 10, 11, 20}},
      {{0, 0, 0, 0}, 0, {0, 0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    const TRect R = wayland::SurfaceRect(C.Pixels, C.Scale);
    EXPECT_EQ(R, C.Units) << C.Pixels.Left << "," << C.Pixels.Top << " at scale " << C.Scale;
  }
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
