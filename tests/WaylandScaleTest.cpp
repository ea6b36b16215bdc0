// The Wayland window system at fractional scales: the arithmetic between the compositor's units
// and the buffer's pixels, and a window, and KalotTester, on a compositor of the test's own that
// states its preferred scale.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <kalot/vcl/platform/WaylandWindow.h>
#include <kalot/vcl/platform/wayland/WaylandScale.h>

#include "support/FakeCompositor.h"
#include "support/PngPixels.h"
#include "support/RunCommand.h"

namespace {

using namespace vcl;
using testing_wayland::TCommit;
using testing_wayland::TFakeCompositor;
using vcl::wayland::TSurfaceScale;

TEST(WaylandScale, SizesRoundHalfAwayFromZeroAndUnitsHoldThePixels) {
  const struct {
    int Numerator, Units, Pixels;
  } ToPixels[] = {
      {120, 5, 5},
      {240, 7, 14},
      {150, 3, 4} /* 3.75 */,
      {180, 200, 300},
      {180, 201, 302} /* 301.5 */,
      {210, 3, 5} /* 5.25 */,
      {180, 1, 2} /* 1.5 */,
  };
  for (const auto& C : ToPixels)
    EXPECT_EQ(TSurfaceScale::Fraction(C.Numerator).Pixels(C.Units), C.Pixels) << C.Numerator << " " << C.Units;

  const struct {
    int Numerator, Pixels, Units;
  } ToUnits[] = {
      {180, 300, 200}, {180, 301, 201}, {180, 302, 201}, {180, 2, 1}, {150, 5, 4},
      {210, 7, 4},     {240, 3, 2},     {240, 4, 2},     {240, 5, 3}, {120, 0, 1},
  };
  for (const auto& C : ToUnits)
    EXPECT_EQ(TSurfaceScale::Fraction(C.Numerator).Units(C.Pixels), C.Units) << C.Numerator << " " << C.Pixels;

  // The fewest units that hold the pixels, at every scale from 1 to 4 in steps of 1/120, and
  // at whole scales what whole division gives.
  for (int N = 120; N <= 480; ++N) {
    const TSurfaceScale Scale = TSurfaceScale::Fraction(N);
    for (int P = 1; P <= 600; ++P) {
      const int U = Scale.Units(P);
      ASSERT_GE(Scale.Pixels(U), P) << N << " " << P;
      if (U > 1) {
        ASSERT_LT(Scale.Pixels(U - 1), P) << N << " " << P;
      }
      if (N % 120 == 0) {
        ASSERT_EQ(U, (P + N / 120 - 1) / (N / 120)) << N << " " << P;
      }
    }
  }
}

TEST(WaylandScale, PointsFallOnThePixelsAndUnitsUnderThem) {
  const TSurfaceScale Half = TSurfaceScale::Fraction(180);
  EXPECT_EQ(Half.Pixel(10.5), 15);
  EXPECT_EQ(Half.Pixel(20.25), 30);  // 30.375
  EXPECT_EQ(Half.Pixel(-0.5), -1);
  EXPECT_EQ(Half.Unit(15), 10);
  EXPECT_EQ(Half.Unit(16), 10);  // 10.67
  EXPECT_EQ(Half.Unit(-1), -1);
  EXPECT_EQ(TSurfaceScale::Whole(2).Pixel(3.75), 7);
  EXPECT_EQ(TSurfaceScale::Fraction(150).Ceiling(), 2);
  EXPECT_EQ(TSurfaceScale::Whole(3).Ceiling(), 3);
}

// The client of a fake compositor: our window system connected to it through WAYLAND_SOCKET.
std::unique_ptr<TWindowSystem> Connect(TFakeCompositor& Fake, double Scale = 0) {
  setenv("WAYLAND_SOCKET", std::to_string(Fake.Connect()).c_str(), 1);
  std::unique_ptr<TWindowSystem> System = CreateWaylandWindowSystem(Scale);
  unsetenv("WAYLAND_SOCKET");
  return System;
}

// The events until one of Kind (and that one), at most five seconds.
std::vector<TWindowEvent> EventsUntil(TWindowSystem& System, TWindowEventKind Kind) {
  std::vector<TWindowEvent> Events;
  for (int I = 0; I < 50; ++I)
    while (std::optional<TWindowEvent> E = System.WaitEvent(100)) {
      Events.push_back(*E);
      if (E->Kind == Kind) return Events;
    }
  ADD_FAILURE() << "no event " << Kind;
  return Events;
}

int DensityOf(const std::vector<TWindowEvent>& Events) {
  for (const TWindowEvent& E : Events)
    if (E.Kind == weDensityChanged) return E.PixelsPerInch;
  return 0;
}

TSurface Pattern(int Width, int Height) {
  TSurface S;
  S.SetSize(Width, Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) S.SetPixel(X, Y, RGB(uint8_t(X), uint8_t(Y), uint8_t(X ^ Y)));
  return S;
}

// What the buffer shows of Surface, 0x00RRGGBB; white beyond the surface's edges.
bool Shows(const TCommit& C, const TSurface& Surface) {
  for (int Y = 0; Y < C.Height; ++Y)
    for (int X = 0; X < C.Width; ++X) {
      uint32_t Want = 0xFFFFFF;
      if (X < Surface.Width() && Y < Surface.Height()) {
        const uint32_t P = Surface.Row(Y)[X];
        Want = ((P & 0xFF) << 16) | (P & 0xFF00) | ((P >> 16) & 0xFF);
      }
      if (C.Pixels[size_t(Y) * size_t(C.Width) + size_t(X)] != Want) return false;
    }
  return true;
}

std::optional<TCommit> CommitOfSize(TFakeCompositor& Fake, int Width, int Height) {
  return Fake.WaitCommit([&](const TCommit& C) { return !C.Popup && C.Width == Width && C.Height == Height; }, 5000);
}

// A fixed form's window on a fake compositor: shown, then drawn as its form would draw it.
class TFormOnFake {
public:
  // Preferred: the compositor's preferred scale in 120ths, 0 without the fractional protocols.
  TFormOnFake(int Preferred, int Width, int Height) : Fake(Preferred > 0) {
    if (Preferred) Fake.SetPreferredScale(Preferred);
    System = Connect(Fake);
    if (!System) return;
    TWindowParams Params;
    Params.ClientWidth = Width;
    Params.ClientHeight = Height;
    Params.BorderStyle = bsSingle;
    Window = System->CreateWindow(Params);
    Window->Show();
    Density = DensityOf(EventsUntil(*System, weExpose));
  }
  // The form at Width x Height pixels, and the commit of a buffer of BufferWidth x BufferHeight.
  std::optional<TCommit> Draw(int Width, int Height, int BufferWidth, int BufferHeight) {
    Window->SetClientSize(Width, Height);
    Window->Present(Pattern(Width, Height));
    std::optional<TCommit> C = CommitOfSize(Fake, BufferWidth, BufferHeight);
    if (C) {
      EXPECT_TRUE(Shows(*C, Pattern(Width, Height)));
    }
    return C;
  }

