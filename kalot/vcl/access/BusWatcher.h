#pragma once
// Waits on the bus connections in a thread of its own, so that the application's loop (which
// waits in its window system) hears of them: when a connection is ready or its time is up, the
// watcher wakes the loop once and waits to be armed again. It never touches a connection.
#include <poll.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vcl::atspi {

class TBusWatcher {
public:
  // Wake is called from the watcher's thread (nothing while it is empty).
  explicit TBusWatcher(std::function<void()> Wake);
  ~TBusWatcher();
  TBusWatcher(const TBusWatcher&) = delete;
  TBusWatcher& operator=(const TBusWatcher&) = delete;

  // Watches Fds until one is ready or Deadline (CLOCK_MONOTONIC microseconds; UINT64_MAX for
  // none) has passed, then wakes the loop; replaces what was watched before.
  void Arm(std::vector<pollfd> Fds, uint64_t Deadline);
  // Wakes another loop from now on, as when the application changed its window system: once
  // it returns, the old waker is neither running nor called again.
  void SetWake(std::function<void()> Wake);

  // Without an eventfd to end a poll early, no poll lasts longer than this, so that a new
  // arming and the destructor are noticed within it.
  static constexpr int UninterruptiblePollMilliseconds = 50;

private:
  void Run();
  void Interrupt();

  std::mutex FWakeMutex;  // held while the waker is changed or called
  std::function<void()> FWake;
  std::mutex FMutex;  // guards the rest
  std::condition_variable FArmed;
  std::vector<pollfd> FFds;
  uint64_t FDeadline = UINT64_MAX;
  uint64_t FGeneration = 0;  // counts the calls of Arm
  uint64_t FWatched = 0;  // the generation the thread last took up
  bool FStop = false;
  int FInterrupt = -1;  // an eventfd that ends a poll early; -1 when none could be made
  std::thread FThread;
};

}  // namespace vcl::atspi
