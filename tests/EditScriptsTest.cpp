// TEdit with text in any script: the caret by grapheme cluster and in visual order, deleting,
// character extents and hit tests from the laid-out glyphs, and an input method's
// composition through the window seam.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include "support/MemoryApplication.h"

using namespace vcl;

namespace {

class EditScriptsTest : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    System = UseMemoryWindowSystem();
    System->SetPixelsPerInch(96 * GetParam());
    Form = std::make_unique<TForm>(Application);
    Form->SetClientWidth(220);
    Form->SetClientHeight(60);
    Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 200, 23);
    Edit->Font().SetName("Arial");
    Form->Show();
    Edit->SetFocus();
    Application->ProcessMessages();
  }
  void Key(TKey K, TShiftState Shift = 0) {
    System->PostKey(K, Shift);
    Application->ProcessMessages();
  }
  TMemoryWindow& Window() { return *static_cast<TMemoryWindow*>(Form->NativeWindow()); }
  int TextWidth(const std::string& Text) {
    TBitmap B;
    B.Canvas().Font.Assign(Edit->Font());
    return B.Canvas().TextWidth(Text);
  }

  TMemoryWindowSystem* System = nullptr;
  std::unique_ptr<TForm> Form;
  TEdit* Edit = nullptr;
};

}  // namespace

// "ab <alef bet gimel>" reads a, b, space, then the Hebrew word from its right end: the Right
// arrow walks the screen, so it goes through the Hebrew word backwards in logical order.
TEST_P(EditScriptsTest, ArrowsMoveOnTheScreenAcrossMixedRuns) {
  Edit->SetText("ab \u05D0\u05D1\u05D2");
  Key(VK_HOME);
  std::vector<int> Places;
  for (int I = 0; I < 7; ++I) {
    Key(VK_RIGHT);
    Places.push_back(Edit->SelStart());
  }
  EXPECT_EQ(Places, (std::vector<int>{1, 2, 6, 5, 4, 3, 3}));
  std::vector<int> Back;
  for (int I = 0; I < 7; ++I) {
    Key(VK_LEFT);
    Back.push_back(Edit->SelStart());
  }
  EXPECT_EQ(Back, (std::vector<int>{4, 5, 6, 2, 1, 0, 0}));
}

// The caret never stops inside a cluster; Backspace takes back the last mark typed, Delete and
// Backspace over an emoji sequence take it whole.
TEST_P(EditScriptsTest, CaretAndDeletionGoByCluster) {
  struct TCase {
    std::string Text;
    int Home;  // presses of Right from the start before the key
    TKey Key;
    std::string After;
  };
  const std::string Acute = "\u0301", Woman = "\U0001F469", Zwj = "\u200D", Laptop = "\U0001F4BB";
  const std::vector<TCase> Cases = {
      {"e" + Acute + "x", 1, VK_BACK, "ex"},
      {"e" + Acute + "x", 0, VK_DELETE, "x"},
      {"e" + Acute + "x", 1, VK_DELETE, "e" + Acute},
      {"a" + Woman + Zwj + Laptop + "b", 2, VK_BACK, "ab"},
      {"a" + Woman + Zwj + Laptop + "b", 1, VK_DELETE, "ab"},
      // Devanagari ka with the vowel sign i: Backspace leaves the consonant.
      {"\u0915\u093F", 1, VK_BACK, "\u0915"},
  };
  for (const TCase& Case : Cases) {
    Edit->SetText(Case.Text);
    Key(VK_HOME);
    for (int I = 0; I < Case.Home; ++I) Key(VK_RIGHT);
    Key(Case.Key);
    EXPECT_EQ(Edit->Text(), Case.After) << Case.Text << " key " << Case.Key;
  }
}

// Each character's box, and the point in its middle finds it again; right-to-left text
// starts at the right of the field.
TEST_P(EditScriptsTest, CharacterExtentsAndOffsetsAtPointsAgree) {
  for (const std::string Text : {"abc", "\u05E9\u05DC\u05D5\u05DD", "ab \u05D0\u05D1 12"}) {
    Edit->SetText(Text);
    Form->Update();
    int Count = 0;
    for (char C : Text) Count += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    for (int I = 0; I < Count; ++I) {
      const TRect Box = Edit->CharacterExtents(I);
      ASSERT_FALSE(Box.IsEmpty()) << Text << " #" << I;
      EXPECT_EQ(Edit->OffsetAtPoint((Box.Left + Box.Right) / 2, (Box.Top + Box.Bottom) / 2), I) << Text << " #" << I;
    }
    EXPECT_TRUE(Edit->CharacterExtents(Count).IsEmpty());
    EXPECT_EQ(Edit->OffsetAtPoint(-1, 5), -1);
  }
  const TRect T = Edit->TextRect();
  Edit->SetText("abc");
  Form->Update();
  EXPECT_EQ(Edit->CharacterExtents(0).Left, T.Left);
  Edit->SetText("\u05E9\u05DC\u05D5\u05DD");
  Form->Update();
  EXPECT_NEAR(Edit->CharacterExtents(0).Right, T.Right, 2 * GetParam()) << "a right-to-left text starts at the right";
}

