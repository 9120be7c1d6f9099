// Commands that run out of memory: the command fails cleanly, the user's text
// stays, and the program goes on. Each case runs in a child process whose
// address space is limited, so that the allocation really fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <string>

#include "FakeControls.h"
#include "commands/FormCommands.h"
#include "failure/Exception.h"

#if defined(__SANITIZE_ADDRESS__)
#define CORVUNA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVUNA_ASAN 1
#endif
#endif

namespace corvuna {
namespace {

// Lets the process map only headroom bytes beyond what it maps now.
void LimitAddressSpace(std::size_t headroom) {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const auto now = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{now + headroom, now + headroom};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

// 16 Mi euro signs: 32 MiB as text and 288 MiB once encoded. The headroom
// lets the URL command copy the input to prefix it, but not hold the
// encoding; and it is less than a decoding's room (32 MiB, as long as its
// input: the command reads the input without copying it).
std::u16string HugeInput() { return std::u16string(std::size_t{16} << 20, u'\u20AC'); }
constexpr std::size_t kEncodeHeadroom = std::size_t{192} << 20;
constexpr std::size_t kDecodeHeadroom = std::size_t{24} << 20;

enum class Command { kUrlEncode, kStringEncode, kDecode };

void PrintTo(Command command, std::ostream* os) {
  const char* names[] = {"UrlEncode", "StringEncode", "Decode"};
  *os << names[static_cast<int>(command)];
}

// In the child: exits with 0 when everything held, else says what did not.
[[noreturn]] void RunOutOfMemory(Command command) {
  FakeControls controls;
  FormCommands commands(controls);
  controls.string_selected = command == Command::kStringEncode;
  controls.url_selected = !controls.string_selected;
  controls.input = HugeInput();
  controls.output = u"previous";
  const std::u16string expected_input =
      command == Command::kUrlEncode ? u"http://" + controls.input : controls.input;
  LimitAddressSpace(command == Command::kDecode ? kDecodeHeadroom : kEncodeHeadroom);

  std::string failure;
  try {
    if (command == Command::kDecode) {
      commands.btnDecodeClick();
    } else {
      commands.btnEncodeClick();
    }
  } catch (const std::exception& e) {
    failure = ExceptionMessage(e);
  }

  bool held = controls.output == u"previous" && controls.input == expected_input;
  if (command == Command::kUrlEncode) {
    held = held && failure.empty() && controls.messages.size() == 1 &&
           controls.messages[0] == u"Please ensure a full URL is entered: Out of memory";
  } else {
    held = held && failure == "Out of memory" && controls.messages.empty();
  }
  if (!held) {
    std::fprintf(stderr, "not held: output kept %d, input kept %d, messages %zu, failure %zu\n",
                 controls.output == u"previous", controls.input == expected_input,
                 controls.messages.size(), failure.size());
  }
  std::_Exit(held ? 0 : 1);
}

class ExhaustionTest : public testing::TestWithParam<Command> {
 protected:
  void SetUp() override {
#ifdef CORVUNA_ASAN
    GTEST_SKIP() << "AddressSanitizer needs more address space than any limit leaves";
#endif
  }
};

TEST_P(ExhaustionTest, FailsCleanlyAndKeepsTheText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunOutOfMemory(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Commands, ExhaustionTest,
                         testing::Values(Command::kUrlEncode, Command::kStringEncode,
                                         Command::kDecode),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace corvuna
