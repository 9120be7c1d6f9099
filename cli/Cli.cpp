#include "cli/Cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Converter.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "codec/UURIEncode.h"

namespace corvuna::cli {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 17;  // in and out stay in the cache
constexpr int kFailed = 1;
constexpr int kMisused = 2;

constexpr char kHelp[] =
    "Usage: corvuna-cli encode [--type url|string|raw] [-o FILE] [FILE...]\n"
    "       corvuna-cli decode [-o FILE] [FILE...]\n"
    "Percent-encode or decode files, or standard input (no FILE, or -), to standard\n"
    "output or FILE, as the Corvuna window does.\n"
    "\n"
    "  encode       every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX\n"
    "  -t, --type url     (the default, as in the window) put http:// in front\n"
    "                     unless the input begins with it\n"
    "  -t, --type string  as url without http://, and a space becomes + (%20 in url)\n"
    "  -t, --type raw     escapes and nothing else: decode gives back the very bytes\n"
    "  decode       each %XX becomes its byte; + stays +; a % without two hex\n"
    "               digits is an error. The bytes are written as they are, even\n"
    "               where they are not UTF-8 (the window shows U+FFFD there).\n"
    "  -o, --output FILE  write FILE, replacing it only when all went well\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "Line breaks are bytes like any other; nothing is added at the end.\n"
    "Examples:\n"
    "  printf 'a b&c' | corvuna-cli encode --type string    # a+b%26c\n"
    "  corvuna-cli encode -t raw photo.jpg | corvuna-cli decode | cmp - photo.jpg\n";

// Writes text to standard output; false, having said why, when it cannot.
bool Print(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      Say("write error: " + ErrorText(errno));
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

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

// How converting an input went.
enum class Outcome {
  kConverted,
  kUnreadable,  // said why; the other inputs go on
  kStopped,     // a malformed escape or a write error, said: the run ends
};

Outcome ConvertInput(const std::string& name, Operation operation, Output& output,
                     std::vector<char>& block) {
  const bool standard_input = name == "-";
  const std::string shown = standard_input ? "(standard input)" : Quoted(name);
  const int fd = standard_input ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Say(shown + ": " + ErrorText(errno));
    return Outcome::kUnreadable;
  }
  struct Closer {
    int fd;
    bool owned;
    ~Closer() {
      if (owned) close(fd);
    }
  } closer{fd, !standard_input};
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    Say(shown + ": " + ErrorText(EISDIR));
    return Outcome::kUnreadable;
  }
  const off_t start = lseek(fd, 0, SEEK_CUR);
  Converter converter(operation, block.size());
  const auto bad_escape = [&] {
    const std::uint64_t at = converter.BadEscapeAt();
    const auto place = start < 0 ? std::nullopt : LineAndColumn(fd, start, at);
    Say(shown + (place ? ":" + *place : std::string()) + ": byte " + std::to_string(at) + ": " +
        std::string(kInvalidEscapeMessage));
    return Outcome::kStopped;
  };
  while (true) {
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Say(shown + ": " + ErrorText(errno));
      return Outcome::kUnreadable;
    }
    if (got == 0) break;
    const auto converted =
        converter.Convert(std::string_view(block.data(), static_cast<std::size_t>(got)));
    if (!converted) return bad_escape();
    if (!output.Write(*converted)) return Outcome::kStopped;
  }
  const auto end = converter.Finish();
  if (!end) return bad_escape();
  return output.Write(*end) ? Outcome::kConverted : Outcome::kStopped;
}

}  // namespace

int Run(int argc, char** argv) {
  const auto parsed = ParseArguments(argc, argv);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    Say(*problem + "\nTry 'corvuna-cli --help'.");
    return kMisused;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) return Print(kHelp) ? 0 : kFailed;
  if (options.version) return Print("corvuna-cli " CORVUNA_VERSION "\n") ? 0 : kFailed;
  Output output;
  if (!output.Open(options.output)) return kFailed;
  std::vector<char> block(kBlock);
  // As cat does, an input that cannot be read is said and the others go
  // on; then nothing replaces FILE.
  bool all_read = true;
  for (const std::string& input : options.inputs) {
    const Outcome outcome = ConvertInput(input, options.operation, output, block);
    if (outcome == Outcome::kStopped) return kFailed;
    all_read = all_read && outcome == Outcome::kConverted;
  }
  if (!all_read) return kFailed;
  return output.Commit() ? 0 : kFailed;
}

}  // namespace corvuna::cli
