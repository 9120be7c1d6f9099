// Output.h on POSIX systems:
//
// - standard output is written as the output comes;
// - what is not a regular file (a device, a FIFO, a socket, /dev/stdout on
//   a terminal or a pipe) is opened and written directly, as sort -o does;
// - a regular file, a symbolic link followed to it, is written to a
//   temporary file beside it, which is given the file's owner, group, mode,
//   access control list and other extended attributes (security labels
//   among them) and nothing more, synced, and renamed over it; then the
//   directory is synced. FILE is then the old file or the whole new one;
// - a regular file with other hard links, one whose properties the user
//   could not give the temporary file (another owner, a label), one beside
//   which no temporary file can be made (a read-only directory, a name too
//   long for the temporary one), and a regular file named through an open
//   descriptor (/dev/stdin) are written in place, once every input is read
//   and the whole output exists in a temporary file (beside it, or in
//   TMPDIR): FILE keeps its links and all it had. The copy is the commit:
//   the signals that end the program wait until it is done; should it fail
//   (a full disk), FILE is left part written and the temporary file, which
//   holds the whole output, is kept and named.
//
// FILE is replaced or written only where the user may write it, as the
// shell's > decides; a new FILE needs a directory the user may write.
// Every signal that ends the program removes the temporary file first.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/System.h"
#include "cli/posix/StandardStreams.h"

namespace corvuna::cli {
namespace {

// The signals whose default action ends the program and that a program
// may catch: those of POSIX and Linux, and the real-time ones.
const std::vector<int>& EndingSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGABRT, SIGALRM,   SIGBUS,  SIGFPE,  SIGHUP,  SIGILL,
                             SIGINT,  SIGIO,     SIGPIPE, SIGPROF, SIGPWR,  SIGQUIT,
                             SIGSEGV, SIGSTKFLT, SIGSYS,  SIGTERM, SIGTRAP, SIGUSR1,
                             SIGUSR2, SIGVTALRM, SIGXCPU, SIGXFSZ};
    for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) list.push_back(real_time);
    return list;
  }();
  return signals;
}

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
  for (const int signal : EndingSignals()) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction catcher {};
    catcher.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&catcher.sa_mask);
    sigaction(signal, &catcher, nullptr);
  }
}

// Holds the ending signals back while it lives; one that comes meanwhile
// ends the program afterwards.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : EndingSignals()) sigaddset(&held, signal);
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

// A name of a descriptor the program has open (/dev/stdout, and
// /proc/self/fd/1 that it links to).
bool NamesDescriptor(const std::string& path) {
  return path == "/dev/stdout" || path == "/dev/stderr" || path == "/dev/stdin" ||
         path.starts_with("/dev/fd/") ||
         (path.starts_with("/proc/") && path.find("/fd/") != std::string::npos);
}

// The descriptor that such a name names.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdin") return STDIN_FILENO;
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  return std::atoi(path.c_str() + path.rfind('/') + 1);
}

struct Resolved {
  std::string target;       // symbolic links followed
  bool descriptor = false;  // through the name of an open descriptor
  int error = 0;            // why the name leads nowhere, as the system says it
};

// path with its symbolic links followed, as far as the system follows them.
Resolved Resolve(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop <= 40; ++hop) {
    if (NamesDescriptor(at)) return {at, true};
    struct stat link {};
    if (lstat(at.c_str(), &link) != 0) return {at, false, errno == ENOENT ? 0 : errno};
    if (!S_ISLNK(link.st_mode)) return {at};
    std::vector<char> to(static_cast<std::size_t>(link.st_size) + 2);
    const ssize_t length = readlink(at.c_str(), to.data(), to.size());
    if (length < 0) return {at, false, errno};
    if (static_cast<std::size_t>(length) >= to.size()) return {at, false, ENAMETOOLONG};
    const std::string next(to.data(), static_cast<std::size_t>(length));
    at = next.starts_with('/') ? next : Directory(at) + "/" + next;
  }
  return {at, false, ELOOP};
}

