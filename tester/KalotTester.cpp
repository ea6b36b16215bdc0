// KalotTester: the program that exercises TKalotButton.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/graphics/PngFile.h>
#include "Unit1.h"
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/platform/SdlWindow.h>

using namespace vcl;
using namespace kalot;

namespace {

constexpr const char* Usage =
    "Usage: KalotTester [--scale N] [--screenshot FILE.png] [--help]\n"
    "Opens the KalotTester window.\n"
    "  --scale N            enlarge every pixel N times (1 to 8), for high-density screens\n"
    "  --screenshot FILE    draw the window without opening it, write its client area to\n"
    "                       FILE as PNG and exit\n"
    "  --help               show this help and exit\n";

constexpr int MaxScale = 8;

struct TOptions {
  int Scale = 1;
  std::string Screenshot;
  // For tests, with --screenshot: controls clicked, and one held down, before the picture.
  std::vector<std::string> Clicks;
  std::string Hold;
  bool Help = false;
};

struct TUsageError {
  std::string Message;
};

std::vector<std::string> SplitNames(const std::string& List) {
  std::vector<std::string> Names;
  size_t Start = 0;
  for (size_t Comma; (Comma = List.find(',', Start)) != std::string::npos; Start = Comma + 1)
    Names.push_back(List.substr(Start, Comma - Start));
  Names.push_back(List.substr(Start));
  return Names;
}

TOptions ParseOptions(const std::vector<std::string>& Args) {
  TOptions O;
  for (size_t I = 0; I < Args.size(); ++I) {
    std::string Name = Args[I], Value;
    bool HasValue = false;
    if (const size_t Eq = Name.find('='); Name.starts_with("--") && Eq != std::string::npos) {
      Value = Name.substr(Eq + 1);
      Name = Name.substr(0, Eq);
      HasValue = true;
    }
    const auto TakeValue = [&]() -> std::string {
      if (HasValue) return Value;
      if (I + 1 >= Args.size()) throw TUsageError{"option " + Name + " needs a value"};
      return Args[++I];
    };
    if (Name == "--help" && !HasValue) {
      O.Help = true;
    } else if (Name == "--scale") {
      const std::string V = TakeValue();
      int N = 0;
      auto [End, Error] = std::from_chars(V.data(), V.data() + V.size(), N);
      if (V.empty() || Error != std::errc() || End != V.data() + V.size() || N < 1 || N > MaxScale)
        throw TUsageError{"bad value '" + V + "' for --scale: a whole number from 1 to " + std::to_string(MaxScale)};
      O.Scale = N;
    } else if (Name == "--screenshot") {
      O.Screenshot = TakeValue();
      if (O.Screenshot.empty()) throw TUsageError{"option --screenshot needs a file name"};
    } else if (Name == "--click") {
      for (const std::string& N : SplitNames(TakeValue())) O.Clicks.push_back(N);
    } else if (Name == "--hold") {
      O.Hold = TakeValue();
    } else {
      throw TUsageError{"unknown option '" + Args[I] + "'"};
    }
  }
  if ((!O.Clicks.empty() || !O.Hold.empty()) && O.Screenshot.empty())
    throw TUsageError{"options --click and --hold need --screenshot"};
  return O;
}

TControl& ControlNamed(const std::string& Name) {
  auto* Control = dynamic_cast<TControl*>(Form1->FindComponent(Name));
  if (!Control) throw TUsageError{"no control named '" + Name + "' on the form"};
  return *Control;
}

void PostAtCentre(TMemoryWindowSystem& System, TWindowEventKind Kind, TControl& Control) {
  const TPoint P = Control.SurfaceOrigin();
  TWindowEvent E;
  E.Kind = Kind;
  E.X = P.X + Control.Width() / 2;
  E.Y = P.Y + Control.Height() / 2;
  E.Shift = Kind == weMouseDown ? TShiftState(ssLeft) : TShiftState(0);
  System.PostEvent(E);
}

// The main form as it looks on the screen after the given clicks, without opening a window.
void Screenshot(const TOptions& O, TMemoryWindowSystem& System) {
  Form1->Show();
  for (const std::string& Name : O.Clicks) {
    TControl& C = ControlNamed(Name);
    PostAtCentre(System, weMouseMove, C);
    PostAtCentre(System, weMouseDown, C);
    PostAtCentre(System, weMouseUp, C);
  }
  if (!O.Hold.empty()) {
    TControl& C = ControlNamed(O.Hold);
    PostAtCentre(System, weMouseMove, C);
    PostAtCentre(System, weMouseDown, C);
  }
  Application->ProcessMessages();
  const TSurface& Screen = static_cast<TMemoryWindow*>(Form1->NativeWindow())->Screen();
  if (O.Scale == 1) {
    SavePng(Screen, O.Screenshot);
    return;
  }
  TSurface Large;
  Large.SetSize(Screen.Width() * O.Scale, Screen.Height() * O.Scale);
  for (int Y = 0; Y < Large.Height(); ++Y)
    for (int X = 0; X < Large.Width(); ++X) Large.SetPixel(X, Y, Screen.Pixel(X / O.Scale, Y / O.Scale));
  SavePng(Large, O.Screenshot);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions Options;
  try {
    Options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const TUsageError& E) {
    std::fprintf(stderr, "KalotTester: %s\n%s", E.Message.c_str(), Usage);
    return 2;
  }
  if (Options.Help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  try {
    TMemoryWindowSystem* Headless = nullptr;
    if (!Options.Screenshot.empty()) {
      auto System = std::make_unique<TMemoryWindowSystem>();
      Headless = System.get();
      Application->SetWindowSystem(std::move(System));
    } else {
      Application->SetWindowSystem(CreateSdlWindowSystem(Options.Scale));
    }

    Application->Initialize();
    Application->CreateForm(Form1);
    if (Headless) {
      Screenshot(Options, *Headless);
      return 0;
    }
    Application->Run();
  } catch (const TUsageError& E) {
    std::fprintf(stderr, "KalotTester: %s\n%s", E.Message.c_str(), Usage);
    return 2;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "KalotTester: %s\n", E.what());
    return 1;
  }
  return 0;
}
