// Start-up of KalotTester against a bare SDL program that shows a window of the same size, at
// scale 1 and at scale 2 (where the tester builds every button's images at load): the time
// from starting the process to its first presented frame, and the process's peak resident
// memory. Each iteration launches both programs once; it needs an X display
// (bench/startup/run.sh provides one). The counter "ratio" is the tester's median over the
// bare window's; cpu_ms and bare_cpu_ms are the medians of the processes' processor time.
// The time of the first frame is taken from outside the programs: a library preloaded into
// them (first_present.cpp) notes it and ends the process.
// With KALOT_TESTER_BEFORE naming another build of the tester (the one before a change),
// Before/After launches that build in place of the bare window: before and after in one run,
// "ratio" being after over before.
// With WAYLAND_DISPLAY set as well (run.sh starts a headless compositor when sway is
// installed), WaylandX11 compares the tester on our Wayland window system with the tester on
// X11 (SDL), and WaylandBare the tester on Wayland with a bare shared-memory client
// (bare_wayland_window.cpp); "rss_ratio" is the peak resident memory's. Programs run on X11
// are started without WAYLAND_DISPLAY.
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
  double CpuSeconds = 0;  // user and system time of the whole run
};

int64_t MonotonicNs() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec;
}

// A program to launch, and whether it runs on Wayland (else on X11).
struct TProgram {
  std::vector<std::string> Command;
  bool Wayland = false;
};

// Runs the program with its arguments until it reports its first present and ends.
bool Launch(const TProgram& What, TLaunch& Result, std::string& Error) {
  const std::vector<std::string>& Command = What.Command;
  const char* Program = Command.front().c_str();
  int Pipe[2];
  if (pipe(Pipe) != 0) return Error = "pipe failed", false;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<std::string> Env;
  // The scale settings of the desktop the bench runs on do not reach the programs.
  for (char** E = environ; *E; ++E) {
    const std::string Entry = *E;
    if (Entry.rfind("KALOT_SCALE=", 0) != 0 && Entry.rfind("GDK_SCALE=", 0) != 0 &&
        Entry.rfind("QT_SCALE_FACTOR=", 0) != 0 && Entry.rfind("LD_PRELOAD=", 0) != 0 &&
        (What.Wayland || Entry.rfind("WAYLAND_DISPLAY=", 0) != 0))
      Env.push_back(Entry);
  }
  Env.emplace_back("LD_PRELOAD=" FIRST_PRESENT_LIBRARY);
  std::vector<char*> EnvP;
  for (std::string& E : Env) EnvP.push_back(E.data());
  EnvP.push_back(nullptr);
  std::vector<char*> Argv;
  for (const std::string& A : Command) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);

  const int64_t Start = MonotonicNs();
  pid_t Pid;
  const int Spawned = posix_spawn(&Pid, Program, &Actions, nullptr, Argv.data(), EnvP.data());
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
  const auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
  Result.CpuSeconds = Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
  return true;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// The tester against a bare window of the same size, launched in turns (bare first in even
// iterations, the tester first in odd ones) so that both meet the same load on the machine.
// The iteration time is the tester's; the counters give both medians and their ratio.
void Startup(benchmark::State& State, const TProgram& Bare, const TProgram& Tester) {
  if ((Bare.Wayland || Tester.Wayland) && !std::getenv("WAYLAND_DISPLAY")) {
    State.SkipWithError(
        "no Wayland compositor (WAYLAND_DISPLAY is not set; run.sh starts one where sway is installed)");
    return;
  }
  std::vector<double> BareTimes, TesterTimes, BareCpu, TesterCpu;
  long PeakRssKb = 0, BarePeakRssKb = 0;
  for (auto _ : State) {
    TLaunch B, T;
    std::string Error;
    const bool TesterFirst = TesterTimes.size() % 2 == 1;
    const bool Ok = TesterFirst ? Launch(Tester, T, Error) && Launch(Bare, B, Error)
                                : Launch(Bare, B, Error) && Launch(Tester, T, Error);
    if (!Ok) {
      State.SkipWithError(Error.c_str());
      return;
    }
    State.SetIterationTime(T.Seconds);
    BareTimes.push_back(B.Seconds);
    TesterTimes.push_back(T.Seconds);
    BareCpu.push_back(B.CpuSeconds);
    TesterCpu.push_back(T.CpuSeconds);
    PeakRssKb = std::max(PeakRssKb, T.PeakRssKb);
    BarePeakRssKb = std::max(BarePeakRssKb, B.PeakRssKb);
  }
  const double BareMedian = Median(BareTimes), TesterMedian = Median(TesterTimes);
  State.counters["median_ms"] = TesterMedian * 1e3;
  State.counters["bare_median_ms"] = BareMedian * 1e3;
  State.counters["ratio"] = TesterMedian / BareMedian;
  // Processor time is less swayed by other work on the machine than the time to the frame.
  State.counters["cpu_ms"] = Median(TesterCpu) * 1e3;
  State.counters["bare_cpu_ms"] = Median(BareCpu) * 1e3;
  State.counters["peak_rss_MB"] = double(PeakRssKb) / 1024.0;
  State.counters["bare_peak_rss_MB"] = double(BarePeakRssKb) / 1024.0;
  State.counters["rss_ratio"] = BarePeakRssKb > 0 ? double(PeakRssKb) / double(BarePeakRssKb) : 0.0;
}

constexpr int Launches = 40;

// At scale 1 the tester finds its scale as a user's start does (Xvfb's density gives 1), so
// that the look-up is measured too.
const TProgram Bare1{{BARE_SDL_WINDOW}}, Tester1{{KALOT_TESTER}};
const TProgram Bare2{{BARE_SDL_WINDOW, "272", "436"}}, Tester2{{KALOT_TESTER, "--scale", "2"}};
const TProgram TesterWayland{{KALOT_TESTER}, true}, BareWayland{{BARE_WAYLAND_WINDOW}, true};

}  // namespace

BENCHMARK_CAPTURE(Startup, Scale1, Bare1, Tester1)
    ->UseManualTime()
    ->Iterations(Launches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, Scale2, Bare2, Tester2)
    ->UseManualTime()
    ->Iterations(Launches)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Startup, WaylandX11, Tester1, TesterWayland)
    ->UseManualTime()
    ->Iterations(Launches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, WaylandBare, BareWayland, TesterWayland)
    ->UseManualTime()
    ->Iterations(Launches)
    ->Unit(benchmark::kMillisecond);

[[maybe_unused]] static const bool BeforeAfterRegistered = [] {
  const char* Before = std::getenv("KALOT_TESTER_BEFORE");
  if (!Before || !*Before) return false;
  benchmark::RegisterBenchmark("Startup/BeforeAfter", Startup, TProgram{{Before}}, Tester1)
      ->UseManualTime()
      ->Iterations(Launches)
      ->Unit(benchmark::kMillisecond);
  return true;
}();
