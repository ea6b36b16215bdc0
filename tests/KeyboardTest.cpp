// The keyboard through the in-memory window system: focus and the tab order, editing in
// TEdit with the clipboard, the default and cancel buttons, KeyPreview, and the caret.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/controls/Clipbrd.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include "support/MemoryApplication.h"

using namespace vcl;

namespace {

// A form with two edits and a button, as a dialog has them.
class KeyboardTest : public ::testing::Test {
protected:
  // Each control is made with the form as its owner and kept here only as a raw pointer. Creation
  // order puts First, then Second, then Button, which is why tests that leave the tab order alone
  // find First focused after Show.
  void SetUp() override {
    System = UseMemoryWindowSystem();
    Form = std::make_unique<TForm>(Application);
    Form->SetClientWidth(200);
    Form->SetClientHeight(100);
    First = AddEdit(10);
    Second = AddEdit(40);
    Button = new TButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(10, 70, 75, 25);
    Button->SetCaption("OK");
    Button->OnClick = [this](TObject*) { ++Clicks; };
    First->OnChange = [this](TObject*) { ++Changes; };
  }
  TEdit* AddEdit(int Top) {
    auto* E = new TEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(10, Top, 150, 23);
    return E;
  }
  // The key is posted and then handled at once, so an assertion right after Key sees its effect.
  void Key(TKey K, TShiftState Shift = 0, const std::string& Text = "") {
    System->PostKey(K, Shift, Text);
    Application->ProcessMessages();
  }
  // Every character is posted first and handled in one pass; each still arrives as its own key
  // with its text.
  void Type(const std::string& Text) {
    for (char C : Text) {
      // A lowercase letter is sent under its uppercase key code with the letter as text, so 'h'
      // posts key 'H'. Any other character, such as a space, uses its own code.
      const TKey K = C >= 'a' && C <= 'z' ? TKey(C - 'a' + 'A') : TKey(C);
      System->PostKey(K, 0, std::string(1, C));
    }
    Application->ProcessMessages();
  }
  // A mouse event at a client point of the form, with the shift state given.
  void Mouse(TWindowEventKind Kind, int X, int Y, TShiftState Shift) {
    TWindowEvent E;
    E.Kind = Kind;
    E.X = X;
    E.Y = Y;
    E.Shift = Shift;
    System->PostEvent(E);
  }
  // X is an offset into the control, and the click lands 5 pixels below its top. The press carries
  // ssLeft together with Shift, while the release carries only Shift; passing ssDouble makes it a
  // double click.
  void Click(TControl* C, int X, TShiftState Shift = 0) {
    const TPoint P = C->SurfaceOrigin();
    Mouse(weMouseDown, P.X + X, P.Y + 5, Shift | ssLeft);
    Mouse(weMouseUp, P.X + X, P.Y + 5, Shift);
    Application->ProcessMessages();
  }
  TControl* Focus() const { return Form->ActiveControl(); }

