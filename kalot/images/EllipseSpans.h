#pragma once
// The rows of a filled ellipse as the canvas draws it, which the fast path uses as its masks.
#include <vector>

#include <kalot/images/Span.h>

namespace kalot::images::fast {

// The rows of a filled Ellipse(X1, Y1, X2, Y2) as the canvas draws it, clipped to W columns.
class TEllipseSpans {
public:
  TEllipseSpans(int X1, int Y1, int X2, int Y2, int W, int H);
  TSpan Row(int Y) const { return FRows[size_t(Y)]; }
  // Whether every row of this ellipse lies within the same row of Outer.
  bool Within(const TEllipseSpans& Outer) const;

private:
  std::vector<TSpan> FRows;
};

}  // namespace kalot::images::fast
