// What each property change triggers: a rebuild of both images, a direct paint, both, or
// nothing; and nothing at all while loading. A rebuild shows as a marker pixel planted in
// the images being overwritten, a paint as a marker planted on the screen being overwritten.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/KalotBtn.h>
#include "support/KalotBtnTestAccess.h"

using namespace vcl;
using namespace kalot;

namespace {

constexpr int Left = 5, Top = 5;
// The three markers are distinct, so an overwritten screen pixel can be traced to the out-image,
// the in-image or neither; the pressed test relies on this by reading MarkIn or MarkOut back from
// the screen.
constexpr uint32_t MarkOut = 0x010203, MarkIn = 0x040506, MarkScreen = 0x070809;

class KalotBtnSettersTest : public testing::Test {
protected:
  // Each test starts from a button at (5, 5), 25 by 25, on a 60 by 40 host that has been repainted
  // once, so the screen already shows the unpressed button before any marker is planted.
  KalotBtnSettersTest() : Host(nullptr) {
    Host.SetBounds(0, 0, 60, 40);
    Host.SetColor(clBtnFace);
    B = new TKalotButton(&Host);
    B->SetParent(&Host);
    B->SetBounds(Left, Top, 25, 25);
    Host.Repaint();
  }

  // Markers in the middle of both images and of the button on the screen.
  void Plant() {
    // The markers are written through the test access so that they sit in the very images the
    // button paints from, and a later paint or rebuild overwrites them there.
    TKalotButtonTestAccess A(*B);
    A.ImageOut().Surface().SetPixel(12, 12, MarkOut);
    A.ImageIn().Surface().SetPixel(12, 12, MarkIn);
    Host.Surface().SetPixel(Left + 12, Top + 12, MarkScreen);
  }
  // Pixel (12, 12) is the centre of a 25 by 25 image, inside the ellipse. A rebuild counts only if
  // the out-image marker is gone, and the in-image must agree, since one image rebuilt without the
  // other is itself a failure.
  bool Rebuilt() {
    TKalotButtonTestAccess A(*B);
    const bool Out = A.ImageOut().Surface().Pixel(12, 12) != MarkOut;
    EXPECT_EQ(Out, A.ImageIn().Surface().Pixel(12, 12) != MarkIn) << "both images are built together";
    return Out;
  }
  uint32_t Screen() { return Host.Surface().Pixel(Left + 12, Top + 12); }
  // Any change of the screen marker counts as a paint; the caller then checks that the new pixel
  // came from the button's image.
  bool Painted() { return Screen() != MarkScreen; }

  TWinControl Host;
  TKalotButton* B = nullptr;
};

}  // namespace

