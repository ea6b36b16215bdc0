/*
 * Runs a background thread that polls a copy of the armed descriptors plus an eventfd, and calls
 * the waker once when a descriptor is ready or the deadline passes. Arm replaces the set under
 * FMutex and bumps FGeneration, and the thread starts a new poll whenever FGeneration differs from
 * FWatched. Writing to the eventfd ends a running poll early, so a new arming or the destructor
 * takes effect at once. The waker runs under FWakeMutex with FMutex released, so SetWake waits for
 * a running call to finish.
 */
#include <kalot/vcl/access/BusWatcher.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace vcl::atspi {

namespace {

uint64_t NowMicroseconds() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  // Seconds and nanoseconds are folded into microseconds, the unit Arm's Deadline uses.
  return uint64_t(T.tv_sec) * 1000000 + uint64_t(T.tv_nsec) / 1000;
}

}  // namespace

TBusWatcher::TBusWatcher(std::function<void()> Wake)
    : FWake(std::move(Wake)), FInterrupt(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  FThread = std::thread([this] { Run(); });
}

TBusWatcher::~TBusWatcher() {
  {
    const std::lock_guard Lock(FMutex);
    FStop = true;
  }
  // The notify reaches a thread waiting to be armed, and Interrupt reaches one blocked in poll;
  // both are needed because the thread may be in either place.
  FArmed.notify_one();
  Interrupt();
  FThread.join();
  if (FInterrupt >= 0) close(FInterrupt);
}

void TBusWatcher::Interrupt() {
  const uint64_t One = 1;
  if (FInterrupt >= 0 && write(FInterrupt, &One, sizeof One) < 0) {
    // Full counter: a poll is being ended already.
  }
}

void TBusWatcher::Arm(std::vector<pollfd> Fds, uint64_t Deadline) {
  {
    const std::lock_guard Lock(FMutex);
    FFds = std::move(Fds);
    FDeadline = Deadline;
    ++FGeneration;
  }
  FArmed.notify_one();
  Interrupt();
}

void TBusWatcher::SetWake(std::function<void()> Wake) {
  const std::lock_guard Lock(FWakeMutex);
  FWake = std::move(Wake);
}

void TBusWatcher::Run() {
  std::unique_lock Lock(FMutex);
  for (;;) {
    FArmed.wait(Lock, [this] { return FStop || FGeneration != FWatched; });
    if (FStop) return;
    FWatched = FGeneration;
    std::vector<pollfd> Fds = FFds;
    const uint64_t Deadline = FDeadline;
    Lock.unlock();
    Fds.push_back({FInterrupt, POLLIN, 0});  // a negative descriptor is ignored by poll
    int Timeout = -1;
    if (Deadline != UINT64_MAX) {
      const uint64_t Now = NowMicroseconds();
      // Rounds up so poll never returns before the deadline: 1500 µs left gives (1500 + 999) /
      // 1000 = 2 ms; waits are capped at 60000 ms and then re-polled.
      Timeout = Deadline <= Now ? 0 : int(std::min<uint64_t>((Deadline - Now + 999) / 1000, 60000));
    }
    if (FInterrupt < 0 && (Timeout < 0 || Timeout > UninterruptiblePollMilliseconds))
      Timeout = UninterruptiblePollMilliseconds;
    const int Ready = poll(Fds.data(), Fds.size(), Timeout);
    const bool Interrupted = Fds.back().revents & POLLIN;
    if (Interrupted) {
      uint64_t Count;
      if (read(FInterrupt, &Count, sizeof Count) < 0) {
        // Nothing to read: another poll took it.
      }
    }
    Lock.lock();
    if (FStop) return;
    if (FGeneration != FWatched) continue;  // armed anew meanwhile: watch the new set
    const bool TimedOut = Ready == 0 && Deadline != UINT64_MAX && NowMicroseconds() >= Deadline;
    // When only the eventfd fired, Ready is 1 but no bus descriptor is ready.
    const bool BusReady = Ready > 0 && !(Interrupted && Ready == 1);
    if (!BusReady && !TimedOut) {
      // Woken for nothing (or a timeout capped at a minute): watch again.
      FWatched = FGeneration - 1;
      continue;
    }
    // FMutex is released around the call so Arm and the destructor are not held up by the waker.
    Lock.unlock();
    {
      const std::lock_guard WakeLock(FWakeMutex);
      if (FWake) FWake();
    }
    Lock.lock();
  }
}

}  // namespace vcl::atspi
