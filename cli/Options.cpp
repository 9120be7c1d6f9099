/*
 * Turns the argument array into Options, or into one line of text saying what is wrong. Reader
 * walks the arguments once and gathers them in a Raw, checking only how each option is written;
 * the first problem ends the walk. ParseArguments then judges what the gathered pieces mean
 * together: which command was named, which options suit it, and what stands in for those left out.
 * Nothing is printed here, so the caller has to show the returned text.
 */
#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/Messages.h"

namespace corvuna::cli {
namespace {

enum class Name { kHelp, kVersion, kType, kOutput, kLenient, kVerbose };

struct KnownOption {
  Name name;
  std::string_view long_name;
  char short_name;  // or '\0'
  bool takes_value;
};

// The order shows in messages: "--ver" lists '--version' before '--verbose'. A new long name that
// shares a beginning with one here makes prefixes that worked before ambiguous.
constexpr std::array<KnownOption, 6> kKnownOptions = {{
    {Name::kHelp, "help", 'h', false},
    {Name::kVersion, "version", 'V', false},
    {Name::kType, "type", 't', true},
    {Name::kOutput, "output", 'o', true},
    {Name::kLenient, "lenient", '\0', false},
    {Name::kVerbose, "verbose", 'v', false},
}};

// The command line as written, not yet checked as a whole. The optionals tell "not given" from any
// given value, which both the "given twice" check and decode's refusal of --type rely on.
struct Raw {
  std::optional<std::string> type;
  std::optional<std::string> output;
  std::vector<std::string> words;
  bool lenient = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

// An option as getopt_long names it in its messages: in single quotes.
std::string AsGetoptShows(std::string_view option) {
  // A quote, line feed, tab or escape character inside plain single quotes would garble the
  // message, so such text goes through Quoted.
  return option.find_first_of("'\n\t\x1b") == std::string_view::npos
             ? "'" + std::string(option) + "'"
             : Quoted(option);
}

// The long option that written (what follows "--", before any "=") names:
// itself, or the one option it begins; what is wrong otherwise.
std::variant<const KnownOption*, std::string> LongOption(std::string_view written) {
  std::vector<const KnownOption*> begun;
  for (const KnownOption& option : kKnownOptions) {
    // An exact name wins at once, so an option stays reachable even if its name begins another's.
    if (option.long_name == written) return &option;
    if (option.long_name.starts_with(written)) begun.push_back(&option);
  }
  if (begun.size() == 1) return begun.front();
  if (begun.empty()) return "unrecognized option " + AsGetoptShows("--" + std::string(written));
  std::string problem =
      "option " + AsGetoptShows("--" + std::string(written)) + " is ambiguous; possibilities:";
  for (const KnownOption* option : begun)
    problem += " " + AsGetoptShows("--" + std::string(option->long_name));
  return problem;
}

class Reader {
 public:
  Reader(int argc, char** argv) : argc_(argc), argv_(argv) {}

  std::variant<Raw, std::string> Read() {
    // Once set, even a second "--" is a word: "encode -- -v" gives the words "encode" and "-v".
    bool options_ended = false;
    for (i_ = 1; i_ < argc_; ++i_) {
      const std::string_view argument = argv_[i_];
      std::optional<std::string> problem;
      if (options_ended || argument == "-" || !argument.starts_with('-')) {
        raw_.words.emplace_back(argument);
      } else if (argument == "--") {
        options_ended = true;
      } else if (argument.starts_with("--")) {
        problem = ReadLong(argument.substr(2));
      } else {
        problem = ReadShort(argument.substr(1));
      }
      if (problem) return *problem;
      // Help and the version are given at once, whatever follows.
      if (raw_.help || raw_.version) break;
    }
    return raw_;
  }

 private:
  std::optional<std::string> ReadLong(std::string_view written) {
    // Only the first "=" divides name from value, so "--output=a=b" gives "a=b". Without one,
    // substr takes the whole text.
    const std::size_t equals = written.find('=');
    const auto found = LongOption(written.substr(0, equals));
    if (const auto* problem = std::get_if<std::string>(&found)) return *problem;
    const KnownOption& option = *std::get<const KnownOption*>(found);
    if (equals == std::string_view::npos) return Take(option, std::nullopt, Form::kLong);
    if (!option.takes_value) {
      return "option " + AsGetoptShows("--" + std::string(option.long_name)) +
             " doesn't allow an argument";
    }
    return Take(option, written.substr(equals + 1), Form::kLong);
  }

