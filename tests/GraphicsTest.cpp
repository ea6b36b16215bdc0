// Colours, the filled-ellipse primitive, copy modes and canvas clipping.
#include <gtest/gtest.h>

#include <algorithm>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/graphics/Graphics.h>

using namespace vcl;

namespace {

// Sets the size and hands back the same bitmap, so a test can size it and reach its Canvas in one
// expression.
TBitmap& Sized(TBitmap& B, int W, int H) {
  B.SetSize(W, H);
  return B;
}

// Columns First..Last of one row that hold Colour (First > Last: none).
void ExpectRow(const TBitmap& B, int Row, int First, int Last, TColor Colour) {
  // Every column of the row is checked both ways: pixels inside First..Last must hold Colour and
  // all others must not. A range such as {1, 1, 0} therefore asserts that the row holds no pixel
  // of that colour.
  for (int X = 0; X < B.Width(); ++X)
    EXPECT_EQ(B.Surface().Pixel(X, Row) == Colour, X >= First && X <= Last) << "row " << Row << " column " << X;
}

}  // namespace

// Each name must map to its value, and each value back to its name. StringToColor must also accept
// every name. In these values red sits in the low byte and blue in the high byte.
TEST(Colours, NamesAndValuesBothWays) {
  struct {
    const char* Name;
    TColor Value;
  } Cases[] = {{"clBlack", 0x000000},
               {"clMaroon", 0x000080},
               {"clGreen", 0x008000},
               {"clOlive", 0x008080},
               {"clNavy", 0x800000},
               {"clPurple", 0x800080},
               {"clTeal", 0x808000},
               {"clGray", 0x808080},
               {"clSilver", 0xC0C0C0},
               {"clRed", 0x0000FF},
               {"clLime", 0x00FF00},
               {"clYellow", 0x00FFFF},
               {"clBlue", 0xFF0000},
               {"clFuchsia", 0xFF00FF},
               {"clAqua", 0xFFFF00},
               {"clWhite", 0xFFFFFF},
               {"clWindowText", clWindowText},
               {"clBtnFace", clBtnFace},
               {"clBtnHighlight", clBtnHighlight},
               {"clBtnShadow", clBtnShadow},
               {"clWindow", clWindow},
               {"clInfoBk", clInfoBk},
               {"clInfoText", clInfoText}};
  for (auto& C : Cases) {
    EXPECT_EQ(ColorToIdent(C.Value), C.Name);
    EXPECT_EQ(IdentToColor(C.Name), C.Value);
    EXPECT_EQ(StringToColor(C.Name), C.Value);
  }
  // A value with no name, and a name that matches no colour, both give a false result instead of a
  // match.
  EXPECT_FALSE(ColorToIdent(0x4080FF));
  EXPECT_FALSE(IdentToColor("clNoSuchColour"));
}

// ColorToRGB resolves each system colour to a fixed RGB value. A plain colour such as clTeal comes
// back unchanged.
TEST(Colours, SystemColoursDrawWithTheClassicPalette) {
  struct {
    TColor System, Rgb;
  } Cases[] = {{clBtnFace, 0xC0C0C0},    {clBtnHighlight, 0xFFFFFF}, {clBtnShadow, 0x808080}, {clWindow, 0xFFFFFF},
               {clWindowText, 0x000000}, {clInfoBk, 0xE1FFFF},       {clInfoText, 0x000000},  {clTeal, clTeal}};
  for (auto& C : Cases) EXPECT_EQ(ColorToRGB(C.System), C.Rgb) << std::hex << C.System;
}

// Numbers are read in 0x or $ hex or in decimal; for example 8421504 is 0x808080, which is clGray.
// Each bad input throws EConvertError: an empty string, a misspelt name, a prefix with no digits,
// trailing letters, a value wider than 32 bits, and bad hex digits.
TEST(Colours, StringToColorReadsNumbersAndRefusesGarbage) {
  EXPECT_EQ(StringToColor("0x808000"), clTeal);
  EXPECT_EQ(StringToColor("$808000"), clTeal);
  EXPECT_EQ(StringToColor("8421504"), clGray);
  for (const char* Bad : {"", "clTeel", "0x", "12abc", "99999999999", "0xGG"})
    EXPECT_THROW(StringToColor(Bad), EConvertError) << Bad;
}

