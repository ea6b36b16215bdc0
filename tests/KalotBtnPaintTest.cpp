// Painting through the elliptical mask: the image of the current state inside the ellipse,
// whatever lies beneath the button outside it, in the paint cycle and from a direct call.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/KalotBtn.h>
#include "support/KalotBtnTestAccess.h"

using namespace vcl;
using namespace kalot;

namespace {

constexpr TColor Face = 0x3A5C7E;

// A window with a uniform face and buttons on it; the window owns the buttons.
class KalotBtnPaintTest : public testing::Test {
protected:
  KalotBtnPaintTest() : Host(nullptr) {
    Host.SetBounds(0, 0, 80, 70);
    Host.SetColor(Face);
  }

  TKalotButton* AddButton(int Left, int Top, int W, int H) {
    auto* B = new TKalotButton(&Host);
    B->SetParent(&Host);
    B->SetBounds(Left, Top, W, H);
    return B;
  }

  uint32_t Screen(int X, int Y) { return Host.Surface().Pixel(X, Y); }
  std::vector<uint32_t> Snapshot() { return Host.Surface().Pixels(); }

  TWinControl Host;
};

// Whether each pixel lies inside Ellipse(0, 0, W, H), outline included.
class TEllipseMask {
public:
  TEllipseMask(int W, int H) {
    FMask.SetWidth(W);
    FMask.SetHeight(H);
    FMask.Canvas().Pen.Color = clBlack;
    FMask.Canvas().Brush.Color = clBlack;
    FMask.Canvas().Ellipse(0, 0, W, H);
  }
  bool operator()(int X, int Y) const { return FMask.Surface().Pixel(X, Y) == 0; }

private:
  TBitmap FMask;
};

}  // namespace

TEST_F(KalotBtnPaintTest, EllipseShowsTheCurrentImageAndCornersTheBackdrop) {
  TKalotButton* B = AddButton(10, 5, 25, 25);
  B->SetColorDark(clTeal);
  B->SetBevelWidth(2);
  Host.Repaint();
  const TEllipseMask InEllipse(25, 25);
  auto Check = [&](const TBitmap& Image) {
    for (int Y = 0; Y < 25; ++Y)
      for (int X = 0; X < 25; ++X)
        ASSERT_EQ(Screen(10 + X, 5 + Y), InEllipse(X, Y) ? Image.Surface().Pixel(X, Y) : Face) << X << "," << Y;
  };
  Check(B->ImageOut());
  EXPECT_EQ(Screen(10, 5), Face);  // the image's own corner is white
  B->SetPressed(true);  // a direct paint
  Check(B->ImageIn());
  Host.Repaint();
  Check(B->ImageIn());
  B->SetPressed(false);
  Check(B->ImageOut());
}

TEST_F(KalotBtnPaintTest, PaintingIsIdempotentAndIgnoresEnabled) {
  TKalotButton* B = AddButton(3, 4, 30, 21);
  B->SetBevelInner(kbRaised);
  Host.Repaint();
  const std::vector<uint32_t> Cycle = Snapshot();
  TKalotButtonTestAccess A(*B);
  A.Paint();
  EXPECT_EQ(Snapshot(), Cycle);
  A.Paint();
  EXPECT_EQ(Snapshot(), Cycle);
  B->SetEnabled(false);
  Host.Repaint();
  EXPECT_EQ(Snapshot(), Cycle);
}

TEST_F(KalotBtnPaintTest, LoadingOrEmptyImagesPaintNothing) {
  TKalotButton* B = AddButton(10, 10, 25, 25);
  Host.Repaint();
  const std::vector<uint32_t> Painted = Snapshot();
  Host.Surface().SetPixel(22, 22, 0x010203);  // inside the ellipse
  const std::vector<uint32_t> Marked = Snapshot();
  B->SetLoading(true);
  TKalotButtonTestAccess(*B).Paint();
  EXPECT_EQ(Snapshot(), Marked);
  B->SetPressed(true);
  EXPECT_EQ(Snapshot(), Marked);
  Host.Repaint();  // the paint cycle shows only the face
  EXPECT_EQ(Screen(22, 22), Face);
  B->SetLoading(false);
  B->SetPressed(false);
  Host.Repaint();
  EXPECT_EQ(Snapshot(), Painted);

  // A button with a size but empty images: nothing drawn, nothing raised.
  TKalotButton* Empty = new TKalotButton(&Host);
  Empty->SetLoading(true);
  Empty->SetParent(&Host);
  Empty->SetBounds(40, 30, 25, 25);
  Empty->SetLoading(false);
  ASSERT_TRUE(Empty->ImageOut().Empty());
  Host.Surface().SetPixel(52, 42, 0x010203);
  const std::vector<uint32_t> Before = Snapshot();
  EXPECT_NO_THROW(TKalotButtonTestAccess(*Empty).Paint());
  EXPECT_EQ(Snapshot(), Before);
  EXPECT_NO_THROW(Host.Repaint());
  EXPECT_EQ(Screen(52, 42), Face);

  // A new button before its size is set.
  TKalotButton* New = new TKalotButton(&Host);
  New->SetParent(&Host);
  EXPECT_NO_THROW(New->SetCaption("x"));
}