  // One or more short options, the last of them perhaps with its value.
  std::optional<std::string> ReadShort(std::string_view letters) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const auto option =
          std::find_if(kKnownOptions.begin(), kKnownOptions.end(), [&](const KnownOption& known) {
            return known.short_name != '\0' && known.short_name == letters[k];
          });
      if (option == kKnownOptions.end())
        return "invalid option -- " + AsGetoptShows(std::string(1, letters[k]));
      // A letter that takes a value ends the group: in "-vofile", v is set and "file" goes to o,
      // while in "-vo" nothing is left and Value looks to the next argument.
      if (option->takes_value) {
        const std::string_view rest = letters.substr(k + 1);
        return Take(*option, rest.empty() ? std::nullopt : std::optional(rest), Form::kShort);
      }
      if (auto problem = Take(*option, std::nullopt, Form::kShort)) return problem;
      if (raw_.help || raw_.version) break;
    }
    return std::nullopt;
  }

  // How an option was written: "-o" or "--output".
  enum class Form { kShort, kLong };

  // Sets what option names, with its value: given, or the next argument.
  std::optional<std::string> Take(const KnownOption& option, std::optional<std::string_view> value,
                                  Form form) {
    switch (option.name) {
      case Name::kHelp:
        raw_.help = true;
        return std::nullopt;
      case Name::kVersion:
        raw_.version = true;
        return std::nullopt;
      case Name::kLenient:
        raw_.lenient = true;
        return std::nullopt;
      case Name::kVerbose:
        raw_.verbose = true;
        return std::nullopt;
      case Name::kType:
        return Value(option, form, value, raw_.type);
      case Name::kOutput:
        return Value(option, form, value, raw_.output);
    }
    return std::nullopt;
  }

  // Stores the value of an option that takes one. An absent value means the next argument is used,
  // whereas "--type=" is a present but empty one and is refused.
  std::optional<std::string> Value(const KnownOption& option, Form form,
                                   std::optional<std::string_view> value,
                                   std::optional<std::string>& into) {
    const std::string shown = "--" + std::string(option.long_name);
    if (into) return shown + " given twice";
    if (value) {
      into = std::string(*value);
    } else if (i_ + 1 < argc_) {
      // Advancing i_ here keeps Read from seeing the value again as a word or an option. It is
      // taken whatever it looks like: "-o -v" names the output "-v".
      into = std::string(argv_[++i_]);
    } else if (form == Form::kShort) {
      return "option requires an argument -- " + AsGetoptShows(std::string(1, option.short_name));
    } else {
      return "option " + AsGetoptShows(shown) + " requires an argument";
    }
    if (into->empty()) return shown + " needs a value, not an empty one";
    return std::nullopt;
  }

  int argc_;
  char** argv_;
  // Shared by Read, which steps through the arguments, and Value, which may consume one more.
  int i_ = 1;
  Raw raw_;
};

}  // namespace

std::variant<Options, std::string> ParseArguments(int argc, char** argv) {
  auto read = Reader(argc, argv).Read();
  if (auto* problem = std::get_if<std::string>(&read)) return *problem;
  Raw& raw = std::get<Raw>(read);
  Options options;
  options.help = raw.help;
  options.version = raw.version;
  // Comes before the checks below, so "--help" needs no command.
  if (options.help || options.version) return options;
  if (raw.words.empty()) return std::string("say encode or decode");
  const std::string command = raw.words.front();
  options.inputs.assign(raw.words.begin() + 1, raw.words.end());
  if (options.inputs.empty()) options.inputs.push_back("-");
  options.output = raw.output;
  options.verbose = raw.verbose;
  // Tested before the command is looked at, so "encode -v" gets this message, and "encode -v
  // --lenient" the one about --lenient.
  if (raw.verbose && !raw.lenient) return std::string("--verbose is for decode --lenient");
  if (command == "decode") {
    if (raw.type) return std::string("--type is for encode");
    options.operation = Operation::kDecode;
    options.lenient = raw.lenient;
  } else if (command == "encode") {
    if (raw.lenient) return std::string("--lenient is for decode");
    // The default is filled in only here, so that decode can refuse even an explicit "--type=url".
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
