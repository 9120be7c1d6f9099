// What the error display shows of a failure, whichever front end shows it.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "failure/Exception.h"

namespace corvuna {
namespace {

struct DisplayCase {
  std::string message;
  std::string shown;
};

TEST(ErrorDisplay, AddsAFullStopAfterCharactersAboveIt) {
  const DisplayCase cases[] = {
      {"", ""},
      {"Failed", "Failed."},
      {"Failed.", "Failed."},
      {"Failed!", "Failed!"},
      {"Failed)", "Failed)"},
      {"Failed,", "Failed,"},
      {"Failed-", "Failed-"},
      {"Failed ", "Failed "},
      {"Failed?", "Failed?."},
      {"Failed:", "Failed:."},
      {"a/b", "a/b."},
      {"Error 1", "Error 1."},
      {"Caf\xC3\xA9", "Caf\xC3\xA9."},  // the last character beyond ASCII
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80."},
  };
  for (const DisplayCase& c : cases) EXPECT_EQ(ErrorDisplayText(c.message), c.shown) << c.message;
}

TEST(ErrorDisplay, NamesAFailuresClass) {
  EXPECT_EQ(ClassName(EConvertError("x")), "corvuna::EConvertError");
  EXPECT_EQ(ClassName(std::bad_alloc()), "std::bad_alloc");
}

}  // namespace
}  // namespace corvuna