TEST_F(KalotBtnSettersTest, EachChangeTriggersWhatItShould) {
  using TAction = std::function<void(TKalotButton&)>;
  struct TCase {
    const char* Name;
    TAction Prepare;  // before the markers are planted
    TAction Change;
    bool Rebuilds, Paints;
    TAction Check;  // the value afterwards
  };
  auto None = [](TKalotButton&) {};
  // Setting ColorDark, ColorBright or Font to the current value still rebuilds and paints, while
  // Caption, bevels, border and Pressed do nothing when unchanged. BevelWidth below 1 is stored as
  // 1, the starting value here, so it does nothing. Caption comparison is case-sensitive: "Ok" to
  // "OK" rebuilds.
  const TCase Cases[] = {
      {"ColorDark, current value", None, [](auto& B) { B.SetColorDark(B.ColorDark()); }, true, true, None},
      {"ColorDark, new value", None, [](auto& B) { B.SetColorDark(clTeal); }, true, true,
       [](auto& B) { EXPECT_EQ(B.ColorDark(), clTeal); }},
      {"ColorBright, current value", None, [](auto& B) { B.SetColorBright(B.ColorBright()); }, true, true, None},
      {"Font assigned, same settings", None,
       [](auto& B) {
         TFont F;
         F.Assign(B.Font());
         B.SetFont(F);
       },
       true, true, None},
      {"Font assigned, new colour", None,
       [](auto& B) {
         TFont F;
         F.SetColor(clRed);
         B.SetFont(F);
       },
       true, true, [](auto& B) { EXPECT_EQ(B.Font().Color(), clRed); }},
      {"font colour changed in place", None, [](auto& B) { B.Font().SetColor(clRed); }, true, true,
       [](auto& B) { EXPECT_EQ(B.Font().Color(), clRed); }},
      {"font height changed in place", None, [](auto& B) { B.Font().SetHeight(-15); }, true, true, None},
      {"font name changed in place", None, [](auto& B) { B.Font().SetName("Arial"); }, true, true, None},
      {"font style changed in place", None, [](auto& B) { B.Font().SetStyle(FontStyle(fsBold)); }, true, true, None},
      {"Caption, same text", [](auto& B) { B.SetCaption("Ok"); }, [](auto& B) { B.SetCaption("Ok"); }, false, false,
       None},
      {"Caption, other case", [](auto& B) { B.SetCaption("Ok"); }, [](auto& B) { B.SetCaption("OK"); }, true, true,
       [](auto& B) { EXPECT_EQ(B.Caption(), "OK"); }},
      {"BevelWidth 0", None, [](auto& B) { B.SetBevelWidth(0); }, false, false,
       [](auto& B) { EXPECT_EQ(B.BevelWidth(), 1); }},
      {"BevelWidth -3", None, [](auto& B) { B.SetBevelWidth(-3); }, false, false,
       [](auto& B) { EXPECT_EQ(B.BevelWidth(), 1); }},
      {"BevelWidth, current value", None, [](auto& B) { B.SetBevelWidth(1); }, false, false, None},
      {"BevelWidth 2", None, [](auto& B) { B.SetBevelWidth(2); }, true, true,
       [](auto& B) { EXPECT_EQ(B.BevelWidth(), 2); }},
      {"BevelOuter, current value", None, [](auto& B) { B.SetBevelOuter(kbLowered); }, false, false, None},
      {"BevelOuter raised", None, [](auto& B) { B.SetBevelOuter(kbRaised); }, true, true, None},
      {"BevelInner, current value", None, [](auto& B) { B.SetBevelInner(kbNone); }, false, false, None},
      {"BevelInner lowered", None, [](auto& B) { B.SetBevelInner(kbLowered); }, true, true, None},
      {"BorderStyle, current value", None, [](auto& B) { B.SetBorderStyle(bsNone); }, false, false, None},
      {"BorderStyle single", None, [](auto& B) { B.SetBorderStyle(bsSingle); }, true, true, None},
      {"BorderColor, current value", None, [](auto& B) { B.SetBorderColor(clGray); }, false, false, None},
      {"BorderColor new", None, [](auto& B) { B.SetBorderColor(0x606060); }, true, true, None},
      {"Pressed, current value", None, [](auto& B) { B.SetPressed(false); }, false, false, None},
      {"move", None, [](auto& B) { B.SetBounds(Left + 2, Top + 1, 25, 25); }, false, false, None},
      {"Left alone", None, [](auto& B) { B.SetLeft(Left + 3); }, false, false, None},
      {"width", None, [](auto& B) { B.SetWidth(30); }, true, false,
       [](auto& B) { EXPECT_EQ(B.ImageOut().Width(), 30); }},
      {"GroupIndex", None, [](auto& B) { B.SetGroupIndex(4); }, false, false, None},
      {"AllowAllUp", None, [](auto& B) { B.SetAllowAllUp(true); }, false, false, None},
      {"Enabled", None, [](auto& B) { B.SetEnabled(false); }, false, false, None},
      {"OnClick", None, [](auto& B) { B.OnClick = [](TObject*) {}; }, false, false, None},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Deleting the previous button, which is the fixture's button on the first pass, leaves one
    // button over the marked pixel, so no second button can overwrite the marker.
    delete B;  // a fresh button for each change
    B = new TKalotButton(&Host);
    B->SetParent(&Host);
    B->SetBounds(Left, Top, 25, 25);
    C.Prepare(*B);
    // This repaint comes after Prepare, so the paint and rebuild that Prepare triggers, such as
    // its first SetCaption, happen before the markers are planted and are not counted against
    // Change.
    Host.Repaint();
    Plant();
    C.Change(*B);
    EXPECT_EQ(Rebuilt(), C.Rebuilds);
    EXPECT_EQ(Painted(), C.Paints);
    if (C.Paints) {
      // The button is unpressed, so a paint must copy the out-image's centre pixel to the screen
      // through the mask.
      EXPECT_EQ(Screen(), B->ImageOut().Surface().Pixel(12, 12));
    }
    C.Check(*B);
  }
}

