// The programs' command-line reader: options with values in either spelling, flags, positional
// arguments, --help and --version, and the messages of mistakes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"

using namespace kalot::programs;

namespace {

// Reads Args with a value option --name, a flag --flag and positional arguments (when
// Positional), and describes what was applied: "name=V", "flag", "arg=V" in order.
struct TRead {
  TProgramRequest Request = prRun;
  std::vector<std::string> Applied;
  std::string Error;
};

TRead Read(std::vector<std::string_view> Args, bool Positional = true) {
  TRead R;
  const std::vector<TCommandOption> Options = {
      {"--name", true, [&R](std::string_view V) { R.Applied.push_back("name=" + std::string(V)); }},
      {"--flag", false, [&R](std::string_view) { R.Applied.push_back("flag"); }},
  };
  const auto Arg = [&R](std::string_view V) { R.Applied.push_back("arg=" + std::string(V)); };
  try {
    // Passing an empty std::function when Positional is false makes any bare argument a mistake,
    // which the "stray" case below relies on.
    R.Request = ParseCommandLine(Args, Options, Positional ? Arg : std::function<void(std::string_view)>());
  } catch (const EUsageError& E) {
    R.Error = E.what();
  }
  return R;
}

TEST(CommandLine, AppliesOptionsAndArgumentsInOrder) {
  // Traced: "a" and "-" are positional, "--name=y=z" splits at the first '=' only, "-12" is taken
  // as the value of --name although it starts with a dash, and "--name=" applies an empty value
  // rather than reporting a missing one.
  const TRead R = Read({"a", "--name", "x", "--flag", "--name=y=z", "-", "--name", "-12", "--name="});
  EXPECT_EQ(R.Error, "");
  EXPECT_EQ(R.Request, prRun);
  EXPECT_EQ(R.Applied, (std::vector<std::string>{"arg=a", "name=x", "flag", "name=y=z", "arg=-", "name=-12", "name="}));
}

TEST(CommandLine, HelpAndVersionEndTheWalk) {
  const struct {
    std::vector<std::string_view> Args;
    TProgramRequest Request;
    std::vector<std::string> Applied;
  } Cases[] = {
      {{"--flag", "--help", "--bogus"}, prHelp, {"flag"}},
      {{"-h"}, prHelp, {}},
      {{"a", "--version", "--name"}, prVersion, {"arg=a"}},
      {{"--name", "--help"}, prRun, {"name=--help"}},  // a value, however it looks
  };
  // The walk stops at --help or --version: the "--bogus" after --help raises no error, and the
  // "--name" after --version is not reported as missing its value.
  for (const auto& C : Cases) {
    const TRead R = Read(C.Args);
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(R.Request, C.Request);
    EXPECT_EQ(R.Applied, C.Applied);
  }
}

TEST(CommandLine, MistakesNameTheOptionOrArgument) {
  const struct {
    std::vector<std::string_view> Args;
    bool Positional;
    std::string Error;
  } Cases[] = {
      {{"--bogus"}, true, "--bogus: unknown option"},
      {{"--bogus=1"}, true, "--bogus: unknown option"},
      {{"-x"}, true, "-x: unknown option"},
      {{"--flag", "--name"}, true, "--name: missing value"},
      {{"--flag=1"}, true, "--flag: takes no value"},
      {{"--help=1"}, true, "--help: takes no value"},
      {{"--version=1"}, true, "--version: takes no value"},
      {{"--flag", "stray"}, false, "stray: unexpected argument"},
  };
  // Streaming C.Args[0] names the failing case in the test output.
  for (const auto& C : Cases) EXPECT_EQ(Read(C.Args, C.Positional).Error, C.Error) << C.Args[0];
}

TEST(CommandLine, WholeNumbersInARange) {
  // Both bounds are inclusive, so -7 and 7 are accepted.
  EXPECT_EQ(ParseInt("--n", "-7", -7, 7), -7);
  EXPECT_EQ(ParseInt("--n", "7", -7, 7), 7);
  const struct {
    std::string_view Text, Error;
  } Cases[] = {
      {"8", "--n: 8 is out of range -7 to 7"},
      {"", "--n: '' is not a number"},
      {"1x", "--n: '1x' is not a number"},
      {"+1", "--n: '+1' is not a number"},
      {"99999999999", "--n: '99999999999' is not a number"},
  };
  // A leading '+' is refused, and a number too large for an int is reported as not a number rather
  // than as out of range.
  for (const auto& C : Cases) {
    try {
      ParseInt("--n", C.Text, -7, 7);
      // ADD_FAILURE records the failure without leaving the loop, so every later case still runs.
      ADD_FAILURE() << "no error for " << C.Text;
    } catch (const EUsageError& E) {
      EXPECT_EQ(E.what(), C.Error);
    }
  }
}

}  // namespace
