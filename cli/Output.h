// Where corvuna-cli's output goes, and how the FILE of -o is put in place:
//
// - standard output, written as it comes;
// - what is not a regular file (a device, a FIFO, a socket, /dev/stdout and
//   the other names of open descriptors) is opened and written directly, as
//   sort -o writes it;
// - a regular file, a symbolic link followed to it, is written to a
//   temporary file beside it, which is synced, given the file's mode, owner
//   and group (as far as the process may set them), and renamed over it;
//   then the directory is synced. FILE is then the old file or the whole
//   new one, never part of either;
// - a regular file with other hard links, or one beside which no temporary
//   file can be made (a read-only directory, a name too long for the
//   temporary one), is written in place, and only once the whole output
//   exists in a temporary file (beside it, or in TMPDIR): its links then
//   keep naming it. Should that last copy fail, FILE is left part written,
//   and the message says so.
//
// Until Commit, FILE is untouched; the temporary file goes when the run
// fails, and when Ctrl+C, SIGTERM, SIGHUP or SIGPIPE ends the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvuna::cli {

class Output {
 public:
  Output() = default;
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
  enum class Mode { kStandardOutput, kDirect, kReplace, kInPlace };

  bool OpenTemporary(const std::string& directory, const std::string& name);
  bool CopyInPlace();
  void RemoveTemporary();
  // What to say of a failure of this output: its name and the error.
  void Failed(int error) const;

  Mode mode_ = Mode::kStandardOutput;
  int fd_ = 1;
  std::string path_;    // as given
  std::string target_;  // the file that takes the output, links followed
  std::string temporary_;
  bool existed_ = false;
};

}  // namespace corvuna::cli
