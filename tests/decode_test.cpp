/*
 * Runs tables of encoded texts through URIDecode and checks the decoded text, or, for malformed
 * escapes, the error's message and position. The expected position comes from a separate plain
 * scan, so the malformed table needs no positions of its own. Two helpers, MalformedEscapeLength
 * and CountPercentSigns, are checked directly.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "CodecCases.h"
#include "codec/UURIEncode.h"
#include "failure/Exception.h"

namespace corvuna {
namespace {

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Decodes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(URIDecode(c.encoded), c.text) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTest, testing::ValuesIn(kDecodeCases));

class BadEscapeTest : public testing::TestWithParam<std::u16string> {};

// Where the first "%" stands that two ASCII hex digits do not follow.
std::size_t FirstBadPercent(std::u16string_view text) {
  // The range check comes first because isxdigit is undefined for values beyond an unsigned char.
  const auto hex = [](char16_t c) { return c < 0x80 && std::isxdigit(c) != 0; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    if (i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2])) return i;
    // Steps over both digits, and the loop's increment over the "%": in "%41%zz" the scan goes
    // from 0 to 3 and returns 3.
    i += 2;
  }
  return text.size();
}

TEST_P(BadEscapeTest, RaisesTheDecodeErrorAtTheFirstBadPercent) {
  try {
    URIDecode(GetParam());
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "String to be decoded contains invalid % escape sequence");
    EXPECT_EQ(error.Position(), FirstBadPercent(GetParam()));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadEscapeTest, testing::ValuesIn(kMalformedEscapes));

struct EscapeLengthCase {
  std::u16string text;
  std::size_t percent;
  // Counted in UTF-16 units with the "%" included: a "%" before a surrogate pair gives 1 + 2 = 3,
  // though the next two bytes cover only half of that character's four.
  std::size_t length;
  const char* why;
};

TEST(MalformedEscapeLength, TakesTheCharactersOfTheNextTwoBytes) {
  const EscapeLengthCase cases[] = {
      {u"%", 0, 1, "nothing follows"},
      {u"abc%", 3, 1, "nothing follows at the end"},
      {u"%4", 0, 2, "one digit, then the end"},
      {u"%zz", 0, 3, "two characters"},
      {u"ok %2 then", 3, 3, "a blank is the second"},
      {u"%\u00E91", 0, 2, "a two-byte character holds both bytes"},
      {u"%4\u00E9", 0, 3, "the second byte begins a character: all of it"},
      {u"%\U0001F600x", 0, 3, "a surrogate pair is one character"},
      {u"%\r\nx", 0, 3, "CR and LF are a byte each"},
      {std::u16string{u'%', char16_t{0xD800}, u'x'}, 0, 2, "a lone surrogate reads as three bytes"},
  };
  for (const EscapeLengthCase& c : cases) {
    EXPECT_EQ(MalformedEscapeLength(c.text, c.percent), c.length) << c.why;
  }
}

TEST(CountPercentSigns, CountsBytes) {
  EXPECT_EQ(CountPercentSigns(""), 0u);
  EXPECT_EQ(CountPercentSigns("abc"), 0u);
  EXPECT_EQ(CountPercentSigns("%%a%"), 3u);
}

}  // namespace
}  // namespace corvuna
