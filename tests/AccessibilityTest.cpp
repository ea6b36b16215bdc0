// What the controls tell assistive technology, headless: each control's description, the
// changes a bridge hears, editing as the user would, the dome's action and shape, and the
// accessible name and description in form files. The bus itself is tested end to end
// (e2e/access_e2e.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/access/AtSpi.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>
#include "support/FormBytes.h"
#include "support/MemoryApplication.h"

using namespace vcl;
using kalot::TKalotButton;

namespace {

// Records what the controls report; the loop's calls of Serve run OnServe.
class TRecordingBridge : public TAccessibilityBridge {
public:
  // One change heard by the bridge. Records keeps them in the order Changed was called, so tests
  // can check both which changes came and their order.
  struct TRecord {
    TControl* Control;
    TAccessibleChange Change;
  };
  // Records is held by reference, so the vector must outlive the bridge. The fixture's TearDown
  // removes the bridge before the fixture's Records member is destroyed.
  TRecordingBridge(std::vector<TRecord>& Records, std::function<void()> OnServe)
      : FRecords(Records), FOnServe(std::move(OnServe)) {}
  // Only the control's address is kept. Kinds compares addresses alone, so the records of a
  // control that was deleted later (as Late below) can still be counted.
  void Changed(TControl& Control, const TAccessibleChange& Change) override { FRecords.push_back({&Control, Change}); }
  // The loop and the modal loops call Serve; tests put their checks and their SetModalResult calls
  // in OnServe so they run while a modal form is up.
  void Serve() override {
    if (FOnServe) FOnServe();
  }

private:
  std::vector<TRecord>& FRecords;
  std::function<void()> FOnServe;
};

// Each test starts from a 300 by 200 form captioned "Dialog" holding two edits and a default "OK"
// button, on the in-memory window system.
class AccessibilityTest : public ::testing::Test {
protected:
  void SetUp() override {
    System = UseMemoryWindowSystem();
    Form = std::make_unique<TForm>(Application);
    Form->SetCaption("Dialog");
    Form->SetClientWidth(300);
    Form->SetClientHeight(200);
    // First is added before Second; the cases below expect First to hold the focus once the form
    // shows, and Tab to move it to Second.
    First = Add<TEdit>(10, 10, 150, 23);
    Second = Add<TEdit>(10, 40, 150, 23);
    Ok = Add<TButton>(10, 70, 75, 25);
    Ok->SetCaption("OK");
    Ok->SetDefault(true);
  }
  // The bridge goes before the form, so destroying the form and its controls reports nothing into
  // Records.
  void TearDown() override {
    Application->SetAccessibilityBridge(nullptr);
    Form.reset();
  }
  template <class T>
  T* Add(int Left, int Top, int Width, int Height) {
    // The form is the owner, so every added control is destroyed with the form; tests delete one
    // early only to see that reported.
    auto* C = new T(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(Left, Top, Width, Height);
    return C;
  }
  // Each call installs a new recording bridge in place of any earlier one. With no OnServe, Serve
  // does nothing and the bridge only records.
  void Listen(std::function<void()> OnServe = {}) {
    Application->SetAccessibilityBridge(std::make_unique<TRecordingBridge>(Records, std::move(OnServe)));
  }
  std::vector<TAccessibleChangeKind> Kinds(const TControl* Of) const {
    std::vector<TAccessibleChangeKind> List;
    for (const auto& R : Records)
      if (R.Control == Of) List.push_back(R.Change.Kind);
    return List;
  }
  // The checked-state changes heard, in order.
  std::vector<std::pair<TControl*, bool>> CheckedChanges() const {
    std::vector<std::pair<TControl*, bool>> List;
    for (const auto& R : Records)
      if (R.Change.Kind == acState && R.Change.State == asChecked) List.emplace_back(R.Control, R.Change.Value);
    return List;
  }
  static TAccessibleInfo Info(const TControl& C) {
    TAccessibleInfo I;
    C.Describe(I);
    return I;
  }
  // States is a set of bits; AccessibleState gives the bit of one state.
  static bool Has(const TAccessibleInfo& I, TAccessibleState S) { return I.States & AccessibleState(S); }

  TMemoryWindowSystem* System = nullptr;
  std::unique_ptr<TForm> Form;
  TEdit *First = nullptr, *Second = nullptr;
  TButton* Ok = nullptr;
  std::vector<TRecordingBridge::TRecord> Records;
};

TEST_F(AccessibilityTest, EachControlSaysWhatItIs) {
  auto* Label = Add<TLabel>(100, 70, 50, 13);
  Label->SetCaption("Name:");
  auto* Panel = Add<TPanel>(200, 10, 80, 80);
  auto* Dome = Add<TKalotButton>(200, 100, 30, 30);
  Dome->SetHint("Yellow");
  auto* Member = Add<TKalotButton>(240, 100, 30, 30);
  Member->SetCaption("Up");
  Member->SetGroupIndex(1);
  Member->SetPressed(true);
  // Disabled and unnamed: decoration, unless anything names or describes it.
  auto* Tray = Add<TKalotButton>(200, 140, 30, 30);
  Tray->SetEnabled(false);
  auto* Greyed = Add<TButton>(10, 100, 75, 25);
  Greyed->SetEnabled(false);
  auto* Star = Add<TKalotButton>(240, 140, 30, 30);
  Star->SetCaption("*");
  Star->SetEnabled(false);
  Second->SetReadOnly(true);
  Second->SetText("42");
  Second->SetEnabled(false);
  // The form becomes the main form and is shown, so the "form" case can expect it active.
  Application->SetMainForm(Form.get());
  Form->Show();

  struct TCase {
    const char* What;
    TControl* Control;
    TAccessibleRole Role;
    std::string Name;
    std::vector<TAccessibleState> States, NotStates;
    size_t Actions;
  };
  // A control's name comes from its caption, else its hint (the dome without caption is "Yellow").
  // A dome with a GroupIndex is a checkable toggle. A disabled control with no name is decoration
  // with no actions, but a disabled dome with a caption stays a push button with its one action.
  const std::vector<TCase> Cases = {
      {"form", Form.get(), arFrame, "Dialog", {asEnabled, asShowing, asActive}, {asModal}, 0},
      {"focused edit", First, arText, "", {asEditable, asSingleLine, asFocusable, asFocused}, {asReadOnly}, 0},
      {"read-only disabled edit", Second, arText, "", {asReadOnly, asSingleLine}, {asEditable, asEnabled}, 0},
      {"default button", Ok, arPushButton, "OK", {asDefault, asFocusable}, {asPressed}, 1},
      {"label", Label, arLabel, "Name:", {asVisible, asShowing}, {asFocusable}, 0},
      {"panel", Panel, arPanel, "", {asEnabled}, {}, 0},
      {"dome without caption", Dome, arPushButton, "Yellow", {asEnabled}, {asCheckable, asPressed}, 1},
      {"pressed group member", Member, arToggleButton, "Up", {asCheckable, asChecked}, {asPressed}, 1},
      {"disabled unnamed dome", Tray, arDecoration, "", {asVisible, asShowing}, {asFocusable, asEnabled}, 0},
      {"disabled unnamed button", Greyed, arDecoration, "", {asShowing}, {asFocusable}, 0},
      {"disabled dome with caption", Star, arPushButton, "*", {asShowing}, {asEnabled}, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const TAccessibleInfo I = Info(*C.Control);
    EXPECT_EQ(I.Role, C.Role);
    EXPECT_EQ(I.Name, C.Name);
    for (TAccessibleState S : C.States) EXPECT_TRUE(Has(I, S)) << S;
    for (TAccessibleState S : C.NotStates) EXPECT_FALSE(Has(I, S)) << S;
    EXPECT_EQ(I.Actions.size(), C.Actions);
  }
  // An edit's text is its content; after SetText("42") the caret stands after both characters, at
  // 2.
  EXPECT_EQ(Info(*Second).Text, "42");
  EXPECT_EQ(Info(*Second).Caret, 2);
  EXPECT_EQ(Info(*Label).Text, "Name:");

  // An explicit name wins over the caption and the hint; hidden is neither visible nor showing.
  Dome->SetAccessibleName("Yellow text");
  Dome->SetAccessibleDescription("Colours the display");
  EXPECT_EQ(Info(*Dome).Name, "Yellow text");
  EXPECT_EQ(Info(*Dome).Description, "Colours the display");
  // A hidden control is not showing. A label on a hidden form keeps asVisible, its own flag, but
  // loses asShowing.
  Panel->SetVisible(false);
  EXPECT_FALSE(Has(Info(*Panel), asShowing));
  Form->Hide();
  EXPECT_FALSE(Has(Info(*Label), asShowing));
  EXPECT_TRUE(Has(Info(*Label), asVisible));
}

TEST_F(AccessibilityTest, TheMessageIsAnAlertAndAModalFormADialog) {
  std::vector<std::pair<TAccessibleRole, std::string>> Seen;
  auto* Ask = Add<TButton>(100, 70, 75, 25);
  // The message breaks its lines with CR; the expected text below has LF in its place.
  Ask->OnClick = [&](TObject*) { ShowMessage("Saved.\rAll done."); };
  auto* Modal = new TForm(Application);
  Modal->SetCaption("Options");
  Form->Show();
  // The modal loops serve the bridge: each modal form describes itself while it runs, then goes.
  Listen([&] {
    // The loop serves outside modal loops too; with no modal form there is nothing to check.
    TForm* Active = Application->ModalForm();
    if (!Active) return;
    const TAccessibleInfo I = Info(*Active);
    // An alert's text is read from its Description, any other form's from its Name.
    Seen.emplace_back(I.Role, I.Role == arAlert ? I.Description : I.Name);
    for (const TControl* C : Active->Controls())
      if (const TAccessibleInfo Child = Info(*C); Child.Role == arLabel) Seen.emplace_back(Child.Role, Child.Text);
    EXPECT_TRUE(Has(I, asModal));
    // Closing each modal form from Serve lets Click and ShowModal return, so the alert and its
    // label are heard before the "Options" dialog.
    Active->SetModalResult(mrOk);
  });
  Ask->Click();
  Modal->ShowModal();
  delete Modal;
  // Its lines reach assistive technology broken by LF, whatever broke them in the source.
  const decltype(Seen) Expected = {
      {arAlert, "Saved.\nAll done."}, {arLabel, "Saved.\nAll done."}, {arDialog, "Options"}};
  EXPECT_EQ(Seen, Expected);
}

TEST_F(AccessibilityTest, OnlyTheWindowWithTheKeyboardIsActive) {
  auto Other = std::make_unique<TForm>(Application);
  Other->SetClientWidth(100);
  Other->SetClientHeight(50);
  Form->Show();
  Other->Show();
  // Each event is processed as soon as it is posted, so the active flags are read after every
  // single event.
  const auto Post = [&](TWindowEventKind Kind, TNativeWindow* Window) {
    TWindowEvent E;
    E.Kind = Kind;
    E.Window = Window;
    System->PostEvent(E);
    Application->ProcessMessages();
  };
  const auto Active = [&](const TForm& F) { return Has(Info(F), asActive); };
  struct TStep {
    TWindowEventKind Kind;
    TForm* Window;
    bool FormActive, OtherActive;
  };
  // Each step gives the event, its window, and whether Form and Other must then be active.
  const TStep Steps[] = {
      {weActivate, Other.get(), false, true},
      {weDeactivate, Other.get(), false, false},  // another program's window has the keyboard
      {weActivate, Form.get(), true, false},
      {weActivate, Other.get(), false, true},  // the new window heard before the old one
      {weDeactivate, Form.get(), false, true},
      {weDeactivate, Other.get(), false, false},
      {weActivate, Form.get(), true, false},
  };
  for (const TStep& S : Steps) {
    Post(S.Kind, S.Window->NativeWindow());
    // The step's index, found by pointer difference, names the failing step.
    EXPECT_EQ(Active(*Form), S.FormActive) << int(&S - Steps);
    EXPECT_EQ(Active(*Other), S.OtherActive) << int(&S - Steps);
  }
  // A message's window takes the keyboard; when it closes (its window gone without a word),
  // the form that opened it is the active one again.
  int Serves = 0;
  Listen([&] {
    TForm* Message = Application->ModalForm();
    if (!Message) return;
    // The first serve only activates the message's window and returns; the second checks and
    // closes, which is why at least two serves are expected.
    if (++Serves == 1) return Post(weActivate, Message->NativeWindow());
    EXPECT_TRUE(Active(*Message));
    EXPECT_FALSE(Active(*Form));
    Message->SetModalResult(mrOk);
  });
  ShowMessage("Saved.");
  EXPECT_GE(Serves, 2);
  // No deactivate event is posted for the message window; Form is active again only because the
  // window that held the keyboard is gone.
  EXPECT_TRUE(Active(*Form));
  EXPECT_FALSE(Active(*Other));
}

TEST_F(AccessibilityTest, ChangesReachTheBridgeAndNothingWithoutOne) {
  Form->Show();
  // With no bridge installed this change reaches nobody and accessibility stays off.
  First->SetText("no bridge");
  EXPECT_FALSE(AccessibilityActive());
  Listen();

  // Tab moves the focus: the one that loses it, then the one that takes it.
  Form->DispatchKeyDown(VK_TAB, 0);
  ASSERT_GE(Records.size(), 2u);
  EXPECT_EQ(Records[0].Control, First);
  EXPECT_EQ(Records[0].Change.Kind, acState);
  EXPECT_EQ(Records[0].Change.State, asFocused);
  EXPECT_FALSE(Records[0].Change.Value);
  EXPECT_EQ(Records[1].Control, Second);
  EXPECT_EQ(Records[1].Change.Kind, acFocus);

  // An edit reports what went, what came and where the caret is, in characters.
  Records.clear();
  // Positions count characters, not bytes: "é" is one. Replacing characters 1 to 3 ("éll") with
  // "é" puts the caret at 1 + 1 = 2. Records[3] and Records[5] match EditKinds only while every
  // record is Second's.
  Second->SetText("héllo");
  Second->SetSelStart(1);
  Second->SetSelLength(3);
  Second->SetSelText("é");
  const std::vector<TAccessibleChangeKind> EditKinds = {acTextInserted, acCaret,        acCaret,
                                                        acTextDeleted,  acTextInserted, acCaret};
  EXPECT_EQ(Kinds(Second), EditKinds);
  EXPECT_EQ(Records[3].Change.Text, "éll");
  EXPECT_EQ(Records[3].Change.Position, 1);
  EXPECT_EQ(Records[3].Change.Length, 3);
  EXPECT_EQ(Records[5].Change.Position, 2);

  // Names, states, children, windows and destruction.
  Records.clear();
  // A caption change reports a name change and disabling reports a state change; adding and
  // deleting Late report to the form, and Late itself reports it is being destroyed.
  Ok->SetCaption("Send");
  Ok->SetEnabled(false);
  auto* Late = Add<TLabel>(100, 100, 50, 13);
  delete Late;
  Form->Hide();
  const std::vector<TAccessibleChangeKind> FormKinds = {acChildAdded, acChildRemoved, acHidden};
  EXPECT_EQ(Kinds(Form.get()), FormKinds);
  EXPECT_EQ(Kinds(Ok), (std::vector<TAccessibleChangeKind>{acName, acState}));
  EXPECT_EQ(Kinds(Late), std::vector<TAccessibleChangeKind>{acDestroying});
}

TEST_F(AccessibilityTest, EditingAsTheUserKeepsReadOnlyAndMaxLength) {
  struct TCase {
    const char* What;
    bool ReadOnly;
    int MaxLength;
    int Start, End;
    std::string Value;
    bool Changed;
    std::string Result;
  };
  const std::vector<TCase> Cases = {
      {"insert in the middle", false, 0, 2, 2, "XY", true, "abXYcd"},
      {"replace a range", false, 0, 1, 3, "é", true, "aéd"},
      {"delete a range", false, 0, 0, 2, "", true, "cd"},
      {"range past the end is cut", false, 0, 3, 99, "", true, "abc"},
      {"one line only", false, 0, 4, 4, "e\rf", true, "abcde"},
      {"cut to MaxLength", false, 6, 4, 4, "efgh", true, "abcdef"},
      {"full field takes nothing", false, 4, 0, 0, "x", false, "abcd"},
      {"read-only refuses", true, 0, 0, 4, "x", false, "abcd"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // Read-only and MaxLength are cleared first, so the previous case cannot block
    // SetText("abcd").
    First->SetReadOnly(false);
    First->SetMaxLength(0);
    First->SetText("abcd");
    First->SetReadOnly(C.ReadOnly);
    First->SetMaxLength(C.MaxLength);
    // EditText replaces characters Start up to End with Value. Examples: "e\rf" at 4 keeps only
    // "e", giving "abcde"; with MaxLength 6, "efgh" after "abcd" is cut to "ef", giving "abcdef";
    // with MaxLength 4 the field is full and nothing changes.
    EXPECT_EQ(First->EditText(C.Start, C.End, C.Value), C.Changed);
    EXPECT_EQ(First->Text(), C.Result);
  }
}

TEST_F(AccessibilityTest, TheDomeClicksAndHitsLikeTheMouse) {
  TKalotButton* Group[3];
  int Clicks = 0;
  for (int I = 0; I < 3; ++I) {
    Group[I] = Add<TKalotButton>(100 + 30 * I, 100, 25, 25);
    Group[I]->SetGroupIndex(1);
    Group[I]->OnClick = [&](TObject*) { ++Clicks; };
  }
  Group[0]->SetPressed(true);
  Form->Show();
  Listen();
  // Action 0 is the click: it counts once, presses Group[2] and releases Group[0], which the
  // shared GroupIndex keeps exclusive.
  EXPECT_TRUE(Group[2]->DoAccessibleAction(0));
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(Group[0]->Pressed());
  EXPECT_TRUE(Group[2]->Pressed());
  // Index 1 is out of range, and a disabled dome refuses action 0; neither clicks.
  EXPECT_FALSE(Group[2]->DoAccessibleAction(1));
  Group[1]->SetEnabled(false);
  EXPECT_FALSE(Group[1]->DoAccessibleAction(0));
  EXPECT_EQ(Clicks, 1);
  // The checked state moved, and the bridge heard one change per member that changed.
  EXPECT_EQ(CheckedChanges(), (std::vector<std::pair<TControl*, bool>>{{Group[2], true}, {Group[0], false}}));
  // With AllowAllUp a click on the checked member releases it alone, once.
  Records.clear();
  Group[2]->SetAllowAllUp(true);
  // With AllowAllUp, clicking the checked member releases it and presses no other, so one change
  // is heard.
  EXPECT_TRUE(Group[2]->DoAccessibleAction(0));
  EXPECT_EQ(CheckedChanges(), (std::vector<std::pair<TControl*, bool>>{{Group[2], false}}));

  // The dome's shape, not its rectangle; a classic button is its rectangle.
  EXPECT_TRUE(Group[0]->ContainsPoint(12, 12));
  EXPECT_FALSE(Group[0]->ContainsPoint(0, 0));
  EXPECT_TRUE(Ok->ContainsPoint(0, 0));
  EXPECT_FALSE(Ok->ContainsPoint(75, 0));
}

TEST(AccessibleText, LinesAreBrokenByLineFeed) {
  // CR, LF and CR LF each make one line feed, while CR CR and LF CR are two breaks each.
  const std::pair<std::string, std::string> Cases[] = {
      {"", ""},         {"one", "one"},       {"a\rb", "a\nb"},     {"a\r\nb", "a\nb"},
      {"a\nb", "a\nb"}, {"a\r\rb", "a\n\nb"}, {"a\n\rb", "a\n\nb"}, {"a\r", "a\n"},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(AccessibleText(In), Out) << In;
}

// A label's characters have the boxes it draws them in, line by line as it wraps; the
// spaces where a line breaks and the line breaks themselves have none. Indexes count the
// characters of its accessible text.
TEST(AccessibleText, ALabelGivesTheBoxesOfItsCharacters) {
  UseMemoryWindowSystem();
  TForm Form(nullptr);
  auto* Label = new TLabel(&Form);
  Label->SetParent(&Form);
  Label->Font().SetName("Arial");
  Label->Font().SetHeight(-14);
  Label->SetCaption("one");
  // The width of "one" is measured while the label sizes itself. A box 8 wider then fits "one" but
  // not "one on", so "on" wraps to its own line.
  const int OneWidth = Label->Width();
  Label->SetWordWrap(true);
  Label->SetAutoSize(false);
  Label->SetBounds(0, 0, OneWidth + 8, 100);
  Label->SetCaption("one on\r\n\u00E9x");  // "one" and "on" on lines of their own, then "\u00E9x"
  const TControl& Control = *Label;
  const TRect O = Control.CharacterExtents(0), T = Control.CharacterExtents(4), X = Control.CharacterExtents(8);
  const int Line = O.Height();
  EXPECT_GT(Line, 10);
  EXPECT_EQ(O.Left, 0);
  EXPECT_EQ(T.Left, 0);
  EXPECT_EQ(T.Top, Line);
  EXPECT_EQ(X.Top, 2 * Line);
  EXPECT_GT(X.Left, 0);
  for (int Index : {3, 6, 9}) EXPECT_TRUE(Control.CharacterExtents(Index).IsEmpty()) << Index;
  for (int Index = 0; Index < 9; ++Index) {
    const TRect Box = Control.CharacterExtents(Index);
    if (Box.IsEmpty()) continue;
    // The centre of each box maps back to that box's own index.
    EXPECT_EQ(Control.OffsetAtPoint((Box.Left + Box.Right) / 2, (Box.Top + Box.Bottom) / 2), Index) << Index;
  }
  // A point below the third line, or to the left of the label, lies on no character.
  EXPECT_EQ(Control.OffsetAtPoint(OneWidth + 4, 3 * Line + 2), -1);
  EXPECT_EQ(Control.OffsetAtPoint(-1, 1), -1);
  // Right to left, the lines line up at the right.
  Label->SetBiDiMode(bdRightToLeft);
  // Right to left, "one" is about 8 narrower than the box, so it starts right of 0 and ends at the
  // box's right edge.
  EXPECT_GT(Control.CharacterExtents(0).Left, 0);
  EXPECT_NEAR(Control.CharacterExtents(2).Right, OneWidth + 8, 1);
}

TEST(AccessibilityFormFile, NameAndDescriptionAreStoredOnlyWhenSet) {
  TForm Form(nullptr);
  Form.SetName("Form");
  auto* Edit = new TEdit(&Form);
  Edit->SetName("Edit");
  Edit->SetParent(&Form);
  // The form is written in binary, then turned into the text form that form files use, so the test
  // can search the text for property lines.
  const auto Text = [&] {
    TMemoryStream Binary, Out;
    TWriter(Binary).WriteRootComponent(Form);
    Binary.SetPosition(0);
    ObjectBinaryToText(Binary, Out);
    const std::vector<uint8_t> Bytes = BytesOf(Out);
    return std::string(Bytes.begin(), Bytes.end());
  };
  // Before either property is set, the text holds no line naming them at all.
  EXPECT_EQ(Text().find("Accessible"), std::string::npos);
  Edit->SetAccessibleName("Code");
  Edit->SetAccessibleDescription("Five characters");
  const std::string Stored = Text();
  EXPECT_NE(Stored.find("AccessibleName = 'Code'"), std::string::npos);
  EXPECT_NE(Stored.find("AccessibleDescription = 'Five characters'"), std::string::npos);
}

// Without a session bus (nor an accessibility bus named) nothing is installed.
TEST(AccessibilityBus, NoBusNoBridge) {
  UseMemoryWindowSystem();
  const char* Names[] = {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
  std::vector<std::pair<std::string, std::string>> Saved;
  // Only variables that were set are saved, so those that were unset stay unset after the test.
  for (const char* N : Names)
    if (const char* V = std::getenv(N)) Saved.emplace_back(N, V);
  for (const char* N : Names) unsetenv(N);
  EnableAccessibility();
  EXPECT_EQ(Application->AccessibilityBridge(), nullptr);
  // No ASSERT comes before this line, so the variables are put back even when the expectation
  // fails.
  for (const auto& [N, V] : Saved) setenv(N.c_str(), V.c_str(), 1);
}

}  // namespace
