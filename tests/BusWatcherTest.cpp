// The accessibility bus's watcher thread: it wakes the loop when a watched descriptor is
// ready, wakes whichever loop it was last given, and stops at once when destroyed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <kalot/vcl/access/BusWatcher.h>

using namespace vcl::atspi;

namespace {

// Counts the wakes of one loop; Wait gives up after a bound far above any real delay.
struct TWakeCounter {
  std::mutex Mutex;
  std::condition_variable Changed;
  int Count = 0;
  std::function<void()> Waker() {
    return [this] {
      const std::lock_guard Lock(Mutex);
      ++Count;
      Changed.notify_all();
    };
  }
  bool WaitFor(int Wanted) {
    std::unique_lock Lock(Mutex);
    return Changed.wait_for(Lock, std::chrono::seconds(10), [&] { return Count >= Wanted; });
  }
  int Seen() {
    const std::lock_guard Lock(Mutex);
    return Count;
  }
};

// A pipe whose read end is ready once something was written.
struct TPipe {
  int Fd[2] = {-1, -1};
  TPipe() { EXPECT_EQ(pipe(Fd), 0); }
  ~TPipe() {
    close(Fd[0]);
    close(Fd[1]);
  }
  std::vector<pollfd> Readable() const { return {{Fd[0], POLLIN, 0}}; }
};

}  // namespace

TEST(BusWatcherTest, WakesTheLoopItWasLastGiven) {
  TWakeCounter First, Second;
  TPipe Ready;
  ASSERT_EQ(write(Ready.Fd[1], "x", 1), 1);
  TBusWatcher Watcher(First.Waker());
  Watcher.Arm(Ready.Readable(), UINT64_MAX);
  EXPECT_TRUE(First.WaitFor(1));

  // Another window system: the next readiness wakes its loop, not the old one.
  Watcher.SetWake(Second.Waker());
  Watcher.Arm(Ready.Readable(), UINT64_MAX);
  EXPECT_TRUE(Second.WaitFor(1));
  EXPECT_EQ(First.Seen(), 1);

  // Without a waker a ready descriptor wakes nobody and harms nothing.
  Watcher.SetWake({});
  Watcher.Arm(Ready.Readable(), UINT64_MAX);
  Watcher.SetWake(Second.Waker());
  Watcher.Arm(Ready.Readable(), UINT64_MAX);
  EXPECT_TRUE(Second.WaitFor(2));
}

TEST(BusWatcherTest, StopsWhileWaitingOnNothingReady) {
  TWakeCounter Counter;
  TPipe Idle;
  {
    TBusWatcher Watcher(Counter.Waker());
    Watcher.Arm(Idle.Readable(), UINT64_MAX);
  }  // the destructor ends the poll that would wait for ever
  EXPECT_EQ(Counter.Seen(), 0);
}

// Once SetWake returns, the old waker is not running and is never called again: the window
// system it wakes may go right after.
TEST(BusWatcherTest, AReplacedWakerIsDoneWith) {
  std::atomic<int> Calls = 0;
  std::atomic<bool> Running = false;
  TPipe Ready;
  ASSERT_EQ(write(Ready.Fd[1], "x", 1), 1);
  TBusWatcher Watcher([&] {
    Running = true;
    ++Calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Running = false;
  });
  Watcher.Arm(Ready.Readable(), UINT64_MAX);
  for (int I = 0; I < 10000 && Calls == 0; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(Calls, 1);
  Watcher.SetWake({});
  EXPECT_FALSE(Running);
  Watcher.Arm(Ready.Readable(), UINT64_MAX);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Calls, 1);
}
