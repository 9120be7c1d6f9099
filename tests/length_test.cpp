/*
 * Checks that a base length plus a count times a growth is exact up to and including a limit, as
 * in 10 + 45 * 2 = 100, and that anything beyond it throws EOutOfMemory. It then checks the text
 * that several kinds of exception are reported with.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "codec/Length.h"
#include "failure/Exception.h"

namespace corvuna {
namespace {

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

TEST(CheckedLength, AddsWithinTheLimit) {
  EXPECT_EQ(CheckedLength(10, 4, 2, 100), 18u);
  EXPECT_EQ(CheckedLength(10, 45, 2, 100), 100u);
  EXPECT_EQ(CheckedLength(kMax, 0, 2, kMax), kMax);
}

TEST(CheckedLength, RefusesWhatWouldExceedOrWrap) {
  EXPECT_THROW(CheckedLength(10, 46, 2, 100), EOutOfMemory);
  EXPECT_THROW(CheckedLength(101, 0, 2, 100), EOutOfMemory);
  // Three bytes an escape: a third of the address space escaped would wrap.
  EXPECT_THROW(CheckedLength(kMax / 3 + 1, kMax / 3 + 1, 2, kMax), EOutOfMemory);
  // In 32 bits, 0x80000000 + 2 * 0x80000000 wraps to 0x80000000, which would pass a limit check
  // made after the sum.
  EXPECT_THROW(CheckedLength(std::uint32_t{0x80000000}, std::uint32_t{0x80000000}, 2,
                             std::uint32_t{0xFFFFFFFF}),
               EOutOfMemory);
}

TEST(ExceptionMessage, IsReadableForEveryFailure) {
  EXPECT_EQ(ExceptionMessage(Exception("Bad input")), "Bad input");
  EXPECT_EQ(ExceptionMessage(EOutOfMemory("Out of memory")), "Out of memory");
  EXPECT_EQ(ExceptionMessage(std::bad_alloc()), "Out of memory");
  EXPECT_EQ(ExceptionMessage(std::length_error("basic_string::_M_create")), "Out of memory");
  EXPECT_EQ(ExceptionMessage(std::runtime_error("caf\xC3\xA9")), "caf\xC3\xA9");
}

}  // namespace
}  // namespace corvuna
