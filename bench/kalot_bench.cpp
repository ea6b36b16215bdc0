// Cost of building the two images at the tester's sizes and larger, and of one paint.
#include <benchmark/benchmark.h>

#include <functional>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/KalotBtn.h>
#include "support/KalotBtnTestAccess.h"

using namespace vcl;
using namespace kalot;

namespace {

// A button set up as a form loads it, so that the setters build nothing here.
void Configure(TKalotButton& B, int W, int H, const std::function<void(TKalotButton&)>& Setup) {
  B.SetLoading(true);
  B.SetBounds(0, 0, W, H);
  Setup(B);
  B.SetLoading(false);
}

void BuildImages(benchmark::State& State, int W, int H, const std::function<void(TKalotButton&)>& Setup) {
  TKalotButton B(nullptr);
  Configure(B, W, H, Setup);
  B.BuildImages();  // the images' memory is allocated before timing
  for (auto _ : State) {
    B.BuildImages();
    benchmark::DoNotOptimize(B.ImageOut().Surface().Pixels().data());
  }
  State.SetItemsProcessed(State.iterations() * int64_t(W) * H);
}

void Keypad(TKalotButton& B) {
  B.SetColorDark(clTeal);
  B.SetBevelWidth(2);
}

void Clear(TKalotButton& B) {
  B.SetColorDark(clNavy);
  B.SetBevelOuter(kbRaised);
  B.SetBevelInner(kbLowered);
  B.SetCaption("Clear");
  B.Font().SetName("Arial");
  B.Font().SetHeight(-12);
  B.Font().SetColor(clWhite);
}

void Defaults(TKalotButton&) {}

void BM_CreateImages_25x25_OneRing(benchmark::State& S) { BuildImages(S, 25, 25, Keypad); }
void BM_CreateImages_59x25_TwoRingsCaption(benchmark::State& S) { BuildImages(S, 59, 25, Clear); }
void BM_CreateImages_256x256(benchmark::State& S) { BuildImages(S, 256, 256, Defaults); }
void BM_CreateImages_1024x1024(benchmark::State& S) { BuildImages(S, 1024, 1024, Defaults); }

// Two rings of the width given: a wide ring costs in proportion to its area.
void BM_CreateImages_1024x1024_TwoRings(benchmark::State& S) {
  const int Width = int(S.range(0));
  BuildImages(S, 1024, 1024, [Width](TKalotButton& B) {
    B.SetBevelOuter(kbRaised);
    B.SetBevelInner(kbLowered);
    B.SetBevelWidth(Width);
  });
}

void BM_Paint_25x25(benchmark::State& State) {
  TWinControl Host(nullptr);
  Host.SetBounds(0, 0, 25, 25);
  TKalotButton B(nullptr);
  Configure(B, 25, 25, Keypad);
  B.BuildImages();
  B.SetParent(&Host);
  Host.Repaint();
  TKalotButtonTestAccess A(B);
  for (auto _ : State) {
    A.Paint();
    benchmark::DoNotOptimize(Host.Surface().Pixels().data());
  }
  B.SetParent(nullptr);
}

}  // namespace

BENCHMARK(BM_CreateImages_25x25_OneRing);
BENCHMARK(BM_CreateImages_59x25_TwoRingsCaption);
BENCHMARK(BM_CreateImages_256x256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateImages_1024x1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateImages_1024x1024_TwoRings)->Arg(2)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paint_25x25);
