// Dome and bevel ring shading against pixel values listed below, by every path: the
// reference, the fast path, and the fast path with every pixel through the exact formula.
#include <gtest/gtest.h>

#include <set>

#include <kalot/KalotBtn.h>
#include <kalot/images/Exact.h>
#include <kalot/images/Reference.h>
#include "support/KalotImagesPaths.h"

using namespace vcl;
using namespace kalot;
using namespace kalot::images;
using kalot::paths::AllPaths;
using kalot::paths::TPath;

namespace {

// Every TMarkedBitmap starts filled with this value, and Written and IsWritten count a pixel as
// drawn only when it differs from it, so a draw that wrote exactly this colour would read as
// untouched.
constexpr uint32_t Untouched = 0xFF00FF;  // a colour the shading never produces

// One expected pixel: its position and its three channels, each 0 to 255, compared through RGB.
struct TCase {
  int X, Y;
  int Red, Green, Blue;
};

// A canvas pre-filled with a marker colour so that written pixels can be told apart.
struct TMarkedBitmap {
  // Owned must be declared before Bitmap: members initialise in declaration order, so the
  // reference below binds to a bitmap that already exists.
  std::unique_ptr<TBitmap> Owned = std::make_unique<TBitmap>();
  // A reference into Owned, so tests write M.Bitmap rather than going through the pointer; it
  // stays valid while Owned holds the bitmap.
  TBitmap& Bitmap = *Owned;
  TMarkedBitmap(int W, int H) {
    // The size is set before the fill so that FillRect covers the whole canvas; any pixel not
    // drawn later keeps Untouched.
    Bitmap.SetSize(W, H);
    Bitmap.Canvas().Brush.Color = Untouched;
    Bitmap.Canvas().FillRect({0, 0, W, H});
  }
  // Draw and Ring return by value, so the bitmap moves with its pointer and Bitmap is bound to the
  // moved bitmap; the moved-from object is left holding a null Owned.
  TMarkedBitmap(TMarkedBitmap&& M) noexcept : Owned(std::move(M.Owned)), Bitmap(*Owned) {}
  uint32_t At(int X, int Y) const { return Bitmap.Surface().Pixel(X, Y); }
  const std::vector<uint32_t>& Pixels() const { return Bitmap.Surface().Pixels(); }
  // Counts drawn pixels: for the lowered 25 by 25 ring below this is 468.
  int Written() const {
    int N = 0;
    for (uint32_t P : Pixels()) N += P != Untouched;
    return N;
  }
  bool IsWritten(int X, int Y) const { return At(X, Y) != Untouched; }
};

// Equal channels; G is cut to its low byte, so callers pass 0 to 255.
uint32_t Grey(int G) { return RGB(uint8_t(G), uint8_t(G), uint8_t(G)); }

}  // namespace

// Round sends halves to the even neighbour: 2.5 and 1.5 both give 2, 0.5 and -0.5 give 0, -2.5 and
// -1.5 give -2, while Ceil and Floor go up and down as usual.
TEST(UnitFunctions, CeilFloorRound) {
  struct {
    double X;
    int Ceil, Floor, Round;
  } Cases[] = {{2.5, 3, 2, 2}, {-2.5, -2, -3, -2}, {3.0, 3, 3, 3},     {0.5, 1, 0, 0},
               {1.5, 2, 1, 2}, {-0.5, 0, -1, 0},   {-1.5, -1, -2, -2}, {-3.0, -3, -3, -3}};
  for (auto& C : Cases) {
    EXPECT_EQ(Ceil(TReal(C.X)), C.Ceil) << C.X;
    EXPECT_EQ(Floor(TReal(C.X)), C.Floor) << C.X;
    EXPECT_EQ(Round(TReal(C.X)), C.Round) << C.X;
  }
}

