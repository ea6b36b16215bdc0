#pragma once
// A surface's scale as the compositor states it, in 120ths (120 is 1, 180 is 1.5, 240 is 2),
// and the arithmetic between the compositor's units (the surface's logical size and places)
// and the pixels of its buffer. Whole scales are multiples of 120 and give exact products.
#include <cmath>

namespace vcl::wayland {

class TSurfaceScale {
public:
  static constexpr int Denominator = 120;

  constexpr TSurfaceScale() = default;
  static constexpr TSurfaceScale Whole(int Factor) { return TSurfaceScale(Factor * Denominator); }
  static constexpr TSurfaceScale Fraction(int Numerator) { return TSurfaceScale(Numerator); }

  constexpr int Numerator() const { return FNumerator; }
  constexpr double Factor() const { return double(FNumerator) / Denominator; }
  // The least whole scale at least this dense (for cursor themes and buffer scales).
  constexpr int Ceiling() const { return (FNumerator + Denominator - 1) / Denominator; }

  // The pixels of Units, rounded half away from zero.
  constexpr int Pixels(int Units) const {
    const long long Twice = 2LL * Units * FNumerator;
    return int((Twice + (Twice < 0 ? -Denominator : Denominator)) / (2 * Denominator));
  }
  // The fewest units (at least 1) whose pixels hold Pixels: the least U with
  // U * scale >= Pixels - 1/2.
  constexpr int Units(int Pixels) const {
    if (Pixels <= 1) return 1;
    const long long Need = (2LL * Pixels - 1) * (Denominator / 2);
    return int((Need + FNumerator - 1) / FNumerator);
  }
  // The pixel under a point Units from the surface's edge.
  int Pixel(double Units) const { return int(std::floor(Units * FNumerator / Denominator)); }
  // The unit that holds pixel Pixel.
  constexpr int Unit(int Pixels) const {
    const long long Scaled = 1LL * Pixels * Denominator;
    return int(Scaled >= 0 ? Scaled / FNumerator : -((-Scaled + FNumerator - 1) / FNumerator));
  }

  constexpr bool operator==(const TSurfaceScale&) const = default;

private:
  constexpr explicit TSurfaceScale(int Numerator) : FNumerator(Numerator < 1 ? 1 : Numerator) {}
  int FNumerator = Denominator;
};

}  // namespace vcl::wayland
