#include <kalot/images/Overlays.h>

#include <kalot/images/Exact.h>

namespace kalot::images {

using namespace vcl;

void DrawCaption(const TKalotLook& Look, TCanvas& Released, TCanvas& Pressed) {
  for (TCanvas* C : {&Released, &Pressed}) {
    C->Font.Assign(Look.Font);
    C->TextDirection = Look.CaptionDirection;
    C->Brush.Style = bsClear;
  }
  // The difference is an integer, halved as a real, rounded with halves to the even neighbour.
  // A caption of several lines is centred as a block, each line on its own.
  const std::vector<std::string> Lines = TextLines(Look.Caption);
  const int LineHeight = Released.TextHeight(Look.Caption);
  int TY = Round((Look.Height - 1 - LineHeight * int(Lines.size())) * Half);
  for (const std::string& Line : Lines) {
    const int TX = Round((Look.Width - 1 - Released.TextWidth(Line)) * Half);
    Released.TextOut(TX, TY, Line);
    Pressed.TextOut(TX, TY, Line);
    TY += LineHeight;
  }
}

void DrawBorders(const TKalotLook& Look, int RingCount, TBitmap& Released, TBitmap& Pressed) {
  if (Look.BorderStyle != bsSingle) return;
  const int I = Look.BevelWidth * RingCount;
  for (TBitmap* Image : {&Released, &Pressed}) {
    TCanvas& C = Image->Canvas();
    C.Pen.Color = Look.BorderColor;
    C.Brush.Style = bsClear;
    C.Ellipse(I, I, Image->Width() - I, Image->Height() - I);
  }
}

}  // namespace kalot::images