TEST(ButtonState, NewButtonStartsWithTheDocumentedValues) {
  TKalotButton B(nullptr);
  // With the defaults clGray and clWhite the dark channels are 128 and each delta is 255 - 128 =
  // 127.
  const TDomeColors Colors = DomeColorsOf(B.ColorDark(), B.ColorBright());
  EXPECT_EQ(Colors.DarkR, 128);
  EXPECT_EQ(Colors.DarkG, 128);
  EXPECT_EQ(Colors.DarkB, 128);
  EXPECT_EQ(Colors.DeltaR, 127);
  EXPECT_EQ(Colors.DeltaG, 127);
  EXPECT_EQ(Colors.DeltaB, 127);
  EXPECT_EQ(B.Width(), 0);
  EXPECT_EQ(B.Height(), 0);
  EXPECT_TRUE(B.ImageOut().Empty());
  EXPECT_TRUE(B.ImageIn().Empty());
  EXPECT_FALSE(B.Pressed());
  EXPECT_FALSE(B.AllowAllUp());
  EXPECT_EQ(B.GroupIndex(), 0);
  EXPECT_EQ(B.BevelOuter(), kbLowered);
  EXPECT_EQ(B.BevelInner(), kbNone);
  EXPECT_EQ(B.BevelWidth(), 1);
  EXPECT_EQ(B.BorderStyle(), bsNone);
  EXPECT_EQ(B.BorderColor(), clGray);
  EXPECT_EQ(B.ColorDark(), clGray);
  EXPECT_EQ(B.ColorBright(), clWhite);
  EXPECT_EQ(B.Caption(), "");
  EXPECT_EQ(B.Font().Color(), clWindowText);
  EXPECT_TRUE(B.Enabled());
  EXPECT_FALSE(B.OnClick);
  EXPECT_FALSE(B.OnDblClick);
}

// Each delta is Bright minus Dark per channel and may be negative: white over black gives -255.
// The last case has its high bit set and is still split by its low bytes, so red is 15 and its
// delta against white is 240.
TEST(DomeColors, ChannelsAreSplitWithoutConversion) {
  struct {
    TColor Dark, Bright;
    int DarkR, DarkG, DarkB, DeltaR, DeltaG, DeltaB;
  } Cases[] = {
      {clTeal, clWhite, 0, 128, 128, 255, 127, 127},
      {clWhite, clBlack, 255, 255, 255, -255, -255, -255},
      {clRed, clBlue, 255, 0, 0, -255, 0, 255},
      {0x8000000F, clWhite, 15, 0, 0, 240, 255, 255},
  };
  for (auto& C : Cases) {
    const TDomeColors Colors = DomeColorsOf(C.Dark, C.Bright);
    EXPECT_EQ(Colors.DarkR, C.DarkR);
    EXPECT_EQ(Colors.DarkG, C.DarkG);
    EXPECT_EQ(Colors.DarkB, C.DarkB);
    EXPECT_EQ(Colors.DeltaR, C.DeltaR);
    EXPECT_EQ(Colors.DeltaG, C.DeltaG);
    EXPECT_EQ(Colors.DeltaB, C.DeltaB);
  }
}

// Dark and Bright feed DomeColorsOf on every draw, so a test may change them between draws, as the
// flat-dome test does.
class DomeTest : public ::testing::TestWithParam<TPath> {
protected:
  TColor Dark = clTeal, Bright = clWhite;
  void DrawOn(TCanvas& Canvas, bool Hollow, int W, int H) {
    paths::DrawDome(GetParam(), Canvas, W, H, DomeColorsOf(Dark, Bright), Hollow);
  }
  // Each call draws on a fresh marked canvas, 25 by 25 by default, whose middle pixel is 12,12.
  TMarkedBitmap Draw(bool Hollow, int W = 25, int H = 25) {
    TMarkedBitmap M(W, H);
    DrawOn(M.Bitmap.Canvas(), Hollow, W, H);
    return M;
  }
};

// Any path that is neither Reference nor Fast gets the name FastExact.
std::string PathTestName(const ::testing::TestParamInfo<TPath>& Info) {
  return Info.param == TPath::Reference ? "Reference" : Info.param == TPath::Fast ? "Fast" : "FastExact";
}

INSTANTIATE_TEST_SUITE_P(Paths, DomeTest, ::testing::ValuesIn(AllPaths), PathTestName);

