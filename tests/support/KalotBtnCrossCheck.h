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

#include <kalot/KalotBtn.h>
#include "KalotBtnTestAccess.h"

namespace kalot::crosscheck {

using namespace vcl;

struct TButtonProps {
  int Width = 2, Height = 2;
  TColor Dark = 0, Bright = 0;
  TKalotBevel Outer = kbNone, Inner = kbNone;
  int BevelWidth = 1;
  TBorderStyle Border = bsNone;
  TColor BorderColor = 0;
  std::string Caption;
  std::string FontName;
  int FontHeight = -12;
  TColor FontColor = 0;
};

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

inline TButtonProps RandomButton(uint64_t Seed, int Large) {
  TDraw D(Seed);
  TButtonProps P;
  P.Width = RandomSide(D, Large);
  P.Height = RandomSide(D, Large);
  if (D.Chance(5)) (D.Chance(50) ? P.Width : P.Height) = D.Between(200, 600);  // very wide or tall
  P.Dark = RandomColor(D);
  P.Bright = D.Chance(10) ? P.Dark : RandomColor(D);
  const TKalotBevel Bevels[] = {kbNone, kbLowered, kbRaised};
  P.Outer = Bevels[D.Between(0, 2)];
  P.Inner = Bevels[D.Between(0, 2)];
  P.BevelWidth = D.Chance(80) ? D.Between(1, 6) : D.Between(1, 40);
  if (D.Chance(30)) {
    P.Border = bsSingle;
    P.BorderColor = RandomColor(D);
  }
  if (D.Chance(30)) {
    P.Caption = D.Pick<std::string>({"Clear", "7", "OK", "Enter", "A long caption"});
    P.FontName = D.Pick<std::string>({"Arial", "MS Sans Serif"});
    P.FontHeight = -D.Between(6, 30);
    P.FontColor = RandomColor(D);
  }
  return P;
}

inline std::string Describe(const TButtonProps& P) {
  static const char* BevelNames[] = {"none", "lowered", "raised"};
  std::ostringstream S;
  S << std::hex << std::showbase;
  S << "--size " << std::dec << P.Width << 'x' << P.Height << std::hex << " --color-dark " << P.Dark
    << " --color-bright " << P.Bright << " --bevel-outer " << BevelNames[P.Outer] << " --bevel-inner "
    << BevelNames[P.Inner] << std::dec << " --bevel-width " << P.BevelWidth;
  if (P.Border == bsSingle) S << " --border single --border-color " << std::hex << P.BorderColor << std::dec;
  if (!P.Caption.empty())
    S << " --caption '" << P.Caption << "' --font-name '" << P.FontName << "' --font-height " << P.FontHeight
      << " --font-color " << std::hex << P.FontColor << std::dec;
  return S.str();
}

// Both images of the button built by the given path, released then pressed.
inline std::vector<uint32_t> Images(const TButtonProps& P, TImagePath Path) {
  TKalotButton B(nullptr);
  B.SetLoading(true);  // as a form loads it: one build at the end
  B.SetBounds(0, 0, P.Width, P.Height);
  B.SetColorDark(P.Dark);
  B.SetColorBright(P.Bright);
  B.SetBevelOuter(P.Outer);
  B.SetBevelInner(P.Inner);
  B.SetBevelWidth(P.BevelWidth);
  B.SetBorderStyle(P.Border);
  B.SetBorderColor(P.BorderColor);
  B.SetCaption(P.Caption);
  if (!P.Caption.empty()) {
    B.Font().SetName(P.FontName);
    B.Font().SetHeight(P.FontHeight);
    B.Font().SetColor(P.FontColor);
  }
  SetImagePath(Path);
  B.SetLoading(false);
  B.BuildImages();
  SetImagePath(TImagePath::Fast);
  std::vector<uint32_t> Pixels = B.ImageOut().Surface().Pixels();
  const std::vector<uint32_t>& Pressed = B.ImageIn().Surface().Pixels();
  Pixels.insert(Pixels.end(), Pressed.begin(), Pressed.end());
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
  const TButtonProps P = RandomButton(Seed, Large);
  const auto Difference =
      FirstDifference(Images(P, TImagePath::Reference), Images(P, TImagePath::Fast), P.Width, P.Height);
  if (!Difference) return std::nullopt;
  return "button seed " + std::to_string(Seed) + ": " + *Difference + "\n  kalot-render " + Describe(P);
}

// One ring through the test seam, on a canvas larger than any band it may draw, with any
// rectangle (inverted and degenerate ones included), by both paths.
inline std::optional<std::string> CheckRing(uint64_t Seed) {
  TDraw D(Seed);
  const int W = D.Between(2, 120), H = D.Between(2, 120);
  const int X1 = D.Between(-5, W / 2 + 3), Y1 = D.Between(-5, H / 2 + 3);
  const int X2 = D.Chance(10) ? D.Between(X1 - 4, X1 + 2) : D.Between(W / 2, W + 5);
  const int Y2 = D.Chance(10) ? D.Between(Y1 - 4, Y1 + 2) : D.Between(H / 2, H + 5);
  const int RingWidth = D.Chance(85) ? D.Between(1, 6) : D.Between(1, 40);
  const bool Raised = D.Chance(50);
  TKalotButton B(nullptr);
  TKalotButtonTestAccess A(B);
  std::vector<uint32_t> Drawn[2];
  for (TImagePath Path : {TImagePath::Reference, TImagePath::Fast}) {
    TBitmap Canvas;
    Canvas.SetSize(W, H);
    Canvas.Canvas().Brush.Color = 0xFF00FF;  // no grey: unwritten pixels stay apart
    Canvas.Canvas().FillRect({0, 0, W, H});
    SetImagePath(Path);
    A.DrawBevelRing(Canvas.Canvas(), X1, Y1, X2, Y2, RingWidth, Raised);
    SetImagePath(TImagePath::Fast);
    Drawn[Path == TImagePath::Fast] = Canvas.Surface().Pixels();
  }
  const auto Difference = FirstDifference(Drawn[0], Drawn[1], W, H);
  if (!Difference) return std::nullopt;
  std::ostringstream S;
  S << "ring seed " << Seed << ": " << *Difference << "\n  DrawBevelRing on " << W << 'x' << H << " (" << X1 << ", "
    << Y1 << ", " << X2 << ", " << Y2 << "), width " << RingWidth << (Raised ? ", raised" : ", lowered");
  return S.str();
}

// Both domes through the test seam, on a canvas a few pixels larger than the button, which
// also shows the writes just beyond the button's right and bottom edges.
inline std::optional<std::string> CheckDome(uint64_t Seed) {
  TDraw D(Seed);
  TKalotButton B(nullptr);
  B.SetLoading(true);  // nothing to build or paint: only the domes are drawn
  B.SetBounds(0, 0, D.Between(1, 90), D.Between(1, 90));
  B.SetColorDark(RandomColor(D));
  B.SetColorBright(D.Chance(10) ? B.ColorDark() : RandomColor(D));
  const int W = B.Width() + 3, H = B.Height() + 3;
  TKalotButtonTestAccess A(B);
  for (bool Hollow : {false, true}) {
    std::vector<uint32_t> Drawn[2];
    for (TImagePath Path : {TImagePath::Reference, TImagePath::Fast}) {
      TBitmap Canvas;
      Canvas.SetSize(W, H);
      Canvas.Canvas().Brush.Color = 0xFF00FF;
      Canvas.Canvas().FillRect({0, 0, W, H});
      SetImagePath(Path);
      A.DrawDome(Canvas.Canvas(), Hollow);
      SetImagePath(TImagePath::Fast);
      Drawn[Path == TImagePath::Fast] = Canvas.Surface().Pixels();
    }
    if (const auto Difference = FirstDifference(Drawn[0], Drawn[1], W, H)) {
      std::ostringstream S;
      S << "dome seed " << Seed << ": " << *Difference << "\n  DrawDome of " << B.Width() << 'x' << B.Height()
        << (Hollow ? " hollow" : " released") << std::hex << ", dark " << B.ColorDark() << ", bright "
        << B.ColorBright();
      return S.str();
    }
  }
  return std::nullopt;
}

}  // namespace kalot::crosscheck
