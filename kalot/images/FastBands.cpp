// The bevel bands of the fast path: the walk's points indexed by X and by Y, the last write
// per pixel from them, a vectorised estimate of the greys, the exact formula for the pixels
// it cannot decide.
#include <kalot/images/FastBands.h>

#include <algorithm>
#include <cmath>

namespace kalot::images::fast {

bool TBandShader::TWrite::operator<(const TWrite& O) const {
  if (Walk != O.Walk) return Walk < O.Walk;
  if (DY != O.DY) return DY < O.DY;
  if (DX != O.DX) return DX < O.DX;
  return Slot < O.Slot;
}

TBandShader::TBandShader(int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised, TShading Shading)
    : FR(Ceil(RingWidth * Half) + 2), FRaised(Raised), FExact(Shading == TShading::Exact) {
  const TReal A = (X2 - X1 - 1) * Half, B = (Y2 - Y1 - 1) * Half;
  const TReal CX = X1 + A, CY = Y1 + B;
  FCXCeil = Ceil(CX);
  FCXFloor = Floor(CX);
  FCYCeil = Ceil(CY);
  FCYFloor = Floor(CY);
  WalkQuarter(A, B, [this](int X, int Y) {
    FWalkX.push_back(X);
    FWalkY.push_back(Y);
  });
  // The walk's X never falls and its Y never rises, so the walk points within reach of an
  // offset form one run of the walk, found through these two indexes.
  const int Last = int(FWalkX.size()) - 1;
  FXIndex.resize(size_t(FWalkX.back() - FWalkX.front() + 1));
  for (int V = FWalkX.front(), W = -1; V <= FWalkX.back(); ++V) {
    while (W < Last && FWalkX[size_t(W + 1)] <= V) ++W;
    FXIndex[size_t(V - FWalkX.front())] = W;
  }
  FYIndex.resize(size_t(FWalkY.front() - FWalkY.back() + 1));
  for (int V = FWalkY.front(), W = -1; V >= FWalkY.back(); --V) {
    while (W < Last && FWalkY[size_t(W + 1)] >= V) ++W;
    FYIndex[size_t(FWalkY.front() - V)] = W;
  }
}

// The last walk point whose X is at most V, or -1.
int TBandShader::LastXAtMost(int V) const {
  if (V < FWalkX.front()) return -1;
  if (V >= FWalkX.back()) return int(FWalkX.size()) - 1;
  return FXIndex[size_t(V - FWalkX.front())];
}

// The last walk point whose Y is at least V, or -1.
int TBandShader::LastYAtLeast(int V) const {
  if (V > FWalkY.front()) return -1;
  if (V <= FWalkY.back()) return int(FWalkY.size()) - 1;
  return FYIndex[size_t(FWalkY.front() - V)];
}

// The last walk point whose stamp holds the offset (DX, DY), or -1. The points with
// X <= DX + R and Y >= DY - R are the walk up to some point; the other two bounds hold from
// some point on, so if that last point misses them, every earlier one does.
int TBandShader::LastWalkCovering(int DX, int DY) const {
  const int W = std::min(LastXAtMost(DX + FR), LastYAtLeast(DY - FR));
  if (W < 0 || FWalkX[size_t(W)] < DX - FR || FWalkY[size_t(W)] > DY + FR) return -1;
  return W;
}

// The DX of the offsets that the stamps reach in the offset row DY.
TSpan TBandShader::OffsetsReaching(int DY) const {
  const int First = LastYAtLeast(DY + FR + 1) + 1, Last = LastYAtLeast(DY - FR);
  if (First > Last) return {};
  return {FWalkX[size_t(First)] - FR, FWalkX[size_t(Last)] + FR};
}

void TBandShader::ShadeRow(int Row, TSpan Columns, uint32_t* Out) const {
  // Offset rows of the upper (slots 1 and 4) and lower (slots 2 and 3) mirror images.
  const TSpan Upper = OffsetsReaching(FCYCeil - Row), Lower = OffsetsReaching(Row - FCYFloor);
  TSpan Reach = Upper.Empty() ? Lower : Upper;
  if (!Upper.Empty() && !Lower.Empty()) Reach = {std::min(Upper.First, Lower.First), std::max(Upper.Last, Lower.Last)};
  if (Reach.Empty()) return;
  // Columns of the right (Ceil(CX + DX)) and left (Floor(CX - DX)) images of those offsets.
  TSpan Right = Columns.Intersect({FCXCeil + Reach.First, FCXCeil + Reach.Last});
  TSpan Left = Columns.Intersect({FCXFloor - Reach.Last, FCXFloor - Reach.First});
  if (!Left.Empty() && !Right.Empty() && Left.Last >= Right.First - 1) {
    Left = {std::min(Left.First, Right.First), std::max(Left.Last, Right.Last)};
    Right = {};
  }
  for (const TSpan& S : {Left, Right})
    if (!S.Empty()) ShadeSpan(Row, S, Out + (S.First - Columns.First));
}

// The write to a pixel that comes last: of its four candidates (one offset per mirror image),
// the one whose last covering stamp comes latest, then by the stamp's order (DY, DX) and the
// order of the four plots. Walk is -1 when the band does not reach the pixel.
TBandShader::TWrite TBandShader::LastWrite(int Row, int Column) const {
  const int DXRight = Column - FCXCeil, DXLeft = FCXFloor - Column;
  const int DYUpper = FCYCeil - Row, DYLower = Row - FCYFloor;
  const TWrite Candidates[4] = {
      {0, DYUpper, DXRight, 1}, {0, DYLower, DXRight, 2}, {0, DYLower, DXLeft, 3}, {0, DYUpper, DXLeft, 4}};
  TWrite Last{-1, 0, 0, 0};
  for (TWrite C : Candidates) {
    C.Walk = LastWalkCovering(C.DX, C.DY);
    if (C.Walk >= 0 && Last < C) Last = C;
  }
  return Last;
}

namespace {

// The greys of Count ring pixels from their offsets' Q = DX^2 + DY^2 and T = SX * DX - SY * DY
// (SX, SY the signs of the slot's normal), and per pixel a doubt that is positive where the
// estimate cannot decide. The shade of a slot's normal (SX * NX0, SY * NY0, NZ0) is
// K * (T + S) / Len with Len = S * sqrt(2) exactly, that is K / sqrt(2) * (1 + T / S).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(KALOT_NO_TARGET_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void EstimateBandGreys(const double* __restrict T, const double* __restrict Q, int Count,
                       uint32_t* __restrict Greys, double* __restrict Doubt) {
  constexpr double Limit = 0.5 - (128 * IntensityError + ProductError);
  for (int I = 0; I < Count; ++I) {
    const double Shade = BandIntensity(T[I], Q[I]);
    const double P = Shade * 128, G = RoundHalfEven(P);
    Doubt[I] = Max(Shade - NearOne, std::fabs(P - G) - Limit);
    Greys[I] = ColorBits((G + 128) * 0x010101);
  }
}

}  // namespace