// The released dome is lightest toward the top left, 208 in red at 3,3, and reaches the dark teal
// 0,128,128 on the right and bottom edges; the hollow one has teal at its centre and grows lighter
// toward the bottom right.
TEST_P(DomeTest, SamplePixelsOfBothStates) {
  const TCase Released[] = {{12, 0, 147, 201, 201},  {3, 3, 208, 231, 231},  {9, 2, 177, 216, 216},
                            {12, 12, 135, 195, 195}, {0, 12, 141, 198, 198}, {24, 12, 0, 128, 128},
                            {12, 24, 0, 128, 128}};
  const TCase Hollow[] = {
      {12, 12, 0, 128, 128}, {21, 21, 185, 220, 220}, {12, 24, 124, 190, 190}, {24, 12, 106, 181, 181}};
  // Each state gets its own canvas, so neither draw can leave pixels in the other.
  const TMarkedBitmap R = Draw(false), H = Draw(true);
  for (auto& C : Released)
    EXPECT_EQ(R.At(C.X, C.Y), RGB(uint8_t(C.Red), uint8_t(C.Green), uint8_t(C.Blue))) << C.X << "," << C.Y;
  for (auto& C : Hollow)
    EXPECT_EQ(H.At(C.X, C.Y), RGB(uint8_t(C.Red), uint8_t(C.Green), uint8_t(C.Blue))) << C.X << "," << C.Y;
}

// The dome is a disc: rows 0 and 24 are written only from 7 to 18, rows 1 and 23 from 5 to 20, and
// the middle row across all 25 pixels, in both states.
TEST_P(DomeTest, RowExtentsAndUnwrittenCorners) {
  struct {
    int Row, First, Last;
  } Extents[] = {{0, 7, 18}, {24, 7, 18}, {1, 5, 20}, {23, 5, 20}, {12, 0, 24}};
  for (bool Hollow : {false, true}) {
    const TMarkedBitmap M = Draw(Hollow);
    for (auto& E : Extents)
      for (int X = 0; X < 25; ++X)
        EXPECT_EQ(M.IsWritten(X, E.Row), X >= E.First && X <= E.Last) << X << "," << E.Row << " hollow " << Hollow;
    // The four corners lie outside the disc and keep the marker.
    for (auto [X, Y] : {std::pair{0, 0}, {24, 0}, {0, 24}, {24, 24}}) EXPECT_FALSE(M.IsWritten(X, Y));
  }
}

// On a 2 by 2 canvas every pixel gets one colour: the released one equals the top-centre sample of
// the 25 by 25 dome, and the hollow one is the plain dark colour.
TEST_P(DomeTest, TwoByTwo) {
  const TMarkedBitmap R = Draw(false, 2, 2), H = Draw(true, 2, 2);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 2; ++X) {
      EXPECT_EQ(R.At(X, Y), RGB(147, 201, 201));
      EXPECT_EQ(H.At(X, Y), clTeal);
    }
}

TEST_P(DomeTest, EqualColoursGiveAFlatDomeAndNegativeDeltasDarkenTheLitSide) {
  // Bright equal to Dark makes every delta zero, so whatever the shading computes, each written
  // pixel is teal.
  Bright = clTeal;
  const TMarkedBitmap Flat = Draw(false);
  for (uint32_t P : Flat.Pixels()) EXPECT_TRUE(P == clTeal || P == Untouched);
  // White dark and black bright give deltas of -255, so the shaded centre comes out darker than
  // the dark colour itself.
  Dark = clWhite;
  Bright = clBlack;
  // Centre intensity k: 255 + Round(-255 * 0.57735...) = 255 - 147.
  EXPECT_EQ(Draw(false).At(12, 12), Grey(255 - Round(255 * TReal(0.5311622))));
}

// Drawing twice onto one canvas must give the pixels of a single draw onto a fresh canvas, for
// square, odd, wide and tall sizes: the second draw may not blend with what the first left.
TEST_P(DomeTest, RedrawingGivesTheSamePixels) {
  for (auto [W, H] : {std::pair{25, 25}, {2, 2}, {3, 7}, {40, 9}, {16, 33}}) {
    for (bool Hollow : {false, true}) {
      TMarkedBitmap Once = Draw(Hollow, W, H);
      DrawOn(Once.Bitmap.Canvas(), Hollow, W, H);
      EXPECT_EQ(Once.Pixels(), Draw(Hollow, W, H).Pixels());
    }
  }
}

