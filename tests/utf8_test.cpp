/*
 * Checks the conversions between UTF-16 and UTF-8, the test for well-formed UTF-8, and the two
 * Latin-1 helpers. Well-formed pairs run through both conversions and IsUtf8. Ill-formed bytes go
 * to IsUtf8 alone, while lone surrogates, which have no UTF-8 form, go through Utf16ToUtf8. The
 * Latin-1 helpers are tried over a range of lengths and positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/Utf8.h"

namespace corvuna {
namespace {

struct Utf8Case {
  std::u16string text;
  std::string bytes;
  const char* why;
};

// gtest finds this by its argument type, so a failing parameter is shown by its reason and not by
// a dump of its contents.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.why; }

const Utf8Case kWellFormed[] = {
    {u"", "", "empty"},
    {std::u16string(u"a\0b", 3), std::string("a\0b", 3), "U+0000 is a byte like any other"},
    {u"\u007F\u0080", "\x7F\xC2\x80", "one- and two-byte boundary"},
    {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80", "two- and three-byte boundary"},
    {u"\uD7FF\uE000", "\xED\x9F\xBF\xEE\x80\x80", "around the surrogates"},
    {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "four-byte range"},
};

class Utf8RoundTrip : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8RoundTrip, BothWays) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(Utf16ToUtf8(c.text), c.bytes) << c.why;
  EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text) << c.why;
  EXPECT_TRUE(IsUtf8(c.bytes)) << c.why;
}

struct IllFormedCase {
  std::string bytes;
  const char* why;
};

TEST(IsUtf8, RefusesEveryIllFormedSequence) {
  // Some literals are split in two because a hex escape takes in as many hex digits as follow it:
  // "\xC3a" would be one escape, C3A, not the byte C3 and then the letter a.
  const IllFormedCase cases[] = {
      {"\x80", "a continuation byte alone"},
      {"a\xC3", "a sequence cut short at the end"},
      {"\xC3"
       "a",
       "a lead byte without its continuation"},
      {"\xC0\x80", "an overlong U+0000"},
      {"\xC1\xBF", "an overlong two-byte form"},
      {"\xE0\x9F\xBF", "an overlong three-byte form"},
      {"\xED\xA0\x80", "a surrogate"},
      {"\xF0\x8F\xBF\xBF", "an overlong four-byte form"},
      {"\xF4\x90\x80\x80", "beyond U+10FFFF"},
      {"\xF5\x80\x80\x80", "a lead byte no sequence has"},
      {"\xE2\x82"
       "a",
       "a third byte that does not continue"},
  };
  for (const IllFormedCase& c : cases) EXPECT_FALSE(IsUtf8(c.bytes)) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8RoundTrip, testing::ValuesIn(kWellFormed));

TEST(Utf16ToUtf8, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xD800}}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDFFF}, u'a'}),
            "\xEF\xBF\xBD"
            "a");
  // The first D800 is followed by another high surrogate, so it becomes EF BF BD by itself. The
  // second pairs with DC00 into U+10000: a failed pair must not use up the unit after it.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xD800}, char16_t{0xD800}, char16_t{0xDC00}}),
            "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

// One unit beyond ASCII anywhere, around the blocks the test takes at once,
// and the Latin-1 units that count.
TEST(Latin1, OneUnitBeyondAsciiAnywhereIsSeen) {
  for (std::size_t size = 0; size < 100; ++size) {
    const std::string ascii(size, 'a');
    const auto* units = reinterpret_cast<const unsigned char*>(ascii.data());
    EXPECT_TRUE(IsAscii(units, size)) << size;
    EXPECT_EQ(Latin1UnitsBeyondAscii(units, size), 0u) << size;
    for (std::size_t at = 0; at < size; ++at) {
      for (const char unit : {'\x80', '\xE9', '\xFF'}) {
        std::string text = ascii;
        text[at] = unit;
        const auto* latin1 = reinterpret_cast<const unsigned char*>(text.data());
        EXPECT_FALSE(IsAscii(latin1, size)) << size << " at " << at;
        EXPECT_EQ(Latin1UnitsBeyondAscii(latin1, size), 1u) << size << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace corvuna
