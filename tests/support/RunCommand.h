#pragma once
// Runs one of the project's programs as a separate process and collects its exit status and
// output, optionally under a file size limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

struct TCommandRun {
  int Status = -1;  // the exit status; -1 when ended by a signal
  std::string Out, Err;
};

inline std::string ReadWholeFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The program in the build tree: "tools/kalot-form", "tester/KalotTester".
inline std::string BuiltProgram(const std::string& Path) { return std::string(KALOT_BINARY_DIR) + "/" + Path; }

// Runs Program with Args; with a FileSizeLimit (in 512-byte blocks, as ulimit -f counts them)
// through sh -c 'ulimit -f N; exec ...'.
inline TCommandRun RunCommand(const std::string& Program, const std::vector<std::string>& Args, int FileSizeLimit = 0) {
  const std::filesystem::path Dir(testing::TempDir());
  const std::string Tag = std::to_string(getpid());
  const std::string Out = (Dir / ("run_" + Tag + ".stdout")).string(),
                    Err = (Dir / ("run_" + Tag + ".stderr")).string();
  std::vector<std::string> Line;
  if (FileSizeLimit > 0)
    Line = {"/bin/sh", "-c", "ulimit -f " + std::to_string(FileSizeLimit) + "; exec \"$0\" \"$@\""};
  Line.push_back(Program);
  Line.insert(Line.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (std::string& A : Line) Argv.push_back(A.data());
  Argv.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t Pid = 0;
  TCommandRun R;
  const int Error = posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Error != 0) {
    ADD_FAILURE() << "cannot run " << Argv[0] << ": " << std::strerror(Error);
    return R;
  }
  int Status = 0;
  waitpid(Pid, &Status, 0);
  R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  R.Out = ReadWholeFile(Out);
  R.Err = ReadWholeFile(Err);
  std::filesystem::remove(Out);
  std::filesystem::remove(Err);
  return R;
}