TEST(Bitmap, NewlySizedBitmapIsWhite) {
  TBitmap B;
  EXPECT_TRUE(B.Empty());
  B.SetWidth(3);
  B.SetHeight(2);
  EXPECT_EQ(B.Width(), 3);
  EXPECT_EQ(B.Height(), 2);
  for (uint32_t P : B.Surface().Pixels()) EXPECT_EQ(P, 0xFFFFFFu);
  // Writes outside the bitmap, on either side, must not throw or touch any pixel.
  B.Canvas().SetPixel(-1, 0, clBlack);  // ignored
  B.Canvas().SetPixel(3, 1, clBlack);  // ignored
  B.Canvas().SetPixel(1, 1, clBtnShadow);
  // A system colour is stored as its RGB value, so reading the pixel back gives 0x808080 rather
  // than clBtnShadow.
  EXPECT_EQ(B.Canvas().Pixel(1, 1), 0x808080u);
  EXPECT_THROW(B.SetSize(MaxBitmapDimension + 1, 1), EInvalidGraphic);
  // Growing, shrinking and growing again, across the size from which a block comes straight
  // from the system: every size starts white, whatever was drawn before.
  for (const auto& [W, H] : {std::pair{300, 200}, {20, 10}, {640, 480}, {100, 100}}) {
    // Each pass paints the whole bitmap black before the next SetSize. A white result at the new
    // size therefore proves that old pixels never carry over.
    B.SetSize(W, H);
    ASSERT_EQ(B.Surface().Pixels().size(), size_t(W) * size_t(H));
    EXPECT_TRUE(std::ranges::all_of(B.Surface().Pixels(), [](uint32_t P) { return P == 0xFFFFFFu; })) << W << "x" << H;
    B.Canvas().Brush.Color = clBlack;
    B.Canvas().FillRect({0, 0, W, H});
  }
}

// Ellipse(2, 2, 23, 23) fills rows 2 through 22 and leaves rows 1 and 23 empty, so the right and
// bottom edges are exclusive. The shape is symmetric: rows 2 and 22 both span columns 9..15, and
// the widest rows reach columns 2..22.
TEST(Ellipse, FilledOddSize) {
  TBitmap B;
  Sized(B, 25, 25).Canvas().Brush.Color = clBlack;
  B.Canvas().Ellipse(2, 2, 23, 23);
  struct {
    int Row, First, Last;
  } Rows[] = {{2, 9, 15},  {3, 7, 17},  {4, 6, 18},  {5, 5, 19},  {6, 4, 20},  {7, 3, 21}, {8, 3, 21}, {9, 2, 22},
              {12, 2, 22}, {15, 2, 22}, {16, 3, 21}, {20, 6, 18}, {22, 9, 15}, {1, 1, 0},  {23, 1, 0}};
  for (auto& R : Rows) ExpectRow(B, R.Row, R.First, R.Last, clBlack);
}

// Ellipse(4, 4, 26, 26) fills rows 4..25. Rows 4 and 25 mirror each other at columns 11..18, and
// row 26 stays empty.
TEST(Ellipse, FilledEvenSize) {
  TBitmap B;
  Sized(B, 30, 30).Canvas().Brush.Color = clBlack;
  B.Canvas().Ellipse(4, 4, 26, 26);
  struct {
    int Row, First, Last;
  } Rows[] = {{4, 11, 18}, {5, 9, 20},  {6, 8, 21},  {7, 7, 22},  {8, 6, 23},   {9, 5, 24},
              {10, 5, 24}, {11, 4, 25}, {18, 4, 25}, {19, 5, 24}, {25, 11, 18}, {26, 1, 0}};
  for (auto& R : Rows) ExpectRow(B, R.Row, R.First, R.Last, clBlack);
}

// With bsClear, only the pen's outline is drawn and the interior stays white. Columns[i] lists the
// outline pixels of row i + 2 for Ellipse(2, 2, 15, 15).
TEST(Ellipse, OutlineOnlyWithAClearBrush) {
  TBitmap B;
  Sized(B, 17, 17).Canvas().Brush.Style = bsClear;
  B.Canvas().Pen.Color = 0x606060;
  B.Canvas().Ellipse(2, 2, 15, 15);
  const std::vector<std::vector<int>> Columns = {{6, 7, 8, 9, 10}, {5, 11}, {4, 12},         {3, 13}, {2, 14},
                                                 {2, 14},          {2, 14}, {2, 14},         {2, 14}, {3, 13},
                                                 {4, 12},          {5, 11}, {6, 7, 8, 9, 10}};
  for (int Y = 0; Y < 17; ++Y)
    for (int X = 0; X < 17; ++X) {
      // The row range is checked first, so Columns is only indexed for rows 2..14. A nonzero count
      // converts to true.
      const bool Outline =
          Y >= 2 && Y <= 14 && std::count(Columns[size_t(Y - 2)].begin(), Columns[size_t(Y - 2)].end(), X);
      EXPECT_EQ(B.Surface().Pixel(X, Y), Outline ? 0x606060u : 0xFFFFFFu) << X << "," << Y;
    }
}

