// Pixel-by-pixel shading of the dome and of the bevel rings. Every real is an extended real
// and every expression keeps the order of operations in which the exact pixels come out.
#include <algorithm>
#include <cmath>

#include <kalot/KalotBtn.h>

namespace kalot {

using namespace vcl;

namespace {

// The light from the upper left, in front of the screen: (-K, -K, +K).
constexpr long double K = 0.5773502692L;

// Intensity of a normal under the light, clamped to 0..1.
long double Lit(long double NX, long double NY, long double NZ) {
  long double I = ((-K * NX) + (-K * NY)) + (K * NZ);
  if (I > 1) I = 1;
  else if (I < 0) I = 0;
  return I;
}

}  // namespace

void TKalotButton::DrawDome(TCanvas& Canvas, bool Hollow) {
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const int W = Width(), H = Height();

  auto DomeColor = [this](long double NX, long double NY, long double NZ) -> TColor {
    const long double I = Lit(NX, NY, NZ);
    const int Blue = FDarkB + Round(FDeltaB * I);
    const int Green = FDarkG + Round(FDeltaG * I);
    const int Red = FDarkR + Round(FDeltaR * I);
    return TColor(Red) | (TColor(Green) << 8) | (TColor(Blue) << 16);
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

// The midpoint ellipse walk over one quarter, in reals, stamping a shaded square of
// (2R + 1) by (2R + 1) offsets around every walk point, mirrored into all four quadrants.
void TKalotButton::DrawBevelRing(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
  DrawBevelRing(Canvas, X1, Y1, X2, Y2, RingWidth, Raised, nullptr);
}

void TKalotButton::DrawBevelRing(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised,
                                 TBevelTrace* Trace) {
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const int R = Ceil(RingWidth * 0.5L) + 2;
  const long double A = (X2 - X1 - 1) * 0.5L, B = (Y2 - Y1 - 1) * 0.5L;
  const long double CX = X1 + A, CY = Y1 + B;

  auto PlotShade = [&Pixels, Trace](int X, int Y, long double NX, long double NY, long double NZ) {
    const int G = Round(Lit(NX, NY, NZ) * 128) + 128;
    const TColor C = (TColor(G) << 16) | (TColor(G) << 8) | TColor(G);
    Pixels.Set(X, Y, C);
    if (Trace) Trace->Writes.push_back({{X, Y}, C});
  };

  auto ShadeBevelPoint = [&](int DX, int DY) {
    const int XR = Ceil(CX + DX), XL = Floor(CX - DX), YT = Ceil(CY - DY), YB = Floor(CY + DY);
    if (DX == 0 && DY == 0) {  // the centre has no direction: flat
      PlotShade(XR, YT, 0, 0, 1);
      PlotShade(XR, YB, 0, 0, 1);
      PlotShade(XL, YB, 0, 0, 1);
      PlotShade(XL, YT, 0, 0, 1);
      return;
    }
    const int64_t Q = int64_t(DX) * DX + int64_t(DY) * DY;
    const long double S = std::sqrt(static_cast<long double>(Q));
    const long double Len = std::sqrt(S * S + Q);
    const long double NX0 = -DX / Len, NY0 = DY / Len, NZ0 = S / Len;
    if (Raised) {
      PlotShade(XR, YT, -NX0, -NY0, NZ0);
      PlotShade(XR, YB, -NX0, NY0, NZ0);
      PlotShade(XL, YB, NX0, NY0, NZ0);
      PlotShade(XL, YT, NX0, -NY0, NZ0);
    } else {
      PlotShade(XR, YT, NX0, NY0, NZ0);
      PlotShade(XR, YB, NX0, -NY0, NZ0);
      PlotShade(XL, YB, -NX0, -NY0, NZ0);
      PlotShade(XL, YT, -NX0, NY0, NZ0);
    }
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

  long double PX = 0, PY = B;
  const long double AA = A * A, BB = B * B;
  long double D1 = (BB - AA * B) + AA * 0.25L;
  StampBevel(Round(PX), Round(PY));
  while (BB * (PX + 1) < AA * (PY - 0.5L)) {
    if (D1 < 0) {
      D1 = (2 * PX + 3) * BB + D1;
      PX = PX + 1;
    } else {
      D1 = ((2 * PX + 3) * BB + D1) + (-2 * PY + 2) * AA;
      PX = PX + 1;
      PY = PY - 1;
    }
    StampBevel(Round(PX), Round(PY));
  }
  long double D2 = ((PX + 0.5L) * (PX + 0.5L) * BB + (PY - 1) * (PY - 1) * AA) - AA * BB;
  while (PY > 0) {
    if (D2 < 0) {
      D2 = ((2 * PX + 2) * BB + D2) + (-2 * PY + 3) * AA;
      PX = PX + 1;
      PY = PY - 1;
    } else {
      D2 = (-2 * PY + 3) * AA + D2;
      PY = PY - 1;
    }
    StampBevel(Round(PX), Round(PY));
  }
}

}  // namespace kalot
