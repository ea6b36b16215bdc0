#pragma once
// The fast path of the image builder: the dome and the bevel bands computed row by row,
// pixel by pixel in their final order, instead of by overdraw. Every pixel comes out as the
// plain builder makes it; where a double-precision estimate is too close to a rounding
// boundary to decide, the exact extended-real formulas of KalotBtnShade.h decide.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "KalotBtnShade.h"

namespace kalot::fast {

// An inclusive column range; empty when First > Last.
struct TSpan {
  int First = 0, Last = -1;
  bool Empty() const { return First > Last; }
  TSpan Intersect(TSpan S) const { return {std::max(First, S.First), std::min(Last, S.Last)}; }
};

// The dome of a W by H control: which pixels DrawDome writes and with what colours, for the
// released and the hollow dome at once (their intensities are exact negations of each other).
class TDomeShader {
public:
  TDomeShader(int W, int H, const shade::TDomeColors& Colors);

  // The columns of a canvas row that the dome covers (the rest keeps what it held).
  TSpan Extent(int Row) const;
  // Colours of the columns Columns (within Extent) of a row: Released[C - Columns.First] and
  // Hollow[C - Columns.First]; either may be null.
  void ShadeRow(int Row, TSpan Columns, uint32_t* Released, uint32_t* Hollow) const;

private:
  struct TRowStep {
    long double V;  // of the released dome
    int M;  // the widest column step
    int LeftSign;  // the sign of NY on the left half, and on the right half (they differ only
    int RightSign;  // on the middle row of an odd height)
  };
  void ShadeColumns(const TRowStep& Step, int NYSign, TSpan Columns, uint32_t* Released, uint32_t* Hollow) const;
  void ShadeExactly(const TRowStep& Step, int NYSign, int Column, uint32_t* Released, uint32_t* Hollow) const;
  int ColumnStep(int Column) const;

  int FHeight;
  long double FRX, FRY;
  int FRight0, FLeft0;  // the columns of the column step 0 on the right and on the left
  int FColumn0;  // the leftmost column the dome can reach, where the tables start
  shade::TDomeColors FColors;
  std::vector<TRowStep> FRows;
  // Per column: U * U and -K * NX of the released dome, in doubles.
  std::vector<double> FUU, FXTerm;
  double FLimit[3];  // per channel (red, green, blue): how far from a half a product must lie
};

// The band that DrawBevelRing paints, pixel by pixel: for each pixel the write that comes last
// in the ring's walk-stamp-mirror order, found without replaying the walk.
class TBandShader {
public:
  TBandShader(int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised);

  // Writes the band's greys into Out[C - Columns.First] for the band pixels among the columns
  // Columns of a row; the other entries keep their values.
  void ShadeRow(int Row, TSpan Columns, uint32_t* Out) const;

private:
  struct TWrite {
    int Walk, DY, DX, Slot;
    bool operator<(const TWrite& O) const;
  };
  int LastXAtMost(int V) const;
  int LastYAtLeast(int V) const;
  int LastWalkCovering(int DX, int DY) const;
  TSpan OffsetsReaching(int DY) const;
  TWrite LastWrite(int Row, int Column) const;
  void ShadeSpan(int Row, TSpan Columns, uint32_t* Out) const;

  int FR;
  bool FRaised;
  int FCXCeil, FCXFloor, FCYCeil, FCYFloor;
  std::vector<int> FWalkX, FWalkY;
  std::vector<int> FXIndex, FYIndex;  // LastXAtMost and LastYAtLeast over the walk's range
};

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

// Runs Work(FirstRow, LastRow) over the rows 0..Rows-1 of a picture of Rows * Columns pixels,
// on the machine's cores when the picture is large enough to pay for it.
void ForRows(int Rows, int Columns, const std::function<void(int, int)>& Work);

}  // namespace kalot::fast
