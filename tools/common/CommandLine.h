#pragma once
// The command line of the project's programs: options as "--name value" or "--name=value",
// --help (-h) and --version, mistakes reported with exit status 2 and failures with 1.
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kalot::programs {

// A mistake on the command line. The message says what was wrong, naming the option or the
// argument; the program prints it with its own name.
class EUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// 'Text', for messages.
std::string Quote(std::string_view Text);

// Throws EUsageError "Option: What".
[[noreturn]] void BadOption(std::string_view Option, std::string_view What);

// One option a program accepts. A flag (TakesValue false) is applied with an empty value.
struct TCommandOption {
  std::string_view Name;  // "--size"
  bool TakesValue = false;
  std::function<void(std::string_view Value)> Apply;
};

enum TProgramRequest { prRun, prHelp, prVersion };

// Applies the options in order and hands every other argument to Positional (nullptr: none are
// accepted). The first --help, -h or --version ends the walk and is returned.
TProgramRequest ParseCommandLine(std::span<const std::string_view> Args, std::span<const TCommandOption> Options,
                                 const std::function<void(std::string_view)>& Positional);

// A whole number from Min to Max, or EUsageError naming the option.
int ParseInt(std::string_view Option, std::string_view Text, int Min, int Max);

struct TProgram {
  std::string_view Name;
  std::string_view Usage;
  // After a usage error: print the usage (short ones), or point to --help (long ones).
  bool UsageAfterError = true;
  std::vector<TCommandOption> Options;
  std::function<void(std::string_view)> Positional;
  // The work, once the command line is read; may still throw EUsageError.
  std::function<void()> Run;
};

// The whole of a program's main: reads the command line, answers --help and --version, runs
// the program and reports what went wrong on one line of standard error. Returns the exit
// status: 0, 1 for a failure, 2 for a usage error.
int RunProgram(const TProgram& Program, int argc, char** argv);

}  // namespace kalot::programs
