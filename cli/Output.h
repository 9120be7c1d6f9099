// Where corvuna-cli's output goes, and how the FILE of -o is put in place.
// Until Commit, FILE is untouched; a failed or interrupted run leaves it as
// it was and no temporary file behind. What replaces FILE keeps what FILE
// had (its owner, group, mode and the rest the system keeps with a file),
// or FILE is written in place; and FILE is replaced only where the user may
// write it. Each system's way is told where it is built (cli/posix/,
// cli/windows/).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvuna::cli {

// What a system's way of writing FILE gives Output (cli/posix/Output.cpp,
// cli/windows/Output.cpp).
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Opens FILE for the output; false, having said why, when it cannot be.
  virtual bool Open(const std::string& path) = 0;
  // False, having said why, when the bytes cannot be written.
  virtual bool Write(std::string_view bytes) = 0;
  // Puts the output in place; false, having said why, when it cannot.
  virtual bool Commit() = 0;
};

// The system's way, not opened yet.
std::unique_ptr<OutputFile> MakeOutputFile();

class Output {
 public:
  Output();
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Standard output without a path; false, having said why, when the
  // output cannot be made.
  bool Open(const std::optional<std::string>& path);
  // False, having said why, when the bytes cannot be written.
  bool Write(std::string_view bytes);
  // Puts the output in place; false, having said why, when it cannot.
  bool Commit();

 private:
  std::unique_ptr<OutputFile> file_;  // none for standard output
};

}  // namespace corvuna::cli
