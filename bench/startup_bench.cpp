// Times programs from exec to their window mapped on an X server, in
// interleaved runs so that both see the same machine, and prints the medians
// and their ratio to the first:
//   startup_bench RUNS PROGRAM... (DISPLAY names the server)
// The server should have no window manager, so that a window is mapped on the
// root window itself.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
  xcb_connection_t* x;
  xcb_window_t root;
};

Connection Connect() {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x) != 0) {
    std::fputs("startup_bench: cannot open the display\n", stderr);
    std::exit(2);
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &events);
  xcb_flush(x);
  return {x, root};
}

// Milliseconds from exec to the program's first window mapped.
double TimeToMap(const Connection& connection, const char* program) {
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  double milliseconds = -1;
  while (milliseconds < 0) {
    std::unique_ptr<xcb_generic_event_t, void (*)(void*)> event(xcb_wait_for_event(connection.x),
                                                                std::free);
    if (!event) break;
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
    if (map->event == connection.root && map->override_redirect == 0) {
      milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  return milliseconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: startup_bench RUNS PROGRAM...\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::vector<std::string> programs(argv + 2, argv + argc);
  const Connection connection = Connect();
  std::vector<std::vector<double>> times(programs.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const double milliseconds = TimeToMap(connection, programs[i].c_str());
      if (milliseconds < 0) {
        std::fprintf(stderr, "startup_bench: %s mapped no window\n", programs[i].c_str());
        return 1;
      }
      times[i].push_back(milliseconds);
    }
  }
  std::printf("| program | median ms | fastest ms | slowest ms | against the first |\n");
  std::printf("|---|---:|---:|---:|---:|\n");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const auto [fastest, slowest] = std::minmax_element(times[i].begin(), times[i].end());
    std::printf("| %s | %.1f | %.1f | %.1f | %.2fx |\n", programs[i].c_str(), Median(times[i]),
                *fastest, *slowest, Median(times[i]) / Median(times[0]));
  }
  xcb_disconnect(connection.x);
  return 0;
}
