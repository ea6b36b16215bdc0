// The fast path of the image builder. Instead of whole-picture work bitmaps combined by masks,
// each pixel of the two images is computed once, from what the masks would leave there:
// inside the inner ellipse the dome (and the caption), between the ellipses the inner ring's
// band, outside the outer ellipse the outer ring's band, white wherever a band leaves a pixel
// unwritten. Rows go to the machine's cores for large pictures.
#include <kalot/images/Fast.h>

#include <algorithm>
#include <array>
#include <optional>

#include <kalot/images/EllipseSpans.h>
#include <kalot/images/FastBands.h>
#include <kalot/images/FastDome.h>
#include <kalot/images/Layout.h>
#include <kalot/images/Overlays.h>
#include <kalot/images/Workers.h>

namespace kalot::images::fast {

using namespace vcl;

namespace {

constexpr uint32_t White = 0xFFFFFFu;

// The masks as rows, and the rings as the reference draws them.
struct TParts {
  std::optional<TEllipseSpans> OuterMask, InnerMask;  // the inner one only with two rings
  std::optional<TBandShader> FirstRing, SecondRing;

  // Where the dome shows: within the inner ellipse, which with one ring is the outer one;
  // everywhere without rings (null).
  const TEllipseSpans* DomeMask() const { return InnerMask ? &*InnerMask : OuterMask ? &*OuterMask : nullptr; }
};

// The parts of a look; nothing when the inner ellipse strays outside the outer one, where a
// pixel would belong to more than one of dome, inner ring and outer ring.
std::optional<TParts> PartsOf(const TKalotLook& Look, const TLayout& L, TShading Shading) {
  const int W = Look.Width, H = Look.Height;
  TParts P;
  if (L.AnyBevel)
    P.OuterMask.emplace(L.OuterEllipse.Left, L.OuterEllipse.Top, L.OuterEllipse.Right, L.OuterEllipse.Bottom, W, H);
  if (L.BothBevels) {
    P.InnerMask.emplace(L.InnerEllipse.Left, L.InnerEllipse.Top, L.InnerEllipse.Right, L.InnerEllipse.Bottom, W, H);
    if (!P.InnerMask->Within(*P.OuterMask)) return std::nullopt;
  }
  for (auto [Place, Ring] : {std::pair{&L.First, &P.FirstRing}, std::pair{&L.Second, &P.SecondRing}})
    if (*Place) {
      const int E = (*Place)->Inset;
      Ring->emplace(E, E, W - E, H - E, Look.BevelWidth, (*Place)->Raised, Shading);
    }
  return P;
}

// The parts of a row of W columns outside a span (the whole row when the span is empty).
std::array<TSpan, 2> Outside(TSpan S, int W) {
  if (S.Empty()) return {TSpan{0, W - 1}, TSpan{}};
  return {TSpan{0, S.First - 1}, TSpan{S.Last + 1, W - 1}};
}

// The domes within the mask (the whole picture without one), white around them.
void ShadeDomes(const TKalotLook& Look, TShading Shading, const TEllipseSpans* Mask, TSurface& Out, TSurface& In) {
  const int W = Look.Width, H = Look.Height;
  const TDomeShader Dome(W, H, DomeColorsOf(Look.ColorDark, Look.ColorBright), Shading);
  ForRows(H, W, [&](int First, int Last) {
    for (int Y = First; Y <= Last; ++Y) {
      const TSpan Visible = Mask ? Mask->Row(Y) : TSpan{0, W - 1};
      const TSpan Columns = Dome.Extent(Y).Intersect(Visible);
      for (TSurface* S : {&Out, &In}) {
        uint32_t* Row = S->Row(Y);
        if (Columns.Empty()) {
          if (!Visible.Empty()) std::fill(Row + Visible.First, Row + Visible.Last + 1, White);
          continue;
        }
        std::fill(Row + Visible.First, Row + Columns.First, White);
        std::fill(Row + Columns.Last + 1, Row + Visible.Last + 1, White);
      }
      if (!Columns.Empty()) Dome.ShadeRow(Y, Columns, Out.Row(Y) + Columns.First, In.Row(Y) + Columns.First);
    }
  });
}

// The caption over both domes, drawn on the pictures themselves, whose canvases keep their
// font, brush and text direction (as the reference's pictures do, which get the caption from
// work bitmaps).
void DrawCaptionOver(const TKalotLook& Look, TBitmap& Released, TBitmap& Pressed) {
  if (Look.Caption.empty()) return;
  TCanvas& R = Released.Canvas();
  TCanvas& P = Pressed.Canvas();
  TFont Font;
  Font.Assign(R.Font);
  const TBrushStyle Brush = R.Brush.Style;
  const text::TTextDirection Direction = R.TextDirection;
  DrawCaption(Look, R, P);
  for (TCanvas* C : {&R, &P}) {
    C->Font.Assign(Font);
    C->Brush.Style = Brush;
    C->TextDirection = Direction;
  }
}

// The rings outside the dome's mask: the first outside the outer ellipse, the second between
// the ellipses, white where a band leaves a pixel unwritten. They are the same in both pictures.
void ShadeRings(const TParts& P, int W, int H, TSurface& Out, TSurface& In) {
  const TEllipseSpans& Inner = *P.DomeMask();
  ForRows(H, W, [&](int First, int Last) {
    for (int Y = First; Y <= Last; ++Y) {
      uint32_t* Row = Out.Row(Y);
      const TSpan InnerRow = Inner.Row(Y), OuterRow = P.OuterMask->Row(Y);
      const auto Rings = Outside(InnerRow, W);
      for (const TSpan& S : Rings) std::fill(Row + S.First, Row + S.Last + 1, White);
      for (const TSpan& S : Outside(OuterRow, W))
        if (!S.Empty()) P.FirstRing->ShadeRow(Y, S, Row + S.First);
      if (P.SecondRing)
        for (const TSpan& S : Rings)
          if (const TSpan Between = S.Intersect(OuterRow); !Between.Empty())
            P.SecondRing->ShadeRow(Y, Between, Row + Between.First);
      for (const TSpan& S : Rings)
        if (!S.Empty()) std::copy(Row + S.First, Row + S.Last + 1, In.Row(Y) + S.First);
    }
  });
}

}  // namespace

bool TryBuildFast(const TKalotLook& Look, TBitmap& Released, TBitmap& Pressed, TShading Shading) {
  const int W = Look.Width, H = Look.Height;
  const TLayout L = LayoutOf(Look);
  const std::optional<TParts> Parts = PartsOf(Look, L, Shading);
  if (!Parts) return false;

  // Every pixel of both pictures is written below, so a picture of the right size is reused.
  for (TBitmap* Image : {&Released, &Pressed})
    if (Image->Width() != W || Image->Height() != H) Image->SetSize(W, H);
  ShadeDomes(Look, Shading, Parts->DomeMask(), Released.Surface(), Pressed.Surface());
  DrawCaptionOver(Look, Released, Pressed);
  if (L.AnyBevel) ShadeRings(*Parts, W, H, Released.Surface(), Pressed.Surface());
  DrawBorders(Look, L.RingCount(), Released, Pressed);
  // The reference leaves its pictures ready to take more parts by OR.
  Released.Canvas().CopyMode = SRCPAINT;
  Pressed.Canvas().CopyMode = SRCPAINT;
  return true;
}

}  // namespace kalot::images::fast
