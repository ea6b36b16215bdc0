// Composition of the released and pressed images: masks, rings and their insets, domes,
// caption position and clipping, border, and when nothing is built. Expected pictures are put
// together from domes, rings and ellipses drawn separately on bitmaps of their own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <kalot/KalotBtn.h>
#include "support/KalotBtnTestAccess.h"
#include "support/KalotImagesPaths.h"

using namespace vcl;
using namespace kalot;
using kalot::paths::AllPaths;
using kalot::paths::TPath;

namespace {

using TSetup = std::function<void(TKalotLook&)>;

// The pictures of a look built by one path, with the look they come from.
struct TBuilt {
  // Out holds the released picture and In the pressed one; the tests that check both loop over the
  // member pointers &TBuilt::ImageOut and &TBuilt::ImageIn.
  TKalotLook Look;
  mutable TBitmap Out, In;
  const TBitmap& ImageOut() const { return Out; }
  const TBitmap& ImageIn() const { return In; }
};

// A look of the given size with the given properties, built by the path.
std::unique_ptr<TBuilt> Built(TPath Path, int W, int H, const TSetup& Setup) {
  // Width and Height are set before Setup runs, so a setup may read them or override them. The
  // check is an EXPECT rather than an ASSERT, so a declined look still returns the object and the
  // pixel comparisons that follow fail on their own.
  auto B = std::make_unique<TBuilt>();
  B->Look.Width = W;
  B->Look.Height = H;
  Setup(B->Look);
  EXPECT_TRUE(paths::BuildImagesBy(Path, B->Look, B->Out, B->In)) << "the fast path declined the look";
  return B;
}

// The same through a button that takes the look as a form sets it: one build at the end.
std::unique_ptr<TKalotButton> BuiltButton(int W, int H, const TSetup& Setup) {
  TKalotLook Look;
  Look.Width = W;
  Look.Height = H;
  Setup(Look);
  // The look is handed over while the button is loading; loading then ends and RebuildImages
  // builds the pictures once from the complete look.
  auto B = std::make_unique<TKalotButton>(nullptr);
  B->SetLoading(true);
  B->SetLook(Look);
  B->SetLoading(false);
  B->RebuildImages();
  return B;
}

std::vector<uint32_t> Pixels(const TBitmap& B) { return B.Surface().Pixels(); }

std::unique_ptr<TBitmap> White(int W, int H) {
  auto B = std::make_unique<TBitmap>();
  B->SetWidth(W);
  B->SetHeight(H);
  return B;
}

// Which pixels of a W by H picture the filled ellipse covers.
std::vector<bool> Filled(int W, int H, const TRect& E) {
  // Both the pen and the brush are black, so the outline counts as covered too; any pixel that
  // reads 0 is taken as covered.
  auto B = White(W, H);
  B->Canvas().Pen.Color = clBlack;
  B->Canvas().Brush.Color = clBlack;
  B->Canvas().Ellipse(E.Left, E.Top, E.Right, E.Bottom);
  std::vector<bool> Inside;
  for (uint32_t P : Pixels(*B)) Inside.push_back(P == 0);
  return Inside;
}

// The outline of an ellipse alone.
std::vector<bool> Outline(int W, int H, const TRect& E) {
  // The brush is clear, so only the pen's pixels turn black and the inside stays as it was.
  auto B = White(W, H);
  B->Canvas().Pen.Color = clBlack;
  B->Canvas().Brush.Style = bsClear;
  B->Canvas().Ellipse(E.Left, E.Top, E.Right, E.Bottom);
  std::vector<bool> On;
  for (uint32_t P : Pixels(*B)) On.push_back(P == 0);
  return On;
}

// E is how far the ring's rectangle is inset from every edge, giving (E, E, W - E, H - E). Raised
// selects the raised drawing over the lowered one.
struct TRing {
  int E;
  bool Raised;
};

// What the composition must give without caption and border: the dome inside the inner
// ellipse, the second ring between the ellipses, the first ring outside the outer one, each
// part drawn by the reference on a bitmap of its own.
std::vector<uint32_t> Expected(const TKalotLook& Look, bool Hollow, const TRect& Outer, const TRect& Inner,
                               std::optional<TRing> First, std::optional<TRing> Second) {
  // Without a first ring the result is the dome alone. With one ring, R2 falls back to R1 and the
  // cases give the same rectangle for both ellipses, so no pixel lies between them. Each pixel
  // outside the outer ellipse takes the first ring, each pixel between the two ellipses takes the
  // second, and each pixel inside keeps the dome.
  const int W = Look.Width, H = Look.Height, BW = Look.BevelWidth;
  auto Dome = White(W, H);
  images::reference::DrawDome(Dome->Canvas(), W, H, images::DomeColorsOf(Look.ColorDark, Look.ColorBright), Hollow);
  if (!First) return Pixels(*Dome);
  auto Ring = [&](const TRing& R) {
    auto B = White(W, H);
    images::reference::DrawBevelRing(B->Canvas(), R.E, R.E, W - R.E, H - R.E, BW, R.Raised);
    return Pixels(*B);
  };
  const std::vector<uint32_t> R1 = Ring(*First), R2 = Second ? Ring(*Second) : R1;
  const std::vector<bool> InOuter = Filled(W, H, Outer), InInner = Filled(W, H, Inner);
  std::vector<uint32_t> Result = Pixels(*Dome);
  for (size_t I = 0; I < Result.size(); ++I) {
    if (!InOuter[I]) Result[I] = R1[I];
    else if (!InInner[I]) Result[I] = R2[I];
  }
  return Result;
}

// Returns the indices at which the two pictures differ; it reads B at every index of A, so B must
// be at least as long.
std::vector<size_t> Differences(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  std::vector<size_t> D;
  for (size_t I = 0; I < A.size(); ++I)
    if (A[I] != B[I]) D.push_back(I);
  return D;
}

class KalotBtnImages : public ::testing::TestWithParam<TPath> {};

// Any path that is neither Reference nor Fast is named FastExact.
std::string PathTestName(const ::testing::TestParamInfo<TPath>& Info) {
  return Info.param == TPath::Reference ? "Reference" : Info.param == TPath::Fast ? "Fast" : "FastExact";
}

}  // namespace

