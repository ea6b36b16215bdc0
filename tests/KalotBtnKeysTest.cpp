// The dome button from the keyboard, through the in-memory window system: Tab reaches it,
// Space and Return press and release it, the arrows move within its group, the focus cue
// shows only once the keyboard was used, and a modal form gives the focus back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Dialogs.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include "support/MemoryApplication.h"

using namespace vcl;
using namespace kalot;

namespace {

// Records what the controls report to assistive technology.
class TFocusRecorder : public TAccessibilityBridge {
public:
  explicit TFocusRecorder(std::vector<TControl*>& Focused) : FFocused(Focused) {}
  void Changed(TControl& Control, const TAccessibleChange& Change) override {
    if (Change.Kind == acFocus) FFocused.push_back(&Control);
  }
  void Serve() override {}

private:
  std::vector<TControl*>& FFocused;
};

// A form with four domes in a row: A and B plain, C and D an exclusive group (index 1).
class KalotBtnKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    System = UseMemoryWindowSystem();
    Form = std::make_unique<TForm>(Application);
    Form->SetClientWidth(200);
    Form->SetClientHeight(60);
    for (const char* Name : {"A", "B", "C", "D"}) Make(Name);
    Dome("C").SetGroupIndex(1);
    Dome("D").SetGroupIndex(1);
  }
  void TearDown() override {
    Application->SetAccessibilityBridge(nullptr);
    Form.reset();
  }
  void Make(const std::string& Name) {
    auto* B = new TKalotButton(Form.get());
    B->SetName(Name);
    B->SetCaption(Name);
    B->SetParent(Form.get());
    B->SetBounds(10 + 45 * int(Buttons.size()), 10, 40, 40);
    B->OnClick = [this, B](TObject*) { Log.push_back(B->Name() + (B->Pressed() ? "+" : "-")); };
    Buttons.push_back(B);
  }
  TKalotButton& Dome(const std::string& Name) const {
    for (TKalotButton* B : Buttons)
      if (B->Name() == Name) return *B;
    throw std::logic_error("no dome " + Name);
  }
  std::string FocusName() const { return Form->ActiveControl() ? Form->ActiveControl()->Name() : "-"; }
  void Post(TWindowEventKind Kind, TKey Key, TShiftState Shift = 0) {
    TWindowEvent E;
    E.Kind = Kind;
    E.Key = Key;
    E.Shift = Shift;
    System->PostEvent(E);
    Application->ProcessMessages();
  }
  void Down(TKey Key, TShiftState Shift = 0) { Post(weKeyDown, Key, Shift); }
  void Up(TKey Key) { Post(weKeyUp, Key); }
  std::vector<std::string> Take() { return std::exchange(Log, {}); }
  std::vector<uint32_t> Picture() { return Form->Surface().Pixels(); }

  TMemoryWindowSystem* System = nullptr;
  std::unique_ptr<TForm> Form;
  std::vector<TKalotButton*> Buttons;
  std::vector<std::string> Log;
};

}  // namespace

TEST_F(KalotBtnKeysTest, TabWalksTheDomesThatCanTakeTheFocus) {
  Dome("B").SetEnabled(false);
  Dome("D").SetTabStop(false);
  Dome("C").SetTabOrder(0);  // the only one with a tab order comes first
  Form->Show();
  EXPECT_EQ(FocusName(), "C") << "showing focuses the first dome in tab order";
  const struct {
    TShiftState Shift;
    const char* Then;
  } Steps[] = {{0, "A"}, {0, "C"}, {ssShift, "A"}, {ssShift, "C"}};
  for (const auto& S : Steps) {
    Down(VK_TAB, S.Shift);
    Up(VK_TAB);
    EXPECT_EQ(FocusName(), S.Then);
  }
  TAccessibleInfo Info;
  Dome("C").Describe(Info);
  EXPECT_TRUE(Info.States & AccessibleState(asFocusable));
  EXPECT_TRUE(Info.States & AccessibleState(asFocused));
}

