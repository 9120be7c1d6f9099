// corvuna-cli's command line: the command, its type, the output and the
// inputs. Options may stand before or after the files; "--" ends them.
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
  bool help = false;
  bool version = false;
};

// The options, or what is wrong with the command line.
std::variant<Options, std::string> ParseArguments(int argc, char** argv);

}  // namespace corvuna::cli
