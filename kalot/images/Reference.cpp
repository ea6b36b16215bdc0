// The reference builder: every part of the picture on a work bitmap of the picture's size,
// combined with AND through elliptical masks and with OR into the pictures.
#include <kalot/images/Reference.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <kalot/images/Layout.h>
#include <kalot/images/Overlays.h>

namespace kalot::images::reference {

using namespace vcl;

namespace {

using TWorkBitmap = std::unique_ptr<TBitmap>;

// A white bitmap of the picture's size.
TWorkBitmap WhiteBitmap(int W, int H) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetWidth(W);
  Bitmap->SetHeight(H);
  return Bitmap;
}

// A mask: white, with the given ellipse solid black when there is one.
TWorkBitmap Mask(int W, int H, const TRect* Ellipse) {
  TWorkBitmap Bitmap = WhiteBitmap(W, H);
  TCanvas& C = Bitmap->Canvas();
  C.Brush.Color = clWhite;
  C.FillRect({0, 0, W, H});
  C.Pen.Color = clBlack;
  C.Brush.Color = clBlack;
  if (Ellipse) C.Ellipse(Ellipse->Left, Ellipse->Top, Ellipse->Right, Ellipse->Bottom);
  return Bitmap;
}

// The negative of a mask.
TWorkBitmap Inverse(TBitmap& Mask) {
  const TRect R{0, 0, Mask.Width(), Mask.Height()};
  TWorkBitmap Bitmap = WhiteBitmap(Mask.Width(), Mask.Height());
  Bitmap->Canvas().CopyMode = NOTSRCCOPY;
  Bitmap->Canvas().CopyRect(R, Mask.Canvas(), R);
  return Bitmap;
}

// Keeps a picture's pixels where a mask is white and makes them black where it is black.
void Cut(TBitmap& Picture, TBitmap& Mask) {
  const TRect R{0, 0, Picture.Width(), Picture.Height()};
  Picture.Canvas().CopyMode = SRCAND;
  Picture.Canvas().CopyRect(R, Mask.Canvas(), R);
}

// A ring on its own bitmap, black where the masks are black.
TWorkBitmap Ring(const TKalotLook& Look, const TRingPlace& Place, std::initializer_list<TBitmap*> Masks) {
  const int W = Look.Width, H = Look.Height, E = Place.Inset;
  TWorkBitmap Bitmap = WhiteBitmap(W, H);
  DrawBevelRing(Bitmap->Canvas(), E, E, W - E, H - E, Look.BevelWidth, Place.Raised);
  for (TBitmap* M : Masks) Cut(*Bitmap, *M);
  return Bitmap;
}

// A picture made of a dome (and the caption) black outside the inner ellipse, ORed with the
// rings, which are black where the dome is not.
void Compose(TBitmap& Image, TBitmap& Dome, std::initializer_list<TBitmap*> Rings) {
  const int W = Dome.Width(), H = Dome.Height();
  const TRect R{0, 0, W, H};
  Image.SetWidth(W);
  Image.SetHeight(H);
  Image.Canvas().CopyMode = SRCCOPY;
  Image.Canvas().CopyRect(R, Dome.Canvas(), R);
  Image.Canvas().CopyMode = SRCPAINT;
  for (TBitmap* Ring : Rings)
    if (Ring) Image.Canvas().CopyRect(R, Ring->Canvas(), R);
}

}  // namespace

void BuildReference(const TKalotLook& Look, TBitmap& Released, TBitmap& Pressed) {
  const int W = Look.Width, H = Look.Height;
  const TLayout L = LayoutOf(Look);

  // The masks are black inside their ellipse; without rings they are all white.
  const TWorkBitmap OuterMask = Mask(W, H, L.AnyBevel ? &L.OuterEllipse : nullptr);
  const TWorkBitmap InnerMask = Mask(W, H, L.AnyBevel ? &L.InnerEllipse : nullptr);

  // The first ring outside the outer ellipse, the second between the two ellipses.
  TWorkBitmap FirstRing, SecondRing;
  if (L.First) FirstRing = Ring(Look, *L.First, {OuterMask.get()});
  if (L.Second) SecondRing = Ring(Look, *L.Second, {InnerMask.get(), Inverse(*OuterMask).get()});

  // The domes with the caption, cut to the inner ellipse when there is a ring.
  const TWorkBitmap ReleasedDome = WhiteBitmap(W, H), PressedDome = WhiteBitmap(W, H);
  const TDomeColors Colors = DomeColorsOf(Look.ColorDark, Look.ColorBright);
  DrawDome(ReleasedDome->Canvas(), W, H, Colors, false);
  DrawDome(PressedDome->Canvas(), W, H, Colors, true);
  DrawCaption(Look, ReleasedDome->Canvas(), PressedDome->Canvas());
  if (L.AnyBevel) {
    const TWorkBitmap OutsideInner = Inverse(*InnerMask);
    Cut(*ReleasedDome, *OutsideInner);
    Cut(*PressedDome, *OutsideInner);
  }

  Compose(Released, *ReleasedDome, {FirstRing.get(), SecondRing.get()});
  Compose(Pressed, *PressedDome, {FirstRing.get(), SecondRing.get()});
  DrawBorders(Look, L.RingCount(), Released, Pressed);
}

