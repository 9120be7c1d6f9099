/*
 * Runs one command line from arguments to exit status. Run sets up the standard streams and hands
 * over to ConvertAll, which parses the arguments, answers help and version before any output is
 * opened, then sends the inputs in order through ConvertInput into one shared Output. Each input
 * is read block by block into a buffer they all reuse, converted and written at once. The Output
 * is committed only after every input was converted, so every earlier return leaves that step out.
 */
#include "cli/Cli.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Converter.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Place.h"
#include "cli/System.h"
#include "codec/UURIEncode.h"

namespace corvuna::cli {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 17;  // in and out stay in the cache
constexpr int kFailed = 1;
// Returned only for arguments that do not parse; every later failure gives kFailed.
constexpr int kMisused = 2;

constexpr char kHelp[] =
    "Usage: corvuna-cli encode [--type url|string|raw] [-o FILE] [FILE...]\n"
    "       corvuna-cli decode [--lenient [-v]] [-o FILE] [FILE...]\n"
    "Percent-encode or decode files, or standard input (no FILE, or -), to standard\n"
    "output or FILE, as the Corvuna window does.\n"
    "\n"
    "  encode       every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX\n"
    "  -t, --type url     (the default, as in the window) put http:// in front\n"
    "                     unless the input begins with it\n"
    "  -t, --type string  as url without http://, and a space becomes + (%20 in url)\n"
    "  -t, --type raw     escapes and nothing else: decode gives back the very bytes\n"
    "  decode       each %XX becomes its byte; + stays +; a % without two hex\n"
    "               digits is an error, and what came before it is written. The\n"
    "               bytes are written as they are, even where they are not UTF-8\n"
    "               (the window shows U+FFFD there).\n"
    "  --lenient          keep a % without two hex digits as it stands instead\n"
    "  -v, --verbose      with --lenient, say how many were kept\n"
    "  -o, --output FILE  write FILE, replacing it only when all went well, and\n"
    "                     only where you may write it\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "Line breaks are bytes like any other; nothing is added at the end.\n";

constexpr char kReportBugs[] = "\nReport bugs to: " CORVUNA_FEEDBACK_EMAIL "\n";

constexpr char kVersion[] = "corvuna-cli (Corvuna) " CORVUNA_VERSION
                            "\n"
                            "Copyright (C) " CORVUNA_COPYRIGHT
                            ".\n"
                            "License: proprietary; all rights reserved.\n";

// Writes text to standard output; false, having said why, when it cannot.
bool Print(std::string_view text) {
  std::string error;
  if (WriteStandardOutput(text, error)) return true;
  Say("write error: " + error);
  return false;
}

// How converting an input went.
enum class Outcome {
  kConverted,
  kUnreadable,  // said why; the other inputs go on
  kStopped,     // a malformed escape or a write error, said: the run ends
};

// Adds to kept_escapes rather than setting it, and only once the input has been read to its end,
// so an unreadable input counts nothing.
Outcome ConvertInput(const std::string& name, const Options& options, Output& output,
                     std::vector<char>& block, std::uint64_t& kept_escapes) {
  const std::string shown = name == "-" ? "(standard input)" : Quoted(name);
  Input input(name);
  if (!input.Error().empty()) {
    Say(shown + ": " + input.Error());
    return Outcome::kUnreadable;
  }
  // Converting a file into itself could feed the written bytes back in as input, without end.
  if (!options.output && input.IsStandardOutput()) {
    Say(shown + ": input file is output file");
    return Outcome::kUnreadable;
  }
  Converter converter(
      options.operation, block.size(),
      options.lenient ? ByteDecoder::Malformed::kKept : ByteDecoder::Malformed::kStops);
  // Everything decoded before a malformed escape is written, nothing after it.
  const auto write = [&](const Converter::Converted& converted) {
    if (!output.Write(converted.bytes)) return Outcome::kStopped;
    if (!converted.malformed) return Outcome::kConverted;
    const std::uint64_t at = converter.BadEscapeAt();
    // The place can be empty; then the name stands alone and the byte offset tells where.
    const auto place = LineAndColumn(input, at);
    SayAt((name == "-" ? "(standard input)" : Shown(name)) + (place ? ":" + *place : std::string()),
          std::string(kInvalidEscapeMessage) + " (at byte offset " + std::to_string(at) + ")");
    return Outcome::kStopped;
  };
  while (true) {
    const std::ptrdiff_t got = input.Read(block);
    // Negative is a read error, zero the end. After an error Finish is not called, so what the
    // converter still holds back is not written, though earlier blocks already were.
    if (got < 0) {
      Say(shown + ": " + input.Error());
      return Outcome::kUnreadable;
    }
    if (got == 0) break;
    const Outcome outcome =
        write(converter.Convert(std::string_view(block.data(), static_cast<std::size_t>(got))));
    if (outcome != Outcome::kConverted) return outcome;
  }
  // The end can still add bytes or be malformed itself, as when the input's last bytes are %4, so
  // it takes the same path as a block. For an empty input this is the only write.
  const Outcome outcome = write(converter.Finish());
  kept_escapes += converter.KeptEscapes();
  return outcome;
}

int ConvertAll(int argc, char** argv) {
  const auto parsed = ParseArguments(argc, argv);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    Say(*problem + "\nTry 'corvuna-cli --help'.");
    return kMisused;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    return Print(kHelp + std::string(SystemHelp()) + kReportBugs + std::string(ManualPointer()))
               ? 0
               : kFailed;
  }
  if (options.version) return Print(kVersion) ? 0 : kFailed;
  Output output;
  // Opened before any input is read, so an output that cannot be opened fails before any
  // converting.
  if (!output.Open(options.output)) return kFailed;
  std::vector<char> block(kBlock);
  // As cat does, an input that cannot be read is said and the others go
  // on; then nothing replaces FILE.
  bool all_read = true;
  std::uint64_t kept_escapes = 0;
  for (const std::string& input : options.inputs) {
    const Outcome outcome = ConvertInput(input, options, output, block, kept_escapes);
    if (outcome == Outcome::kStopped) return kFailed;
    // Once false it stays false: with inputs a, missing, b, both a and b are converted, yet the
    // run ends with kFailed and no Commit.
    all_read = all_read && outcome == Outcome::kConverted;
  }
  if (options.verbose) {
    Say(std::to_string(kept_escapes) + (kept_escapes == 1
                                            ? " malformed escape kept as it stood"
                                            : " malformed escapes kept as they stood"));
  }
  if (!all_read) return kFailed;
  return output.Commit() ? 0 : kFailed;
}

}  // namespace

int Run(int argc, char** argv) {
  SetUpStandardStreams();
  try {
    // Unwinding destroys ConvertAll's locals, the Output among them, before the handler runs. Only
    // std::bad_alloc is caught here.
    return ConvertAll(argc, argv);
  } catch (const std::bad_alloc&) {
    // As GNU programs say it; by then the output's temporary file is gone
    // and FILE is as it was. Nothing here may need memory.
    WriteStandardError("corvuna-cli: memory exhausted\n");
    return kFailed;
  }
}

}  // namespace corvuna::cli
