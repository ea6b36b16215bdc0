#pragma once
// The dome of the fast path, row by row: every pixel in its final colour, without the
// overdraw of the reference's four mirrored writes.
#include <cstdint>
#include <vector>

#include <kalot/images/Exact.h>
#include <kalot/images/FastEstimate.h>
#include <kalot/images/Span.h>

namespace kalot::images::fast {

// The dome of a W by H picture: which pixels the reference's DrawDome writes and with what
// colours, for the released and the hollow dome at once (their intensities are exact
// negations of each other).
class TDomeShader {
public:
  TDomeShader(int W, int H, const TDomeColors& Colors, TShading Shading = TShading::Estimated);

  // The columns of a canvas row that the dome covers (the rest keeps what it held).
  TSpan Extent(int Row) const;
  // Colours of the columns Columns (within Extent) of a row: Released[C - Columns.First] and
  // Hollow[C - Columns.First]; either may be null, and the two do not overlap.
  void ShadeRow(int Row, TSpan Columns, uint32_t* Released, uint32_t* Hollow) const;
  // The estimate of the released intensity of a pixel within Extent, as ShadeRow computes it,
  // and the exact one (both before the clamp); for measuring the estimate's error.
  double EstimatedIntensity(int Row, int Column) const;
  TReal ExactIntensity(int Row, int Column) const;

private:
  struct TRowStep {
    TReal V;  // of the released dome
    int M;  // the widest column step
    int LeftSign;  // the sign of NY on the left half, and on the right half (they differ only
    int RightSign;  // on the middle row of an odd height)
  };
  const TRowStep& RowStep(int Row) const { return FRows[size_t(Row + 1)]; }
  int SignOfNY(int Row, int Column) const;
  void ShadeColumns(const TRowStep& Step, int NYSign, TSpan Columns, uint32_t* Released, uint32_t* Hollow) const;
  TNormal ExactNormal(const TRowStep& Step, int NYSign, int Column) const;
  void ShadeExactly(const TRowStep& Step, int NYSign, int Column, uint32_t* Released, uint32_t* Hollow) const;
  int ColumnStep(int Column) const;

  int FHeight;
  TReal FRX, FRY;
  int FRight0, FLeft0;  // the columns of the column step 0 on the right and on the left
  int FColumn0;  // the leftmost column the dome can reach, where the tables start
  TDomeColors FColors;
  bool FExact;
  std::vector<TRowStep> FRows;
  // Per column: U * U and -K * NX of the released dome, in doubles.
  std::vector<double> FUU, FXTerm;
  double FLimit[3];  // per channel (red, green, blue): how far from a half a product must lie
};

}  // namespace kalot::images::fast
