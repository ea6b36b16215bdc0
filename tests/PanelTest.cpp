// TPanel: its bevels and face.
#include <gtest/gtest.h>

#include <vector>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>

using namespace vcl;

namespace {

// The three colours expected of a panel's pixels; the form behind is set to white, so a pixel in
// any of these colours comes from the panel.
constexpr TColor Face = 0xC0C0C0, Highlight = 0xFFFFFF, Shadow = 0x808080;

// One expected pixel at X,Y relative to the panel's top-left corner; the loop adds the panel's
// Left of 5 and Top of 4.
struct TPixelCase {
  int X, Y;
  TColor Color;
};

// The panel is 20 by 12, so its right column is X 19 and its bottom row is Y 11. Top and left
// lines stop one pixel short: (19,0) and (0,11) belong to the other colour's line. A width-2 outer
// bevel, or an outer and an inner bevel, adds a second ring at (1,1), and the face starts at
// (2,2).
TEST(PanelTest, BevelsAreOnePixelHighlightAndShadowLines) {
  const struct {
    TBevelCut Outer, Inner;
    int Width;
    std::vector<TPixelCase> Pixels;
  } Cases[] = {
      {bvRaised,
       bvNone,
       1,
       {{0, 0, Highlight},
        {18, 0, Highlight},
        {19, 0, Shadow},
        {0, 10, Highlight},
        {0, 11, Shadow},
        {10, 11, Shadow},
        {19, 5, Shadow},
        {19, 11, Shadow},
        {1, 1, Face},
        {18, 10, Face}}},
      {bvNone, bvRaised, 1, {{0, 0, Highlight}, {19, 0, Shadow}, {0, 11, Shadow}, {1, 1, Face}}},
      {bvNone, bvLowered, 1, {{0, 0, Shadow}, {18, 0, Shadow}, {19, 0, Highlight}, {0, 11, Highlight}, {1, 1, Face}}},
      {bvLowered,
       bvRaised,
       1,
       {{0, 0, Shadow},
        {19, 0, Highlight},
        {1, 1, Highlight},
        {17, 1, Highlight},
        {18, 1, Shadow},
        {1, 10, Shadow},
        {18, 10, Shadow},
        {19, 11, Highlight},
        {2, 2, Face}}},
      {bvRaised,
       bvNone,
       2,
       {{0, 0, Highlight}, {1, 1, Highlight}, {18, 1, Shadow}, {1, 10, Shadow}, {19, 0, Shadow}, {2, 2, Face}}},
      {bvNone, bvNone, 1, {{0, 0, Face}, {19, 11, Face}, {10, 5, Face}}},
  };
  // Each case builds a fresh form so that no paint from an earlier case remains.
  for (const auto& C : Cases) {
    TForm Form(nullptr);
    Form.SetClientWidth(30);
    Form.SetClientHeight(20);
    Form.SetColor(clWhite);  // so that the panel's own pixels tell
    auto* Panel = new TPanel(&Form);
    Panel->SetParent(&Form);
    Panel->SetBounds(5, 4, 20, 12);
    Panel->SetBevelOuter(C.Outer);
    Panel->SetBevelInner(C.Inner);
    Panel->SetBevelWidth(C.Width);
    // Repaint after all the setters so that the surface holds this case's bevels.
    Form.Repaint();
    for (const TPixelCase& P : C.Pixels)
      EXPECT_EQ(Form.Surface().Pixel(5 + P.X, 4 + P.Y), P.Color)
          << "outer " << int(C.Outer) << " inner " << int(C.Inner) << " width " << C.Width << " at " << P.X << ","
          << P.Y;
    // (4,3) is diagonally next to the panel's corner, so the bevels must not spill past its
    // bounds.
    EXPECT_EQ(Form.Surface().Pixel(4, 3), 0xFFFFFFu) << "nothing outside the panel";
  }
}

}  // namespace
