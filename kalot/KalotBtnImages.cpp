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
  M.CopyMode = SRCERASE;  // the image inside the ellipse, black outside
  M.CopyRect(R, (FPressed ? FImageIn : FImageOut)->Canvas(), R);
  C.CopyMode = SRCPAINT;
  C.CopyRect(R, M, R);

  Canvas().CopyRect(R, C, R);
}

}  // namespace kalot
