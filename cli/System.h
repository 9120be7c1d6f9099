// What corvuna-cli needs of the operating system besides its output
// (Output.h): its standard streams, its inputs, and how wide a character is
// on a terminal. cli/posix/ implements it for Linux and cli/windows/ for
// Windows, one of them chosen at build time; the rest of cli/ is the same
// on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvuna::cli {

// First of all: a standard stream that the program was started without
// stays one that fails every use, as a closed one does, and no file of
// ours ever takes its place.
void SetUpStandardStreams();

// Writes all of bytes to standard output; false, with why in error, when
// it cannot.
bool WriteStandardOutput(std::string_view bytes, std::string& error);
// Writes text to standard error as well as it can.
void WriteStandardError(std::string_view text);

// An input to convert: a file by name, or standard input for "-".
class Input {
 public:
  explicit Input(const std::string& name);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Why the input cannot be read; empty while it can.
  const std::string& Error() const { return error_; }
  // Whether this input is the very file standard output writes to, and not
  // read to its end yet: converting it would read its own output back
  // without end, as cat refuses to.
  bool IsStandardOutput() const;
  // Up to buffer.size() bytes: how many, 0 at the end, -1 with Error() set.
  std::ptrdiff_t Read(std::span<char> buffer);
  // What the input gave from where it started, read again at offset, for
  // the place of a malformed escape: how many bytes, or -1 where it cannot
  // be read again (a pipe).
  std::ptrdiff_t ReadAgain(std::uint64_t offset, std::span<char> buffer);

 private:
  std::intptr_t handle_ = -1;  // a descriptor, or a Windows handle
  bool owned_ = false;
  std::int64_t start_ = -1;  // where it started, when it can be read again
  std::string error_;
};

// What --help shows after the options: examples in this system's shell,
// and what holds of files and streams on it.
std::string_view SystemHelp();
// Where --help ends: the manual page, where there is one.
std::string_view ManualPointer();

// The columns a character takes on a terminal: 1, 2 for a wide one, 0 for
// one that joins the one before; -1 for a control character.
int CharacterWidth(char32_t character);

}  // namespace corvuna::cli
