// The window system of our own for Wayland: windows, input and scale through the pieces of this
// folder, waits on the compositor's socket, an eventfd to be woken, and the key repeat's clock.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>

#include <kalot/vcl/platform/ScreenScale.h>
#include <kalot/vcl/platform/WaylandWindow.h>
#include <kalot/vcl/platform/wayland/WaylandClipboard.h>
#include <kalot/vcl/platform/wayland/WaylandDisplay.h>
#include <kalot/vcl/platform/wayland/WaylandPopup.h>
#include <kalot/vcl/platform/wayland/WaylandSeat.h>
#include <kalot/vcl/platform/wayland/WaylandToplevel.h>

namespace vcl {

namespace {

using namespace wayland;

// SIGINT and SIGTERM ask the program to end (weQuit) rather than kill it, where the program
// left them to their default. The handler only marks the request and wakes the wait.
std::atomic<int> QuitWake{-1};
// Set by AskToQuit and read and cleared by WaitEvent. A volatile sig_atomic_t is the type a signal
// handler may portably write to.
volatile std::sig_atomic_t QuitAsked = 0;

// Takes only steps a signal handler may take: it stores a flag and writes to a file descriptor.
// The write's result is tested only so that it is not ignored; either way the handler ends there.
void AskToQuit(int) {
  QuitAsked = 1;
  const uint64_t One = 1;
  // Writing 1 adds to the eventfd's counter and makes it readable, so a wait in WaitEvent returns.
  // With QuitWake at -1 only the flag is set, and it is seen on WaitEvent's next pass.
  if (const int Fd = QuitWake.load(); Fd >= 0 && write(Fd, &One, sizeof One) < 0) return;
}

// The descriptor is published before any handler is installed, so a signal that comes at once
// still finds it. A signal whose disposition is not SIG_DFL, such as one ignored or handled by the
// program, keeps it.
void CatchQuitSignals(int WakeFd) {
  QuitWake = WakeFd;
  for (const int Signal : {SIGINT, SIGTERM}) {
    struct sigaction Old {};
    if (sigaction(Signal, nullptr, &Old) != 0 || Old.sa_handler != SIG_DFL) continue;
    struct sigaction New {};
    New.sa_handler = &AskToQuit;
    sigemptyset(&New.sa_mask);
    sigaction(Signal, &New, nullptr);
  }
}

// Puts back SIG_DFL only where AskToQuit is still the handler. The compare-exchange clears
// QuitWake only while it still holds this descriptor, so another descriptor stored since then
// stays.
void ReleaseQuitSignals(int WakeFd) {
  for (const int Signal : {SIGINT, SIGTERM}) {
    struct sigaction Old {};
    if (sigaction(Signal, nullptr, &Old) == 0 && Old.sa_handler == &AskToQuit) signal(Signal, SIG_DFL);
  }
  int Expected = WakeFd;
  QuitWake.compare_exchange_strong(Expected, -1);
}

class TWaylandWindowSystem : public TWindowSystem {
public:
  // The eventfd is non-blocking, so neither Waker's write nor WaitEvent's drain can block. If
  // eventfd fails, FWake is -1: quit signals are not caught and Waker returns an empty function.
  TWaylandWindowSystem(std::unique_ptr<TConnection> Connection, const TDensityRule& Density)
      : FConnection(std::move(Connection)), FDensity(Density), FWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // A change to the outputs or their scales makes every window work out its scale again.
    FConnection->OnOutputsChanged = [this] {
      for (TWaylandWindow* W : FConnection->Windows()) W->FollowOutputs();
    };
    // A popup goes before its owner.
    FConnection->OnWindowGone = [this](TWaylandWindow* Window) {
      // The popup is dropped only when the window that goes is its owner; popups of other windows
      // stay.
      if (FPopup && &FPopup->Owner() == Window) FPopup.reset();
    };
    if (FWake >= 0) CatchQuitSignals(FWake);
  }
  // Signals are released first so that the handler cannot write to the descriptor closed at the
  // end. The popup and the clipboard go before the connection they use.
  ~TWaylandWindowSystem() override {
    ReleaseQuitSignals(FWake);
    FPopup.reset();
    FClipboard.Drop();
    FConnection.reset();
    if (FWake >= 0) close(FWake);
  }

  std::unique_ptr<TNativeWindow> CreateWindow(const TWindowParams& Params) override {
    return std::make_unique<TWaylandWindow>(*FConnection, Params, FDensity);
  }