// A composition shows at the caret, underlined, with the candidate window placed at its
// cursor; the commit becomes text and the composition goes.
TEST_P(EditScriptsTest, AnInputMethodsCompositionShowsAndItsCommitIsInserted) {
  Edit->SetText("ab");
  Form->Update();
  const TPoint Origin = Edit->SurfaceOrigin();
  const TRect T = Edit->TextRect();
  const TSurface Before = Form->Surface();
  System->PostTextEditing("nihon", 2);
  Application->ProcessMessages();
  Form->Update();
  EXPECT_EQ(Edit->Composition(), "nihon");
  EXPECT_EQ(Edit->Text(), "ab") << "not part of the text until committed";
  // The candidate window goes to the composition's cursor, after "abni".
  const TRect Input = Window().TextInputRect();
  EXPECT_EQ(Input.Left, Origin.X + T.Left + TextWidth("abni"));
  EXPECT_GT(Input.Height(), 0);
  // The underline: the bottom row of the text cell under the composition is in the font
  // colour, and not under the text before it.
  const int Bottom = Input.Bottom - 1;
  const int Under = Origin.X + T.Left + TextWidth("ab") + TextWidth("nihon") / 2;
  EXPECT_EQ(Form->Surface().Pixel(Under, Bottom), ColorToRGB(Edit->Font().Color()));
  EXPECT_NE(Before.Pixel(Under, Bottom), ColorToRGB(Edit->Font().Color()));
  EXPECT_NE(Form->Surface().Pixel(Origin.X + T.Left + TextWidth("a") / 2, Bottom), ColorToRGB(Edit->Font().Color()));

  System->PostTextEditing("", 0);
  System->PostText("\u65E5\u672C");
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Composition(), "");
  EXPECT_EQ(Edit->Text(), "ab\u65E5\u672C");
  EXPECT_EQ(Edit->SelStart(), 4);
}

// The edit asks for an input method while it has the focus and takes text, and an input
// method's deletion around the caret takes whole characters and keeps the selection.
TEST_P(EditScriptsTest, AnInputMethodIsAskedForWhileTheEditTakesTextAndDeletesAroundTheCaret) {
  Form->Update();
  EXPECT_TRUE(Window().TextInputActive());
  auto* Other = new TEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetBounds(10, 35, 200, 23);
  Other->SetReadOnly(true);
  Other->SetFocus();
  Form->Update();
  EXPECT_FALSE(Window().TextInputActive()) << "a read-only edit takes no text";
  Edit->SetFocus();
  Form->Update();
  EXPECT_TRUE(Window().TextInputActive());

  struct TCase {
    int SelStart, SelLength, Before, After;
    std::string Text;
    int NewSelStart, NewSelLength;
  };
  // "a\u00E9b\u65E5c": the accented letter is two bytes, the ideograph three.
  const TCase Cases[] = {
      {4, 0, 1, 0, "a\u00E9bc", 3, 0},  // a byte of the ideograph takes all of it
      {4, 0, 3, 1, "a\u00E9b", 3, 0},  {2, 0, 1, 0, "ab\u65E5c", 1, 0},
      {2, 0, 0, 2, "a\u00E9c", 2, 0},  {1, 2, 1, 1, "\u00E9bc", 0, 2},  // around the selection, which stays
      {0, 0, 50, 50, "", 0, 0},
  };
  for (const TCase& C : Cases) {
    Edit->SetText("a\u00E9b\u65E5c");
    Edit->SetSelStart(C.SelStart);
    Edit->SetSelLength(C.SelLength);
    TWindowEvent Event;
    Event.Kind = weTextDelete;
    Event.DeleteBefore = C.Before;
    Event.DeleteAfter = C.After;
    System->PostEvent(Event);
    Application->ProcessMessages();
    const std::string Where = "deleting " + std::to_string(C.Before) + " and " + std::to_string(C.After) +
                              " bytes at " + std::to_string(C.SelStart);
    EXPECT_EQ(Edit->Text(), C.Text) << Where;
    EXPECT_EQ(Edit->SelStart(), C.NewSelStart) << Where;
    EXPECT_EQ(Edit->SelLength(), C.NewSelLength) << Where;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, EditScriptsTest, ::testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& Info) { return "Scale" + std::to_string(Info.param); });
