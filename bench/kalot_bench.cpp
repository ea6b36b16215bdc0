// Cost of building the two images at the tester's sizes and larger, and of one paint.
#include <benchmark/benchmark.h>

#include <functional>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/KalotBtn.h>
#include "support/KalotBtnTestAccess.h"

using namespace vcl;
using namespace kalot;

namespace {

using TSetup = std::function<void(TKalotLook&)>;

// A button that takes a look of the given size as a form sets it, so that nothing is built here.
void Configure(TKalotButton& B, int W, int H, const TSetup& Setup) {
  TKalotLook Look;
  Look.Width = W;
  Look.Height = H;
  Setup(Look);
  B.SetLoading(true);
  B.SetLook(Look);
  B.SetLoading(false);
}

void TimeBuildImages(benchmark::State& State, int W, int H, const TSetup& Setup) {
  TKalotButton B(nullptr);
  Configure(B, W, H, Setup);
  B.RebuildImages();  // the images' memory is allocated before timing
  for (auto _ : State) {
    B.RebuildImages();
    benchmark::DoNotOptimize(B.ImageOut().Surface().Pixels().data());
  }
  State.SetItemsProcessed(State.iterations() * int64_t(W) * H);
}

void Keypad(TKalotLook& L) {
  L.ColorDark = clTeal;
  L.BevelWidth = 2;
}

void Clear(TKalotLook& L) {
  L.ColorDark = clNavy;
  L.BevelOuter = kbRaised;
  L.BevelInner = kbLowered;
  L.Caption = "Clear";
  L.Font.SetName("Arial");
  L.Font.SetHeight(-12);
  L.Font.SetColor(clWhite);
}

void Defaults(TKalotLook&) {}

void BM_CreateImages_25x25_OneRing(benchmark::State& S) { TimeBuildImages(S, 25, 25, Keypad); }
void BM_CreateImages_59x25_TwoRingsCaption(benchmark::State& S) { TimeBuildImages(S, 59, 25, Clear); }
void BM_CreateImages_256x256(benchmark::State& S) { TimeBuildImages(S, 256, 256, Defaults); }
void BM_CreateImages_1024x1024(benchmark::State& S) { TimeBuildImages(S, 1024, 1024, Defaults); }

// Two rings of the width given: a wide ring costs in proportion to its area.
void BM_CreateImages_1024x1024_TwoRings(benchmark::State& S) {
  const int Width = int(S.range(0));
  TimeBuildImages(S, 1024, 1024, [Width](TKalotLook& L) {
    L.BevelOuter = kbRaised;
    L.BevelInner = kbLowered;
    L.BevelWidth = Width;
  });
}

void BM_Paint_25x25(benchmark::State& State) {
  TWinControl Host(nullptr);
  Host.SetBounds(0, 0, 25, 25);
  TKalotButton B(nullptr);
  Configure(B, 25, 25, Keypad);
  B.RebuildImages();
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