  // A negative TimeoutMs waits without limit. The first pass always waits once, so a timeout of 0
  // still polls the socket. The wait is cut short for the earliest key repeat the seats report.
  // For example, with a timeout of 50 and a repeat due in 20, it waits 20; with no timeout and a
  // repeat already due, it waits 0.
  std::optional<TWindowEvent> WaitEvent(int TimeoutMs) override {
    const uint64_t Deadline = FConnection->Now() + uint64_t(std::max(TimeoutMs, 0));
    for (bool Waited = false;;) {
      if (QuitAsked) {
        QuitAsked = 0;
        TWindowEvent Quit;
        Quit.Kind = weQuit;
        return Quit;
      }
      const uint64_t Now = FConnection->Now();
      std::optional<uint64_t> NextRepeat;
      for (const auto& Seat : FConnection->Seats())
        if (std::optional<uint64_t> Due = Seat->Repeat(Now)) NextRepeat = std::min(NextRepeat.value_or(*Due), *Due);
      if (std::optional<TWindowEvent> Event = FConnection->Take()) return Event;
      if (Waited && TimeoutMs >= 0 && Now >= Deadline) return std::nullopt;
      int Wait = TimeoutMs < 0 ? -1 : int(Deadline > Now ? Deadline - Now : 0);
      if (NextRepeat)
        Wait = Wait < 0 ? int(*NextRepeat - std::min(*NextRepeat, Now))
                        : std::min(Wait, int(*NextRepeat - std::min(*NextRepeat, Now)));
      Waited = true;
      // When Wait returns true, the eventfd is drained so that the next wait does not return at
      // once. The function then returns what is queued, or nothing even before the deadline, so a
      // Waker call brings the caller back. When Wait returns false, the loop runs the repeats
      // again and checks the deadline.
      if (FConnection->Wait(Wait, FWake)) {
        uint64_t Count = 0;
        if (read(FWake, &Count, sizeof Count) < 0) Count = 0;
        // Going back to the loop's top turns the signal into a weQuit event.
        if (QuitAsked) continue;
        if (std::optional<TWindowEvent> Event = FConnection->Take()) return Event;
        return std::nullopt;
      }
    }
  }

  // Following the outputs, the density comes from the largest scale among them; otherwise it is
  // the fixed one.
  int PixelsPerInch() override {
    return FDensity.FollowOutputs ? PixelsPerInchOfFactor(FConnection->LargestOutputScale()) : FDensity.PixelsPerInch;
  }

  uint64_t TickCount() override { return FConnection->Now(); }

  // The seats' selection where the compositor has data devices; the program's own text where
  // it has none.
  std::string ClipboardText() override {
    if (!FConnection->DataDevices()) return FLocalClipboard;
    if (FClipboard.Owned()) return FClipboard.Text();
    if (TSeat* Seat = FConnection->InputSeat(); Seat && Seat->Selection())
      return TClipboard::Receive(FConnection->Display(), *Seat->Selection(), ClipboardTimeoutMs);
    return {};
  }
  void SetClipboardText(const std::string& Text) override {
    TSeat* Seat = FConnection->InputSeat();
    // Without a data device manager, a seat or its selection object, the text stays in the
    // program. While data devices exist, ClipboardText never reads this local copy.
    if (!FConnection->DataDevices() || !Seat || !Seat->Selection()) {
      FLocalClipboard = Text;
      return;
    }
    // The latest input serial goes with the request. The flush makes the compositor see the new
    // owner now rather than at the next wait.
    FClipboard.Set(FConnection->DataDevices(), Seat->Selection()->Device(), FConnection->InputSerial(), Text);
    wl_display_flush(FConnection->Display());
  }

  void ShowPopup(TNativeWindow& Owner, const TSurface& Box, const std::string&, int X, int Y) override {
    // The old popup is destroyed before the new one is made, so at most one exists at a time.
    FPopup.reset();
    FPopup = std::make_unique<TPopup>(*FConnection, static_cast<TWaylandWindow&>(Owner), Box, X, Y);
  }
  void HidePopup() override { FPopup.reset(); }

  // The function only writes to the eventfd, and it keeps the descriptor by value. The descriptor
  // is closed when the system is destroyed, so the function must not outlive it.
  std::function<void()> Waker() override {
    if (FWake < 0) return {};
    return [Fd = FWake] {
      const uint64_t One = 1;
      if (write(Fd, &One, sizeof One) < 0) return;  // already signalled to the full
    };
  }

private:
  std::unique_ptr<TConnection> FConnection;
  TDensityRule FDensity;
  int FWake;
  std::unique_ptr<TPopup> FPopup;
  static constexpr int ClipboardTimeoutMs = 1000;  // for another client to give its text
  TClipboard FClipboard;
  std::string FLocalClipboard;
};

}  // namespace

// The density has three sources: a positive Scale fixes it; otherwise the environment's own
// setting fixes it; otherwise it follows the outputs.
std::unique_ptr<TWindowSystem> CreateWaylandWindowSystem(double Scale) {
  TDensityRule Density;
  if (Scale > 0) {
    Density.FollowOutputs = false;
    Density.PixelsPerInch = PixelsPerInchOfFactor(Scale);
  } else if (TScaleSettings Settings = ScaleSettingsFromEnvironment(); Settings.KalotScale) {
    // Only our own setting overrides the compositor's scale; other toolkits' stand for it.
    TScaleSettings Own;
    // Only KalotScale is copied, so ChooseScreenScale does not see the other toolkits' settings
    // that Settings holds.
    Own.KalotScale = Settings.KalotScale;
    Density.FollowOutputs = false;
    Density.PixelsPerInch = ChooseScreenScale(Own).PixelsPerInch;
  }
  std::unique_ptr<TConnection> Connection = TConnection::Open();
  // A failed connection gives null to the caller.
  if (!Connection) return nullptr;
  return std::make_unique<TWaylandWindowSystem>(std::move(Connection), Density);
}

}  // namespace vcl