// The dome writes one column and one row beyond the control; a control's canvas on its
// parent's surface must cut them off.
TEST_P(DomeTest, WritesStayInsideTheControlOnItsParentsSurface) {
  // The parent's surface is 35 by 35 and the button covers 5 to 29 on both axes, leaving a 5 pixel
  // margin the dome must not reach.
  TWinControl Parent(nullptr);
  Parent.SetBounds(0, 0, 35, 35);
  TKalotButton Button(nullptr);
  Button.SetLoading(true);
  Button.SetParent(&Parent);
  Button.SetBounds(5, 5, 25, 25);
  DrawOn(Button.Canvas(), false, 25, 25);
  for (int Y = 0; Y < 35; ++Y)
    for (int X = 0; X < 35; ++X)
      if (!Button.BoundsRect().Contains(X, Y)) {
        EXPECT_EQ(Parent.Surface().Pixel(X, Y), clWhite) << X << "," << Y;
      }
  // The button's origin is 5,5, so its centre pixel 12,12 lands at 17,17 and carries the released
  // centre colour sampled above.
  EXPECT_EQ(Parent.Surface().Pixel(5 + 12, 5 + 12), RGB(135, 195, 195));
}

// ---- Bevel rings ---------------------------------------------------------------------------

class RingTest : public ::testing::TestWithParam<TPath> {
protected:
  TMarkedBitmap Ring(int Size, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
    // A square canvas of Size by Size.
    return Ring(Size, Size, X1, Y1, X2, Y2, RingWidth, Raised);
  }
  TMarkedBitmap Ring(int W, int H, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
    TMarkedBitmap M(W, H);
    // The ring is drawn by the path under test directly on the marked canvas; nothing else writes
    // to it.
    paths::DrawBevelRing(GetParam(), M.Bitmap.Canvas(), X1, Y1, X2, Y2, RingWidth, Raised);
    return M;
  }
  // Each case is X, Y and the grey level expected there.
  void ExpectGreys(const TMarkedBitmap& M, std::initializer_list<std::array<int, 3>> Cases) {
    for (auto& [X, Y, G] : Cases) EXPECT_EQ(M.At(X, Y), Grey(G)) << X << "," << Y;
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, RingTest, ::testing::ValuesIn(AllPaths), PathTestName);

// Lowered: the upper and left side of the ring are the shadow grey 128 and the lower and right
// side 233, with 254 on the lower right diagonal; the ring reaches row 0 and column 0 as well as
// row and column 24.
TEST_P(RingTest, Lowered25) {
  const TMarkedBitmap M = Ring(25, 1, 1, 24, 24, 2, false);
  ExpectGreys(M, {{12, 0, 128},
                  {12, 1, 128},
                  {0, 12, 128},
                  {1, 12, 128},
                  {4, 4, 128},
                  {12, 23, 233},
                  {12, 24, 233},
                  {23, 12, 233},
                  {24, 12, 233},
                  {20, 20, 254},
                  {20, 4, 180},
                  {4, 20, 180},
                  {13, 0, 133},
                  {21, 0, 170}});
  // The corners lie outside the ring and the centre inside its hole, so all three keep the marker.
  for (auto [X, Y] : {std::pair{0, 0}, {24, 24}, {12, 12}}) EXPECT_FALSE(M.IsWritten(X, Y));
  EXPECT_EQ(M.Written(), 468);
}

// Raised swaps the sides of Lowered25: 233 on top and left, 128 on bottom and right, and the 254
// highlight moves to the upper left at 4,4.
TEST_P(RingTest, Raised25) {
  ExpectGreys(Ring(25, 1, 1, 24, 24, 2, true), {{12, 1, 233},
                                                {1, 12, 233},
                                                {12, 23, 128},
                                                {23, 12, 128},
                                                {4, 4, 254},
                                                {20, 20, 128},
                                                {20, 4, 180},
                                                {4, 20, 180}});
}

// With the rectangle from 1 to 29 the centre lies between pixels, so neighbouring offsets reach
// the same pixel; 0,12 and 0,15 keep the last grey written there, as RingTrace checks.
TEST_P(RingTest, Raised30WithCentreBetweenPixels) {
  const TMarkedBitmap M = Ring(30, 1, 1, 29, 29, 2, true);
  ExpectGreys(M, {{0, 12, 242}, {0, 15, 229}, {29, 14, 132}, {29, 15, 128}});
  EXPECT_EQ(M.Written(), 604);
}

// The 5 by 5 case writes all 25 pixels, and the reversed rectangle covers the whole 10 by 10
// canvas, 100 pixels.
TEST_P(RingTest, PixelsWrittenPerCase) {
  struct {
    int W, H, X1, Y1, X2, Y2, RingWidth;
    bool Raised;
    int Written;
  } Cases[] = {
      {59, 25, 0, 0, 59, 25, 1, false, 830},  // runs off all four edges
      {5, 5, 0, 0, 3, 3, 1, true, 25},  // reaches the centre
      {10, 10, 6, 6, 4, 4, 4, true, 100},  // negative half axes: a single stamp
  };
  for (auto& C : Cases)
    EXPECT_EQ(Ring(C.W, C.H, C.X1, C.Y1, C.X2, C.Y2, C.RingWidth, C.Raised).Written(), C.Written) << C.W;
}

// The reference's walk and writes, recorded.
reference::TBevelTrace Trace(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
  // Only the reference records a trace; passing &T makes it fill in the walk points and every
  // write with its colour.
  reference::TBevelTrace T;
  reference::DrawBevelRing(Canvas, X1, Y1, X2, Y2, RingWidth, Raised, &T);
  return T;
}

// For the 25 pixel lowered ring the walk runs through one quarter, x rising from 0 to 11 while y
// falls from 11 to 0, holding y steady where the curve is flat and x where it is steep.
TEST(RingTrace, WalkPoints) {
  using W = std::vector<TPoint>;
  struct {
    int Size, X1, Y1, X2, Y2, RingWidth;
    bool Raised;
    W Walk;
  } Cases[] = {
      {25, 1, 1, 24, 24, 2, false,
       W{{0, 11},
         {1, 11},
         {2, 11},
         {3, 11},
         {4, 10},
         {5, 10},
         {6, 9},
         {7, 8},
         {8, 7},
         {9, 6},
         {10, 5},
         {10, 4},
         {11, 3},
         {11, 2},
         {11, 1},
         {11, 0}}},
      // Half-integral rows round to even: 13.5, 12.5, 11.5, ... stamp at 14, 12, 12, ...
      {30, 1, 1, 29, 29, 2, true,
       W{{0, 14}, {1, 14}, {2, 14}, {3, 14}, {4, 12}, {5, 12}, {6, 12}, {7, 12}, {8, 10}, {9, 10}, {10, 10},
         {10, 8}, {11, 8}, {12, 6}, {12, 6}, {13, 4}, {13, 4}, {13, 2}, {13, 2}, {13, 0}, {13, 0}}},
      {5, 0, 0, 3, 3, 1, true, W{{0, 1}, {1, 0}}},
      {10, 6, 6, 4, 4, 4, true, W{{0, -2}}},
  };
  // Each case draws on its own Size by Size canvas; only the walk is compared.
  for (auto& C : Cases) {
    TMarkedBitmap M(C.Size, C.Size);
    EXPECT_EQ(Trace(M.Bitmap.Canvas(), C.X1, C.Y1, C.X2, C.Y2, C.RingWidth, C.Raised).WalkPoints, C.Walk) << C.Size;
  }
  // The 59 by 25 ring is checked by its length and ends only: 32 points from 0,12 to 29,0.
  TMarkedBitmap Wide(59, 25);
  const W Walk = Trace(Wide.Bitmap.Canvas(), 0, 0, 59, 25, 1, false).WalkPoints;
  // ASSERT rather than EXPECT, so front and back are never read from a walk of the wrong length.
  ASSERT_EQ(Walk.size(), 32u);
  EXPECT_EQ(Walk.front(), (TPoint{0, 12}));
  EXPECT_EQ(Walk.back(), (TPoint{29, 0}));
}

// Where the centre lies between pixels, neighbouring offsets reach one pixel with two greys
// and the order of the writes decides which stays.
TEST(RingTrace, AlternatingWritesEndWithTheLastOne) {
  TMarkedBitmap M(30, 30);
  const auto Writes = Trace(M.Bitmap.Canvas(), 1, 1, 29, 29, 2, true).Writes;
  // Collects, in write order, the grey of every write to one pixel; red suffices because every
  // ring pixel is grey.
  auto WritesTo = [&Writes](int X, int Y) {
    std::vector<int> Greys;
    for (auto& [P, C] : Writes)
      if (P == TPoint{X, Y}) Greys.push_back(GetRValue(C));
    return Greys;
  };
  const std::vector<int> At012 = WritesTo(0, 12);
  // Pixel 0,12 is written ten times with only two greys, and its final colour is the last one,
  // 242, the value Raised30WithCentreBetweenPixels expects.
  ASSERT_EQ(At012.size(), 10u);
  EXPECT_EQ(std::set<int>(At012.begin(), At012.end()), (std::set<int>{239, 242}));
  EXPECT_EQ(At012.back(), 242);
  // At 0,15 the two greys are 229 and 233, and the canvas shows 229.
  const std::vector<int> At015 = WritesTo(0, 15);
  EXPECT_EQ(std::set<int>(At015.begin(), At015.end()), (std::set<int>{229, 233}));
  EXPECT_EQ(M.At(0, 15), Grey(229));
}

TEST_P(RingTest, CentreReachedGetsTheFlatNormal) {
  // The rectangle 0,0 to 3,3 with width 1 lets the ring reach its centre: 1,1 gets 202, between
  // the 254 of the lit corner and the 128 of the shadowed one, and its edge neighbours 1,0 and 0,1
  // get 233.
  ExpectGreys(Ring(5, 0, 0, 3, 3, 1, true), {{1, 1, 202}, {0, 0, 254}, {2, 2, 128}, {1, 0, 233}, {0, 1, 233}});
}

TEST_P(RingTest, OnlyGreysInRangeForAnyRectangleAndRedrawIsStable) {
  // The rectangles include reversed, empty, one-pixel, off-canvas and narrow ones; for each width
  // and side every written pixel must be a grey from 128 to 254.
  const int Rects[][4] = {{1, 1, 24, 24},   {0, 0, 25, 25},   {3, 5, 20, 9}, {6, 6, 4, 4},  {2, 2, 3, 20},
                          {-3, -3, 28, 28}, {10, 10, 10, 10}, {0, 0, 1, 1},  {4, 0, 21, 25}};
  for (auto& R : Rects)
    for (int Width : {1, 2, 5})
      for (bool Raised : {false, true}) {
        TMarkedBitmap M = Ring(25, R[0], R[1], R[2], R[3], Width, Raised);
        for (uint32_t P : M.Pixels()) {
          if (P == Untouched) continue;
          const int G = GetRValue(P);
          EXPECT_TRUE(G >= 128 && G <= 254 && GetGValue(P) == G && GetBValue(P) == G) << std::hex << P;
        }
        // A second draw over the first must change nothing, so a ring's writes do not depend on
        // what the canvas held.
        const std::vector<uint32_t> First = M.Pixels();
        paths::DrawBevelRing(GetParam(), M.Bitmap.Canvas(), R[0], R[1], R[2], R[3], Width, Raised);
        EXPECT_EQ(M.Pixels(), First);
      }
}

// A ring far wider than the canvas only shades the pixels the canvas holds, so the cost stays
// bounded by the canvas; widths beyond any bitmap are refused like widths below 1.
TEST_P(RingTest, HugeRingWidthsStayCheap) {
  // Width 20000 on a 25 pixel canvas must still finish and write only greys in range.
  const TMarkedBitmap M = Ring(25, 1, 1, 24, 24, 20000, true);
  for (uint32_t P : M.Pixels()) EXPECT_TRUE(P == Untouched || (GetRValue(P) >= 128 && GetRValue(P) <= 254));
  TKalotButton Button(nullptr);
  Button.SetLoading(true);
  // One past MaxBevelWidth is refused and the width stays at its default of 1; MaxBevelWidth
  // itself is taken.
  Button.SetBevelWidth(MaxBevelWidth + 1);
  EXPECT_EQ(Button.BevelWidth(), 1);
  Button.SetBevelWidth(MaxBevelWidth);
  EXPECT_EQ(Button.BevelWidth(), MaxBevelWidth);
  Button.SetLoading(false);
  Button.SetBounds(0, 0, 25, 25);  // builds with rings whose insets lie far outside
  // Building with width MaxBevelWidth on a 25 pixel button still yields a 25 pixel wide image.
  EXPECT_EQ(Button.ImageOut().Width(), 25);
}