void DrawDome(TCanvas& Canvas, int W, int H, const TDomeColors& Colors, bool Hollow) {
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  auto DomeColor = [&Colors](TReal NX, TReal NY, TReal NZ) -> TColor { return Colors.At(Lit(NX, NY, NZ)); };

  const TReal RX = W * Half, RY = H * Half;
  const int N = Ceil(RY);
  if (N < 0) return;
  for (int Y = 0; Y <= N; ++Y) {
    const TReal V = Hollow ? Y / RY - 1 : 1 - Y / RY;
    const int M = Ceil(RX * Sqrt(1 - V * V));
    if (M < 0) continue;
    for (int X = 0; X <= M; ++X) {
      const TReal U = Hollow ? -X / RX : X / RX;
      const TReal S = Sqrt(V * V + U * U);
      const TReal NZ = Hollow ? S - 1 : 1 - S;
      const int XR = Ceil(RX + X), XL = Floor(RX - X), YT = Y - 1, YB = H - Y;
      Pixels.Set(XR, YT, DomeColor(U, -V, NZ));
      Pixels.Set(XR, YB, DomeColor(U, V, NZ));
      Pixels.Set(XL, YB, DomeColor(-U, V, NZ));
      Pixels.Set(XL, YT, DomeColor(-U, -V, NZ));
    }
  }
}

void DrawBevelRing(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised, TBevelTrace* Trace) {
  const TCanvas::TPixels Pixels = Canvas.Pixels();
  const int R = Ceil(RingWidth * Half) + 2;
  const TReal A = (X2 - X1 - 1) * Half, B = (Y2 - Y1 - 1) * Half;
  const TReal CX = X1 + A, CY = Y1 + B;

  auto PlotShade = [&Pixels, Trace](int X, int Y, const TNormal& N) {
    const TColor C = BevelGrey(N);
    Pixels.Set(X, Y, C);
    if (Trace) Trace->Writes.push_back({{X, Y}, C});
  };

  auto ShadeBevelPoint = [&](int DX, int DY) {
    const int XR = Ceil(CX + DX), XL = Floor(CX - DX), YT = Ceil(CY - DY), YB = Floor(CY + DY);
    const auto Normals = BevelNormals(DX, DY, Raised);
    PlotShade(XR, YT, Normals[0]);
    PlotShade(XR, YB, Normals[1]);
    PlotShade(XL, YB, Normals[2]);
    PlotShade(XL, YT, Normals[3]);
  };

  // Offsets whose four mirrored pixels all fall outside the canvas would write nothing, so the
  // stamp leaves them out: the pixels stay the same, and a band far larger than the canvas
  // (a huge bevel width) costs no more than the canvas holds.
  const TRect Area = Pixels.Bounds();
  const TReal DXLo = std::min(Area.Left - 1 - CX, CX - Area.Right) - 1;
  const TReal DXHi = std::max(Area.Right - 1 - CX, CX - Area.Left) + 1;
  const TReal DYLo = std::min(CY - Area.Bottom + 1, Area.Top - CY) - 1;
  const TReal DYHi = std::max(CY - Area.Top + 1, Area.Bottom - CY) + 1;
  auto From = [](int Start, TReal Lo) { return std::max(Start, Floor(Lo)); };
  auto To = [](int End, TReal Hi) { return std::min(End, Ceil(Hi)); };

  auto StampBevel = [&](int X, int Y) {
    if (Trace) Trace->WalkPoints.push_back({X, Y});
    const int DX1 = From(X - R, DXLo), DX2 = To(X + R, DXHi);
    for (int DY = From(Y - R, DYLo), DY2 = To(Y + R, DYHi); DY <= DY2; ++DY)
      for (int DX = DX1; DX <= DX2; ++DX) ShadeBevelPoint(DX, DY);
  };

  WalkQuarter(A, B, StampBevel);
}

}  // namespace kalot::images::reference
