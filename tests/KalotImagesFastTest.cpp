// The fast path's proof, checked: its estimate measured against the exact formula over a
// seeded sweep, the switch that shades every pixel exactly giving the same pictures, and the
// looks that people see (the gallery's) built by the fast path, not left to the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <kalot/images/Exact.h>
#include <kalot/images/FastDome.h>
#include <kalot/images/FastEstimate.h>
#include "support/KalotBtnCrossCheck.h"
#include "support/KalotImagesPaths.h"

using namespace vcl;
using namespace kalot;
using namespace kalot::images;
using kalot::paths::TPath;

namespace {

// ---- The estimate's error ------------------------------------------------------------------

// The dome's estimate at seeded pixels of seeded sizes, from 1 pixel to the largest bitmap.
TEST(FastEstimate, DomeErrorStaysWithinTheBudget) {
  crosscheck::TDraw D(20261217);
  double Worst = 0;
  long Pixels = 0;
  for (int Shape = 0; Shape < 300; ++Shape) {
    const int Side = Shape % 3 == 0 ? 64 : Shape % 3 == 1 ? 2048 : MaxBitmapDimension;
    const int W = D.Between(1, Side), H = D.Between(1, Side);
    const fast::TDomeShader Dome(W, H, DomeColorsOf(clTeal, clWhite));
    for (int Probe = 0; Probe < 400; ++Probe) {
      const int Row = D.Between(-1, H);
      const fast::TSpan Extent = Dome.Extent(Row);
      if (Extent.Empty()) continue;
      const int Column = D.Between(Extent.First, Extent.Last);
      const double Error =
          std::fabs((TReal(Dome.EstimatedIntensity(Row, Column)) - Dome.ExactIntensity(Row, Column)).ToDouble());
      Worst = std::max(Worst, Error);
      ++Pixels;
    }
  }
  ASSERT_GT(Pixels, 50000);
  RecordProperty("DomeWorstError", std::to_string(Worst));
  std::printf("dome: worst error 2^%.2f over %ld pixels (budget 2^-48)\n", std::log2(Worst), Pixels);
  EXPECT_LE(Worst, fast::EstimateError);
}

// The sign with which an offset's component enters the slot's normal N.
int SignIn(TReal Component, int Offset) {
  if (Offset == 0) return 0;
  return (Component < 0) == (Offset < 0) ? 1 : -1;
}

// The ring's estimate for seeded offsets, slots and directions, near and far, against the
// extended-real normal's intensity; T is read from the normal's signs, so the sweep also checks
// the equal form of the intensity (K / sqrt(2) * (1 + T / S)) that the estimate relies on.
TEST(FastEstimate, RingErrorStaysWithinTheBudget) {
  crosscheck::TDraw D(1217);
  double Worst = 0;
  long Offsets = 0;
  for (int Probe = 0; Probe < 200000; ++Probe) {
    const int Reach = Probe % 4 == 0 ? 70000 : Probe % 4 == 1 ? 2000 : 40;
    const int DX = D.Between(-Reach, Reach), DY = D.Between(-Reach, Reach);
    if (DX == 0 && DY == 0) continue;  // the flat normal, always shaded exactly
    const bool Raised = D.Chance(50);
    const TNormal N = BevelNormals(DX, DY, Raised)[size_t(D.Between(0, 3))];
    const TReal Exact = ((-K * N.X) + (-K * N.Y)) + (K * N.Z);
    if (Exact <= 0) continue;  // clamped at 0 by both
    const double T = -SignIn(N.X, DX) * double(DX) - SignIn(N.Y, DY) * double(DY);
    const double Q = double(DX) * DX + double(DY) * DY;
    Worst = std::max(Worst, std::fabs((TReal(fast::BandIntensity(T, Q)) - Exact).ToDouble()));
    ++Offsets;
  }
  ASSERT_GT(Offsets, 50000);
  RecordProperty("RingWorstError", std::to_string(Worst));
  std::printf("ring: worst error 2^%.2f over %ld offsets (budget 2^-48)\n", std::log2(Worst), Offsets);
  EXPECT_LE(Worst, fast::EstimateError);
}

// ---- The gallery ---------------------------------------------------------------------------

// The looks of docs/make-pictures: each entry "name:kalot-render options" of its gallery.
std::vector<TKalotLook> GalleryLooks() {
  std::ifstream In(KALOT_SOURCE_DIR "/docs/make-pictures");
  EXPECT_TRUE(In) << "docs/make-pictures";
  auto Bevel = [](const std::string& S) { return S == "raised" ? kbRaised : S == "lowered" ? kbLowered : kbNone; };
  std::vector<TKalotLook> Looks;
  std::string Line;
  while (std::getline(In, Line)) {
    const size_t Options = Line.find(":--size ");
    if (Options == std::string::npos) continue;
    std::istringstream Words(Line.substr(Options + 1, Line.rfind('"') - Options - 1));
    TKalotLook L;
    for (std::string Option, Value; Words >> Option >> Value;) {
      if (Option == "--size") {
        L.Width = std::stoi(Value.substr(0, Value.find('x')));
        L.Height = std::stoi(Value.substr(Value.find('x') + 1));
      } else if (Option == "--color-dark") L.ColorDark = StringToColor(Value);
      else if (Option == "--color-bright") L.ColorBright = StringToColor(Value);
      else if (Option == "--bevel-outer") L.BevelOuter = Bevel(Value);
      else if (Option == "--bevel-inner") L.BevelInner = Bevel(Value);
      else if (Option == "--bevel-width") L.BevelWidth = std::stoi(Value);
      else if (Option == "--border") L.BorderStyle = Value == "single" ? bsSingle : bsNone;
      else if (Option == "--border-color") L.BorderColor = StringToColor(Value);
      else if (Option == "--caption") L.Caption = Value;
      else if (Option == "--font-color") L.Font.SetColor(StringToColor(Value));
      else if (Option == "--font-style") L.Font.SetStyle(Value == "bold" ? FontStyle(fsBold) : TFontStyles());
      else if (Option == "--font-height") L.Font.SetHeight(std::stoi(Value));
      else ADD_FAILURE() << "an option the gallery test does not know: " << Option;
    }
    Looks.push_back(L);
  }
  return Looks;
}

std::vector<uint32_t> Built(TPath Path, const TKalotLook& Look) {
  TBitmap Released, Pressed;
  if (!paths::BuildImagesBy(Path, Look, Released, Pressed)) return {};
  std::vector<uint32_t> Pixels = Released.Surface().Pixels();
  for (uint32_t P : Pressed.Surface().Pixels()) Pixels.push_back(P);
  return Pixels;
}

TEST(FastPath, BuildsEveryLookOfTheGallery) {
  const std::vector<TKalotLook> Looks = GalleryLooks();
  ASSERT_GE(Looks.size(), 5u);
  for (const TKalotLook& Look : Looks) {
    SCOPED_TRACE(crosscheck::Describe(Look));
    const std::vector<uint32_t> Fast = Built(TPath::Fast, Look);
    ASSERT_FALSE(Fast.empty()) << "the fast path declined the look";
    EXPECT_EQ(Fast, Built(TPath::Reference, Look));
  }
}

// ---- Every pixel through the exact formula -------------------------------------------------

// The estimate decides most pixels; shading all of them exactly must not change one.
TEST(FastPath, ExactShadingEverywhereGivesTheSamePictures) {
  std::vector<TKalotLook> Looks = GalleryLooks();
  for (uint64_t Seed = 0; Seed < 600; ++Seed) Looks.push_back(crosscheck::RandomButton(Seed, 0));
  int Built = 0;
  for (const TKalotLook& Look : Looks) {
    const std::vector<uint32_t> Estimated = ::Built(TPath::Fast, Look);
    if (Estimated.empty()) continue;  // declined by both shadings alike: nothing to compare
    ++Built;
    const auto Difference =
        crosscheck::FirstDifference(::Built(TPath::FastExact, Look), Estimated, Look.Width, Look.Height);
    ASSERT_FALSE(Difference) << "exact everywhere against estimated, " << *Difference << "\n  "
                             << crosscheck::Describe(Look);
  }
  EXPECT_GT(Built, 500);
}

}  // namespace