// As mkstemp, for name ending in "XXXXXX", but created with mode, which
// the system then masks as it masks any new file's: by the umask, or by the
// directory's default access control list.
int CreateUnique(std::string& name, mode_t mode) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != sizeof bits) return -1;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
      name[i] = kLetters[bits % kLetters.size()];
      bits /= kLetters.size();
    }
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Whether the file or directory at path is append-only (chattr +a), which
// access() does not tell: such a file cannot be truncated, nor a name in
// such a directory removed or renamed over.
bool IsAppendOnly(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool append_only = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  close(fd);
  return append_only;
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

// The names of the extended attributes of a file: of path, or of fd when
// path is empty. Nothing where the file system keeps none.
std::optional<std::vector<std::string>> AttributeNames(const std::string& path, int fd) {
  const auto list = [&](char* names, std::size_t size) {
    return path.empty() ? flistxattr(fd, names, size) : listxattr(path.c_str(), names, size);
  };
  std::vector<char> names;
  while (true) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return std::vector<std::string>{};
    if (size < 0) return std::nullopt;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = list(names.data(), names.size());
    if (got < 0 && errno == ERANGE) continue;  // it grew meanwhile
    if (got < 0) return std::nullopt;
    names.resize(static_cast<std::size_t>(got));
    break;
  }
  std::vector<std::string> split;
  for (auto name = names.begin(); name != names.end();) {
    const auto end = std::find(name, names.end(), '\0');
    split.emplace_back(name, end);
    name = end == names.end() ? end : end + 1;
  }
  return split;
}

// Whether a write by this program leaves a file's set-ID bits: the kernel
// clears them on a write by a process without CAP_FSETID.
bool WritesKeepSetIdBits() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> capabilities{};
  if (syscall(SYS_capget, &header, capabilities.data()) != 0) return false;
  return (capabilities[0].effective & (1U << CAP_FSETID)) != 0;
}

// The mode new content of a file of mode old keeps, as a write would leave
// it: without the set-user-ID bit, and without the set-group-ID bit where
// it marks the group's execution, unless the program may keep them.
mode_t ModeAfterWrite(mode_t old) {
  mode_t mode = old & 07777;
  if (WritesKeepSetIdBits()) return mode;
  mode &= ~static_cast<mode_t>(S_ISUID);
  if ((mode & S_IXGRP) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  return mode;
}

// The capabilities a program file grants, which no write carries to new
// content: the kernel removes them on every write.
constexpr std::string_view kCapabilities = "security.capability";

// Gives the temporary file fd what the file at path has, whose status is
// old: its owner and group, its mode as a write would leave it, and its
// extended attributes (the access control list and security labels among
// them) but its capabilities, and no attribute that the file lacks. False
// where the user may not give one of them.
bool GiveProperties(int fd, const std::string& path, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) return false;
  // After the owner, which clears the set-ID bits; before the access
  // control list, whose mask the group's bits are.
  if (fchmod(fd, ModeAfterWrite(old.st_mode)) != 0) return false;
  auto wanted = AttributeNames(path, -1);
  const auto inherited = AttributeNames({}, fd);
  if (!wanted || !inherited) return false;
  std::erase(*wanted, kCapabilities);
  for (const std::string& name : *inherited) {
    if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() &&
        fremovexattr(fd, name.c_str()) != 0) {
      return false;
    }
  }
  std::vector<char> value;
  for (const std::string& name : *wanted) {
    const ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0 ||
        fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
      return false;
    }
  }
  return true;
}

class File final : public OutputFile {
 public:
  enum class Mode { kDirect, kReplace, kInPlace };

  ~File() override {
    if (fd >= 0) close(fd);
    RemoveTemporary();
  }

  bool Open(const std::string& given) override;
  bool Write(std::string_view bytes) override;
  bool Commit() override;
  // The temporary file, made with the mode creation (see CreateUnique).
  bool OpenTemporary(const std::string& directory, const std::string& prefix, mode_t creation);
  bool Replace();
  bool CopyInPlace();
  void RemoveTemporary();
  // Keeps the temporary file where it is, for the user.
  void KeepTemporary();
  // Says what went wrong with FILE.
  void Failed(int error) const { Say(Quoted(path) + ": " + ErrorText(error)); }

  Mode mode = Mode::kDirect;
  int fd = -1;
  std::string path;    // as given
  std::string target;  // the file that takes the output, links followed
  std::string temporary;
  bool existed = false;
};

bool File::OpenTemporary(const std::string& directory, const std::string& prefix, mode_t creation) {
  std::string name = directory + "/" + prefix + "XXXXXX";
  if (name.size() >= sizeof g_temporary) {
    errno = ENAMETOOLONG;
    return false;
  }
  const SignalsHeld held;
  const int opened = CreateUnique(name, creation);
  if (opened < 0) return false;
  fd = opened;
  temporary = name;
  std::memcpy(g_temporary, name.c_str(), name.size() + 1);
  g_has_temporary = 1;
  return true;
}

void File::RemoveTemporary() {
  if (temporary.empty()) return;
  const SignalsHeld held;
  unlink(temporary.c_str());
  KeepTemporary();
}

void File::KeepTemporary() {
  temporary.clear();
  g_has_temporary = 0;
}

