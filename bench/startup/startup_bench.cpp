// Start-up of KalotTester against a bare SDL program that shows a window of the same size:
// the time from starting the process to its first presented frame, and the process's peak
// resident memory. Each iteration launches the program once; it needs an X display
// (bench/startup/run.sh provides one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct TLaunch {
  double Seconds = 0;  // process start to first present
  long PeakRssKb = 0;  // ru_maxrss of the whole run
};

int64_t MonotonicNs() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec;
}

// Runs the program until it reports its first present and ends.
bool Launch(const char* Program, TLaunch& Result, std::string& Error) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return Error = "pipe failed", false;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E) Env.emplace_back(*E);
  Env.emplace_back("KALOT_EXIT_AFTER_FIRST_PRESENT=1");
  std::vector<char*> EnvP;
  for (std::string& E : Env) EnvP.push_back(E.data());
  EnvP.push_back(nullptr);
  char* Argv[] = {const_cast<char*>(Program), nullptr};

  const int64_t Start = MonotonicNs();
  pid_t Pid;
  const int Spawned = posix_spawn(&Pid, Program, &Actions, nullptr, Argv, EnvP.data());
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  if (Spawned != 0) {
    close(Pipe[0]);
    return Error = std::string("cannot start ") + Program, false;
  }
  std::string Output;
  char Buffer[256];
  for (ssize_t N; (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Output.append(Buffer, size_t(N));
  close(Pipe[0]);
  int Status = 0;
  rusage Usage{};
  wait4(Pid, &Status, 0, &Usage);
  long long Presented = 0;
  if (std::sscanf(Output.c_str(), "first-present %lld", &Presented) != 1 || !WIFEXITED(Status) ||
      WEXITSTATUS(Status) != 0)
    return Error = std::string(Program) + " did not report a presented frame (is DISPLAY set?)", false;
  Result.Seconds = double(Presented - Start) / 1e9;
  Result.PeakRssKb = Usage.ru_maxrss;
  return true;
}

void Startup(benchmark::State& State, const char* Program) {
  std::vector<double> Times;
  long PeakRssKb = 0;
  for (auto _ : State) {
    TLaunch L;
    std::string Error;
    if (!Launch(Program, L, Error)) {
      State.SkipWithError(Error.c_str());
      return;
    }
    State.SetIterationTime(L.Seconds);
    Times.push_back(L.Seconds);
    PeakRssKb = std::max(PeakRssKb, L.PeakRssKb);
  }
  std::sort(Times.begin(), Times.end());
  State.counters["median_ms"] = Times[Times.size() / 2] * 1e3;
  State.counters["peak_rss_MB"] = double(PeakRssKb) / 1024.0;
}

constexpr int Launches = 40;

}  // namespace

BENCHMARK_CAPTURE(Startup, BareSdlWindow, BARE_SDL_WINDOW)
    ->UseManualTime()
    ->Iterations(Launches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, KalotTester, KALOT_TESTER)
    ->UseManualTime()
    ->Iterations(Launches)
    ->Unit(benchmark::kMillisecond);
