#include <gtest/gtest.h>

#include <string>

#include "codec/UURIEncode.h"
#include "failure/Exception.h"

namespace corvuna {
namespace {

constexpr char16_t kFFFD = 0xFFFD;

struct DecodeCase {
  std::u16string encoded;
  std::u16string text;
  const char* why;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.why; }

const DecodeCase kDecodeCases[] = {
    {u"", u"", "empty"},
    {u"abc", u"abc", "nothing to decode"},
    {u"a\r\nb\tc", u"a\r\nb\tc", "line breaks and tabs pass"},
    {u"%41", u"A", "escape"},
    {u"%4a", u"J", "lower-case digit"},
    {u"%4A", u"J", "upper-case digit"},
    {u"%4a%4A", u"JJ", "cases mixed"},
    {u"%414", u"A4", "a third digit is text"},
    {u"%25", u"%", "escaped percent"},
    {u"%2541", u"%41", "decoded bytes are not scanned again"},
    {u"+", u"+", "plus stays plus"},
    {u"a+b", u"a+b", "plus stays plus between letters"},
    {u"a%20b", u"a b", "escaped space"},
    {u"a%2Bb", u"a+b", "escaped plus"},
    {u"%C3%A9", u"\u00E9", "two-byte sequence"},
    {u"%c3%a9", u"\u00E9", "two-byte sequence, lower case"},
    {u"%E2%82%AC", u"\u20AC", "three-byte sequence"},
    {u"%F0%9F%98%80", u"\U0001F600", "four bytes give a surrogate pair"},
    {u"\u00E9", u"\u00E9", "non-ASCII text passes"},
    {u"\u00E9%20\u00E9", u"\u00E9 \u00E9", "text and escapes side by side"},
    {u"%C3\u00A9", std::u16string{kFFFD, u'\u00A9'}, "a literal character ends a lead byte"},
    {u"\u00E9%A9", std::u16string{u'\u00E9', kFFFD}, "a stray continuation after text"},
    {u"%FF", std::u16string(1, kFFFD), "byte that never begins a sequence"},
    {u"%C3", std::u16string(1, kFFFD), "sequence cut short by the end"},
    {u"x%C3y", std::u16string{u'x', kFFFD, u'y'}, "sequence cut short by a character"},
    {u"%80", std::u16string(1, kFFFD), "stray continuation byte"},
    {u"%E2%82", std::u16string(1, kFFFD), "one replacement for a cut three-byte sequence"},
    {u"%C0%80", std::u16string(2, kFFFD), "overlong: C0 never begins a sequence"},
    {u"%E0%80%80", std::u16string(3, kFFFD), "overlong three-byte form"},
    {u"%ED%A0%80", std::u16string(3, kFFFD), "an encoded surrogate"},
    {u"%F4%90%80%80", std::u16string(4, kFFFD), "above U+10FFFF"},
    {u"%F0%9F%98", std::u16string(1, kFFFD), "a cut four-byte sequence"},
    {u"%F0%9F%98%F0%9F%98%80", std::u16string{kFFFD, u'\xD83D', u'\xDE00'},
     "the byte that cuts a sequence starts the next"},
    {u"%00", std::u16string(1, u'\0'), "U+0000"},
    {u"a%00b", std::u16string(u"a\0b", 3), "text goes on after U+0000"},
    {u"abc%00", std::u16string(u"abc\0", 4), "U+0000 at the end"},
    {std::u16string(1, char16_t{0xD800}), std::u16string(1, kFFFD), "lone surrogate in the input"},
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Decodes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(URIDecode(c.encoded), c.text) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTest, testing::ValuesIn(kDecodeCases));

class BadEscapeTest : public testing::TestWithParam<std::u16string> {};

TEST_P(BadEscapeTest, RaisesTheDecodeError) {
  try {
    URIDecode(GetParam());
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "String to be decoded contains invalid % escape sequence");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadEscapeTest,
                         testing::Values(u"%", u"abc%", u"%4", u"abc%4", u"%41%", u"a%", u"abc%%%",
                                         u"%zz", u"%G0", u"%%41", u"% 41", u"%+1", u"%-1", u"%0x",
                                         u"%x4", u"%\u00E91", u"%4\u00E9", u"%\U0001F600",
                                         std::u16string(u"%\0"
                                                        "0",
                                                        3),
                                         u"%41%4",
                                         u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa%%%%%%%%%%%%%%"));

TEST(CountPercentSigns, CountsBytes) {
  EXPECT_EQ(CountPercentSigns(""), 0u);
  EXPECT_EQ(CountPercentSigns("abc"), 0u);
  EXPECT_EQ(CountPercentSigns("%%a%"), 3u);
}

}  // namespace
}  // namespace corvuna
