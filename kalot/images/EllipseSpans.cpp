#include <kalot/images/EllipseSpans.h>

#include <algorithm>
#include <cstdint>

#include <kalot/vcl/graphics/Graphics.h>

namespace kalot::images::fast {

using namespace vcl;

TEllipseSpans::TEllipseSpans(int X1, int Y1, int X2, int Y2, int W, int H) : FRows(size_t(H)) {
  const int Wide = X2 - X1, High = Y2 - Y1;
  if (Wide < 1 || High < 1) return;  // the canvas draws nothing for such a rectangle
  // The figure is symmetric about its centre row and column and each row is one run, so its
  // upper left quarter, drawn by the canvas itself, gives every row. The quarter is drawn a
  // strip of rows at a time (the figure moved up), which keeps the bitmap small.
  const int A = (Wide - 1) / 2, B = (High - 1) / 2;
  const int StripRows = std::clamp(16384 / (A + 1), 1, 64);  // at most 64 KiB
  TBitmap Strip;
  Strip.SetSize(A + 1, std::min(B + 1, StripRows));
  TCanvas& C = Strip.Canvas();
  for (int Top = 0; Top <= B; Top += StripRows) {
    C.Brush.Color = clWhite;
    C.FillRect({0, 0, Strip.Width(), Strip.Height()});
    C.Pen.Color = clBlack;
    C.Brush.Color = clBlack;
    C.Ellipse(0, -Top, Wide, High - Top);
    for (int Y = Top; Y <= std::min(B, Top + StripRows - 1); ++Y) {
      const uint32_t* Pixels = Strip.Surface().Row(Y - Top);
      // White, then black up to the centre column: the first black pixel by halving.
      int Lo = 0, Hi = A + 1;
      while (Lo < Hi) {
        const int Mid = (Lo + Hi) / 2;
        if (Pixels[Mid] == 0) Hi = Mid;
        else Lo = Mid + 1;
      }
      if (Lo > A) continue;
      const TSpan Span = TSpan{X1 + Lo, X2 - 1 - Lo}.Intersect({0, W - 1});
      for (int Row : {Y1 + Y, Y2 - 1 - Y})
        if (Row >= 0 && Row < H) FRows[size_t(Row)] = Span;
    }
  }
}

bool TEllipseSpans::Within(const TEllipseSpans& Outer) const {
  for (size_t Y = 0; Y < FRows.size(); ++Y) {
    const TSpan S = FRows[Y], O = Outer.FRows[Y];
    if (!S.Empty() && (O.Empty() || S.First < O.First || S.Last > O.Last)) return false;
  }
  return true;
}

}  // namespace kalot::images::fast
