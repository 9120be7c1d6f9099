#include "cli/Cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Converter.h"
#include "codec/UURIEncode.h"

namespace corvuna::cli {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 17;  // in and out stay in the cache
constexpr int kFailed = 1;
constexpr int kMisused = 2;

constexpr char kHelp[] =
    "Usage: corvuna-cli encode [--type url|string] [-o FILE] [FILE...]\n"
    "       corvuna-cli decode [-o FILE] [FILE...]\n"
    "Percent-encode or decode files, or standard input (no FILE, or -), to standard\n"
    "output or FILE, as the Corvuna window does.\n"
    "\n"
    "  encode       every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX\n"
    "  -t, --type url     (the default, as in the window) put http:// in front\n"
    "                     unless the input begins with it\n"
    "  -t, --type string  write a space as +\n"
    "  decode       each %XX becomes its byte; + stays +; a % without two hex\n"
    "               digits is an error. The bytes are written as they are, even\n"
    "               where they are not UTF-8 (the window shows U+FFFD there).\n"
    "  -o, --output FILE  write FILE, replacing it only when all went well\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "Line breaks are bytes like any other; nothing is added at the end.\n"
    "Examples:\n"
    "  printf 'a b&c' | corvuna-cli encode --type string    # a+b%26c\n"
    "  corvuna-cli decode query.txt -o query.decoded\n";

void Say(std::string_view line) {
  std::string text = "corvuna-cli: ";
  text += line;
  text += '\n';
  static_cast<void>(!write(STDERR_FILENO, text.data(), text.size()));
}

int Misused(std::string_view problem) {
  Say(std::string(problem) + "\nTry 'corvuna-cli --help'.");
  return kMisused;
}

std::string ErrorText(int error) { return std::strerror(error); }

struct Options {
  std::optional<Operation> operation;
  bool decoding = false;
  std::optional<std::string> type;
  std::optional<std::string> output;
  std::vector<std::string> inputs;
  bool help = false;
  bool version = false;
};

// Parses the arguments; options may stand before or after the files, and
// "--" ends them. Returns the exit status of a misuse, or nothing.
std::optional<int> Parse(int argc, char** argv, Options& options) {
  std::vector<std::string> words;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto value = [&](std::string_view name, std::string_view inline_value,
                           std::optional<std::string>& into) -> std::optional<int> {
      if (into) return Misused(std::string(name) + " given twice");
      if (!inline_value.empty()) {
        into = std::string(inline_value);
      } else if (i + 1 < argc) {
        into = std::string(argv[++i]);
      } else {
        return Misused(std::string(name) + " needs a value");
      }
      return std::nullopt;
    };
    std::optional<int> misuse;
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      words.emplace_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "-V" || argument == "--version") {
      options.version = true;
    } else if (argument == "--type" || argument.starts_with("--type=")) {
      misuse =
          value("--type", argument.substr(std::min(argument.size(), std::size_t{7})), options.type);
    } else if (argument.starts_with("-t")) {
      misuse = value("--type", argument.substr(2), options.type);
    } else if (argument == "--output" || argument.starts_with("--output=")) {
      misuse = value("--output", argument.substr(std::min(argument.size(), std::size_t{9})),
                     options.output);
    } else if (argument.starts_with("-o")) {
      misuse = value("--output", argument.substr(2), options.output);
    } else {
      misuse = Misused("unknown option " + std::string(argument));
    }
    if (misuse) return misuse;
  }
  if (options.help || options.version) return std::nullopt;
  if (words.empty()) return Misused("say encode or decode");
  const std::string command = words.front();
  options.inputs.assign(words.begin() + 1, words.end());
  if (options.inputs.empty()) options.inputs.push_back("-");
  if (command == "decode") {
    if (options.type) return Misused("--type is for encode");
    options.operation = Operation::kDecode;
  } else if (command == "encode") {
    const std::string type = options.type.value_or("url");
    if (type != "url" && type != "string") return Misused("--type is url or string, not " + type);
    options.operation = type == "url" ? Operation::kEncodeUrl : Operation::kEncodeString;
  } else {
    return Misused("unknown command " + command + " (encode or decode)");
  }
  return std::nullopt;
}