  TFakeCompositor Fake;
  std::unique_ptr<TWindowSystem> System;
  std::unique_ptr<TNativeWindow> Window;
  int Density = 0;  // of the density change before the first frame, 0 without one
};

TEST(WaylandScale, AWindowFollowsThePreferredScaleThroughItsViewport) {
  TFormOnFake Form(180, 300, 200);
  ASSERT_TRUE(Form.Window);
  // 1.5: the form redrawn at 144 pixels an inch, in a buffer of its pixels shown at 2/3 of
  // them, at buffer scale 1.
  EXPECT_EQ(Form.Density, 144);
  std::optional<TCommit> C = Form.Draw(450, 300, 450, 300);
  ASSERT_TRUE(C);
  EXPECT_EQ(C->BufferScale, 1);
  EXPECT_EQ(C->DestinationWidth, 300);
  EXPECT_EQ(C->DestinationHeight, 200);

  // A form whose pixels are no whole number of units: the buffer rounds up to whole units.
  C = Form.Draw(301, 201, 302, 201);
  ASSERT_TRUE(C);
  EXPECT_EQ(C->DestinationWidth, 201);
  EXPECT_EQ(C->DestinationHeight, 134);

  // A hint beside a point of the form: its box through a viewport too, placed in units.
  Form.System->ShowPopup(*Form.Window, Pattern(31, 20), "hint", 45, 30);
  // It draws when its configure comes, which the program's event loop takes.
  std::optional<TCommit> Hint;
  for (int I = 0; I < 100 && !Hint; ++I) {
    Form.System->WaitEvent(50);
    Hint = Form.Fake.WaitCommit([](const TCommit& P) { return P.Popup; }, 0);
  }
  ASSERT_TRUE(Hint);
  EXPECT_EQ(Hint->Width, 32);  // 21 units
  EXPECT_EQ(Hint->Height, 20);  // 13 units
  EXPECT_EQ(Hint->DestinationWidth, 21);
  EXPECT_EQ(Hint->DestinationHeight, 13);
  EXPECT_EQ(Hint->AnchorX, 30);
  EXPECT_EQ(Hint->AnchorY, 20);
  EXPECT_TRUE(Shows(*Hint, Pattern(31, 20)));
  Form.System->HidePopup();

  // The pointer's units as the form's pixels.
  Form.Fake.Click(10.5, 20.25);
  std::vector<TWindowEvent> Events = EventsUntil(*Form.System, weMouseDown);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.back().X, 15);
  EXPECT_EQ(Events.back().Y, 30);

