// The fast path of the image builder. Instead of whole-picture work bitmaps combined by masks,
// each pixel of the two images is computed once, from what the masks would leave there:
// inside the inner ellipse the dome (and the caption), between the ellipses the inner ring's
// band, outside the outer ellipse the outer ring's band, white wherever a band leaves a pixel
// unwritten. Rows go to the machine's cores for large buttons.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <kalot/KalotBtn.h>
#include "KalotBtnFast.h"

namespace kalot {

using namespace vcl;
using fast::TBandShader;
using fast::TDomeShader;
using fast::TEllipseSpans;
using fast::TSpan;

namespace {

std::atomic<TImagePath>& CurrentImagePath() {
  static std::atomic<TImagePath> Path{[] {
    const char* Value = std::getenv("KALOT_REFERENCE");
    return Value && std::strcmp(Value, "1") == 0 ? TImagePath::Reference : TImagePath::Fast;
  }()};
  return Path;
}

// The parts of a row of W columns outside a span (the whole row when the span is empty).
std::array<TSpan, 2> Outside(TSpan S, int W) {
  if (S.Empty()) return {TSpan{0, W - 1}, TSpan{}};
  return {TSpan{0, S.First - 1}, TSpan{S.Last + 1, W - 1}};
}

}  // namespace

TImagePath ImagePath() { return CurrentImagePath().load(std::memory_order_relaxed); }

void SetImagePath(TImagePath Path) { CurrentImagePath().store(Path, std::memory_order_relaxed); }

kalot::shade::TDomeColors TKalotButton::DomeColors() const {
  return {FDarkR, FDarkG, FDarkB, FDeltaR, FDeltaG, FDeltaB};
}

bool TKalotButton::CreateImagesFast() {
  const int W = Width(), H = Height(), BW = FBevelWidth;
  const bool AnyBevel = FBevelOuter != kbNone || FBevelInner != kbNone;
  const bool BothBevels = FBevelOuter != kbNone && FBevelInner != kbNone;

  // The masks as rows; with one ring the inner mask is the outer one.
  std::optional<TEllipseSpans> OuterMask, InnerMask;
  if (AnyBevel) OuterMask.emplace(BW, BW, W - BW, H - BW, W, H);
  if (BothBevels) {
    InnerMask.emplace(2 * BW, 2 * BW, W - 2 * BW, H - 2 * BW, W, H);
    // Each pixel then belongs to one of dome, inner ring and outer ring; otherwise the masks'
    // overlaps are left to the reference.
    if (!InnerMask->Within(*OuterMask)) return false;
  }
  const TEllipseSpans* Inner = BothBevels ? &*InnerMask : AnyBevel ? &*OuterMask : nullptr;

  // The rings as DrawBevelRing draws them, with the insets of the reference.
  std::optional<TBandShader> FirstRing, SecondRing;
  if (FBevelOuter == kbNone && FBevelInner != kbNone) {
    const int E = Ceil(BW * 0.5L);
    FirstRing.emplace(E, E, W - E, H - E, BW, FBevelInner == kbRaised);
  } else if (FBevelOuter != kbNone) {
    int E = Floor(BW * 0.5L);
    FirstRing.emplace(E, E, W - E, H - E, BW, FBevelOuter == kbRaised);
    if (FBevelInner != kbNone) {
      E = Ceil(BW + BW * 0.5L);
      SecondRing.emplace(E, E, W - E, H - E, BW, FBevelInner == kbRaised);
    }
  }
  const int RingCount = int(FirstRing.has_value()) + int(SecondRing.has_value());

  // Every pixel of both images is written below, so a picture of the right size is reused.
  for (TBitmap* Image : {FImageOut.get(), FImageIn.get()})
    if (Image->Width() != W || Image->Height() != H) Image->SetSize(W, H);
  TSurface& Out = FImageOut->Surface();
  TSurface& In = FImageIn->Surface();

  // The dome within the inner ellipse (the whole picture without rings), white around it.
  const TDomeShader Dome(W, H, DomeColors());
  kalot::fast::ForRows(H, W, [&](int First, int Last) {
    for (int Y = First; Y <= Last; ++Y) {
      const TSpan Visible = Inner ? Inner->Row(Y) : TSpan{0, W - 1};
      const TSpan Columns = Dome.Extent(Y).Intersect(Visible);
      for (TSurface* S : {&Out, &In}) {
        uint32_t* Row = S->Row(Y);
        if (Columns.Empty()) {
          if (!Visible.Empty()) std::fill(Row + Visible.First, Row + Visible.Last + 1, 0xFFFFFFu);
          continue;
        }
        std::fill(Row + Visible.First, Row + Columns.First, 0xFFFFFFu);
        std::fill(Row + Columns.Last + 1, Row + Visible.Last + 1, 0xFFFFFFu);
      }
      if (!Columns.Empty()) Dome.ShadeRow(Y, Columns, Out.Row(Y) + Columns.First, In.Row(Y) + Columns.First);
    }
  });

  // The caption goes over both domes; the images' canvases keep their font and brush.
  const bool Caption = !FCaption.empty();
  if (Caption) {
    TCanvas& Released = FImageOut->Canvas();
    TCanvas& Pressed = FImageIn->Canvas();
    TFont Font;
    Font.Assign(Released.Font);
    const TBrushStyle Brush = Released.Brush.Style;
    DrawCaption(Released, Pressed);
    for (TCanvas* C : {&Released, &Pressed}) {
      C->Font.Assign(Font);
      C->Brush.Style = Brush;
    }
  }

  if (Inner) {
    kalot::fast::ForRows(H, W, [&](int First, int Last) {
      for (int Y = First; Y <= Last; ++Y) {
        uint32_t* Row = Out.Row(Y);
        const TSpan InnerRow = Inner->Row(Y), OuterRow = OuterMask->Row(Y);
        const auto Rings = Outside(InnerRow, W);
        for (const TSpan& S : Rings) std::fill(Row + S.First, Row + S.Last + 1, 0xFFFFFFu);
        for (const TSpan& S : Outside(OuterRow, W))
          if (!S.Empty()) FirstRing->ShadeRow(Y, S, Row + S.First);
        if (SecondRing)
          for (const TSpan& S : Rings)
            if (const TSpan Between = S.Intersect(OuterRow); !Between.Empty())
              SecondRing->ShadeRow(Y, Between, Row + Between.First);
        // The rings are the same in both images.
        for (const TSpan& S : Rings)
          if (!S.Empty()) std::copy(Row + S.First, Row + S.Last + 1, In.Row(Y) + S.First);
      }
    });
  }

  DrawBorders(RingCount);
  FImageOut->Canvas().CopyMode = SRCPAINT;
  FImageIn->Canvas().CopyMode = SRCPAINT;
  return true;
}

void TKalotButton::DrawDomeFast(TCanvas& Canvas, bool Hollow) {
  if (Width() < 1 || Height() < 1) return DrawDomeReference(Canvas, Hollow);  // the maths divides by them
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const TRect Area = Pixels.Bounds();
  const TDomeShader Dome(Width(), Height(), DomeColors());
  std::vector<uint32_t> Colors;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const TSpan Columns = Dome.Extent(Y).Intersect({Area.Left, Area.Right - 1});
    if (Columns.Empty()) continue;
    Colors.resize(size_t(Columns.Last - Columns.First + 1));
    Dome.ShadeRow(Y, Columns, Hollow ? nullptr : Colors.data(), Hollow ? Colors.data() : nullptr);
    for (int X = Columns.First; X <= Columns.Last; ++X) Pixels.Set(X, Y, Colors[size_t(X - Columns.First)]);
  }
}

void TKalotButton::DrawBevelRingFast(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const TRect Area = Pixels.Bounds();
  if (Area.IsEmpty()) return;
  const TBandShader Band(X1, Y1, X2, Y2, RingWidth, Raised);
  constexpr uint32_t Unwritten = 0xFF000000u;  // no grey has a top byte
  const TSpan Columns{Area.Left, Area.Right - 1};
  std::vector<uint32_t> Greys(size_t(Area.Width()));
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    std::fill(Greys.begin(), Greys.end(), Unwritten);
    Band.ShadeRow(Y, Columns, Greys.data());
    for (int X = Columns.First; X <= Columns.Last; ++X)
      if (const uint32_t G = Greys[size_t(X - Columns.First)]; G != Unwritten) Pixels.Set(X, Y, G);
  }
}

}  // namespace kalot