TEST_F(KalotBtnPaintTest, UpperButtonShowsTheLowerOneThroughItsCorners) {
  TKalotButton* Tray = AddButton(0, 0, 59, 59);
  Tray->SetBevelOuter(kbRaised);
  Tray->SetBevelInner(kbLowered);
  Tray->SetColorDark(clSilver);
  Tray->SetEnabled(false);
  TKalotButton* Option = AddButton(21, 21, 17, 17);
  Option->SetColorDark(clRed);
  Option->SetBevelWidth(2);
  Option->SetVisible(false);
  Host.Repaint();
  const std::vector<uint32_t> Below = Snapshot();
  Option->SetVisible(true);

  const TEllipseMask InEllipse(17, 17);
  auto Check = [&](const TBitmap& Image) {
    for (int Y = 0; Y < 17; ++Y)
      for (int X = 0; X < 17; ++X) {
        const uint32_t Under = Below[size_t(21 + Y) * 80 + size_t(21 + X)];
        ASSERT_EQ(Screen(21 + X, 21 + Y), InEllipse(X, Y) ? Image.Surface().Pixel(X, Y) : Under) << X << "," << Y;
      }
  };
  Host.Repaint();
  Check(Option->ImageOut());
  EXPECT_NE(Below[21 * 80 + 21], Face);  // the corner shows the tray's dome, not the face
  Option->SetPressed(true);  // a direct repaint
  Check(Option->ImageIn());
  Option->SetColorDark(clBlue);  // rebuild and direct repaint
  Check(Option->ImageIn());
}

TEST_F(KalotBtnPaintTest, ImagesOfAnotherSizeThanTheControl) {
  // Images of 25x25 (as a form may store them) on a 30x30 button: only the top-left part.
  TKalotButton Source(nullptr);
  Source.SetBounds(0, 0, 25, 25);
  TMemoryStream Stream;
  Source.ImageOut().SaveToStream(Stream);

  TKalotButton* B = new TKalotButton(&Host);
  B->SetLoading(true);
  B->SetParent(&Host);
  B->SetBounds(10, 10, 30, 30);
  Stream.SetPosition(0);
  TKalotButtonTestAccess(*B).ImageOut().LoadFromStream(Stream);
  B->SetLoading(false);
  Host.Repaint();
  const TEllipseMask InEllipse(25, 25);
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < 30; ++X) {
      const bool Image = X < 25 && Y < 25 && InEllipse(X, Y);
      ASSERT_EQ(Screen(10 + X, 10 + Y), Image ? Source.ImageOut().Surface().Pixel(X, Y) : Face) << X << "," << Y;
    }

  // Larger images are cut at the control's edges.
  B->SetLoading(true);
  B->SetBounds(10, 10, 20, 20);
  B->SetLoading(false);
  Host.Repaint();
  for (int I = 0; I < 30; ++I) {
    EXPECT_EQ(Screen(30, 10 + I), Face);
    EXPECT_EQ(Screen(10 + I, 30), Face);
  }
  EXPECT_EQ(Screen(29, 22), Source.ImageOut().Surface().Pixel(19, 12));
}

// A button without a window to draw on (no parent yet)
// takes every setting, rebuilds its images and paints nothing; the paint cycle shows it once
// it has a window.
TEST(KalotBtnPaintWithoutParent, SettersStoreAndRebuildAndThePaintWaitsForAWindow) {
  TKalotButton B(nullptr);
  B.SetName("Orphan");
  EXPECT_NO_THROW(B.SetBounds(0, 0, 25, 25));
  ASSERT_EQ(B.ImageOut().Width(), 25);

  TKalotButton Teal(nullptr);
  Teal.SetLoading(true);
  Teal.SetColorDark(clTeal);
  Teal.Font().SetColor(clRed);
  Teal.SetCaption("T");
  Teal.SetPressed(true);
  Teal.SetLoading(false);
  Teal.SetBounds(0, 0, 25, 25);

  EXPECT_NO_THROW(B.SetColorDark(clTeal));
  EXPECT_NO_THROW(B.Font().SetColor(clRed));
  EXPECT_NO_THROW(B.SetCaption("T"));
  EXPECT_NO_THROW(B.SetPressed(true));
  EXPECT_TRUE(B.Pressed());
  EXPECT_EQ(B.ColorDark(), clTeal);
  EXPECT_EQ(B.ImageOut().Surface().Pixels(), Teal.ImageOut().Surface().Pixels());
  EXPECT_EQ(B.ImageIn().Surface().Pixels(), Teal.ImageIn().Surface().Pixels());

  // Shown: the next paint cycle draws the pressed image through the mask.
  TWinControl Host(nullptr);
  Host.SetBounds(0, 0, 25, 25);
  B.SetParent(&Host);
  Host.Update();
  EXPECT_EQ(Host.Surface().Pixel(12, 12), B.ImageIn().Surface().Pixel(12, 12));
  EXPECT_EQ(Host.Surface().Pixel(0, 0), ColorToRGB(clBtnFace));
}