TEST_F(KalotBtnKeysTest, SpaceAndReturnPressWhileHeldAndClickOnRelease) {
  Form->Show();
  for (TKey Key : {VK_SPACE, VK_RETURN}) {
    Form->SetActiveControl(&Dome("A"));
    Down(Key);
    Down(Key);  // the key repeats
    EXPECT_TRUE(Dome("A").Pressed()) << Key;
    EXPECT_TRUE(Take().empty());
    Up(Key);
    EXPECT_FALSE(Dome("A").Pressed());
    EXPECT_EQ(Take(), std::vector<std::string>{"A+"}) << "OnClick sees it pressed, as after a mouse press";
  }
  // A group member stays pressed; the one pressed before is released.
  Form->SetActiveControl(&Dome("C"));
  Down(VK_SPACE);
  Up(VK_SPACE);
  Form->SetActiveControl(&Dome("D"));
  Down(VK_RETURN);
  Up(VK_RETURN);
  EXPECT_EQ(Take(), (std::vector<std::string>{"C+", "D+"}));
  EXPECT_FALSE(Dome("C").Pressed());
  EXPECT_TRUE(Dome("D").Pressed());

  // Leaving while a key holds it gives the press up; a disabled dome does nothing.
  Form->SetActiveControl(&Dome("A"));
  Down(VK_SPACE);
  Down(VK_TAB);
  Up(VK_SPACE);
  EXPECT_FALSE(Dome("A").Pressed());
  Form->SetActiveControl(&Dome("B"));
  Dome("B").SetEnabled(false);
  Down(VK_SPACE);
  Up(VK_SPACE);
  EXPECT_FALSE(Dome("B").Pressed());
  EXPECT_TRUE(Take().empty());
}

TEST_F(KalotBtnKeysTest, ArrowsMoveWithinTheGroupAndClick) {
  Make("E");
  Dome("E").SetGroupIndex(1);
  Dome("D").SetEnabled(false);
  Form->Show();
  Form->SetActiveControl(&Dome("C"));
  const struct {
    TKey Key;
    const char* Then;
  } Steps[] = {{VK_RIGHT, "E"}, {VK_DOWN, "C"}, {VK_LEFT, "E"}, {VK_UP, "C"}};
  for (const auto& S : Steps) {
    Down(S.Key);
    Up(S.Key);
    EXPECT_EQ(FocusName(), S.Then);
    EXPECT_TRUE(Dome(S.Then).Pressed());
  }
  EXPECT_EQ(Take(), (std::vector<std::string>{"E+", "C+", "E+", "C+"}));
  EXPECT_FALSE(Dome("E").Pressed());
  // Outside a group the arrows do nothing.
  Form->SetActiveControl(&Dome("A"));
  Down(VK_RIGHT);
  EXPECT_EQ(FocusName(), "A");
}

TEST_F(KalotBtnKeysTest, TheFocusCueShowsOnlyAfterTheKeyboardWorkedTheFocus) {
  Form->Show();
  ASSERT_EQ(FocusName(), "A");
  const std::vector<uint32_t> Focused = Picture();
  Form->SetActiveControl(nullptr);
  Form->Update();
  const std::vector<uint32_t> Plain = Picture();
  EXPECT_EQ(Focused, Plain) << "no cue before a key";

  Form->SetActiveControl(&Dome("A"));
  for (TKey Typed : {TKey('X'), TKey(VK_SHIFT), TKey(VK_ESCAPE)}) {
    Down(Typed);
    Up(Typed);
    Form->Update();
    EXPECT_EQ(Picture(), Plain) << "typing shows no cue: key " << Typed;
  }
  Down(VK_TAB);
  Form->Update();
  EXPECT_NE(Picture(), Plain) << "the focused dome shows its cue";
  Form->SetActiveControl(nullptr);
  Form->Update();
  EXPECT_EQ(Picture(), Plain) << "the cue goes with the focus";
}

TEST_F(KalotBtnKeysTest, AModalFormGivesTheFocusBack) {
  std::vector<TControl*> Focused;
  Form->Show();
  Form->SetActiveControl(&Dome("B"));
  auto* Modal = new TForm(Application);
  auto* Ok = new TButton(Modal);
  Ok->SetParent(Modal);
  Ok->SetModalResult(mrOk);
  Dome("B").OnClick = [&](TObject*) { Modal->ShowModal(); };
  Application->SetAccessibilityBridge(std::make_unique<TFocusRecorder>(Focused));
  Down(VK_SPACE);
  // The modal loop runs inside the key's release; the Return after it closes the form there.
  System->PostKeyUp(VK_SPACE);
  System->PostKey(VK_RETURN, 0, "");
  Application->ProcessMessages();
  delete Modal;
  EXPECT_EQ(FocusName(), "B");
  EXPECT_EQ(Application->ActiveForm(), Form.get());
  ASSERT_FALSE(Focused.empty());
  EXPECT_EQ(Focused.front(), Ok);
  EXPECT_EQ(Focused.back(), &Dome("B"));
}
