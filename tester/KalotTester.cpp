// KalotTester: the program that exercises TKalotButton.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/access/AtSpi.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/MemoryInput.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/platform/ScreenScale.h>
#include <kalot/vcl/platform/SdlWindow.h>

#include "CommandLine.h"
#include "OutputFile.h"
#include "Unit1.h"

using namespace vcl;
using namespace kalot;
using namespace kalot::programs;

namespace {

// --click and --hold are meant for tests and are not listed here.
constexpr const char* Usage =
    "Usage: KalotTester [--scale N] [--screenshot FILE.png|FILE.bmp] [--help] [--version]\n"
    "Opens the KalotTester window.\n"
    "  --scale N            draw at scale N, 1 to 8 in quarter steps (1.25, 1.5, 2, ...);\n"
    "                       without it, at the scale KALOT_SCALE, the desktop's settings\n"
    "                       (GDK_SCALE, QT_SCALE_FACTOR, Xft.dpi) or the display ask for\n"
    "  --screenshot FILE    draw the window without opening it, write its client area to\n"
    "                       FILE as PNG (.png) or bitmap (.bmp) and exit\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n";

// Filled in by the OptionTable callbacks while the command line is parsed, then read by Run.
struct TOptions {
  int PixelsPerInch = 0;  // of --scale; 0 when not given
  std::string Screenshot;
  // For tests, with --screenshot: controls clicked, and one held down, before the picture.
  std::vector<std::string> Clicks;
  std::string Hold;
};

// Pieces are split at each comma and empty pieces are kept. For example, "a,,b" gives "a", "" and
// "b", and an empty list gives one empty name.
std::vector<std::string> SplitNames(std::string_view List) {
  std::vector<std::string> Names;
  size_t Start = 0;
  for (size_t Comma; (Comma = List.find(',', Start)) != std::string_view::npos; Start = Comma + 1)
    Names.emplace_back(List.substr(Start, Comma - Start));
  Names.emplace_back(List.substr(Start));
  return Names;
}

// The callbacks hold O by reference, so O must outlive parsing. A repeated --click adds more
// names; for --scale, --screenshot and --hold, the last one given wins.
std::vector<TCommandOption> OptionTable(TOptions& O) {
  return {
      {"--scale", true,
       [&O](std::string_view V) {
         const std::optional<int> PixelsPerInch = PixelsPerInchOfScale(V);
         if (!PixelsPerInch) BadOption("--scale", Quote(V) + " is not a scale from 1 to " + std::to_string(MaxScale));
         O.PixelsPerInch = *PixelsPerInch;
       }},
      {"--screenshot", true,
       [&O](std::string_view V) {
         if (!ImageFormatOf(V)) BadOption("--screenshot", Quote(V) + " does not end in .png or .bmp");
         O.Screenshot = std::string(V);
       }},
      {"--click", true,
       [&O](std::string_view V) {
         for (std::string& Name : SplitNames(V)) O.Clicks.push_back(std::move(Name));
       }},
      {"--hold", true, [&O](std::string_view V) { O.Hold = std::string(V); }},
  };
}

// This runs after parsing, so option order on the command line does not matter.
void CheckCombination(const TOptions& O) {
  if ((!O.Clicks.empty() || !O.Hold.empty()) && O.Screenshot.empty())
    throw EUsageError("options --click and --hold need --screenshot");
}

TControl& ControlNamed(const std::string& Name) {
  // A component that exists but is not a control is rejected too.
  auto* Control = dynamic_cast<TControl*>(Form1->FindComponent(Name));
  if (!Control) throw EUsageError("no control named " + Quote(Name) + " on the form");
  return *Control;
}

// The main form as it looks on the screen after the given clicks, without opening a window.
void Screenshot(const TOptions& O, TMemoryWindowSystem& System) {
  // The clicks are posted in order and the held press last. A single ProcessMessages then handles
  // them all, so the held button is still pressed when the picture is taken.
  Form1->Show();
  for (const std::string& Name : O.Clicks) PostClick(System, ControlNamed(Name));
  if (!O.Hold.empty()) PostPress(System, ControlNamed(O.Hold));
  Application->ProcessMessages();
  // The cast holds because Run installs a TMemoryWindowSystem whenever it calls Screenshot.
  SaveImageSafely(static_cast<TMemoryWindow*>(Form1->NativeWindow())->Screen(), O.Screenshot);
}

void Run(const TOptions& O) {
  CheckCombination(O);
  // Does not own the system; Application owns it after the move.
  TMemoryWindowSystem* Headless = nullptr;
  if (!O.Screenshot.empty()) {
    // Without a display only this program's own settings count: --scale, then KALOT_SCALE.
    auto System = std::make_unique<TMemoryWindowSystem>();
    System->SetPixelsPerInch(O.PixelsPerInch ? O.PixelsPerInch : HeadlessPixelsPerInch());
    Headless = System.get();
    Application->SetWindowSystem(std::move(System));
  } else {
    // The scale is the ratio of pixels per inch to the default. It is 0 when --scale was not
    // given.
    Application->SetWindowSystem(CreateSdlWindowSystem(double(O.PixelsPerInch) / DefaultPixelsPerInch));
  }

  Application->Initialize();
  // On the accessibility bus when the session has one.
  if (!Headless) EnableAccessibility();
  Application->CreateForm(Form1);
  if (Headless) Screenshot(O, *Headless);
  else Application->Run();
}

}  // namespace

int main(int argc, char** argv) {
  // Declared before Program, whose option callbacks and Run lambda hold Options by reference.
  TOptions Options;
  const TProgram Program{.Name = "KalotTester",
                         .Usage = Usage,
                         .UsageAfterError = true,
                         .Options = OptionTable(Options),
                         .Positional = nullptr,
                         .Run = [&Options] { Run(Options); }};
  return RunProgram(Program, argc, argv);
}
