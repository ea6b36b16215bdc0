#pragma once
// Seeded random buttons and rings, drawn by the reference and by the fast path and compared
// byte for byte. Each case comes from its seed alone, so a failing one can be replayed alone;
// its description is a kalot-render command line for the same button.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <kalot/images/Look.h>
#include "KalotImagesPaths.h"

namespace kalot::crosscheck {

using namespace vcl;
using paths::TPath;

// Draws from a seeded generator with the plain modulo (the engine's output is fixed by the
// standard, unlike the library's distributions), so a seed gives the same case everywhere.
class TDraw {
public:
  explicit TDraw(uint64_t Seed) : FEngine(Seed) {}
  int Between(int Lo, int Hi) { return Lo + int(FEngine() % uint64_t(Hi - Lo + 1)); }
  bool Chance(int Percent) { return Between(1, 100) <= Percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& Items) {
    return Items[size_t(Between(0, int(Items.size()) - 1))];
  }

private:
  std::mt19937_64 FEngine;
};

inline TColor RandomColor(TDraw& D) {
  switch (D.Between(0, 5)) {
    case 0: return D.Pick<TColor>({clBtnFace, clBtnShadow, clBtnHighlight, clWindow, clWindowText, clInfoBk});
    case 1: return D.Pick<TColor>({clBlack, clWhite, clTeal, clNavy, clGray, clRed, clLime, clSilver});
    default: return TColor(D.Between(0, 0xFFFFFF));
  }
}

// A side of the button: mostly small, sometimes medium, rarely large (Large percent).
inline int RandomSide(TDraw& D, int Large) {
  if (D.Chance(20)) return D.Between(2, 5);
  if (D.Chance(Large)) return D.Between(300, 900);
  if (D.Chance(15)) return D.Between(60, 200);
  return D.Between(2, 60);
}

inline TKalotLook RandomButton(uint64_t Seed, int Large) {
  TDraw D(Seed);
  TKalotLook L;
  L.Width = RandomSide(D, Large);
  L.Height = RandomSide(D, Large);
  if (D.Chance(5)) (D.Chance(50) ? L.Width : L.Height) = D.Between(200, 600);  // very wide or tall
  L.ColorDark = RandomColor(D);
  L.ColorBright = D.Chance(10) ? L.ColorDark : RandomColor(D);
  const TKalotBevel Bevels[] = {kbNone, kbLowered, kbRaised};
  L.BevelOuter = Bevels[D.Between(0, 2)];
  L.BevelInner = Bevels[D.Between(0, 2)];
  L.BevelWidth = D.Chance(80) ? D.Between(1, 6) : D.Between(1, 40);
  L.BorderStyle = bsNone;
  L.BorderColor = 0;
  if (D.Chance(30)) {
    L.BorderStyle = bsSingle;
    L.BorderColor = RandomColor(D);
  }
  if (D.Chance(30)) {
    L.Caption = D.Pick<std::string>({"Clear", "7", "OK", "Enter", "A long caption"});
    L.Font.SetName(D.Pick<std::string>({"Arial", "MS Sans Serif"}));
    L.Font.SetHeight(-D.Between(6, 30));
    L.Font.SetColor(RandomColor(D));
  }
  return L;
}

inline std::string Describe(const TKalotLook& L) {
  static const char* BevelNames[] = {"none", "lowered", "raised"};
  std::ostringstream S;
  S << std::hex << std::showbase;
  S << "--size " << std::dec << L.Width << 'x' << L.Height << std::hex << " --color-dark " << L.ColorDark
    << " --color-bright " << L.ColorBright << " --bevel-outer " << BevelNames[L.BevelOuter] << " --bevel-inner "
    << BevelNames[L.BevelInner] << std::dec << " --bevel-width " << L.BevelWidth;
  if (L.BorderStyle == bsSingle) S << " --border single --border-color " << std::hex << L.BorderColor << std::dec;
  if (!L.Caption.empty())
    S << " --caption '" << L.Caption << "' --font-name '" << L.Font.Name() << "' --font-height " << L.Font.Height()
      << " --font-color " << std::hex << L.Font.Color() << std::dec;
  return S.str();
}

// Both images of a look built by the given path, released then pressed; a look that the fast
// path declines is built by the reference, as the button builds it.
inline std::vector<uint32_t> Images(const TKalotLook& L, TPath Path) {
  TBitmap Released, Pressed;
  if (!paths::BuildImagesBy(Path, L, Released, Pressed)) paths::BuildImagesBy(TPath::Reference, L, Released, Pressed);
  std::vector<uint32_t> Pixels = Released.Surface().Pixels();
  const std::vector<uint32_t>& Second = Pressed.Surface().Pixels();
  Pixels.insert(Pixels.end(), Second.begin(), Second.end());
  return Pixels;
}

// The first pixel where two W by H images (or pairs of images) differ, described; nothing when they agree.
inline std::optional<std::string> FirstDifference(const std::vector<uint32_t>& Reference,
                                                  const std::vector<uint32_t>& Fast, int W, int H) {
  if (Reference.size() != Fast.size()) return "the sizes differ";
  for (size_t I = 0; I < Reference.size(); ++I) {
    if (Reference[I] == Fast[I]) continue;
    const size_t Image = I / (size_t(W) * size_t(H)), At = I % (size_t(W) * size_t(H));
    std::ostringstream S;
    if (Reference.size() > size_t(W) * size_t(H)) S << (Image == 0 ? "released " : "pressed ");
    S << "pixel (" << At % size_t(W) << ", " << At / size_t(W) << "): reference " << std::hex << Reference[I]
      << ", fast " << Fast[I];
    return S.str();
  }
  return std::nullopt;
}

inline std::optional<std::string> CheckButton(uint64_t Seed, int Large) {
  const TKalotLook L = RandomButton(Seed, Large);
  const auto Difference = FirstDifference(Images(L, TPath::Reference), Images(L, TPath::Fast), L.Width, L.Height);
  if (!Difference) return std::nullopt;
  return "button seed " + std::to_string(Seed) + ": " + *Difference + "\n  kalot-render " + Describe(L);
}

// One ring drawn directly, on a canvas larger than any band it may draw, with any
// rectangle (inverted and degenerate ones included), by both paths.
inline std::optional<std::string> CheckRing(uint64_t Seed) {
  TDraw D(Seed);
  const int W = D.Between(2, 120), H = D.Between(2, 120);
  const int X1 = D.Between(-5, W / 2 + 3), Y1 = D.Between(-5, H / 2 + 3);
  const int X2 = D.Chance(10) ? D.Between(X1 - 4, X1 + 2) : D.Between(W / 2, W + 5);
  const int Y2 = D.Chance(10) ? D.Between(Y1 - 4, Y1 + 2) : D.Between(H / 2, H + 5);
  const int RingWidth = D.Chance(85) ? D.Between(1, 6) : D.Between(1, 40);
  const bool Raised = D.Chance(50);
  std::vector<uint32_t> Drawn[2];
  for (TPath Path : {TPath::Reference, TPath::Fast}) {
    TBitmap Canvas;
    Canvas.SetSize(W, H);
    Canvas.Canvas().Brush.Color = 0xFF00FF;  // no grey: unwritten pixels stay apart
    Canvas.Canvas().FillRect({0, 0, W, H});
    paths::DrawBevelRing(Path, Canvas.Canvas(), X1, Y1, X2, Y2, RingWidth, Raised);
    Drawn[Path == TPath::Fast] = Canvas.Surface().Pixels();
  }
  const auto Difference = FirstDifference(Drawn[0], Drawn[1], W, H);
  if (!Difference) return std::nullopt;
  std::ostringstream S;
  S << "ring seed " << Seed << ": " << *Difference << "\n  DrawBevelRing on " << W << 'x' << H << " (" << X1 << ", "
    << Y1 << ", " << X2 << ", " << Y2 << "), width " << RingWidth << (Raised ? ", raised" : ", lowered");
  return S.str();
}

// Both domes drawn directly, on a canvas a few pixels larger than the button, which also
// shows the writes just beyond the button's right and bottom edges.
inline std::optional<std::string> CheckDome(uint64_t Seed) {
  TDraw D(Seed);
  const int DomeW = D.Between(1, 90), DomeH = D.Between(1, 90);
  const TColor Dark = RandomColor(D);
  const TColor Bright = D.Chance(10) ? Dark : RandomColor(D);
  const images::TDomeColors Colors = images::DomeColorsOf(Dark, Bright);
  const int W = DomeW + 3, H = DomeH + 3;
  for (bool Hollow : {false, true}) {
    std::vector<uint32_t> Drawn[2];
    for (TPath Path : {TPath::Reference, TPath::Fast}) {
      TBitmap Canvas;
      Canvas.SetSize(W, H);
      Canvas.Canvas().Brush.Color = 0xFF00FF;
      Canvas.Canvas().FillRect({0, 0, W, H});
      paths::DrawDome(Path, Canvas.Canvas(), DomeW, DomeH, Colors, Hollow);
      Drawn[Path == TPath::Fast] = Canvas.Surface().Pixels();
    }
    if (const auto Difference = FirstDifference(Drawn[0], Drawn[1], W, H)) {
      std::ostringstream S;
      S << "dome seed " << Seed << ": " << *Difference << "\n  DrawDome of " << DomeW << 'x' << DomeH
        << (Hollow ? " hollow" : " released") << std::hex << ", dark " << Dark << ", bright " << Bright;
      return S.str();
    }
  }
  return std::nullopt;
}

}  // namespace kalot::crosscheck