void TBandShader::ShadeSpan(int Row, TSpan Columns, uint32_t* Out) const {
  // The signs of (NX0, NY0) in the four slots of a raised ring; a lowered ring has the opposite.
  static constexpr int SignX[4] = {-1, -1, 1, 1}, SignY[4] = {-1, 1, 1, -1};
  const int Flip = FRaised ? 1 : -1;
  // Per slot, the offset row and the columns whose offsets some stamp reaches: where only one
  // slot reaches a pixel, that slot's write is the last, whatever the walk's order.
  const int DYs[4] = {FCYCeil - Row, Row - FCYFloor, Row - FCYFloor, FCYCeil - Row};
  TSpan Reached[4];
  for (int S = 0; S < 4; ++S) {
    const TSpan DX = OffsetsReaching(DYs[S]);
    Reached[S] = DX.Empty() ? DX
                 : S < 2    ? TSpan{FCXCeil + DX.First, FCXCeil + DX.Last}
                            : TSpan{FCXFloor - DX.Last, FCXFloor - DX.First};
  }
  constexpr int Block = 256;
  TWrite Last[Block];
  double T[Block], Q[Block], Doubt[Block];
  uint32_t Greys[Block];
  for (int First = Columns.First; First <= Columns.Last; First += Block) {
    const int Count = std::min(Block, Columns.Last - First + 1);
    for (int I = 0; I < Count; ++I) {
      const int Column = First + I;
      int Reaching = 0, Slot = 0;
      for (int S = 0; S < 4; ++S)
        if (Column >= Reached[S].First && Column <= Reached[S].Last) {
          ++Reaching;
          Slot = S;
        }
      TWrite& W = Last[I];
      if (Reaching == 1) W = {0, DYs[Slot], Slot < 2 ? Column - FCXCeil : FCXFloor - Column, Slot + 1};
      else if (Reaching == 0) W.Walk = -1;
      else W = LastWrite(Row, Column);
      const bool Directed = W.Walk >= 0 && (W.DX != 0 || W.DY != 0);
      const int S = std::max(W.Slot, 1) - 1;
      T[I] = Directed ? Flip * (SignX[S] * double(W.DX) - SignY[S] * double(W.DY)) : 0;
      Q[I] = Directed ? double(W.DX) * W.DX + double(W.DY) * W.DY : 1;
    }
    EstimateBandGreys(T, Q, Count, Greys, Doubt);
    for (int I = 0; I < Count; ++I) {
      const TWrite& W = Last[I];
      if (W.Walk < 0) continue;
      const bool Undecided = FExact || Doubt[I] > 0 || (W.DX == 0 && W.DY == 0);
      Out[First - Columns.First + I] =
          Undecided ? BevelGrey(BevelNormals(W.DX, W.DY, FRaised)[size_t(W.Slot - 1)]) : Greys[I];
    }
  }
}

}  // namespace kalot::images::fast
