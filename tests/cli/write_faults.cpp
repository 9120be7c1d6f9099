// Loaded into corvuna-cli by its behaviour tests (LD_PRELOAD), to meet it at
// the worst moment while it writes one file, CORVUNA_TEST_FILE (or any file
// in it, when it ends in "/"):
// - CORVUNA_TEST_FULL_AFTER=N: writes into it fail with "No space left on
//   device" once N bytes are in it, as on a full disk;
// - CORVUNA_TEST_PAUSED=MARK: the first write into it creates the file MARK
//   and waits a second, so that a signal can be sent meanwhile.
// Every other write goes through as it is.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Write = ssize_t (*)(int, const void*, size_t);

Write RealWrite() {
  static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  return real;
}

// Whether fd is open on the file under test, or, when CORVUNA_TEST_FILE
// ends in "/", on any file in that directory.
bool IsTheFile(int fd) {
  const char* file = std::getenv("CORVUNA_TEST_FILE");
  if (file == nullptr || fd <= 2) return false;
  char resolved[4096];
  char opened[4096];
  if (realpath(file, resolved) == nullptr) return false;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), opened, sizeof opened - 1);
  if (length < 0) return false;
  opened[length] = '\0';
  const std::size_t size = std::strlen(file);
  if (size > 0 && file[size - 1] == '/') {
    const std::string directory = std::string(resolved) + "/";
    return std::strncmp(opened, directory.c_str(), directory.size()) == 0;
  }
  return std::strcmp(resolved, opened) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  if (!IsTheFile(fd)) return RealWrite()(fd, bytes, size);
  if (const char* mark = std::getenv("CORVUNA_TEST_PAUSED")) {
    static bool paused = false;
    if (!paused) {
      paused = true;
      close(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      sleep(1);
    }
  }
  if (const char* full = std::getenv("CORVUNA_TEST_FULL_AFTER")) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const auto limit = static_cast<off_t>(std::strtoll(full, nullptr, 10));
    if (at >= limit) {
      errno = ENOSPC;
      return -1;
    }
    size = std::min(size, static_cast<size_t>(limit - at));
  }
  return RealWrite()(fd, bytes, size);
}