  // Back to 1.
  Form.Fake.SetPreferredScale(120);
  EXPECT_EQ(DensityOf(EventsUntil(*Form.System, weDensityChanged)), 96);
  C = Form.Draw(300, 200, 300, 200);
  ASSERT_TRUE(C);
  EXPECT_EQ(C->DestinationWidth, 300);
  EXPECT_EQ(C->DestinationHeight, 200);
}

TEST(WaylandScale, EachScaleGivesItsDensityBufferAndViewport) {
  const struct {
    const char* What;
    int Preferred;  // 0: no fractional protocols
    int Density;  // of the change before the first frame, 0: none
    int Width, Height;  // of the form drawn at that density, and of its buffer
    int DestinationWidth, DestinationHeight;  // -1: no viewport
  } Cases[] = {
      // The window is 100 x 80 at scale 1.
      {"1.25", 150, 120, 125, 100, 100, 80},
      {"1.75", 210, 168, 175, 140, 100, 80},
      // 1.3 draws the form at 1.25, and the buffer is shown at 1.25 too, a pixel of the form
      // on a pixel of the output, rather than stretched by the compositor.
      {"1.3", 156, 120, 125, 100, 100, 80},
      {"2 through the viewport", 240, 192, 200, 160, 100, 80},
      {"whole scales as buffer scales", 0, 0, 100, 80, -1, -1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TFormOnFake Form(C.Preferred, 100, 80);
    ASSERT_TRUE(Form.Window);
    EXPECT_EQ(Form.Density, C.Density);
    std::optional<TCommit> Commit = Form.Draw(C.Width, C.Height, C.Width, C.Height);
    ASSERT_TRUE(Commit);
    EXPECT_EQ(Commit->BufferScale, 1);
    EXPECT_EQ(Commit->DestinationWidth, C.DestinationWidth);
    EXPECT_EQ(Commit->DestinationHeight, C.DestinationHeight);
  }
}

// KalotTester on the fake compositor at 1.5 shows what it draws for --scale 1.5 --screenshot.
TEST(WaylandScale, TheTesterAtOneAndAHalfIsItsScreenshotAtOneAndAHalf) {
  const std::string Tester = BuiltProgram("tester/KalotTester");
  const std::string Png = testing::TempDir() + "wayland_scale_" + std::to_string(getpid()) + ".png";
  const TCommandRun Shot = RunCommand(Tester, {"--scale", "1.5", "--screenshot", Png});
  ASSERT_EQ(Shot.Status, 0) << Shot.Err;
  const TSurface Want = ReadPngPixels(Png);
  std::remove(Png.c_str());
  ASSERT_GT(Want.Width(), 0);

  TFakeCompositor Fake(true);
  Fake.SetPreferredScale(180);
  const int Socket = Fake.Connect();
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E) {
    const std::string_view V = *E;
    if (!V.starts_with("WAYLAND_") && !V.starts_with("KALOT_") && !V.starts_with("SDL_VIDEODRIVER="))
      Env.emplace_back(V);
  }
  Env.push_back("WAYLAND_SOCKET=" + std::to_string(Socket));
  Env.push_back("KALOT_WINDOW_SYSTEM=wayland");
  std::vector<char*> Envp;
  for (std::string& E : Env) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  std::string Program = Tester;
  char* Argv[] = {Program.data(), nullptr};
  pid_t Pid = 0;
  ASSERT_EQ(posix_spawn(&Pid, Tester.c_str(), nullptr, nullptr, Argv, Envp.data()), 0);
  close(Socket);

  const TSurfaceScale Scale = TSurfaceScale::Fraction(180);
  const int Wide = Scale.Units(Want.Width()), High = Scale.Units(Want.Height());
  std::optional<TCommit> C = CommitOfSize(Fake, Scale.Pixels(Wide), Scale.Pixels(High));
  kill(Pid, SIGTERM);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  ASSERT_TRUE(C) << "no frame for " << Want.Width() << "x" << Want.Height() << " pixels";
  EXPECT_EQ(C->BufferScale, 1);
  EXPECT_EQ(C->DestinationWidth, Wide);
  EXPECT_EQ(C->DestinationHeight, High);
  EXPECT_TRUE(Shows(*C, Want));
}

}  // namespace
