#include "cli/Options.h"

#include <string_view>

#include "cli/Messages.h"

namespace corvuna::cli {
namespace {

struct Raw {
  std::optional<std::string> type;
  std::optional<std::string> output;
  std::vector<std::string> words;
  bool help = false;
  bool version = false;
};

// Reads an option's value: given inline (--name=VALUE, -xVALUE) or as the
// next argument. Returns what is wrong, if anything.
std::optional<std::string> Value(std::string_view name,
                                 std::optional<std::string_view> inline_value, int argc,
                                 char** argv, int& i, std::optional<std::string>& into) {
  if (into) return std::string(name) + " given twice";
  if (inline_value) {
    into = std::string(*inline_value);
  } else if (i + 1 < argc) {
    into = std::string(argv[++i]);
  } else {
    return std::string(name) + " needs a value";
  }
  if (into->empty()) return std::string(name) + " needs a value, not an empty one";
  return std::nullopt;
}

// The value in argument after prefix, when argument starts with it.
std::optional<std::string_view> After(std::string_view argument, std::string_view prefix) {
  if (!argument.starts_with(prefix)) return std::nullopt;
  return argument.substr(prefix.size());
}

std::variant<Raw, std::string> Read(int argc, char** argv) {
  Raw raw;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::optional<std::string> problem;
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      raw.words.emplace_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "-h" || argument == "--help") {
      raw.help = true;
    } else if (argument == "-V" || argument == "--version") {
      raw.version = true;
    } else if (argument == "--type" || argument == "-t") {
      problem = Value("--type", std::nullopt, argc, argv, i, raw.type);
    } else if (const auto type = argument.starts_with("--type=") ? After(argument, "--type=")
                                                                 : After(argument, "-t")) {
      problem = Value("--type", type, argc, argv, i, raw.type);
    } else if (argument == "--output" || argument == "-o") {
      problem = Value("--output", std::nullopt, argc, argv, i, raw.output);
    } else if (const auto output = argument.starts_with("--output=") ? After(argument, "--output=")
                                                                     : After(argument, "-o")) {
      problem = Value("--output", output, argc, argv, i, raw.output);
    } else {
      problem = "unknown option " + Quoted(argument);
    }
    if (problem) return *problem;
  }
  return raw;
}

}  // namespace

std::variant<Options, std::string> ParseArguments(int argc, char** argv) {
  auto read = Read(argc, argv);
  if (auto* problem = std::get_if<std::string>(&read)) return *problem;
  Raw& raw = std::get<Raw>(read);
  Options options;
  options.help = raw.help;
  options.version = raw.version;
  if (options.help || options.version) return options;
  if (raw.words.empty()) return std::string("say encode or decode");
  const std::string command = raw.words.front();
  options.inputs.assign(raw.words.begin() + 1, raw.words.end());
  if (options.inputs.empty()) options.inputs.push_back("-");
  options.output = raw.output;
  if (command == "decode") {
    if (raw.type) return std::string("--type is for encode");
    options.operation = Operation::kDecode;
  } else if (command == "encode") {
    const std::string type = raw.type.value_or("url");
    if (type == "url") {
      options.operation = Operation::kEncodeUrl;
    } else if (type == "string") {
      options.operation = Operation::kEncodeString;
    } else if (type == "raw") {
      options.operation = Operation::kEncodeRaw;
    } else {
      return "--type is url, string or raw, not " + Quoted(type);
    }
  } else {
    return "unknown command " + Quoted(command) + " (encode or decode)";
  }
  return options;
}

}  // namespace corvuna::cli
