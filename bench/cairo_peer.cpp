// Building both images of a button against what a user would draw with Cairo to get a lit
// dome with bevel rings in both states: per state a white surface, each ring an elliptical
// band filled with a linear grey gradient along the diagonal, the dome an ellipse filled with a
// radial gradient from white at the highlight (upper left, lower right when pressed) to the
// dark colour, and the caption where the button has one. Same sizes, RGB24 surfaces made
// once. Prints the medians side by side and the ratio ours / Cairo per size.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <kalot/KalotBtn.h>

using namespace vcl;
using namespace kalot;

namespace {

struct TButtonCase {
  const char* Name;
  int Width, Height;
  TColor Dark;
  TKalotBevel Outer, Inner;
  int BevelWidth;
  const char* Caption;
};

// The keypad's look at growing sizes, and the tester's "Clear" key.
const TButtonCase Cases[] = {
    {"25x25", 25, 25, clTeal, kbLowered, kbNone, 2, ""},
    {"59x25_Clear", 59, 25, clNavy, kbRaised, kbLowered, 1, "Clear"},
    {"256x256", 256, 256, clTeal, kbLowered, kbNone, 2, ""},
    {"1024x1024", 1024, 1024, clTeal, kbLowered, kbNone, 2, ""},
    {"2048x2048", 2048, 2048, clTeal, kbLowered, kbNone, 2, ""},
};

void Ours(benchmark::State& State, const TButtonCase& C) {
  TKalotLook Look;
  Look.Width = C.Width;
  Look.Height = C.Height;
  Look.ColorDark = C.Dark;
  Look.BevelOuter = C.Outer;
  Look.BevelInner = C.Inner;
  Look.BevelWidth = C.BevelWidth;
  Look.Caption = C.Caption;
  Look.Font.SetName("Arial");
  Look.Font.SetHeight(-12);
  Look.Font.SetColor(clWhite);
  TKalotButton B(nullptr);
  B.SetLoading(true);  // as a form loads it: one build at the end
  B.SetLook(Look);
  B.SetLoading(false);
  B.RebuildImages();  // the images' memory is allocated once, like the Cairo surfaces
  for (auto _ : State) {
    B.RebuildImages();
    benchmark::DoNotOptimize(B.ImageOut().Surface().Pixels().data());
  }
}

double Channel(TColor C, int Shift) { return ((C >> Shift) & 0xFF) / 255.0; }

void EllipsePath(cairo_t* Cr, double Inset, int W, int H) {
  cairo_save(Cr);
  cairo_translate(Cr, W * 0.5, H * 0.5);
  cairo_scale(Cr, W * 0.5 - Inset, H * 0.5 - Inset);
  cairo_new_sub_path(Cr);
  cairo_arc(Cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(Cr);
  cairo_restore(Cr);
}

// One ring between the insets Outer and Outer + Width, lit from the upper left when raised.
void Ring(cairo_t* Cr, double Outer, double Width, bool Raised, int W, int H) {
  cairo_new_path(Cr);
  EllipsePath(Cr, Outer, W, H);
  EllipsePath(Cr, Outer + Width, W, H);
  cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_pattern_t* Grey = cairo_pattern_create_linear(0, 0, W, H);
  cairo_pattern_add_color_stop_rgb(Grey, 0, Raised ? 0.95 : 0.5, Raised ? 0.95 : 0.5, Raised ? 0.95 : 0.5);
  cairo_pattern_add_color_stop_rgb(Grey, 1, Raised ? 0.5 : 0.95, Raised ? 0.5 : 0.95, Raised ? 0.5 : 0.95);
  cairo_set_source(Cr, Grey);
  cairo_fill(Cr);
  cairo_pattern_destroy(Grey);
}

void DrawState(cairo_t* Cr, const TButtonCase& C, bool Pressed) {
  const int W = C.Width, H = C.Height;
  cairo_set_source_rgb(Cr, 1, 1, 1);
  cairo_paint(Cr);
  int Rings = 0;
  for (TKalotBevel Bevel : {C.Outer, C.Inner}) {
    if (Bevel == kbNone) continue;
    Ring(Cr, Rings * C.BevelWidth, C.BevelWidth, Bevel == kbRaised, W, H);
    ++Rings;
  }
  // The dome in a unit circle scaled to the ellipse, the highlight a third of the way out.
  const double Inset = Rings * C.BevelWidth;
  cairo_save(Cr);
  cairo_translate(Cr, W * 0.5, H * 0.5);
  cairo_scale(Cr, W * 0.5 - Inset, H * 0.5 - Inset);
  const double Light = Pressed ? 0.35 : -0.35;
  cairo_pattern_t* Dome = cairo_pattern_create_radial(Light, Light, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgb(Dome, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(Dome, 1, Channel(C.Dark, 0), Channel(C.Dark, 8), Channel(C.Dark, 16));
  cairo_new_path(Cr);
  cairo_arc(Cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_set_source(Cr, Dome);
  cairo_fill(Cr);
  cairo_pattern_destroy(Dome);
  cairo_restore(Cr);
  if (*C.Caption) {
    cairo_select_font_face(Cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, 12);
    cairo_text_extents_t Extents;
    cairo_text_extents(Cr, C.Caption, &Extents);
    cairo_move_to(Cr, (W - Extents.x_advance) * 0.5, (H + Extents.height) * 0.5);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_show_text(Cr, C.Caption);
  }
}

void Cairo(benchmark::State& State, const TButtonCase& C) {
  cairo_surface_t* Surfaces[2] = {cairo_image_surface_create(CAIRO_FORMAT_RGB24, C.Width, C.Height),
                                  cairo_image_surface_create(CAIRO_FORMAT_RGB24, C.Width, C.Height)};
  cairo_t* Contexts[2] = {cairo_create(Surfaces[0]), cairo_create(Surfaces[1])};
  for (auto _ : State) {
    for (int Pressed = 0; Pressed < 2; ++Pressed) {
      DrawState(Contexts[Pressed], C, Pressed == 1);
      cairo_surface_flush(Surfaces[Pressed]);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(Surfaces[Pressed]));
    }
  }
  for (int I = 0; I < 2; ++I) {
    cairo_destroy(Contexts[I]);
    cairo_surface_destroy(Surfaces[I]);
  }
}

// Passes every run on to the console and keeps the medians for the table at the end.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> Medians;  // by run name, in milliseconds

  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs)
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median")
        Medians[R.run_name.function_name] =
            R.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(R.time_unit) * 1e3;
    ConsoleReporter::ReportRuns(Runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (const TButtonCase& C : Cases) {
    for (auto [Who, Run] : {std::pair{"Ours", &Ours}, std::pair{"Cairo", &Cairo}})
      benchmark::RegisterBenchmark((std::string(Who) + "/" + C.Name).c_str(), Run, C)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Repetitions(7)
          ->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TMedianReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();

  std::printf("\n%-12s %12s %12s %8s\n", "size", "ours ms", "Cairo ms", "ratio");
  for (const TButtonCase& C : Cases) {
    const auto O = Reporter.Medians.find(std::string("Ours/") + C.Name);
    const auto K = Reporter.Medians.find(std::string("Cairo/") + C.Name);
    if (O == Reporter.Medians.end() || K == Reporter.Medians.end()) continue;
    std::printf("%-12s %12.4f %12.4f %8.3f\n", C.Name, O->second, K->second, O->second / K->second);
  }
  return 0;
}