bool File::Open(const std::string& given) {
  path = given;
  const Resolved resolved = Resolve(path);
  if (resolved.error != 0) {
    Failed(resolved.error);
    return false;
  }
  target = resolved.target;
  struct stat status {};
  existed = stat(target.c_str(), &status) == 0;
  const int missing = existed ? 0 : errno;
  if (!existed && (missing != ENOENT || resolved.descriptor)) {
    Failed(missing);
    return false;
  }
  if (resolved.descriptor && posix::StartedClosed(DescriptorNamed(target))) {
    Failed(EBADF);
    return false;
  }
  if (existed && !S_ISREG(status.st_mode)) {
    mode = Mode::kDirect;
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) Failed(errno);
    return fd >= 0;
  }
  if (existed && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    Failed(errno);
    return false;
  }
  if (existed && IsAppendOnly(target)) {
    Failed(EPERM);
    return false;
  }
  CatchEndingSignals();
  // A file named through a descriptor may be one of the inputs: it is
  // written once they are read.
  const std::string directory = resolved.descriptor ? TemporaryDirectory() : Directory(target);
  const std::string prefix = resolved.descriptor ? "corvuna-" : Name(target) + ".corvuna-";
  // In an append-only directory a temporary file could be neither renamed
  // nor removed.
  const bool beside = !IsAppendOnly(directory);
  const bool in_place = resolved.descriptor || (existed && status.st_nlink > 1) || !beside;
  // A new FILE is made as > would make it; what will replace a file is
  // private until it has that file's properties.
  const mode_t creation = existed ? 0600 : 0666;
  if (!in_place && OpenTemporary(directory, prefix, creation)) {
    mode = Mode::kReplace;
    return true;
  }
  mode = Mode::kInPlace;
  if (!existed && faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) != 0) {
    // Named as the user typed it when a link led there.
    Say(Quoted(target == path ? directory : path) + ": " + ErrorText(errno));
    return false;
  }
  if ((beside && OpenTemporary(directory, prefix, 0600)) ||
      OpenTemporary(TemporaryDirectory(), "corvuna-", 0600)) {
    return true;
  }
  Say(Quoted(TemporaryDirectory()) + ": " + ErrorText(errno));
  return false;
}

bool File::Commit() {
  switch (mode) {
    case Mode::kDirect:
      if (close(std::exchange(fd, -1)) == 0) return true;
      Failed(errno);
      return false;
    case Mode::kReplace:
      return Replace();
    case Mode::kInPlace:
      return CopyInPlace();
  }
  return false;
}

bool File::Replace() {
  struct stat old {};
  if (existed) {
    if (stat(target.c_str(), &old) != 0) {
      Failed(errno);
      return false;
    }
    if (!GiveProperties(fd, target, old)) return CopyInPlace();
  }
  if (fsync(fd) != 0) {
    Failed(errno);
    return false;
  }
  {
    const SignalsHeld held;
    if (rename(temporary.c_str(), target.c_str()) != 0) {
      // A file mounted over its name (a bind mount) cannot be replaced,
      // only written.
      if (errno == EBUSY) return CopyInPlace();
      Failed(errno);
      return false;
    }
    KeepTemporary();
  }
  if (close(std::exchange(fd, -1)) != 0) {
    Failed(errno);
    return false;
  }
  // The new name lasts once its directory is on the disk.
  const int directory = open(Directory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return true;
}

bool File::CopyInPlace() {
  // The copy is the commit: a signal that would end the program waits
  // until FILE holds the whole output.
  const SignalsHeld held;
  const int into = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (into < 0) {
    Failed(errno);
    return false;
  }
  std::vector<char> block(std::size_t{1} << 17);
  int error = lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno;
  while (error == 0) {
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    if (got < 0 || !WriteAll(into, block.data(), static_cast<std::size_t>(got))) error = errno;
  }
  // A pseudo-file (/proc/self/comm) cannot be synced and needs no sync.
  if (error == 0 && fsync(into) != 0 && errno != EINVAL) error = errno;
  if (close(into) != 0 && error == 0) error = errno;
  if (error != 0) {
    Say(Quoted(path) + ": " + ErrorText(error) +
        "; it is left part written, and the whole output is kept in " + Quoted(temporary));
    KeepTemporary();
    return false;
  }
  RemoveTemporary();
  return true;
}

bool File::Write(std::string_view bytes) {
  if (WriteAll(fd, bytes.data(), bytes.size())) return true;
  // A temporary file away from FILE is on another disk, and named.
  if (!temporary.empty() && Directory(temporary) != Directory(target)) {
    Say("write failed: " + Quoted(temporary) + ": " + ErrorText(errno));
  } else {
    Failed(errno);
  }
  return false;
}

}  // namespace

std::unique_ptr<OutputFile> MakeOutputFile() { return std::make_unique<File>(); }

}  // namespace corvuna::cli
