/*
 * Reads a program's arguments against its option table and runs it, turning every failure into one
 * line on standard error. RunProgram drives the rest: ParseCommandLine applies each option's
 * callback in the order the options appear and stops at the first help or version request, so all
 * options are applied before Run starts. BadOption and ParseInt, called from option callbacks or
 * from Run, throw EUsageError, which RunProgram maps to status 2; any other std::exception maps to
 * status 1.
 */
#include "CommandLine.h"

#include <charconv>
#include <iostream>
#include <optional>

#include <kalot/Version.h>

namespace kalot::programs {

namespace {

const TCommandOption* FindOption(std::span<const TCommandOption> Options, std::string_view Name) {
  for (const TCommandOption& O : Options)
    if (O.Name == Name) return &O;
  return nullptr;
}

// Messages of failures may span lines (a parser's context); the report is one line.
std::string OneLine(std::string Message) {
  for (char& C : Message)
    if (C == '\n' || C == '\r') C = ' ';
  return Message;
}

}  // namespace

std::string Quote(std::string_view Text) {
  // Built from the string side: GCC 12 warns falsely about "text" + std::string.
  std::string S(1, '\'');
  S.append(Text);
  S += '\'';
  return S;
}

void BadOption(std::string_view Option, std::string_view What) {
  std::string Message(Option);
  Message += ": ";
  Message += What;
  throw EUsageError(Message);
}

TProgramRequest ParseCommandLine(std::span<const std::string_view> Args, std::span<const TCommandOption> Options,
                                 const std::function<void(std::string_view)>& Positional) {
  for (size_t I = 0; I < Args.size(); ++I) {
    std::string_view Name = Args[I];
    // A lone "-" is passed on as an argument rather than read as an option.
    if (!Name.starts_with("-") || Name == "-") {
      if (!Positional) BadOption(Name, "unexpected argument");
      Positional(Name);
      continue;
    }
    std::optional<std::string_view> Inline;
    // Only long options split at '=': "--size=3" gives the name "--size" and the value "3",
    // "--size=" gives an empty value, while "-s=3" is looked up whole as a name.
    if (const size_t Eq = Name.find('='); Name.starts_with("--") && Eq != std::string_view::npos) {
      Inline = Name.substr(Eq + 1);
      Name = Name.substr(0, Eq);
    }
    const bool Help = Name == "--help" || Name == "-h", Version = Name == "--version";
    // "--help=x" is refused rather than answered.
    if ((Help || Version) && Inline) BadOption(Name, "takes no value");
    if (Help) return prHelp;
    if (Version) return prVersion;
    const TCommandOption* Option = FindOption(Options, Name);
    if (!Option) BadOption(Name, "unknown option");
    if (!Option->TakesValue) {
      if (Inline) BadOption(Name, "takes no value");
      Option->Apply({});
    } else if (Inline) {
      Option->Apply(*Inline);
    } else {
      // The next argument is taken as the value even when it starts with "-", so "--out -" gives
      // "-".
      if (I + 1 >= Args.size()) BadOption(Name, "missing value");
      Option->Apply(Args[++I]);
    }
  }
  return prRun;
}

int ParseInt(std::string_view Option, std::string_view Text, int Min, int Max) {
  int Value = 0;
  auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // from_chars takes a leading minus but no plus sign or blanks; "12x" stops before the end and a
  // number past int's range sets an error, so both are reported as not a number.
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size())
    BadOption(Option, Quote(Text) + " is not a number");
  // ParseInt("--size", "5000", 1, 4096) throws "--size: 5000 is out of range 1 to 4096".
  if (Value < Min || Value > Max)
    BadOption(Option, std::to_string(Value) + " is out of range " + std::to_string(Min) + " to " + std::to_string(Max));
  return Value;
}

int RunProgram(const TProgram& Program, int argc, char** argv) {
  // argv[0], the program's own path, is not an argument.
  const std::vector<std::string_view> Args(argv + 1, argv + argc);
  try {
    switch (ParseCommandLine(Args, Program.Options, Program.Positional)) {
      case prHelp: std::cout << Program.Usage; return 0;
      case prVersion: std::cout << Program.Name << ' ' << VersionString << '\n'; return 0;
      case prRun: break;
    }
    Program.Run();
    return 0;
  } catch (const EUsageError& E) {
    std::cerr << Program.Name << ": " << E.what();
    if (Program.UsageAfterError) std::cerr << '\n' << Program.Usage;
    else std::cerr << " (see --help)\n";
    return 2;
  } catch (const std::exception& E) {
    std::cerr << Program.Name << ": " << OneLine(E.what()) << '\n';
    return 1;
  }
}

}  // namespace kalot::programs
