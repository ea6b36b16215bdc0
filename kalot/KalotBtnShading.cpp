// Pixel-by-pixel shading of the dome and of the bevel rings. Every real is an extended real
// and every expression keeps the order of operations in which the exact pixels come out.
#include <algorithm>
#include <cmath>

#include <kalot/KalotBtn.h>

#include "KalotBtnShade.h"

namespace kalot {

using namespace vcl;

using shade::Lit;

void TKalotButton::DrawDome(TCanvas& Canvas, bool Hollow) {
  if (kalot::ImagePath() == kalot::TImagePath::Fast) DrawDomeFast(Canvas, Hollow);
  else DrawDomeReference(Canvas, Hollow);
}

void TKalotButton::DrawDomeReference(TCanvas& Canvas, bool Hollow) {
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const int W = Width(), H = Height();

  const kalot::shade::TDomeColors Colors = DomeColors();
  auto DomeColor = [&Colors](long double NX, long double NY, long double NZ) -> TColor {
    return Colors.At(Lit(NX, NY, NZ));
  };

  const long double RX = W * 0.5L, RY = H * 0.5L;
  const int N = Ceil(RY);
  if (N < 0) return;
  for (int Y = 0; Y <= N; ++Y) {
    const long double V = Hollow ? Y / RY - 1 : 1 - Y / RY;
    const int M = Ceil(RX * std::sqrt(1 - V * V));
    if (M < 0) continue;
    for (int X = 0; X <= M; ++X) {
      const long double U = Hollow ? -X / RX : X / RX;
      const long double S = std::sqrt(V * V + U * U);
      const long double NZ = Hollow ? S - 1 : 1 - S;
      const int XR = Ceil(RX + X), XL = Floor(RX - X), YT = Y - 1, YB = H - Y;
      Pixels.Set(XR, YT, DomeColor(U, -V, NZ));
      Pixels.Set(XR, YB, DomeColor(U, V, NZ));
      Pixels.Set(XL, YB, DomeColor(-U, V, NZ));
      Pixels.Set(XL, YT, DomeColor(-U, -V, NZ));
    }
  }
}

void TKalotButton::DrawBevelRing(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
  if (kalot::ImagePath() == kalot::TImagePath::Fast) DrawBevelRingFast(Canvas, X1, Y1, X2, Y2, RingWidth, Raised);
  else DrawBevelRing(Canvas, X1, Y1, X2, Y2, RingWidth, Raised, nullptr);
}

// The reference: the midpoint ellipse walk over one quarter, in reals, stamping a shaded
// square of (2R + 1) by (2R + 1) offsets around every walk point, mirrored into all four
// quadrants.
void TKalotButton::DrawBevelRing(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised,
                                 TBevelTrace* Trace) {
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const int R = Ceil(RingWidth * 0.5L) + 2;
  const long double A = (X2 - X1 - 1) * 0.5L, B = (Y2 - Y1 - 1) * 0.5L;
  const long double CX = X1 + A, CY = Y1 + B;

  auto PlotShade = [&Pixels, Trace](int X, int Y, const kalot::shade::TNormal& N) {
    const TColor C = kalot::shade::BevelGrey(N);
    Pixels.Set(X, Y, C);
    if (Trace) Trace->Writes.push_back({{X, Y}, C});
  };

  auto ShadeBevelPoint = [&](int DX, int DY) {
    const int XR = Ceil(CX + DX), XL = Floor(CX - DX), YT = Ceil(CY - DY), YB = Floor(CY + DY);
    const auto Normals = kalot::shade::BevelNormals(DX, DY, Raised);
    PlotShade(XR, YT, Normals[0]);
    PlotShade(XR, YB, Normals[1]);
    PlotShade(XL, YB, Normals[2]);
    PlotShade(XL, YT, Normals[3]);
  };

  // Offsets whose four mirrored pixels all fall outside the canvas would write nothing, so the
  // stamp leaves them out: the pixels stay the same, and a band far larger than the canvas
  // (a huge bevel width) costs no more than the canvas holds.
  const TRect Area = Pixels.Bounds();
  const long double DXLo = std::min(Area.Left - 1 - CX, CX - Area.Right) - 1;
  const long double DXHi = std::max(Area.Right - 1 - CX, CX - Area.Left) + 1;
  const long double DYLo = std::min(CY - Area.Bottom + 1, Area.Top - CY) - 1;
  const long double DYHi = std::max(CY - Area.Top + 1, Area.Bottom - CY) + 1;
  auto From = [](int Start, long double Lo) { return int(std::max<long double>(Start, std::floor(Lo))); };
  auto To = [](int End, long double Hi) { return int(std::min<long double>(End, std::ceil(Hi))); };

  auto StampBevel = [&](int X, int Y) {
    if (Trace) Trace->WalkPoints.push_back({X, Y});
    const int DX1 = From(X - R, DXLo), DX2 = To(X + R, DXHi);
    for (int DY = From(Y - R, DYLo), DY2 = To(Y + R, DYHi); DY <= DY2; ++DY)
      for (int DX = DX1; DX <= DX2; ++DX) ShadeBevelPoint(DX, DY);
  };

  kalot::shade::WalkQuarter(A, B, StampBevel);
}

}  // namespace kalot
