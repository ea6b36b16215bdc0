#pragma once
// The bevel bands of the fast path, row by row: for each pixel the write of the reference's
// ring drawing that comes last, found without replaying the walk.
#include <cstdint>
#include <vector>

#include <kalot/images/FastEstimate.h>
#include <kalot/images/Span.h>

namespace kalot::images::fast {

// The band that the reference's DrawBevelRing paints, pixel by pixel: for each pixel the write
// that comes last in the ring's walk-stamp-mirror order.
class TBandShader {
public:
  TBandShader(int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised, TShading Shading = TShading::Estimated);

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
  bool FExact;
  int FCXCeil, FCXFloor, FCYCeil, FCYFloor;
  std::vector<int> FWalkX, FWalkY;
  std::vector<int> FXIndex, FYIndex;  // LastXAtMost and LastYAtLeast over the walk's range
};

}  // namespace kalot::images::fast
