#pragma once
// The image builders side by side for tests: the reference, the fast path, and the fast path
// with every pixel shaded by the exact formula. The fast shaders draw on a canvas the pixels
// the reference's dome and ring drawing would leave there.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <kalot/images/Fast.h>
#include <kalot/images/FastBands.h>
#include <kalot/images/FastDome.h>
#include <kalot/images/Reference.h>

namespace kalot::paths {

using namespace vcl;
using images::TDomeColors;
using images::fast::TShading;
using images::fast::TSpan;

enum class TPath : uint8_t { Reference, Fast, FastExact };
constexpr TPath AllPaths[] = {TPath::Reference, TPath::Fast, TPath::FastExact};

inline const char* PathName(TPath Path) {
  return Path == TPath::Reference ? "reference" : Path == TPath::Fast ? "fast" : "fast, exact everywhere";
}

inline TShading ShadingOf(TPath Path) { return Path == TPath::FastExact ? TShading::Exact : TShading::Estimated; }

// Both pictures of a look by one path; false when the fast path declines it.
inline bool BuildImagesBy(TPath Path, const TKalotLook& Look, TBitmap& Released, TBitmap& Pressed) {
  if (Path == TPath::Reference) {
    images::reference::BuildReference(Look, Released, Pressed);
    return true;
  }
  return images::fast::TryBuildFast(Look, Released, Pressed, ShadingOf(Path));
}

inline void DrawDome(TPath Path, TCanvas& Canvas, int W, int H, const TDomeColors& Colors, bool Hollow) {
  if (Path == TPath::Reference || W < 1 || H < 1)  // the fast tables divide by the size
    return images::reference::DrawDome(Canvas, W, H, Colors, Hollow);
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const TRect Area = Pixels.Bounds();
  const images::fast::TDomeShader Dome(W, H, Colors, ShadingOf(Path));
  std::vector<uint32_t> Shades;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const TSpan Columns = Dome.Extent(Y).Intersect({Area.Left, Area.Right - 1});
    if (Columns.Empty()) continue;
    Shades.resize(size_t(Columns.Last - Columns.First + 1));
    Dome.ShadeRow(Y, Columns, Hollow ? nullptr : Shades.data(), Hollow ? Shades.data() : nullptr);
    for (int X = Columns.First; X <= Columns.Last; ++X) Pixels.Set(X, Y, Shades[size_t(X - Columns.First)]);
  }
}

inline void DrawBevelRing(TPath Path, TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
  if (Path == TPath::Reference) return images::reference::DrawBevelRing(Canvas, X1, Y1, X2, Y2, RingWidth, Raised);
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const TRect Area = Pixels.Bounds();
  if (Area.IsEmpty()) return;
  const images::fast::TBandShader Band(X1, Y1, X2, Y2, RingWidth, Raised, ShadingOf(Path));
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

}  // namespace kalot::paths