// Where the converted bytes go: standard output, or a temporary file beside
// the output FILE that takes its name only once everything has gone well.
class Output {
 public:
  // False, having said why, when the temporary file cannot be made.
  bool Open(const std::optional<std::string>& path) {
    if (!path) return true;
    path_ = *path;
    temporary_ = path_ + ".corvuna-XXXXXX";
    const int fd = mkstemp(temporary_.data());
    if (fd < 0) {
      Say(path_ + ": " + ErrorText(errno));
      temporary_.clear();
      return false;
    }
    fd_ = fd;
    // mkstemp makes the file private; give it the mode a new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    return true;
  }

  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        if (errno == EPIPE && temporary_.empty()) {
          // The reader went away (| head): end as a pipe's writer does, quietly.
          std::signal(SIGPIPE, SIG_DFL);
          std::raise(SIGPIPE);
        }
        Say((temporary_.empty() ? std::string("write error") : path_) + ": " + ErrorText(errno));
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  // Puts the output in place; false, having said why, when it cannot.
  bool Commit() {
    if (temporary_.empty()) return true;
    const bool done = fsync(fd_) == 0 && close(fd_) == 0;
    const int error = errno;
    fd_ = -1;
    if (!done || rename(temporary_.c_str(), path_.c_str()) != 0) {
      Say(path_ + ": " + ErrorText(done ? errno : error));
      return false;
    }
    temporary_.clear();
    return true;
  }

  ~Output() {
    if (temporary_.empty()) return;
    if (fd_ >= 0) close(fd_);
    unlink(temporary_.c_str());
  }

 private:
  int fd_ = STDOUT_FILENO;
  std::string path_;
  std::string temporary_;
};

// Where the byte at offset from start stands in the regular file fd, as
// "LINE:COLUMN" counted from 1 as editors count them (a line ends with LF);
// nothing for a pipe or a device, which cannot be read again. Only a failed
// run pays for it.
std::optional<std::string> LineAndColumn(int fd, off_t start, std::uint64_t offset) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::uint64_t line = 1;
  std::uint64_t line_start = 0;
  char buffer[1 << 16];
  for (std::uint64_t read_so_far = 0; read_so_far < offset;) {
    const std::size_t wanted = std::min<std::uint64_t>(sizeof buffer, offset - read_so_far);
    const ssize_t got = pread(fd, buffer, wanted, start + static_cast<off_t>(read_so_far));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    const char* end = buffer + got;
    for (const char* p = buffer;
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
         nullptr;
         ++p) {
      ++line;
      line_start = read_so_far + static_cast<std::uint64_t>(p - buffer) + 1;
    }
    read_so_far += static_cast<std::uint64_t>(got);
  }
  return std::to_string(line) + ":" + std::to_string(offset - line_start + 1);
}

// Converts one input to the output; false, having said why, on failure.
bool ConvertInput(const std::string& name, Operation operation, Output& output,
                  std::vector<char>& block) {
  const bool standard_input = name == "-";
  const std::string shown = standard_input ? "(standard input)" : name;
  const int fd = standard_input ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Say(shown + ": " + ErrorText(errno));
    return false;
  }
  const auto close_input = [&] {
    if (!standard_input) close(fd);
  };
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    Say(shown + ": " + ErrorText(EISDIR));
    close_input();
    return false;
  }
  const off_t start = lseek(fd, 0, SEEK_CUR);
  Converter converter(operation, block.size());
  const auto bad_escape = [&] {
    const std::uint64_t at = converter.BadEscapeAt();
    const auto place = start < 0 ? std::nullopt : LineAndColumn(fd, start, at);
    Say(shown + (place ? ":" + *place : std::string()) + ": byte " + std::to_string(at) + ": " +
        std::string(kInvalidEscapeMessage));
    close_input();
    return false;
  };
  while (true) {
    const ssize_t read_bytes = read(fd, block.data(), block.size());
    if (read_bytes < 0 && errno == EINTR) continue;
    if (read_bytes < 0) {
      Say(shown + ": " + ErrorText(errno));
      close_input();
      return false;
    }
    if (read_bytes == 0) break;
    const auto converted =
        converter.Convert(std::string_view(block.data(), static_cast<std::size_t>(read_bytes)));
    if (!converted) return bad_escape();
    if (!output.Write(*converted)) {
      close_input();
      return false;
    }
  }
  close_input();
  const auto end = converter.Finish();
  if (!end) return bad_escape();
  return output.Write(*end);
}

}  // namespace

int Run(int argc, char** argv) {
  Options options;
  if (const auto misuse = Parse(argc, argv, options)) return *misuse;
  if (options.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("corvuna-cli " CORVUNA_VERSION);
    return 0;
  }
  Output output;
  if (!output.Open(options.output)) return kFailed;
  std::vector<char> block(kBlock);
  for (const std::string& input : options.inputs) {
    if (!ConvertInput(input, *options.operation, output, block)) return kFailed;
  }
  return output.Commit() ? 0 : kFailed;
}

}  // namespace corvuna::cli