  TMemoryWindowSystem* System = nullptr;
  std::unique_ptr<TForm> Form;
  TEdit *First = nullptr, *Second = nullptr;
  TButton* Button = nullptr;
  int Clicks = 0, Changes = 0;
};

// Trace with orders Second=0, First=1, Button=2: Tab goes Second→First→Button and wraps to Second.
// Shift+Tab then wraps backwards to Button and goes on to First.
TEST_F(KeyboardTest, TabAndShiftTabWalkTheTabOrder) {
  First->SetTabOrder(1);
  Second->SetTabOrder(0);  // the second edit comes first
  Button->SetTabOrder(2);
  Form->Show();
  EXPECT_EQ(Focus(), Second) << "showing focuses the first control in tab order";
  const struct {
    TShiftState Shift;
    TWinControl* Then;
  } Steps[] = {{0, First}, {0, Button}, {0, Second}, {ssShift, Button}, {ssShift, First}};
  for (const auto& S : Steps) {
    Key(VK_TAB, S.Shift);
    EXPECT_EQ(Focus(), S.Then);
  }
  // Without TabStop, or disabled, a control is passed over; a click still focuses an edit.
  Button->SetTabStop(false);
  Second->SetEnabled(false);
  // From First, the disabled Second and the Button without TabStop are both passed over, so Tab
  // wraps back to First.
  Key(VK_TAB);
  EXPECT_EQ(Focus(), First);
  // A click still focuses the button and fires OnClick even though TabStop is off.
  Click(Button, 10);
  EXPECT_EQ(Focus(), Button);
  EXPECT_EQ(Clicks, 1);
}

// The button's focus dots, like every focus cue, show only once the keyboard was used in its
// window: a click focuses it without them.
TEST_F(KeyboardTest, TheButtonsFocusDotsWaitForTheKeyboard) {
  Form->Show();
  Click(Button, 10);
  ASSERT_EQ(Focus(), Button);
  Form->Update();
  const std::vector<uint32_t> Clicked = Form->Surface().Pixels();
  // Alt counts as use of the keyboard: it alone makes the already focused button draw its dots.
  Key(VK_MENU);
  Form->Update();
  EXPECT_NE(Form->Surface().Pixels(), Clicked);
  // Focus moves away and back without a key, and the cue stays on for this window.
  Form->SetActiveControl(First);
  Form->SetActiveControl(Button);
  Form->Update();
  EXPECT_NE(Form->Surface().Pixels(), Clicked) << "the dots stay shown in that window";
}

TEST_F(KeyboardTest, TextIsTypedSelectedCutAndPasted) {
  Form->Show();
  ASSERT_EQ(Focus(), First);
  Type("hello world");
  System->PostText("\xC3\xA9");  // an input method's e acute
  Application->ProcessMessages();
  EXPECT_EQ(First->Text(), "hello world\xC3\xA9");
  // Eleven typed characters plus the input-method text make twelve edits, each firing OnChange
  // once.
  EXPECT_EQ(Changes, 12);

  // Shift+Left twice selects the last two characters, one of them two bytes long.
  Key(VK_LEFT, ssShift);
  Key(VK_LEFT, ssShift);
  EXPECT_EQ(First->SelText(), "d\xC3\xA9");
  // SelStart and SelLength count characters, not bytes: 'd' is character 10 and the e acute is
  // character 11, though SelText is three bytes.
  EXPECT_EQ(First->SelStart(), 10);
  EXPECT_EQ(First->SelLength(), 2);
  Key('X', ssCtrl);
  EXPECT_EQ(First->Text(), "hello worl");
  EXPECT_EQ(Clipboard().AsText(), "d\xC3\xA9");

  // Home, then Shift+End selects all; typing replaces the selection.
  Key(VK_HOME);
  Key(VK_RIGHT);
  Key(VK_DELETE);
  Key(VK_BACK);
  EXPECT_EQ(First->Text(), "llo worl");
  Key(VK_END, ssShift);
  EXPECT_EQ(First->SelText(), "llo worl");
  Type("a");
  EXPECT_EQ(First->Text(), "a");

  Key(VK_TAB);
  ASSERT_EQ(Focus(), Second);
  Type("xy");
  // The caret goes between 'x' and 'y', so the paste of "d\xC3\xA9" lands inside the word.
  Key(VK_LEFT);
  Key('V', ssCtrl);
  EXPECT_EQ(Second->Text(), "xd\xC3\xA9y");
  Key('A', ssCtrl);
  Key('C', ssCtrl);
  EXPECT_EQ(Clipboard().AsText(), "xd\xC3\xA9y");
}

TEST_F(KeyboardTest, TheMouseSelectsAndADoubleClickTakesAWord) {
  First->SetText("one two three");
  Form->Show();
  // A bitmap with the edit's font measures prefixes, so XAfter gives the x just past a prefix
  // inside the control. For example, clicking at XAfter("one ") puts the caret at 4.
  TBitmap Measure;
  Measure.Canvas().Font.Assign(First->Font());
  const int Left = First->TextRect().Left;
  const auto XAfter = [&](const char* Prefix) { return Left + Measure.Canvas().TextWidth(Prefix); };
  Click(First, XAfter("one "));
  // A Shift-click extends the selection from the caret at 4 to 7, taking "two".
  Click(First, XAfter("one two"), ssShift);
  EXPECT_EQ(First->SelText(), "two");
  // A press and a move with the button held.
  const TPoint P = First->SurfaceOrigin();
  // The press after "o" (1) and the drag to after "one t" (5) select characters 1 to 5, which is
  // "ne t".
  Mouse(weMouseDown, P.X + XAfter("o"), P.Y + 5, ssLeft);
  Mouse(weMouseMove, P.X + XAfter("one t"), P.Y + 5, ssLeft);
  Mouse(weMouseUp, P.X + XAfter("one t"), P.Y + 5, 0);
  Application->ProcessMessages();
  EXPECT_EQ(First->SelText(), "ne t");
  // A double click inside "two" selects the whole word under the point.
  Click(First, XAfter("one tw"), ssDouble);
  EXPECT_EQ(First->SelText(), "two");
}

TEST_F(KeyboardTest, MaxLengthAndReadOnlyLimitTheUser) {
  First->SetMaxLength(3);
  Form->Show();
  // With MaxLength 3 the fourth character is dropped.
  Type("abcd");
  EXPECT_EQ(First->Text(), "abc");
  Clipboard().SetAsText("XYZ\nsecond line");
  // Back leaves "ab" with room for one character, so of the clipboard's "XYZ\nsecond line" only
  // "X" is pasted.
  Key(VK_BACK);
  Key('V', ssCtrl);
  EXPECT_EQ(First->Text(), "abX") << "a paste is cut to the room left";

  // Read-only: selection and copy work, nothing changes the text.
  First->SetReadOnly(true);
  // The counter is reset so that any change from here on shows up.
  Changes = 0;
  Key(VK_HOME);
  Key(VK_RIGHT, ssShift);
  Key('C', ssCtrl);
  EXPECT_EQ(Clipboard().AsText(), "a");
  // Back, Delete, Cut, Paste and typing all leave the text, the OnChange count and the selection
  // "a" untouched.
  for (TKey K : {TKey(VK_BACK), TKey(VK_DELETE)}) Key(K);
  Key('X', ssCtrl);
  Key('V', ssCtrl);
  Type("q");
  EXPECT_EQ(First->Text(), "abX");
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(First->SelText(), "a");
}

TEST_F(KeyboardTest, DefaultAndCancelButtonsAnswerReturnAndEscape) {
  auto* Cancel = new TButton(Form.get());
  Cancel->SetParent(Form.get());
  Cancel->SetBounds(100, 70, 75, 25);
  Cancel->SetCancel(true);
  int Cancels = 0;
  Cancel->OnClick = [&](TObject*) { ++Cancels; };
  Button->SetDefault(true);
  Form->Show();
  ASSERT_EQ(Focus(), First);
  // First has the focus, so Return goes to the default button and Escape to the cancel button,
  // which is not focused.
  Key(VK_RETURN);
  EXPECT_EQ(Clicks, 1) << "Return in an edit goes to the default button";
  Key(VK_ESCAPE);
  EXPECT_EQ(Cancels, 1);
  // Another button with the focus takes Return from the default one; Space clicks the focused
  // button when it is released.
  Cancel->SetFocus();
  Key(VK_RETURN);
  EXPECT_EQ(Cancels, 2);
  EXPECT_EQ(Clicks, 1);
  // Pressing Space only pushes the button down; the click comes with the release.
  System->PostKeyDown(VK_SPACE);
  Application->ProcessMessages();
  EXPECT_TRUE(Cancel->Down());
  EXPECT_EQ(Cancels, 2);
  System->PostKeyUp(VK_SPACE);
  Application->ProcessMessages();
  EXPECT_FALSE(Cancel->Down());
  EXPECT_EQ(Cancels, 3);
}

TEST_F(KeyboardTest, KeyPreviewLetsTheFormSeeKeysFirst) {
  std::vector<std::string> Seen;
  // Zeroing K in the form's handler keeps the Q key-down from reaching the edit.
  Form->OnKeyDown = [&](TObject*, TKey& K, TShiftState) {
    Seen.push_back("form down " + std::to_string(K));
    if (K == 'Q') K = 0;
  };
  Form->OnKeyPress = [&](TObject*, char32_t& C) {
    Seen.push_back(std::string("form press ") + char(C));
    // Zeroing C keeps 'q' out of the edit. The press still reaches this handler after the key-down
    // was zeroed, as the expected "form press q" shows.
    if (C == 'q') C = 0;
  };
  First->OnKeyDown = [&](TObject*, TKey& K, TShiftState) { Seen.push_back("edit down " + std::to_string(K)); };
  Form->Show();
  Key('W', 0, "w");
  EXPECT_EQ(Seen, std::vector<std::string>{"edit down 87"}) << "without KeyPreview the form sees nothing";
  Form->SetKeyPreview(true);
  Seen.clear();
  Key('Q', 0, "q");
  Key('W', 0, "w");
  EXPECT_EQ(Seen,
            (std::vector<std::string>{"form down 81", "form press q", "form down 87", "edit down 87", "form press w"}));
  // One 'w' comes from before KeyPreview was set and one from after it.
  EXPECT_EQ(First->Text(), "ww");
}

TEST_F(KeyboardTest, TheCaretBlinksOnlyInTheFocusedEdit) {
  Form->Show();
  ASSERT_EQ(Focus(), First);
  EXPECT_TRUE(First->CaretShown());
  EXPECT_FALSE(Second->CaretShown());
  // Ink counts the non-white pixels inside the edit's text rectangle, so in an empty edit it
  // measures only the caret.
  const auto Ink = [&](TEdit* E) {
    Form->Update();
    const TPoint P = E->SurfaceOrigin();
    const TRect T = E->TextRect();
    int N = 0;
    for (int Y = T.Top; Y < T.Bottom; ++Y)
      for (int X = T.Left; X < T.Right; ++X) N += Form->Surface().Pixel(P.X + X, P.Y + Y) != 0xFFFFFF;
    return N;
  };
  EXPECT_GT(Ink(First), 0) << "the caret of an empty edit";
  EXPECT_EQ(Ink(Second), 0);
  const std::vector<bool> Phases{false, true, false};
  // Each CaretBlinkTime that passes toggles the caret, which starts shown: hidden, shown, hidden.
  for (bool Shown : Phases) {
    System->Advance(TEdit::CaretBlinkTime);
    Application->ProcessMessages();
    EXPECT_EQ(First->CaretShown(), Shown);
    EXPECT_EQ(Ink(First) > 0, Shown);
  }
  // Typing shows the caret at once; leaving hides it.
  Type("a");
  EXPECT_TRUE(First->CaretShown());
  Key(VK_TAB);
  EXPECT_FALSE(First->CaretShown());
  EXPECT_TRUE(Second->CaretShown());
}

// "\r", "\r\n" and "\n" each make one break, so "\r\r" leaves an empty line. Spaces where a line
// breaks are dropped, a word wider than the width is split inside, empty text gives one empty
// line, and with Wrap off only the breaks split the text.
TEST(WrapTextTest, BreaksAtLineBreaksAndBetweenWords) {
  TBitmap B;
  TCanvas& C = B.Canvas();
  const int Word = C.TextWidth("word");
  const struct {
    const char* Text;
    int Width;
    bool Wrap;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"a\rb\r\nc\nd", 1000, false, {"a", "b", "c", "d"}},
      {"Author:\r\rname", 1000, true, {"Author:", "", "name"}},
      {"word word word", Word * 2 + C.TextWidth(" "), true, {"word word", "word"}},
      {"word  word", Word, true, {"word", "word"}},
      {"wordword", Word, true, {"word", "word"}},
      {"", 10, true, {""}},
      {"no wrap here", 5, false, {"no wrap here"}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(WrapText(C, Case.Text, Case.Width, Case.Wrap), Case.Lines) << Case.Text;
}

}  // namespace
