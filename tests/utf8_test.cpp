/*
 * Holds the UTF-16 and UTF-8 conversions to fixed byte sequences: a table of well-formed pairs
 * runs through both functions, while lone surrogates are tried towards UTF-8 alone, since U+FFFD
 * cannot turn back into them.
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

// googletest finds this overload by argument-dependent lookup and names a failing case by its
// reason rather than by the struct's raw bytes.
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
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8RoundTrip, testing::ValuesIn(kWellFormed));

TEST(Utf16ToUtf8, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xD800}}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDFFF}, u'a'}),
            "\xEF\xBF\xBD"
            "a");
  // The first D800 has no low half after it and is replaced; the second pairs with DC00 as
  // U+10000.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xD800}, char16_t{0xD800}, char16_t{0xDC00}}),
            "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

}  // namespace
}  // namespace corvuna