// The cases cover tiny, zero-width, inverted and partly off-bitmap rectangles. Any black pixel
// must fall within the box built from each coordinate pair's smaller and larger value.
TEST(Ellipse, SmallAndInvertedRectanglesStayInside) {
  const int Rects[][4] = {{3, 3, 4, 4}, {3, 3, 5, 5}, {2, 3, 9, 4}, {2, 3, 9, 5},    {3, 2, 4, 9},
                          {5, 5, 3, 3}, {5, 5, 5, 9}, {6, 2, 4, 9}, {-5, -5, 20, 20}};
  for (auto& R : Rects) {
    TBitmap B;
    Sized(B, 12, 12).Canvas().Brush.Color = clBlack;
    B.Canvas().Ellipse(R[0], R[1], R[2], R[3]);
    const TRect Box{std::min(R[0], R[2]), std::min(R[1], R[3]), std::max(R[0], R[2]), std::max(R[1], R[3])};
    for (int Y = 0; Y < 12; ++Y)
      for (int X = 0; X < 12; ++X)
        if (B.Surface().Pixel(X, Y) == clBlack) {
          EXPECT_TRUE(Box.Contains(X, Y)) << X << "," << Y;
        }
  }
  // A rectangle of one row or column is a bar over its whole length.
  TBitmap Bar;
  Sized(Bar, 12, 12).Canvas().Brush.Color = clBlack;
  // A rectangle one row high fills row 3 from column 2 through 8; column 9 is excluded.
  Bar.Canvas().Ellipse(2, 3, 9, 4);
  ExpectRow(Bar, 3, 2, 8, clBlack);
}

// The destination canvas's CopyMode decides how source and destination combine. Complemented
// results are masked to 24 bits. For example, SRCAND gives 0xF0CC55 & 0x33AAF0 = 0x308850.
TEST(CopyRect, CombinesByTheDestinationsCopyMode) {
  constexpr uint32_t S = 0x00F0CC55, D = 0x0033AAF0;
  struct {
    TCopyMode Mode;
    uint32_t Result;
  } Cases[] = {
      {SRCCOPY, S}, {SRCAND, S & D}, {SRCPAINT, S | D}, {SRCERASE, S & ~D & 0xFFFFFF}, {NOTSRCCOPY, ~S & 0xFFFFFF}};
  for (auto& C : Cases) {
    TBitmap Src, Dst;
    Sized(Src, 2, 2).Canvas().Brush.Color = S;
    Src.Canvas().FillRect({0, 0, 2, 2});
    Sized(Dst, 2, 2).Canvas().Brush.Color = D;
    Dst.Canvas().FillRect({0, 0, 2, 2});
    Dst.Canvas().CopyMode = C.Mode;
    Dst.Canvas().CopyRect({0, 0, 2, 2}, Src.Canvas(), {0, 0, 2, 2});
    for (uint32_t P : Dst.Surface().Pixels()) EXPECT_EQ(P, C.Result) << std::hex << C.Mode;
  }
}

// CopyRect is clipped to both bitmaps. Only source pixels 0..1 exist, so black lands at Big's
// columns and rows 1..2. The rest of Big stays white.
TEST(CopyRect, ClippedToBothBitmaps) {
  TBitmap Small, Big;
  Sized(Small, 2, 2).Canvas().Brush.Color = clBlack;
  Small.Canvas().FillRect({0, 0, 2, 2});
  Sized(Big, 4, 4);
  // Reading beyond the small source and writing beyond the big destination touch nothing.
  Big.Canvas().CopyRect({1, 1, 5, 5}, Small.Canvas(), {0, 0, 4, 4});
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 4; ++X)
      EXPECT_EQ(Big.Surface().Pixel(X, Y), (X >= 1 && X <= 2 && Y >= 1 && Y <= 2) ? clBlack : clWhite);
  // Only destination (0, 0) lies inside the small bitmap; it takes Big's (3, 3).
  Small.Canvas().CopyRect({-3, -3, 1, 1}, Big.Canvas(), {0, 0, 4, 4});
  EXPECT_EQ(Small.Surface().Pixel(0, 0), clWhite);
  EXPECT_EQ(Small.Surface().Pixel(1, 1), clBlack);
}

TEST(ControlCanvas, NeedsAParentWindowAndClipsToTheControl) {
  // A graphic control with no parent window has no surface. Drawing on it throws
  // EInvalidOperation, and the message names the control.
  TGraphicControl Orphan(nullptr);
  Orphan.SetName("KalotButton1");
  try {
    Orphan.Canvas().FillRect({0, 0, 1, 1});
    FAIL() << "expected EInvalidOperation";
  } catch (const EInvalidOperation& E) {
    EXPECT_STREQ(E.what(), "Control 'KalotButton1' has no parent window");
  }
  TWinControl Window(nullptr);
  Window.SetBounds(0, 0, 10, 10);
  TGraphicControl Control(nullptr);
  Control.SetParent(&Window);
  Control.SetBounds(2, 3, 4, 4);
  Control.Canvas().Brush.Color = clRed;
  // The control draws onto its parent window's surface. A fill far larger than the control changes
  // only the pixels inside the control's bounds, and the rest of the window stays white.
  Control.Canvas().FillRect({-5, -5, 20, 20});
  for (int Y = 0; Y < 10; ++Y)
    for (int X = 0; X < 10; ++X)
      EXPECT_EQ(Window.Surface().Pixel(X, Y), Bounds(2, 3, 4, 4).Contains(X, Y) ? clRed : clWhite);
}
