// Timers: the running ones are kept in one list, which the application's loop asks for the
// next due time and whose due timers it fires. Times come from the window system's clock.
#include <kalot/vcl/controls/ExtCtrls.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include <kalot/vcl/controls/Application.h>

namespace vcl {

namespace {

std::vector<TTimer*>& RunningTimers() {
  static std::vector<TTimer*> List;
  return List;
}

}  // namespace

const TClassInfo& TTimer::StaticClassInfo() {
  using namespace vcl::props;
  static const TClassInfo Info{
      "TTimer",
      &TComponent::StaticClassInfo(),
      {Boolean<TTimer>("Enabled", &TTimer::Enabled, &TTimer::SetEnabled, true),
       Integer<TTimer>("Interval", &TTimer::Interval, &TTimer::SetInterval, 1000),
       Event<TTimer>("OnTimer", &TTimer::OnTimer), Integer<TTimer>("Left", &TTimer::Left, &TTimer::SetLeft, 0),
       Integer<TTimer>("Top", &TTimer::Top, &TTimer::SetTop, 0)}};
  return Info;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { Restart(); }

TTimer::~TTimer() { std::erase(RunningTimers(), this); }

void TTimer::SetEnabled(bool Value) {
  FEnabled = Value;
  Restart();
}

void TTimer::SetInterval(int Value) {
  FInterval = Value;
  Restart();
}

void TTimer::Restart() {
  const bool Run = FEnabled && FInterval > 0 && Application;
  if (Run && !FRunning) RunningTimers().push_back(this);
  if (!Run && FRunning) std::erase(RunningTimers(), this);
  FRunning = Run;
  if (Run) FDue = Application->WindowSystem().TickCount() + uint64_t(FInterval);
}

int MillisecondsToNextTimerEvent(uint64_t Now) {
  std::optional<uint64_t> Next;
  for (const TTimer* T : RunningTimers())
    if (T->OnTimer && (!Next || T->FDue < *Next)) Next = T->FDue;
  if (!Next) return -1;
  return *Next <= Now ? 0 : int(std::min<uint64_t>(*Next - Now, std::numeric_limits<int>::max()));
}

void RunDueTimers(uint64_t Now) {
  // A handler may stop, start or free timers: each due one is looked up again before it fires.
  std::vector<TTimer*> Due;
  for (TTimer* T : RunningTimers())
    if (T->OnTimer && T->FDue <= Now) Due.push_back(T);
  for (TTimer* T : Due) {
    const std::vector<TTimer*>& List = RunningTimers();
    if (std::find(List.begin(), List.end(), T) == List.end() || T->FDue > Now) continue;
    T->FDue = Now + uint64_t(T->FInterval);
    FireEvent(T->OnTimer, T);
  }
}

}  // namespace vcl
