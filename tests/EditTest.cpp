// TEdit: its sunken border, the placement and clipping of its text, and its repaints.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>

using namespace vcl;

namespace {

// The two-tone sunken border colours that ExpectBorder checks pixel by pixel.
constexpr TColor Face = 0xC0C0C0, Highlight = 0xFFFFFF, Shadow = 0x808080;

class EditTest : public ::testing::Test {
protected:
  // The edit sits at the form's origin, so its coordinates are also the form surface's
  // coordinates, which Ink and ExpectBorder rely on when they read Form.Surface().
  void SetUp() override {
    Form.SetClientWidth(80);
    Form.SetClientHeight(30);
    Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(0, 0, 60, 23);
    Edit->SetColor(Back);
    Edit->Font().SetName("Arial");
    Edit->Font().SetHeight(-12);
    Edit->Font().SetStyle(FontStyle(fsBold));
    Edit->Font().SetColor(clWhite);
  }
  // Measures with a bitmap canvas given the edit's font, so expected widths come from the same
  // font the edit draws with.
  int TextWidth(const std::string& Text) {
    TBitmap B;
    B.Canvas().Font.Assign(Edit->Font());
    return B.Canvas().TextWidth(Text);
  }
  // The columns and rows that the text inks, in the edit's coordinates.
  TRect Ink() {
    // Update first, so the surface holds the current paint before it is scanned.
    Form.Update();
    // Starts inverted, so the first inked pixel sets all four sides; with no ink the rect stays
    // inverted.
    TRect R{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    // Skips the two-pixel border on every side; Right and Bottom come out exclusive.
    for (int Y = 2; Y < Edit->Height() - 2; ++Y)
      for (int X = 2; X < Edit->Width() - 2; ++X)
        if (Form.Surface().Pixel(X, Y) != Back)
          R = {std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1), std::max(R.Bottom, Y + 1)};
    return R;
  }
  // Outer ring: shadow on top and left, highlight on bottom and right. Inner ring: black at top
  // left, face at bottom right. The third column in from each side must stay background, so text
  // never touches the border.
  void ExpectBorder() {
    const TSurface& S = Form.Surface();
    const int W = Edit->Width(), H = Edit->Height();
    EXPECT_EQ(S.Pixel(0, 0), Shadow);
    EXPECT_EQ(S.Pixel(W - 2, 0), Shadow);
    EXPECT_EQ(S.Pixel(W - 1, 0), Highlight);
    EXPECT_EQ(S.Pixel(0, H - 1), Highlight);
    EXPECT_EQ(S.Pixel(1, 1), 0x000000u);
    EXPECT_EQ(S.Pixel(W - 2, 1), Face);
    EXPECT_EQ(S.Pixel(1, H - 2), Face);
    EXPECT_EQ(S.Pixel(W - 1, H - 1), Highlight);
    for (int Y = 2; Y < H - 2; ++Y) {
      EXPECT_EQ(S.Pixel(2, Y), Back) << "left margin, row " << Y;
      EXPECT_EQ(S.Pixel(W - 3, Y), Back) << "right margin, row " << Y;
    }
  }

  // Differs from every border colour and from the white text, so any other pixel inside the border
  // counts as ink.
  static constexpr TColor Back = 0x303030;
  TForm Form{nullptr};
  TEdit* Edit = nullptr;
};

TEST_F(EditTest, ShortTextStartsAtTheLeftAndIsCentredVertically) {
  Edit->SetText("12");
  const TRect I = Ink();
  const TRect T = Edit->TextRect();
  ExpectBorder();
  EXPECT_GE(I.Left, T.Left);
  EXPECT_LE(I.Left, T.Left + 2);
  EXPECT_LE(I.Right, T.Left + TextWidth("12") + 2);
  EXPECT_LE(std::abs((I.Top - T.Top) - (T.Bottom - I.Bottom)), 4) << "about as much room above as below";
}

// Forty digits are far wider than the 60-pixel edit.
TEST_F(EditTest, LongTextIsClippedAndKeepsItsEndInView) {
  std::string Text;
  for (int I = 0; I < 40; ++I) Text += char('0' + I % 10);
  Edit->SetText(Text);
  const TRect I = Ink();
  const TRect T = Edit->TextRect();
  ExpectBorder();
  EXPECT_GE(I.Left, T.Left);
  EXPECT_LE(I.Left, T.Left + 3) << "the text runs out of the left edge";
  EXPECT_LE(I.Right, T.Right);
  EXPECT_GE(I.Right, T.Right - 2) << "the last character ends at the right edge";
}

TEST_F(EditTest, TextAndFontColourRepaint) {
  Form.Repaint();
  const TRect Bounds = Edit->BoundsRect();
  const std::vector<std::pair<const char*, std::function<void()>>> Changes{
      {"text", [&] { Edit->SetText("5"); }},
      {"font colour", [&] { Edit->Font().SetColor(clYellow); }},
      {"clear", [&] { Edit->Clear(); }},
  };
  for (const auto& [What, Change] : Changes) {
    // Each change must start from an empty update region.
    ASSERT_TRUE(Form.UpdateRect().IsEmpty());
    Change();
    // The union equals the region only when the region already covers the edit's bounds.
    EXPECT_EQ(Form.UpdateRect().Union(Bounds), Form.UpdateRect()) << What;
    Form.Update();
  }
  Edit->SetText("5");
  Form.Update();
  // Any yellow pixel shows the font colour change reached the painted text.
  EXPECT_GT(std::count(Form.Surface().Pixels().begin(), Form.Surface().Pixels().end(), clYellow), 0);
}

}  // namespace