// Each TEST_P of the suite runs once for every path listed in AllPaths.
INSTANTIATE_TEST_SUITE_P(Paths, KalotBtnImages, ::testing::ValuesIn(AllPaths), PathTestName);

TEST_P(KalotBtnImages, RingsAndMasksForEachBevelCombination) {
  struct TCase {
    const char* Name;
    int W, H, BW;
    TKalotBevel Outer, Inner;
    TRect OuterEllipse, InnerEllipse;
    std::optional<TRing> First, Second;
  };
  // Each case gives the ellipses that bound the rings and the inset of each ring. With width 3,
  // for example, an outer-only ring is drawn at inset 1 but an inner-only ring at inset 2, while
  // in both cases the ellipse stays at (3, 3, 28, 23).
  const TCase Cases[] = {
      {"25x25 lowered, width 2", 25, 25, 2, kbLowered, kbNone, {2, 2, 23, 23}, {2, 2, 23, 23}, TRing{1, false}, {}},
      {"59x25 raised and lowered, width 1",
       59,
       25,
       1,
       kbRaised,
       kbLowered,
       {1, 1, 58, 24},
       {2, 2, 57, 23},
       TRing{0, true},
       TRing{2, false}},
      {"outer only, width 1", 30, 22, 1, kbRaised, kbNone, {1, 1, 29, 21}, {1, 1, 29, 21}, TRing{0, true}, {}},
      {"inner only, width 1", 30, 22, 1, kbNone, kbRaised, {1, 1, 29, 21}, {1, 1, 29, 21}, TRing{1, true}, {}},
      {"outer only, width 3", 31, 26, 3, kbLowered, kbNone, {3, 3, 28, 23}, {3, 3, 28, 23}, TRing{1, false}, {}},
      {"inner only, width 3", 31, 26, 3, kbNone, kbLowered, {3, 3, 28, 23}, {3, 3, 28, 23}, TRing{2, false}, {}},
      {"both, width 2",
       40,
       36,
       2,
       kbLowered,
       kbRaised,
       {2, 2, 38, 34},
       {4, 4, 36, 32},
       TRing{1, false},
       TRing{3, true}},
      {"both, width 3", 44, 40, 3, kbRaised, kbRaised, {3, 3, 41, 37}, {6, 6, 38, 34}, TRing{1, true}, TRing{5, true}},
      {"no bevel", 26, 21, 2, kbNone, kbNone, {}, {}, {}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Expected takes its dome colours from B->Look, so it follows whatever colours this setup
    // leaves.
    auto B = Built(GetParam(), C.W, C.H, [&C](TKalotLook& B) {
      B.ColorDark = clTeal;
      B.BevelWidth = C.BW;
      B.BevelOuter = C.Outer;
      B.BevelInner = C.Inner;
    });
    // These are ASSERTs because pixel lists of the wrong size could not be compared meaningfully
    // with the expected picture.
    ASSERT_EQ(B->ImageOut().Width(), C.W);
    ASSERT_EQ(B->ImageIn().Height(), C.H);
    // The two images share the rings; only the dome differs, solid for the released picture and
    // hollow for the pressed one.
    EXPECT_EQ(Pixels(B->ImageOut()), Expected(B->Look, false, C.OuterEllipse, C.InnerEllipse, C.First, C.Second));
    EXPECT_EQ(Pixels(B->ImageIn()), Expected(B->Look, true, C.OuterEllipse, C.InnerEllipse, C.First, C.Second));
  }
}

TEST_P(KalotBtnImages, SingleRing25x25HasTheDomeInItsEllipseAndWhiteCorners) {
  auto B = Built(GetParam(), 25, 25, [](TKalotLook& B) {
    B.ColorDark = clTeal;
    B.BevelWidth = 2;
  });
  // Ellipse(2, 2, 23, 23): first and last column of each row of the upper half (the lower
  // half mirrors it).
  const int Spans[][3] = {{2, 9, 15}, {3, 7, 17}, {4, 6, 18}, {5, 5, 19}, {6, 4, 20},
                          {7, 3, 21}, {8, 3, 21}, {9, 2, 22}, {12, 2, 22}};
  const images::TDomeColors Teal = images::DomeColorsOf(clTeal, clWhite);
  auto Dome = White(25, 25), Hollow = White(25, 25);
  images::reference::DrawDome(Dome->Canvas(), 25, 25, Teal, false);
  images::reference::DrawDome(Hollow->Canvas(), 25, 25, Teal, true);
  // Each entry is {Row, First, Last}. Row 12 is its own mirror (24 - 12 = 12), so the centre row
  // is checked twice, while rows 10, 11, 13 and 14 are not checked.
  for (auto [Row, First, Last] : Spans) {
    for (int Y : {Row, 24 - Row}) {
      for (int X = First; X <= Last; ++X) {
        ASSERT_EQ(B->ImageOut().Surface().Pixel(X, Y), Dome->Surface().Pixel(X, Y)) << X << "," << Y;
        ASSERT_EQ(B->ImageIn().Surface().Pixel(X, Y), Hollow->Surface().Pixel(X, Y)) << X << "," << Y;
      }
      // Just outside the span lies the ring: a grey.
      for (int X : {First - 1, Last + 1}) {
        const uint32_t P = B->ImageOut().Surface().Pixel(X, Y);
        EXPECT_TRUE(GetRValue(P) == GetGValue(P) && GetGValue(P) == GetBValue(P)) << X << "," << Y;
      }
    }
  }
  // The corners lie outside the ring and stay white, 0xFFFFFF, in both images.
  for (auto [X, Y] : {std::pair{0, 0}, {24, 0}, {0, 24}, {24, 24}}) {
    EXPECT_EQ(B->ImageOut().Surface().Pixel(X, Y), 0xFFFFFFu);
    EXPECT_EQ(B->ImageIn().Surface().Pixel(X, Y), 0xFFFFFFu);
  }
  // The hollow dome has to make the pressed picture differ from the released one.
  EXPECT_NE(Pixels(B->ImageOut()), Pixels(B->ImageIn()));
}

TEST_P(KalotBtnImages, BorderIsDrawnOnTheBoundaryOfTheInnermostRing) {
  // 17x17, one ring of width 2: the outline of Ellipse(2, 2, 15, 15), row by row.
  const std::vector<std::vector<int>> Rows = {{6, 7, 8, 9, 10}, {5, 11}, {4, 12},         {3, 13}, {2, 14},
                                              {2, 14},          {2, 14}, {2, 14},         {2, 14}, {3, 13},
                                              {4, 12},          {5, 11}, {6, 7, 8, 9, 10}};
  std::vector<bool> Listed(17 * 17, false);
  for (size_t I = 0; I < Rows.size(); ++I)
    for (int X : Rows[I]) Listed[(I + 2) * 17 + size_t(X)] = true;

  auto Plain = Built(GetParam(), 17, 17, [](TKalotLook& B) { B.BevelWidth = 2; });
  auto Bordered = Built(GetParam(), 17, 17, [](TKalotLook& B) {
    B.BevelWidth = 2;
    B.BorderStyle = bsSingle;
    B.BorderColor = 0x606060;
  });
  // With a border, exactly the listed outline pixels become 0x606060; every other pixel must match
  // the build without a border.
  for (auto Image : {&TBuilt::ImageOut, &TBuilt::ImageIn}) {
    const std::vector<uint32_t> P = Pixels((*Plain.*Image)()), Q = Pixels((*Bordered.*Image)());
    for (size_t I = 0; I < Q.size(); ++I) EXPECT_EQ(Q[I], Listed[I] ? 0x606060u : P[I]) << I % 17 << "," << I / 17;
  }

  // Two rings of width 2: inset 4. No ring: the edge of the control.
  struct TCase {
    TKalotBevel Outer, Inner;
    TRect Border;
  };
  // With two rings of width 2 the border follows Ellipse(4, 4, 26, 20); with no ring it follows
  // the whole control. Only the pressed image is compared here.
  for (const TCase& C : {TCase{kbRaised, kbLowered, {4, 4, 26, 20}}, TCase{kbNone, kbNone, {0, 0, 30, 24}}}) {
    auto Without = Built(GetParam(), 30, 24, [&C](TKalotLook& B) {
      B.BevelWidth = 2;
      B.BevelOuter = C.Outer;
      B.BevelInner = C.Inner;
    });
    auto With = Built(GetParam(), 30, 24, [&C](TKalotLook& B) {
      B.BevelWidth = 2;
      B.BevelOuter = C.Outer;
      B.BevelInner = C.Inner;
      B.BorderStyle = bsSingle;
      B.BorderColor = clRed;
    });
    const std::vector<bool> On = Outline(30, 24, C.Border);
    const std::vector<uint32_t> P = Pixels(Without->ImageIn()), Q = Pixels(With->ImageIn());
    for (size_t I = 0; I < Q.size(); ++I) ASSERT_EQ(Q[I], On[I] ? uint32_t(clRed) : P[I]) << I % 30 << "," << I / 30;
  }
}

TEST_P(KalotBtnImages, CaptionCellIsCentredWithHalvesToEven) {
  // The control's size is chosen around the text so that the free space halves to x.5.
  TBitmap Probe;
  Probe.Canvas().Font.SetName("Arial");
  Probe.Canvas().Font.SetHeight(-12);
  // The text is measured with the same font the look uses, so the free space around the caption is
  // known exactly.
  const int TW = Probe.Canvas().TextWidth("Hi"), TH = Probe.Canvas().TextHeight("Hi");
  ASSERT_GT(TW, 0);
  struct TCase {
    int FreeX, FreeY;  // W - 1 - TextWidth and H - 1 - TextHeight
    int TX, TY;
  };
  // Halves round to even. Free 9 gives 4.5, so 4; free 11 gives 5.5, so 6; free 10 gives exactly
  // 5. Vertically, 11 gives 6, 9 gives 4 and 12 gives 6.
  for (const TCase& C : {TCase{9, 11, 4, 6}, TCase{11, 9, 6, 4}, TCase{10, 12, 5, 6}}) {
    SCOPED_TRACE(std::to_string(C.FreeX) + "," + std::to_string(C.FreeY));
    // W - 1 - TW then equals FreeX, and H - 1 - TH equals FreeY.
    const int W = TW + 1 + C.FreeX, H = TH + 1 + C.FreeY;
    // The setup factory captures the caption by value, so the blank and the captioned looks differ
    // in the caption alone.
    auto Setup = [](const std::string& Caption) {
      return [Caption](TKalotLook& B) {
        B.BevelOuter = kbNone;
        B.Caption = Caption;
        B.Font.SetName("Arial");
        B.Font.SetHeight(-12);
        B.Font.SetColor(clYellow);
      };
    };
    auto Blank = Built(GetParam(), W, H, Setup(""));
    auto Captioned = Built(GetParam(), W, H, Setup("Hi"));
    // The same text drawn at the expected cell on the captionless picture.
    auto At = [&](int X, int Y) {
      auto B = White(W, H);
      B->Canvas().CopyRect({0, 0, W, H}, Blank->Out.Canvas(), {0, 0, W, H});
      B->Canvas().Font.Assign(Blank->Look.Font);
      B->Canvas().Brush.Style = bsClear;
      B->Canvas().TextOut(X, Y, "Hi");
      return Pixels(*B);
    };
    EXPECT_EQ(Pixels(Captioned->ImageOut()), At(C.TX, C.TY));
    // Moving the text by one pixel changes the picture, so the equality above pins the caption to
    // exactly one cell.
    EXPECT_NE(Pixels(Captioned->ImageOut()), At(C.TX + 1, C.TY));  // the check tells the cells apart
  }
}

TEST_P(KalotBtnImages, CaptionIsCutAtTheInnerEllipseOnlyWhenARingIsDrawn) {
  // Twelve W characters at height -14 are wider than the 40-pixel control, so the caption reaches
  // past the dome.
  const std::string Wide = "WWWWWWWWWWWW";
  struct TCase {
    TKalotBevel Outer, Inner;
    TRect Dome;  // where the caption may be
  };
  for (const TCase& C : {TCase{kbLowered, kbNone, {2, 2, 38, 23}}, TCase{kbRaised, kbLowered, {4, 4, 36, 21}},
                         TCase{kbNone, kbNone, {0, 0, 40, 25}}}) {
    auto Setup = [&C](const std::string& Caption) {
      return [&C, Caption](TKalotLook& B) {
        B.BevelWidth = 2;
        B.BevelOuter = C.Outer;
        B.BevelInner = C.Inner;
        B.Caption = Caption;
        B.Font.SetHeight(-14);
      };
    };
    auto Blank = Built(GetParam(), 40, 25, Setup(""));
    auto Captioned = Built(GetParam(), 40, 25, Setup(Wide));
    // Only the pixels the caption changed are counted, and Outside counts those that fall outside
    // the filled ellipse where the caption may be.
    const std::vector<bool> Inside = Filled(40, 25, C.Dome);
    for (auto Image : {&TBuilt::ImageOut, &TBuilt::ImageIn}) {
      const std::vector<size_t> Changed = Differences(Pixels((*Blank.*Image)()), Pixels((*Captioned.*Image)()));
      ASSERT_FALSE(Changed.empty());
      size_t Outside = 0;
      for (size_t I : Changed) Outside += !Inside[I];
      if (C.Outer == kbNone && C.Inner == kbNone) EXPECT_GT(Outside, 0u) << "the caption reaches the corners";
      else EXPECT_EQ(Outside, 0u) << "the caption stays inside the inner ellipse";
    }
  }
}

TEST(KalotBtnImagesOfTheButton, NothingIsBuiltBelowTwoPixelsOrWhileLoading) {
  // The baseline is a 25x25 navy build; every later step must leave exactly these pictures and
  // this size.
  auto B = BuiltButton(25, 25, [](TKalotLook& L) { L.ColorDark = clNavy; });
  const std::vector<uint32_t> Out = Pixels(B->ImageOut()), In = Pixels(B->ImageIn());
  TKalotButtonTestAccess A(*B);
  auto Unchanged = [&] {
    EXPECT_EQ(B->ImageOut().Width(), 25);
    EXPECT_EQ(B->ImageOut().Height(), 25);
    EXPECT_EQ(Pixels(B->ImageOut()), Out);
    EXPECT_EQ(Pixels(B->ImageIn()), In);
  };
  // While the button is loading, a new colour and new bounds followed by CreateImages must not
  // rebuild the pictures.
  B->SetLoading(true);
  B->SetColorDark(clRed);
  B->SetBounds(0, 0, 30, 30);
  A.CreateImages();
  Unchanged();
  B->SetLoading(false);
  // Once loading has ended, any bounds with a side below 2 still leave the previous pictures
  // untouched.
  for (auto [W, H] : {std::pair{1, 25}, {25, 1}, {1, 1}, {0, 0}}) {
    B->SetBounds(0, 0, W, H);
    A.CreateImages();
    Unchanged();
  }
  // A new button has empty images until it has a size.
  TKalotButton New(nullptr);
  TKalotButtonTestAccess(New).CreateImages();
  EXPECT_TRUE(New.ImageOut().Empty());
}

// What no picture can be made of is refused, naming it, and the bitmaps are left as they were.
TEST(KalotBtnImagesOfALook, ALookWithoutPicturesIsRefusedNamingWhy) {
  TBitmap Released, Pressed;
  // The two bitmaps have different widths, so the checks after each row show whether either one
  // was touched.
  Released.SetSize(3, 3);
  Pressed.SetSize(4, 4);
  struct TRow {
    int Width, Height, BevelWidth;
    bool SameBitmap;
    std::string Named;
  };
  // Each row pairs a look that cannot be built with the text its error message must contain; the
  // last row passes the same bitmap for both pictures.
  const TRow Rows[] = {{1, 25, 1, false, "1x25"},
                       {25, 0, 1, false, "25x0"},
                       {25, 25, 0, false, "bevel width 0"},
                       {25, 25, MaxBevelWidth + 1, false, std::to_string(MaxBevelWidth + 1)},
                       {25, 25, 1, true, "two bitmaps"}};
  for (const TRow& R : Rows) {
    TKalotLook Look;
    Look.Width = R.Width;
    Look.Height = R.Height;
    Look.BevelWidth = R.BevelWidth;
    try {
      BuildImages(Look, Released, R.SameBitmap ? Released : Pressed);
      // This line is reached only when BuildImages returned without throwing.
      ADD_FAILURE() << R.Named << " was built";
    } catch (const EInvalidOperation& E) {
      EXPECT_NE(std::string(E.what()).find(R.Named), std::string::npos) << E.what();
    }
    // These checks run after both the throwing and the returning branch, so a refusal must leave
    // both bitmaps as they were.
    EXPECT_EQ(Released.Width(), 3);
    EXPECT_EQ(Pressed.Width(), 4);
  }
}

TEST_P(KalotBtnImages, BuildingTwiceGivesIdenticalPictures) {
  auto B = Built(GetParam(), 59, 25, [](TKalotLook& B) {
    B.ColorDark = clNavy;
    B.BevelOuter = kbRaised;
    B.BevelInner = kbLowered;
    B.BorderStyle = bsSingle;
    B.Caption = "Clear";
    B.Font.SetName("Arial");
    B.Font.SetColor(clWhite);
  });
  const std::vector<uint32_t> Out = Pixels(B->ImageOut()), In = Pixels(B->ImageIn());
  // The second build writes into the bitmaps the first build filled. Its result is not checked,
  // since Built already checked the first build, and equal pixels show that nothing left over from
  // the first build changes the second.
  paths::BuildImagesBy(GetParam(), B->Look, B->Out, B->In);
  EXPECT_EQ(Pixels(B->ImageOut()), Out);
  EXPECT_EQ(Pixels(B->ImageIn()), In);
}
