// The dome and the bevel bands of the fast path, row by row.
//
// Error bound of the double-precision estimates. Both the estimate and the extended-real
// formula approximate the same real intensity: the estimate follows the formula (for a ring
// pixel, the equal K / sqrt(2) * (1 + T / S), since Len = S * sqrt(2) exactly) from the same
// integer inputs. Every quantity involved (normal components, their squares and sums, square
// roots, the quotient T / S, the light's K) lies below 4 in magnitude, the ring's whole
// numbers Q and T aside, which doubles hold exactly; each takes at most a dozen roundings of
// at most 2^-53 relative; the formula's own roundings are 2^-11 times smaller.
// Square roots, quotients and sums of squares keep relative errors, the products by K and the
// final sums absolute ones, so the estimate lies within 2^-46 of the formula's intensity. The
// fast path allows 2^-40 (IntensityError): where a product with a channel's difference (or
// with 128) lies closer than that, scaled, to a half, Round could go either way, and the exact
// formula decides the pixel; so it does near the clamp at 1. The clamp at 0 needs no care:
// near 0 no product comes near a half.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "KalotBtnFast.h"

namespace kalot::fast {

using namespace vcl;

namespace {

constexpr double KD = double(shade::K);
constexpr double IntensityError = 0x1p-40;
// Room for the rounding of a product with a channel difference (at most 255) or with 128.
constexpr double ProductError = 0x1p-30;

// Nearest integer, halves to the even neighbour, for |X| < 2^51: adding and removing 1.5 * 2^52
// leaves no bits below the units in the default rounding mode. Doubles must be evaluated as
// doubles for that; elsewhere the library's nearbyint does the same, more slowly.
inline double RoundHalfEven(double X) {
#if FLT_EVAL_METHOD == 0
  constexpr double Shift = 0x1.8p52;
  return (X + Shift) - Shift;
#else
  return std::nearbyint(X);
#endif
}

inline double Max(double A, double B) { return A > B ? A : B; }

// The colour a whole number below 2^24 in a double stands for: the low bits of X + 2^52.
inline uint32_t ColorBits(double X) {
  const double Shifted = X + 0x1p52;
  uint64_t Bits;
  std::memcpy(&Bits, &Shifted, sizeof Bits);
  return uint32_t(Bits);
}

}  // namespace

// ---- Dome ----------------------------------------------------------------------------------

TDomeShader::TDomeShader(int W, int H, const shade::TDomeColors& Colors)
    : FHeight(H), FRX(W * 0.5L), FRY(H * 0.5L), FRight0(Ceil(FRX)), FLeft0(Floor(FRX)), FColors(Colors) {
  // The row step Y writes the rows Y - 1 (top) and H - Y (bottom), Y = 0..N; each row of
  // -1..H is written by one step, the middle row of an odd height by one step twice.
  const int N = Ceil(FRY);
  int MaxM = 0;
  FRows.resize(size_t(H) + 2);
  for (int Row = -1; Row <= H; ++Row) {
    const int YTop = Row + 1, YBottom = H - Row;
    const bool ByTop = YTop >= 0 && YTop <= N, ByBottom = YBottom >= 0 && YBottom <= N;
    const int Y = ByTop ? YTop : YBottom;
    TRowStep& Step = FRows[size_t(Row + 1)];
    Step.V = 1 - Y / FRY;
    Step.M = (ByTop || ByBottom) ? Ceil(FRX * std::sqrt(1 - Step.V * Step.V)) : -1;
    // The last of the four writes wins: on a top row NY = -V, on a bottom row NY = +V, on the
    // middle row +V on the right half (second write) and -V on the left half (fourth write).
    Step.LeftSign = ByTop ? -1 : 1;
    Step.RightSign = ByBottom ? 1 : -1;
    MaxM = std::max(MaxM, Step.M);
  }
  FColumn0 = FLeft0 - MaxM;
  const int Columns = FRight0 + MaxM - FColumn0 + 1;
  FUU.resize(size_t(Columns));
  FXTerm.resize(size_t(Columns));
  for (int I = 0; I < Columns; ++I) {
    const int Column = FColumn0 + I;
    const double U = double(ColumnStep(Column)) / double(FRX);
    FUU[size_t(I)] = U * U;
    FXTerm[size_t(I)] = Column > FLeft0 ? -KD * U : KD * U;  // NX = U on the right, -U on the left
  }
  const int Deltas[3] = {Colors.DeltaR, Colors.DeltaG, Colors.DeltaB};
  for (int C = 0; C < 3; ++C) FLimit[C] = 0.5 - (std::abs(Deltas[C]) * IntensityError + ProductError);
}

int TDomeShader::ColumnStep(int Column) const { return Column > FLeft0 ? Column - FRight0 : FLeft0 - Column; }

TSpan TDomeShader::Extent(int Row) const {
  if (Row < -1 || Row > FHeight) return {};
  const int M = FRows[size_t(Row + 1)].M;
  if (M < 0) return {};
  return {FLeft0 - M, FRight0 + M};
}

void TDomeShader::ShadeRow(int Row, TSpan Columns, uint32_t* Released, uint32_t* Hollow) const {
  const TRowStep& Step = FRows[size_t(Row + 1)];
  // Column FLeft0 belongs to the left half: for an even width its last write is the left one.
  const TSpan Left = Columns.Intersect({Columns.First, FLeft0});
  const TSpan Right = Columns.Intersect({FLeft0 + 1, Columns.Last});
  const int Offset = Right.First - Columns.First;
  if (!Left.Empty()) ShadeColumns(Step, Step.LeftSign, Left, Released, Hollow);
  if (!Right.Empty())
    ShadeColumns(Step, Step.RightSign, Right, Released ? Released + Offset : nullptr,
                 Hollow ? Hollow + Offset : nullptr);
}

namespace {

// What the estimate of one dome row needs besides the column tables.
struct TDomeRowEstimate {
  double VV, YTerm;  // V * V and -K * NY
  double DeltaR, DeltaG, DeltaB;  // channel differences
  double LimitR, LimitG, LimitB;  // how far from a half each product must lie
  double DarkR, DarkG, DarkB, Dark;  // channels and colour of ColorDark
};

// The released and hollow colours of Count columns of a dome row, and per column a doubt that
// is positive where the estimate cannot decide (a product too close to a half, or an intensity
// near the clamp at 1). Written without branches so that it runs on vectors; on x86-64 a
// second build for AVX2 is chosen at run time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void EstimateDomeColumns(const TDomeRowEstimate& E, const double* __restrict UU, const double* __restrict XTerm,
                         int Count, uint32_t* __restrict Released, uint32_t* __restrict Hollow,
                         double* __restrict Doubt) {
  constexpr double NearOne = 1 - 2 * IntensityError;
  const TDomeRowEstimate R = E;  // in registers, not read through a reference in the loop
  for (int I = 0; I < Count; ++I) {
    // The released intensity; the hollow dome's is its negation, and one of the two is dark.
    const double In = (XTerm[I] + R.YTerm) + KD * (1 - std::sqrt(R.VV + UU[I]));
    const double A = std::fabs(In);
    const double PR = R.DeltaR * A, PG = R.DeltaG * A, PB = R.DeltaB * A;
    const double RR = RoundHalfEven(PR), RG = RoundHalfEven(PG), RB = RoundHalfEven(PB);
    Doubt[I] = Max(A - NearOne, Max(Max(std::fabs(PR - RR) - R.LimitR, std::fabs(PG - RG) - R.LimitG),
                                    std::fabs(PB - RB) - R.LimitB));
    const double Shade = ((R.DarkR + RR) + (R.DarkG + RG) * 256) + (R.DarkB + RB) * 65536;
    const bool Up = In > 0;
    const double ReleasedShade = Up ? Shade : R.Dark, HollowShade = Up ? R.Dark : Shade;
    Released[I] = ColorBits(ReleasedShade);
    Hollow[I] = ColorBits(HollowShade);
  }
}

}  // namespace

