// A few threads, started on the first large picture and kept, that share the rows of a
// picture with the calling thread.
#include <kalot/images/Workers.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kalot::images::fast {

namespace {

// Below this many pixels waking a thread costs more than it saves.
constexpr long long ParallelPixels = 1 << 15;
// Each chunk is 16 consecutive rows. For example, 100 rows make 7 chunks, and the last one covers
// rows 96..99.
constexpr int RowsPerChunk = 16;
// This cap counts the calling thread, so the constructor starts at most three worker threads.
constexpr unsigned MaxThreads = 4;

// One job runs at a time. Run publishes the job's fields under FMutex and bumps FGeneration, each
// worker in Loop notices the new generation and takes chunks from the shared atomic counter, and
// FBusy counts down to the wake-up on FDone.
class TWorkers {
public:
  static TWorkers& Instance() {
    static TWorkers Workers;
    return Workers;
  }

  bool Any() const { return !FThreads.empty(); }

  // Runs Chunk(0), ..., Chunk(Chunks - 1) on the calling thread and the workers; returns when
  // all have run.
  void Run(int Chunks, const std::function<void(int)>& Chunk) {
    // A second caller waits here until the first job has finished, because there is only one set
    // of job fields.
    const std::lock_guard<std::mutex> OneJob(FRunMutex);
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      FChunk = &Chunk;
      FChunks = Chunks;
      FNext = 0;
      // FBusy is set before any worker is woken. A worker that wakes late still counts itself
      // down, so Run cannot return early.
      FBusy = int(FThreads.size());
      // Each worker compares this number with the last one it ran, so it joins each job exactly
      // once, even if the notify comes before it waits.
      ++FGeneration;
    }
    FWake.notify_all();
    // The calling thread takes chunks from the same counter as the workers.
    Work(Chunk, Chunks);
    std::unique_lock<std::mutex> Lock(FMutex);
    // Chunk lives on the caller's stack. Waiting until every worker has left Work keeps the
    // reference that the workers hold valid.
    FDone.wait(Lock, [this] { return FBusy == 0; });
    FChunk = nullptr;
  }

private:
  TWorkers() {
    const unsigned Cores = std::min(std::thread::hardware_concurrency(), MaxThreads);
    // The loop starts at 1 because the calling thread is one of the cores. With
    // hardware_concurrency giving 0 or 1, no thread starts, so Any is false and ForRows runs
    // serially.
    for (unsigned I = 1; I < Cores; ++I) FThreads.emplace_back([this] { Loop(); });
  }

  ~TWorkers() {
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& T : FThreads) T.join();
  }

  void Work(const std::function<void(int)>& Chunk, int Chunks) {
    // The atomic post-increment hands each index to exactly one thread. Indices at or past Chunks
    // end the loop.
    for (int I = FNext++; I < Chunks; I = FNext++) Chunk(I);
  }

  void Loop() {
    // It starts equal to FGeneration's initial 0, so a new worker waits for the first Run.
    unsigned long long Seen = 0;
    for (;;) {
      std::unique_lock<std::mutex> Lock(FMutex);
      FWake.wait(Lock, [&] { return FStop || FGeneration != Seen; });
      if (FStop) return;
      Seen = FGeneration;
      const std::function<void(int)>& Chunk = *FChunk;
      const int Chunks = FChunks;
      Lock.unlock();
      Work(Chunk, Chunks);
      Lock.lock();
      // The last worker to finish wakes Run.
      if (--FBusy == 0) FDone.notify_one();
    }
  }

  std::mutex FRunMutex, FMutex;
  std::condition_variable FWake, FDone;
  const std::function<void(int)>* FChunk = nullptr;
  int FChunks = 0;
  std::atomic<int> FNext{0};
  int FBusy = 0;
  unsigned long long FGeneration = 0;
  bool FStop = false;
  std::vector<std::thread> FThreads;
};

}  // namespace

void ForRows(int Rows, int Columns, const std::function<void(int, int)>& Work) {
  // Small jobs run in one call on the calling thread. For example, 100 x 200 = 20000 pixels is
  // below 32768.
  if (Rows <= RowsPerChunk || (long long)Rows * Columns < ParallelPixels || !TWorkers::Instance().Any()) {
    if (Rows > 0) Work(0, Rows - 1);
    return;
  }
  // Division rounded up: 100 rows give (100 + 15) / 16 = 7 chunks.
  const int Chunks = (Rows + RowsPerChunk - 1) / RowsPerChunk;
  // The last chunk is clipped to the picture: for Rows = 100, chunk 6 covers rows 96..99.
  TWorkers::Instance().Run(Chunks, [&](int I) { Work(I * RowsPerChunk, std::min(Rows, (I + 1) * RowsPerChunk) - 1); });
}

}  // namespace kalot::images::fast
