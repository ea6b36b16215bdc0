// The extended real of the exact formulas. On every machine: fixed cases with their known
// bits. Where the processor has extended reals: the software type against the hardware,
// operation by operation, over a seeded sweep weighted toward what breaks software floats
// (ties, carries into the next power of two, cancellation, the extremes of the range,
// subnormals, signed zeros).
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include <kalot/images/Extended.h>

namespace {

using kalot::images::TSoftExtended;

struct TBits {
  uint16_t SignExponent;
  uint64_t Significand;
  bool operator==(const TBits&) const = default;
};

template <class T>
TBits BitsOf(T X) {
  return {X.SignExponent(), X.Significand()};
}

std::string Text(TBits B) {
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "%04x:%016llx", B.SignExponent, (unsigned long long)B.Significand);
  return Buf;
}

TSoftExtended Soft(uint16_t E, uint64_t M) { return TSoftExtended::FromBits(E, M); }

constexpr uint64_t One = uint64_t(1) << 63;

// Results whose bits are known, on any machine.
TEST(SoftExtended, KnownResults) {
  const TSoftExtended Three(3), Two(2), Half(0.5);
  struct TCase {
    const char* Name;
    TSoftExtended Result;
    TBits Expected;
  };
  const TSoftExtended Max = Soft(0x7FFE, ~uint64_t(0)), MinNormal = Soft(0x0001, One), MinSub = Soft(0, 1);
  const TCase Cases[] = {
      {"1/3 rounds up", TSoftExtended(1) / Three, {0x3FFD, 0xAAAAAAAAAAAAAAAB}},
      {"2/3 rounds up", Two / Three, {0x3FFE, 0xAAAAAAAAAAAAAAAB}},
      {"sqrt 2", Sqrt(Two), {0x3FFF, 0xB504F333F9DE6484}},
      {"sqrt 3", Sqrt(Three), {0x3FFF, 0xDDB3D742C265539E}},
      {"sqrt 1/4", Sqrt(Soft(0x3FFD, One)), {0x3FFE, One}},
      {"tie to even, down", Soft(0x403E, One) + Half, {0x403E, One}},
      {"tie to even, up", Soft(0x403E, One | 1) + Half, {0x403E, One | 2}},
      {"carry into 2^64", Soft(0x403E, ~uint64_t(0)) + Half, {0x403F, One}},
      {"just below a tie", Soft(0x403E, One | 1) + Soft(0x3FFD, 0xFFFFFFFFFFFFFFFF), {0x403E, One | 1}},
      {"exact cancellation is +0", Three - Three, {0x0000, 0}},
      {"-0 + -0", -TSoftExtended() + -TSoftExtended(), {0x8000, 0}},
      {"-0 - +0", -TSoftExtended() - TSoftExtended(), {0x8000, 0}},
      {"0 * -1", TSoftExtended() * TSoftExtended(-1), {0x8000, 0}},
      {"sqrt -0", Sqrt(-TSoftExtended()), {0x8000, 0}},
      {"trunc -0.5", (-Half).Trunc(), {0x8000, 0}},
      {"overflow", Max * Two, {0x7FFF, One}},
      {"largest + half an ulp ties to even", Max + Soft(0x7FBE, One), {0x7FFF, One}},
      {"smallest normal / 2 is subnormal", MinNormal / Two, {0x0000, One >> 1}},
      {"smallest subnormal / 2 ties to 0", MinSub / Two, {0x0000, 0}},
      {"3 smallest subnormals / 2 ties to 2", Soft(0, 3) / Two, {0x0000, 2}},
      {"subnormal rounds up to normal", Soft(0, ~uint64_t(0) >> 1) + MinSub, {0x0001, One}},
      {"subnormal * 2^64", MinSub * Soft(0x403F, One), {0x0002, One}},
      {"sqrt of the smallest subnormal", Sqrt(MinSub), {0x1FE0, 0xB504F333F9DE6484}},
      {"int64 min", TSoftExtended(INT64_MIN), {0xC03E, One}},
      {"double 0.1", TSoftExtended(0.1), {0x3FFB, 0xCCCCCCCCCCCCD000}},
      {"smallest subnormal double", TSoftExtended(0x1p-1074), {0x3BCD, One}},
      {"0 * inf is NaN", TSoftExtended() * Soft(0x7FFF, One), {0xFFFF, 0xC000000000000000}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Text(BitsOf(C.Result)), Text(C.Expected)) << C.Name;

  EXPECT_EQ((TSoftExtended(1) / Three).ToDouble(), 1.0 / 3.0);
  EXPECT_EQ(Soft(0x3BCC, One).ToDouble(), 0.0);  // half the smallest subnormal ties to 0
  EXPECT_EQ(Soft(0x3BCC, One | 1).ToDouble(), 0x1p-1074);
  EXPECT_EQ(Max.ToDouble(), HUGE_VAL);
  // Integers: toward zero, halves to even, INT_MIN where an int cannot hold the value.
  struct TIntCase {
    double X;
    int Trunc, Round, Ceil, Floor;
  };
  const TIntCase Ints[] = {{2.5, 2, 2, 3, 2},
                           {-2.5, -2, -2, -2, -3},
                           {0.5, 0, 0, 1, 0},
                           {1.5, 1, 2, 2, 1},
                           {-0.5, 0, 0, 0, -1},
                           {3, 3, 3, 3, 3},
                           {-0.0, 0, 0, 0, 0},
                           {0x1p-70, 0, 0, 1, 0},
                           {-0x1p-70, 0, 0, 0, -1},
                           {-2147483648.0, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                           {4e9, INT_MIN, INT_MIN, INT_MIN, INT_MIN}};
  for (const TIntCase& C : Ints) {
    const TSoftExtended X(C.X);
    EXPECT_EQ(X.ToInt(), C.Trunc) << C.X;
    EXPECT_EQ(X.RoundToInt(), C.Round) << C.X;
    EXPECT_EQ(kalot::images::Ceil(X), C.Ceil) << C.X;
    EXPECT_EQ(kalot::images::Floor(X), C.Floor) << C.X;
  }
  // Comparisons: NaN is unordered, the zeros are equal.
  const TSoftExtended NaN = TSoftExtended() / TSoftExtended();
  EXPECT_TRUE(NaN.IsNaN());
  EXPECT_FALSE(NaN == NaN);
  EXPECT_FALSE(NaN < Three || NaN <= Three || NaN > Three || NaN >= Three);
  EXPECT_TRUE(TSoftExtended() == -TSoftExtended());
  EXPECT_TRUE(-Three < Three && MinSub > TSoftExtended() && -MinSub < -TSoftExtended());
}

#if KALOT_HARDWARE_EXTENDED

using kalot::images::THardExtended;

// Operands for the sweep, by their bits.
class TOperands {
public:
  explicit TOperands(uint64_t Seed) : FRandom(Seed) {}

  // A real of one of the kinds that break software floats, by the draw of a die.
  TBits Next() {
    const uint16_t Sign = Coin() ? 0x8000 : 0;
    switch (Below(12)) {
      case 0:
      case 1:
      case 2:  // the range of the formulas: from about 2^-70 to 2^70
        return {uint16_t(Sign | (16383 - 70 + Below(141))), One | Bits()};
      case 3:  // few significant bits: products and sums land exactly on ties
        return {uint16_t(Sign | (16383 - 40 + Below(81))), One | (Bits() & ~(~uint64_t(0) >> (1 + Below(40))))};
      case 4:  // just below and just above a power of two: carries
        return {uint16_t(Sign | (16383 - 40 + Below(81))), Coin() ? ~uint64_t(0) - Below(4) : One + Below(4)};
      case 5: {  // whole numbers and halves, as the pixel coordinates are
        const int64_t N = int64_t(Below(20000)) - 10000;
        return BitsOf(TSoftExtended(N) / TSoftExtended(Coin() ? 1 : 2));
      }
      case 6:  // near the bottom of the range: subnormal results
        return {uint16_t(Sign | Below(80)), Below(4) == 0 ? Bits() >> Below(64) : One | Bits()};
      case 7:  // near the top: overflow
        return {uint16_t(Sign | (0x7FFE - Below(70))), One | Bits()};
      case 8:  // zeros, infinities, the smallest and largest values
        switch (Below(5)) {
          case 0: return {Sign, 0};
          case 1: return {uint16_t(Sign | 0x7FFF), One};
          case 2: return {Sign, 1};
          case 3: return {uint16_t(Sign | 0x7FFE), ~uint64_t(0)};
          default: return {uint16_t(Sign | 1), One};
        }
      default:  // close to the previous operand: cancellation in sums and differences
        return {uint16_t((FLast.SignExponent ^ (Coin() ? 0x8000 : 0)) + (Below(3) - 1)),
                (FLast.Significand ^ (Bits() >> (40 + Below(24)))) | One};
    }
  }
  TBits NextAndRemember() { return FLast = Next(); }
  uint64_t Bits() { return FRandom(); }
  uint64_t Below(uint64_t N) { return FRandom() % N; }
  bool Coin() { return FRandom() & 1; }

private:
  std::mt19937_64 FRandom;
  TBits FLast{0x3FFF, One};
};

// Counts of operations compared, by kind, and the first mismatches.
class TSweep {
public:
  void Check(const char* Operation, TBits Hard, TBits Soft, const std::string& Operands) {
    ++FCounts[Operation];
    const bool HardNaN = (Hard.SignExponent & 0x7FFF) == 0x7FFF && (Hard.Significand << 1) != 0;
    const bool SoftNaN = (Soft.SignExponent & 0x7FFF) == 0x7FFF && (Soft.Significand << 1) != 0;
    if (HardNaN ? SoftNaN : Hard == Soft) return;
    if (++FFailures <= 20)
      ADD_FAILURE() << Operation << "(" << Operands << "): hardware " << Text(Hard) << ", software " << Text(Soft);
  }
  template <class T>
  void Check(const char* Operation, T Hard, T Soft, const std::string& Operands) {
    ++FCounts[Operation];
    if (Hard == Soft) return;
    if (++FFailures <= 20)
      ADD_FAILURE() << Operation << "(" << Operands << "): hardware " << Hard << ", software " << Soft;
  }
  void Print() const {
    uint64_t Total = 0;
    for (const auto& [Name, Count] : FCounts) {
      std::printf("  %-10s %llu\n", Name.c_str(), (unsigned long long)Count);
      Total += Count;
    }
    std::printf("  %-10s %llu\n", "all", (unsigned long long)Total);
  }

private:
  std::map<std::string, uint64_t> FCounts;
  uint64_t FFailures = 0;
};

THardExtended Hard(TBits B) { return THardExtended::FromBits(B.SignExponent, B.Significand); }
TSoftExtended Soft(TBits B) { return TSoftExtended::FromBits(B.SignExponent, B.Significand); }
// Canonical encodings only: the processor refuses the others as operands.
bool Canonical(TBits B) {
  const int Field = B.SignExponent & 0x7FFF;
  return Field == 0 ? (B.Significand & One) == 0 : (B.Significand & One) != 0;
}

TEST(SoftExtended, EqualsTheHardwareOnASeededSweep) {
  constexpr uint64_t Seed = 20261217, Pairs = 400000;
  TOperands Operands(Seed);
  TSweep Sweep;
  for (uint64_t I = 0; I < Pairs; ++I) {
    const TBits A = Operands.NextAndRemember(), B = Operands.Next();
    if (!Canonical(A) || !Canonical(B)) continue;
    const std::string Both = Text(A) + ", " + Text(B);
    const THardExtended HA = Hard(A), HB = Hard(B);
    const TSoftExtended SA = Soft(A), SB = Soft(B);
    Sweep.Check("add", BitsOf(HA + HB), BitsOf(SA + SB), Both);
    Sweep.Check("subtract", BitsOf(HA - HB), BitsOf(SA - SB), Both);
    Sweep.Check("multiply", BitsOf(HA * HB), BitsOf(SA * SB), Both);
    Sweep.Check("divide", BitsOf(HA / HB), BitsOf(SA / SB), Both);
    Sweep.Check("sqrt", BitsOf(Sqrt(HA)), BitsOf(Sqrt(SA)), Text(A));
    Sweep.Check("less", HA < HB, SA < SB, Both);
    Sweep.Check("less-equal", HA <= HB, SA <= SB, Both);
    Sweep.Check("equal", HA == HB, SA == SB, Both);
    Sweep.Check("equal", HA == HA, SA == SA, Text(A));
    Sweep.Check("trunc", BitsOf(HA.Trunc()), BitsOf(SA.Trunc()), Text(A));
    const double HD = HA.ToDouble(), SD = SA.ToDouble();
    Sweep.Check("to-double", BitsOf(THardExtended(HD)), BitsOf(THardExtended(SD)), Text(A));
    if (HA > THardExtended(-2147483648.0) &&
        HA < THardExtended(2147483647.0)) {  // the processor's conversions stay defined
      Sweep.Check("to-int", HA.ToInt(), SA.ToInt(), Text(A));
      Sweep.Check("round", HA.RoundToInt(), SA.RoundToInt(), Text(A));
      Sweep.Check("ceil", kalot::images::Ceil(HA), kalot::images::Ceil(SA), Text(A));
      Sweep.Check("floor", kalot::images::Floor(HA), kalot::images::Floor(SA), Text(A));
    }
    const int64_t N = int64_t(Operands.Bits()) >> Operands.Below(64);
    Sweep.Check("from-int", BitsOf(THardExtended(N)), BitsOf(TSoftExtended(N)), std::to_string(N));
    uint64_t DoubleBits = Operands.Bits();
    if (Operands.Coin()) DoubleBits &= 0x800FFFFFFFFFFFFF;  // subnormal doubles
    double D;
    std::memcpy(&D, &DoubleBits, sizeof D);
    if (D == D) Sweep.Check("from-double", BitsOf(THardExtended(D)), BitsOf(TSoftExtended(D)), std::to_string(D));
  }
  std::printf("Operations compared (seed %llu):\n", (unsigned long long)Seed);
  Sweep.Print();
}

#endif

}  // namespace
