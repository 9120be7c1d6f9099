// corvuna-cli's command line: the command, its type, the output and the
// inputs. Options are read as getopt_long reads them: before or after the
// files, short ones grouped (-hV), a value joined or next (-tstring, -t
// string, --type=string, --type string), long ones by any prefix that
// names one alone (--typ); "--" ends them. --help and --version win over
// whatever comes after them.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/Converter.h"

namespace corvuna::cli {

struct Options {
  Operation operation = Operation::kDecode;
  std::optional<std::string> output;
  std::vector<std::string> inputs;  // "-" for standard input
  bool lenient = false;             // decode: a malformed escape stays as it stands
  bool verbose = false;             // say how many it kept
  bool help = false;
  bool version = false;
};

// The options, or what is wrong with the command line.
std::variant<Options, std::string> ParseArguments(int argc, char** argv);

}  // namespace corvuna::cli