void TDomeShader::ShadeColumns(const TRowStep& Step, int NYSign, TSpan Columns, uint32_t* Released,
                               uint32_t* Hollow) const {
  const double V = double(Step.V);
  const TDomeRowEstimate E{V * V,
                           -KD * (NYSign * V),
                           double(FColors.DeltaR),
                           double(FColors.DeltaG),
                           double(FColors.DeltaB),
                           FLimit[0],
                           FLimit[1],
                           FLimit[2],
                           double(FColors.DarkR),
                           double(FColors.DarkG),
                           double(FColors.DarkB),
                           double(FColors.Dark())};
  constexpr int Block = 256;
  uint32_t ReleasedBlock[Block], HollowBlock[Block];
  double Doubt[Block];
  for (int First = Columns.First; First <= Columns.Last; First += Block) {
    const int Count = std::min(Block, Columns.Last - First + 1);
    EstimateDomeColumns(E, FUU.data() + (First - FColumn0), FXTerm.data() + (First - FColumn0), Count, ReleasedBlock,
                        HollowBlock, Doubt);
    const int At = First - Columns.First;
    if (Released) std::copy(ReleasedBlock, ReleasedBlock + Count, Released + At);
    if (Hollow) std::copy(HollowBlock, HollowBlock + Count, Hollow + At);
    for (int I = 0; I < Count; ++I)
      if (Doubt[I] > 0)
        ShadeExactly(Step, NYSign, First + I, Released ? Released + At + I : nullptr,
                     Hollow ? Hollow + At + I : nullptr);
  }
}

