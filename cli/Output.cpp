#include "cli/Output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/Messages.h"

namespace corvuna::cli {
namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The temporary file's name, for the signal handler, which may touch
// nothing but a fixed buffer and a flag.
char g_temporary[4096];
volatile sig_atomic_t g_has_temporary = 0;

void RemoveTemporaryAndEnd(int signal) {
  if (g_has_temporary) unlink(g_temporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The signals that end the program remove the temporary file first; those
// that the program was started to ignore stay ignored.
void CatchEndingSignals() {
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction catcher {};
    catcher.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&catcher.sa_mask);
    sigaction(signal, &catcher, nullptr);
  }
}

// Holds the ending signals back while the temporary file's name changes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A name of a descriptor the program already has open (/dev/stdout, and
// /proc/self/fd/1 that it links to).
bool NamesDescriptor(const std::string& path) {
  return path == "/dev/stdout" || path == "/dev/stderr" || path == "/dev/stdin" ||
         path.starts_with("/dev/fd/") ||
         (path.starts_with("/proc/") && path.find("/fd/") != std::string::npos);
}

struct Resolved {
  std::string target;       // symbolic links followed
  bool descriptor = false;  // through the name of an open descriptor
};

Resolved Resolve(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (NamesDescriptor(at)) return {at, true};
    struct stat link {};
    if (lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    std::vector<char> to(static_cast<std::size_t>(link.st_size) + 2);
    const ssize_t length = readlink(at.c_str(), to.data(), to.size());
    if (length < 0 || static_cast<std::size_t>(length) >= to.size()) break;
    const std::string next(to.data(), static_cast<std::size_t>(length));
    at = next.starts_with('/') ? next : Directory(at) + "/" + next;
  }
  return {at, false};
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

Output::~Output() {
  if (fd_ > 2) close(fd_);
  RemoveTemporary();
}

void Output::Failed(int error) const {
  if (mode_ == Mode::kStandardOutput) {
    Say("write error: " + ErrorText(error));
  } else {
    Say(Quoted(path_) + ": " + ErrorText(error));
  }
}

bool Output::OpenTemporary(const std::string& directory, const std::string& prefix) {
  std::string name = directory + "/" + prefix + "XXXXXX";
  if (name.size() >= sizeof g_temporary) {
    errno = ENAMETOOLONG;
    return false;
  }
  const SignalsHeld held;
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  fd_ = fd;
  temporary_ = name;
  std::memcpy(g_temporary, name.c_str(), name.size() + 1);
  g_has_temporary = 1;
  return true;
}

void Output::RemoveTemporary() {
  if (temporary_.empty()) return;
  const SignalsHeld held;
  unlink(temporary_.c_str());
  temporary_.clear();
  g_has_temporary = 0;
}

bool Output::Open(const std::optional<std::string>& path) {
  if (!path) return true;
  path_ = *path;
  const Resolved resolved = Resolve(path_);
  target_ = resolved.target;
  struct stat status {};
  existed_ = stat(target_.c_str(), &status) == 0;
  if (resolved.descriptor || (existed_ && !S_ISREG(status.st_mode))) {
    mode_ = Mode::kDirect;
    const int truncate = existed_ && S_ISREG(status.st_mode) ? O_TRUNC : 0;
    fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC | truncate);
    if (fd_ < 0) Failed(errno);
    return fd_ >= 0;
  }
  CatchEndingSignals();
  const std::string directory = Directory(target_);
  const std::string prefix = Name(target_) + ".corvuna-";
  const bool linked = existed_ && status.st_nlink > 1;
  if (!linked && OpenTemporary(directory, prefix)) {
    mode_ = Mode::kReplace;
    return true;
  }
  // In place, once the whole output exists elsewhere: FILE must take it.
  mode_ = Mode::kInPlace;
  if (!existed_ && access(directory.c_str(), W_OK) != 0) {
    Say(Quoted(directory) + ": " + ErrorText(errno));
    return false;
  }
  if (existed_ && access(target_.c_str(), W_OK) != 0) {
    Failed(errno);
    return false;
  }
  if (OpenTemporary(directory, prefix) || OpenTemporary(TemporaryDirectory(), "corvuna-")) {
    return true;
  }
  Say(Quoted(TemporaryDirectory()) + ": " + ErrorText(errno));
  return false;
}

bool Output::Write(std::string_view bytes) {
  if (WriteAll(fd_, bytes.data(), bytes.size())) return true;
  Failed(errno);
  return false;
}

bool Output::Commit() {
  switch (mode_) {
    case Mode::kStandardOutput:
      return true;
    case Mode::kDirect: {
      const int fd = std::exchange(fd_, -1);
      if (close(fd) == 0) return true;
      Failed(errno);
      return false;
    }
    case Mode::kReplace:
      break;
    case Mode::kInPlace:
      return CopyInPlace();
  }
  // The new file takes the old one's owner, group and mode, as far as the
  // process may give them (a group it is in, say, but not another owner).
  struct stat old {};
  if (existed_ && stat(target_.c_str(), &old) == 0) {
    if (fchown(fd_, old.st_uid, old.st_gid) != 0)
      static_cast<void>(!fchown(fd_, static_cast<uid_t>(-1), old.st_gid));
    fchmod(fd_, old.st_mode & 07777);
  } else {
    fchmod(fd_, NewFileMode());
  }
  const int fd = std::exchange(fd_, -1);
  if (fsync(fd) != 0 || close(fd) != 0) {
    Failed(errno);
    return false;
  }
  {
    const SignalsHeld held;
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
      Failed(errno);
      return false;
    }
    temporary_.clear();
    g_has_temporary = 0;
  }
  // The new name lasts once its directory is on the disk.
  const int directory = open(Directory(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return true;
}

bool Output::CopyInPlace() {
  const int into = open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (into < 0) {
    Failed(errno);
    return false;
  }
  std::vector<char> block(std::size_t{1} << 17);
  int error = lseek(fd_, 0, SEEK_SET) == 0 ? 0 : errno;
  while (error == 0) {
    const ssize_t got = read(fd_, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    if (got < 0 || !WriteAll(into, block.data(), static_cast<std::size_t>(got))) error = errno;
  }
  if (error == 0 && fsync(into) != 0) error = errno;
  if (close(into) != 0 && error == 0) error = errno;
  if (error != 0) {
    Say(Quoted(path_) + ": " + ErrorText(error) + "; it is left part written");
    return false;
  }
  RemoveTemporary();
  return true;
}

}  // namespace corvuna::cli
