// The dome of the fast path: tables per row and per column, a vectorised estimate per row,
// the exact formula for the pixels it cannot decide.
#include <kalot/images/FastDome.h>

#include <algorithm>
#include <cmath>

namespace kalot::images::fast {

TDomeShader::TDomeShader(int W, int H, const TDomeColors& Colors, TShading Shading)
    : FHeight(H),
      FRX(W * Half),
      FRY(H * Half),
      FRight0(Ceil(FRX)),
      FLeft0(Floor(FRX)),
      FColors(Colors),
      FExact(Shading == TShading::Exact) {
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
    Step.M = (ByTop || ByBottom) ? Ceil(FRX * Sqrt(1 - Step.V * Step.V)) : -1;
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
    const double U = double(ColumnStep(Column)) / FRX.ToDouble();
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
  const TRowStep& Step = RowStep(Row);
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
#if defined(__x86_64__) && defined(__GNUC__) && !defined(KALOT_NO_TARGET_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
bool EstimateDomeColumns(const TDomeRowEstimate& E, const double* __restrict UU, const double* __restrict XTerm,
                         int Count, uint32_t* __restrict Released, uint32_t* __restrict Hollow,
                         double* __restrict Doubt) {
  const TDomeRowEstimate R = E;  // in registers, not read through a reference in the loop
  unsigned AnyDoubt = 0;
  for (int I = 0; I < Count; ++I) {
    // The released intensity; the hollow dome's is its negation, and one of the two is dark.
    const double In = DomeIntensity(XTerm[I], R.YTerm, R.VV, UU[I]);
    const double A = std::fabs(In);
    const double PR = R.DeltaR * A, PG = R.DeltaG * A, PB = R.DeltaB * A;
    const double RR = RoundHalfEven(PR), RG = RoundHalfEven(PG), RB = RoundHalfEven(PB);
    Doubt[I] = Max(A - NearOne, Max(Max(std::fabs(PR - RR) - R.LimitR, std::fabs(PG - RG) - R.LimitG),
                                    std::fabs(PB - RB) - R.LimitB));
    AnyDoubt |= unsigned(Doubt[I] > 0);
    const double Shade = ((R.DarkR + RR) + (R.DarkG + RG) * 256) + (R.DarkB + RB) * 65536;
    const bool Up = In > 0;
    const double ReleasedShade = Up ? Shade : R.Dark, HollowShade = Up ? R.Dark : Shade;
    Released[I] = ColorBits(ReleasedShade);
    Hollow[I] = ColorBits(HollowShade);
  }
  return AnyDoubt != 0;
}

}  // namespace

void TDomeShader::ShadeColumns(const TRowStep& Step, int NYSign, TSpan Columns, uint32_t* Released,
                               uint32_t* Hollow) const {
  const double V = Step.V.ToDouble();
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
  // The estimates go straight into the rows; a picture not asked for goes to a scratch block.
  // Only a block with a pixel in doubt is looked at again.
  constexpr int Block = 256;
  uint32_t ReleasedScratch[Block], HollowScratch[Block];
  double Doubt[Block];
  for (int First = Columns.First; First <= Columns.Last; First += Block) {
    const int Count = std::min(Block, Columns.Last - First + 1);
    const int At = First - Columns.First;
    uint32_t* const ReleasedAt = Released ? Released + At : nullptr;
    uint32_t* const HollowAt = Hollow ? Hollow + At : nullptr;
    const bool AnyDoubt =
        EstimateDomeColumns(E, FUU.data() + (First - FColumn0), FXTerm.data() + (First - FColumn0), Count,
                            ReleasedAt ? ReleasedAt : ReleasedScratch, HollowAt ? HollowAt : HollowScratch, Doubt);
    if (!FExact && !AnyDoubt) continue;
    for (int I = 0; I < Count; ++I)
      if (FExact || Doubt[I] > 0)
        ShadeExactly(Step, NYSign, First + I, ReleasedAt ? ReleasedAt + I : nullptr, HollowAt ? HollowAt + I : nullptr);
  }
}

// The released normal by the reference's formula; the hollow one is its negation.
TNormal TDomeShader::ExactNormal(const TRowStep& Step, int NYSign, int Column) const {
  const TReal U = ColumnStep(Column) / FRX, V = Step.V;
  const TReal S = Sqrt(V * V + U * U);
  return {Column > FLeft0 ? U : -U, NYSign > 0 ? V : -V, 1 - S};
}

void TDomeShader::ShadeExactly(const TRowStep& Step, int NYSign, int Column, uint32_t* Released,
                               uint32_t* Hollow) const {
  const TNormal N = ExactNormal(Step, NYSign, Column);
  if (Released) *Released = FColors.At(Lit(N.X, N.Y, N.Z));
  if (Hollow) *Hollow = FColors.At(Lit(-N.X, -N.Y, -N.Z));
}

int TDomeShader::SignOfNY(int Row, int Column) const {
  return Column > FLeft0 ? RowStep(Row).RightSign : RowStep(Row).LeftSign;
}

double TDomeShader::EstimatedIntensity(int Row, int Column) const {
  const double V = RowStep(Row).V.ToDouble();
  const size_t I = size_t(Column - FColumn0);
  return DomeIntensity(FXTerm[I], -KD * (SignOfNY(Row, Column) * V), V * V, FUU[I]);
}

TReal TDomeShader::ExactIntensity(int Row, int Column) const {
  const TNormal N = ExactNormal(RowStep(Row), SignOfNY(Row, Column), Column);
  return ((-K * N.X) + (-K * N.Y)) + (K * N.Z);
}

}  // namespace kalot::images::fast