void TDomeShader::ShadeExactly(const TRowStep& Step, int NYSign, int Column, uint32_t* Released,
                               uint32_t* Hollow) const {
  const long double U = ColumnStep(Column) / FRX, V = Step.V;
  const long double S = std::sqrt(V * V + U * U);
  const long double NX = Column > FLeft0 ? U : -U, NY = NYSign > 0 ? V : -V, NZ = 1 - S;
  if (Released) *Released = FColors.At(shade::Lit(NX, NY, NZ));
  if (Hollow) *Hollow = FColors.At(shade::Lit(-NX, -NY, -NZ));
}

// ---- Bevel band ----------------------------------------------------------------------------

bool TBandShader::TWrite::operator<(const TWrite& O) const {
  if (Walk != O.Walk) return Walk < O.Walk;
  if (DY != O.DY) return DY < O.DY;
  if (DX != O.DX) return DX < O.DX;
  return Slot < O.Slot;
}

TBandShader::TBandShader(int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised)
    : FR(Ceil(RingWidth * 0.5L) + 2), FRaised(Raised) {
  const long double A = (X2 - X1 - 1) * 0.5L, B = (Y2 - Y1 - 1) * 0.5L;
  const long double CX = X1 + A, CY = Y1 + B;
  FCXCeil = Ceil(CX);
  FCXFloor = Floor(CX);
  FCYCeil = Ceil(CY);
  FCYFloor = Floor(CY);
  shade::WalkQuarter(A, B, [this](int X, int Y) {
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
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void EstimateBandGreys(const double* __restrict T, const double* __restrict Q, int Count,
                       uint32_t* __restrict Greys, double* __restrict Doubt) {
  constexpr double KOverRoot2 = KD * 0.70710678118654752;
  constexpr double NearOne = 1 - 2 * IntensityError;
  constexpr double Limit = 0.5 - (128 * IntensityError + ProductError);
  for (int I = 0; I < Count; ++I) {
    const double Shade = Max(KOverRoot2 * (1 + T[I] / std::sqrt(Q[I])), 0.0);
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
      const bool Undecided = Doubt[I] > 0 || (W.DX == 0 && W.DY == 0);
      Out[First - Columns.First + I] =
          Undecided ? shade::BevelGrey(shade::BevelNormals(W.DX, W.DY, FRaised)[size_t(W.Slot - 1)]) : Greys[I];
    }
  }
}

// ---- Elliptical masks ----------------------------------------------------------------------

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

}  // namespace kalot::fast
