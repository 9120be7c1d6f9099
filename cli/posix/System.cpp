/*
 * Reaches the standard streams and input files through bare POSIX descriptors, with no buffer of
 * its own. SetUpStandardStreams has to run before other code opens a descriptor, or that one could
 * land on 0, 1 or 2 and pass for a standard stream. An Input borrows or opens its descriptor,
 * leaves a failure as text in error_, and reads onward with Read or over again with ReadAgain,
 * which counts from the start_ taken at construction.
 */
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>

#include "cli/Messages.h"
#include "cli/System.h"
#include "cli/posix/StandardStreams.h"

namespace corvuna::cli {
namespace {

bool g_started_closed[3] = {};

}  // namespace

bool posix::StartedClosed(int fd) { return fd >= 0 && fd <= 2 && g_started_closed[fd]; }

void SetUpStandardStreams() {
  // Ascending order matters: open takes the lowest free descriptor, so the ones below fd must be
  // filled first.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // /dev/null the wrong way round: every read or write fails with EBADF,
    // as it would on the closed descriptor. Being the lowest free one, it
    // takes fd's place.
    const int held = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    g_started_closed[fd] = true;
    // Should /dev/null fail to open for 0, the open made for 1 lands on 0, with the wrong access
    // for it, and is given back.
    if (held >= 0 && held != fd) close(held);
  }
}

bool WriteStandardOutput(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      error = ErrorText(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void WriteStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // Zero also ends the loop, which would otherwise spin on the same text.
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

Input::Input(const std::string& name) {
  const bool standard_input = name == "-";
  const int fd = standard_input ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = ErrorText(errno);
    return;
  }
  handle_ = fd;
  owned_ = !standard_input;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    // open accepts a directory for reading, so it is refused here; the descriptor is still closed
    // by the destructor.
    error_ = ErrorText(EISDIR);
  } else if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    start_ = lseek(fd, 0, SEEK_CUR);
  }
}

Input::~Input() {
  if (owned_) close(static_cast<int>(handle_));
}

bool Input::IsStandardOutput() const {
  const int fd = static_cast<int>(handle_);
  struct stat input {};
  struct stat output {};
  if (fstat(fd, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0) return false;
  if (!S_ISREG(input.st_mode) || input.st_dev != output.st_dev || input.st_ino != output.st_ino) {
    return false;
  }
  // Input already at its end cannot feed on what is written: at 0 of 10 bytes this is true, at 10
  // of 10 false.
  return lseek(fd, 0, SEEK_CUR) < input.st_size;
}

std::ptrdiff_t Input::Read(std::span<char> buffer) {
  while (true) {
    const ssize_t got = read(static_cast<int>(handle_), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = ErrorText(errno);
    return got;
  }
}

std::ptrdiff_t Input::ReadAgain(std::uint64_t offset, std::span<char> buffer) {
  if (start_ < 0) return -1;
  while (true) {
    // pread leaves the descriptor's position alone, so the next Read goes on where the last one
    // stopped.
    const ssize_t got = pread(static_cast<int>(handle_), buffer.data(), buffer.size(),
                              start_ + static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

std::string_view SystemHelp() {
  return "Examples:\n"
         "  printf 'a b&c' | corvuna-cli encode --type string    # a+b%26c\n"
         "  corvuna-cli encode -t raw photo.jpg | corvuna-cli decode | cmp - photo.jpg\n";
}

std::string_view ManualPointer() { return "Full documentation: man corvuna-cli\n"; }

int CharacterWidth(char32_t character) {
  // The C library's widths, those of the Unicode standard, whatever the
  // user's locale.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 == locale_t{}) return character < 0x20 || character == 0x7F ? -1 : 1;
  // wcwidth follows the current locale; uselocale swaps it for this thread alone, and it is put
  // back below.
  const locale_t before = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(character));
  uselocale(before);
  return width;
}

}  // namespace corvuna::cli
