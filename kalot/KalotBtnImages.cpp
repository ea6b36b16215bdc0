// Composition of the released and pressed images from masks, rings, domes, caption and
// border, and painting of the current image through the elliptical mask.
#include <memory>

#include <kalot/KalotBtn.h>

namespace kalot {

using namespace vcl;

void TKalotButton::CreateImages() {
  if (IsLoading() || Width() < 2 || Height() < 2) return;
  if (kalot::ImagePath() == kalot::TImagePath::Fast && CreateImagesFast()) return;
  CreateImagesReference();
}

void TKalotButton::CreateImagesReference() {
  const int W = Width(), H = Height();
  const int BW = FBevelWidth;
  const TRect R{0, 0, W, H};

  // A bitmap of the control's size: white, or white and ready to draw a solid black ellipse.
  auto NewWorkBitmap = [W, H, &R](bool Filled) {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetWidth(W);
    Bitmap->SetHeight(H);
    if (Filled) {
      TCanvas& C = Bitmap->Canvas();
      C.Brush.Color = clWhite;
      C.FillRect(R);
      C.Pen.Color = clBlack;
      C.Brush.Color = clBlack;
    }
    return Bitmap;
  };

  // Work bitmaps are owned here, so they are freed also when an exception passes.
  std::unique_ptr<TBitmap> Pressed = NewWorkBitmap(false);
  std::unique_ptr<TBitmap> Released = NewWorkBitmap(false);
  std::unique_ptr<TBitmap> Inverse = NewWorkBitmap(false);
  Inverse->Canvas().CopyMode = NOTSRCCOPY;
  std::unique_ptr<TBitmap> OuterMask = NewWorkBitmap(true);
  std::unique_ptr<TBitmap> InnerMask = NewWorkBitmap(true);
  std::unique_ptr<TBitmap> FirstRing, SecondRing;
  int RingCount = 0;

  const bool AnyBevel = FBevelOuter != kbNone || FBevelInner != kbNone;
  const bool BothBevels = FBevelOuter != kbNone && FBevelInner != kbNone;

  if (AnyBevel) OuterMask->Canvas().Ellipse(BW, BW, W - BW, H - BW);
  if (BothBevels) InnerMask->Canvas().Ellipse(2 * BW, 2 * BW, W - 2 * BW, H - 2 * BW);
  else InnerMask->Canvas().CopyRect(R, OuterMask->Canvas(), R);

  if (FBevelOuter == kbNone && FBevelInner != kbNone) {
    const int E = Ceil(BW * 0.5L);
    FirstRing = NewWorkBitmap(false);
    DrawBevelRing(FirstRing->Canvas(), E, E, W - E, H - E, BW, FBevelInner == kbRaised);
    FirstRing->Canvas().CopyMode = SRCAND;
    FirstRing->Canvas().CopyRect(R, OuterMask->Canvas(), R);
    RingCount = 1;
  } else if (FBevelOuter != kbNone) {
    int E = Floor(BW * 0.5L);
    FirstRing = NewWorkBitmap(false);
    DrawBevelRing(FirstRing->Canvas(), E, E, W - E, H - E, BW, FBevelOuter == kbRaised);
    FirstRing->Canvas().CopyMode = SRCAND;
    FirstRing->Canvas().CopyRect(R, OuterMask->Canvas(), R);
    ++RingCount;
    if (FBevelInner != kbNone) {
      E = Ceil(BW + BW * 0.5L);
      SecondRing = NewWorkBitmap(false);
      DrawBevelRing(SecondRing->Canvas(), E, E, W - E, H - E, BW, FBevelInner == kbRaised);
      SecondRing->Canvas().CopyMode = SRCAND;
      SecondRing->Canvas().CopyRect(R, InnerMask->Canvas(), R);
      Inverse->Canvas().CopyRect(R, OuterMask->Canvas(), R);
      SecondRing->Canvas().CopyRect(R, Inverse->Canvas(), R);
      ++RingCount;
    }
  }

  DrawDome(Released->Canvas(), false);
  DrawDome(Pressed->Canvas(), true);

  DrawCaption(Released->Canvas(), Pressed->Canvas());

  Inverse->Canvas().CopyRect(R, InnerMask->Canvas(), R);
  if (AnyBevel) {
    for (TBitmap* B : {Released.get(), Pressed.get()}) {
      B->Canvas().CopyMode = SRCAND;
      B->Canvas().CopyRect(R, Inverse->Canvas(), R);
    }
  }

  for (TBitmap* Image : {FImageOut.get(), FImageIn.get()}) {
    Image->SetWidth(W);
    Image->SetHeight(H);
    Image->Canvas().CopyMode = SRCCOPY;
  }
  FImageOut->Canvas().CopyRect(R, Released->Canvas(), R);
  FImageIn->Canvas().CopyRect(R, Pressed->Canvas(), R);
  FImageOut->Canvas().CopyMode = SRCPAINT;
  FImageIn->Canvas().CopyMode = SRCPAINT;
  // Where a ring bitmap is not black the picture is black, so OR puts the ring in place.
  for (TBitmap* Ring : {FirstRing.get(), SecondRing.get()}) {
    if (!Ring) continue;
    FImageOut->Canvas().CopyRect(R, Ring->Canvas(), R);
    FImageIn->Canvas().CopyRect(R, Ring->Canvas(), R);
  }

  DrawBorders(RingCount);

  OuterMask.reset();
  InnerMask.reset();
  FirstRing.reset();
  SecondRing.reset();
  Pressed.reset();
  Released.reset();
  Inverse.reset();
}

void TKalotButton::DrawCaption(TCanvas& Released, TCanvas& Pressed) {
  for (TCanvas* C : {&Released, &Pressed}) {
    C->Font.Assign(*FFont);
    C->Brush.Style = bsClear;
  }
  // The difference is an integer, halved as a real, rounded with halves to the even neighbour.
  const int TX = Round((Width() - 1 - Released.TextWidth(FCaption)) * 0.5L);
  const int TY = Round((Height() - 1 - Released.TextHeight(FCaption)) * 0.5L);
  Released.TextOut(TX, TY, FCaption);
  Pressed.TextOut(TX, TY, FCaption);
}

void TKalotButton::DrawBorders(int RingCount) {
  if (FBorderStyle != bsSingle) return;
  const int I = FBevelWidth * RingCount;
  for (TBitmap* Image : {FImageOut.get(), FImageIn.get()}) {
    TCanvas& C = Image->Canvas();
    C.Pen.Color = FBorderColor;
    C.Brush.Style = bsClear;
    C.Ellipse(I, I, Image->Width() - I, Image->Height() - I);
  }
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
