// Building the released and pressed images from the look, and painting the current image
// through the elliptical mask.
#include <memory>

#include <kalot/KalotBtn.h>

namespace kalot {

using namespace vcl;

void TKalotButton::CreateImages() {
  if (IsLoading() || Width() < 2 || Height() < 2) return;
  kalot::BuildImages(Look(), *FImageOut, *FImageIn);
}

void TKalotButton::Paint() {
  if (IsLoading()) return;
  const int W = FImageOut->Width(), H = FImageOut->Height();
  const TRect R{0, 0, W, H};

  auto Mask = std::make_unique<TBitmap>();
  Mask->SetWidth(W);
  Mask->SetHeight(H);
  TCanvas& M = Mask->Canvas();
  M.Brush.Color = clWhite;
  M.FillRect(R);
  M.Pen.Color = clBlack;
  M.Brush.Color = clBlack;
  M.Ellipse(0, 0, W, H);

  auto Composite = std::make_unique<TBitmap>();
  Composite->SetWidth(W);
  Composite->SetHeight(H);
  TCanvas& C = Composite->Canvas();
  C.CopyMode = SRCCOPY;
  C.CopyRect(R, Canvas(), R);  // what lies under the button

  C.CopyMode = SRCAND;  // black inside the ellipse
  C.CopyRect(R, M, R);
  TBitmap* Image = (FPressed ? FImageIn : FImageOut).get();
  std::unique_ptr<TBitmap> Veiled;
  if (FShowDisabled && !Enabled()) {
    // Disabled, and showing it: every other pixel grey.
    Veiled = std::make_unique<TBitmap>();
    Veiled->SetWidth(W);
    Veiled->SetHeight(H);
    Veiled->Canvas().CopyRect(R, Image->Canvas(), R);
    const TCanvas::TPixels P = Veiled->Canvas().Pixels();
    for (int Y = 0; Y < H; ++Y)
      for (int X = Y % 2; X < W; X += 2) P.Set(X, Y, ColorToRGB(clBtnShadow));
    Image = Veiled.get();
  }
  M.CopyMode = SRCERASE;  // the image inside the ellipse, black outside
  M.CopyRect(R, Image->Canvas(), R);
  C.CopyMode = SRCPAINT;
  C.CopyRect(R, M, R);
  PaintFocusCue(C);

  Canvas().CopyRect(R, C, R);
}

}  // namespace kalot