TEST_F(KalotBtnSettersTest, PressedRepaintsWithTheOtherImageAndBuildsNothing) {
  Plant();
  B->SetPressed(true);
  EXPECT_FALSE(Rebuilt());
  // No rebuild took place, so the direct paint copies the planted in-image marker itself; turning
  // Pressed off copies the out-image marker back.
  EXPECT_EQ(Screen(), MarkIn);
  B->SetPressed(false);
  EXPECT_EQ(Screen(), MarkOut);
}

TEST_F(KalotBtnSettersTest, NewButtonGivenWidthThenHeightBuildsWhenBothAreThere) {
  auto* New = new TKalotButton(&Host);
  New->SetParent(&Host);
  // With height still 0 no image is built. The images are built once both sides are non-zero, and
  // they match the fixture's button pixel for pixel.
  New->SetWidth(25);
  EXPECT_TRUE(New->ImageOut().Empty()) << "height still 0: nothing built";
  New->SetHeight(25);
  EXPECT_EQ(New->ImageOut().Width(), 25);
  EXPECT_EQ(New->ImageIn().Height(), 25);
  // The same pictures as the button of the fixture, built at 25x25 at once.
  EXPECT_EQ(New->ImageOut().Surface().Pixels(), B->ImageOut().Surface().Pixels());
  EXPECT_EQ(New->ImageIn().Surface().Pixels(), B->ImageIn().Surface().Pixels());
}

TEST_F(KalotBtnSettersTest, LoadingBuildsAndPaintsNothingAndLoadedImagesStayAtTheLoadedSize) {
  TKalotButtonTestAccess A(*B);
  B->SetLoading(true);
  Plant();
  B->SetColorDark(clTeal);
  // While loading, setters store their values, as Look shows here, but build and paint nothing.
  EXPECT_EQ(B->Look().ColorDark, clTeal);
  B->SetCaption("x");
  B->SetBevelWidth(3);
  B->SetPressed(true);
  B->SetPressed(false);
  TFont F;
  B->SetFont(F);
  B->Font().SetColor(clRed);  // as the reader sets Font.Color
  B->SetBounds(Left, Top, 30, 30);
  EXPECT_FALSE(Rebuilt());
  EXPECT_FALSE(Painted());

  B->SetLoading(false);  // nothing is rebuilt when loading ends
  EXPECT_FALSE(Rebuilt());
  // These bounds are the ones already set during loading, so they are no change, and the images
  // keep the 25 width they had before loading. Only a real change, to 31, rebuilds.
  B->SetBounds(Left, Top, 30, 30);
  EXPECT_FALSE(Rebuilt()) << "the loaded size";
  EXPECT_EQ(A.ImageOut().Width(), 25);
  B->SetBounds(Left, Top, 31, 30);
  EXPECT_TRUE(Rebuilt());
  EXPECT_EQ(A.ImageOut().Width(), 31);
  EXPECT_FALSE(Painted()) << "a change of size leaves the repaint to the paint cycle";
}

// A size that no image can have is refused before anything changes, naming the button and
// the size asked for.
TEST_F(KalotBtnSettersTest, ASizeNoImageCanHaveIsRefusedNamingTheButton) {
  B->SetName("Big");
  try {
    // 40000 by 25 is refused by an EInvalidOperation whose message quotes the name and the size
    // asked for. Afterwards the bounds and the 25-wide images are as before.
    B->SetBounds(Left, Top, 40000, 25);
    ADD_FAILURE() << "a 40000 by 25 button was accepted";
  } catch (const EInvalidOperation& E) {
    const std::string Message = E.what();
    EXPECT_NE(Message.find("'Big'"), std::string::npos) << Message;
    EXPECT_NE(Message.find("40000 by 25"), std::string::npos) << Message;
  }
  EXPECT_EQ(B->BoundsRect(), Bounds(Left, Top, 25, 25));
  EXPECT_EQ(B->ImageOut().Width(), 25);
}
