#include <gtest/gtest.h>

#include <string>

#include "codec/UURIEncode.h"
#include "codec/Utf8.h"

namespace corvuna {
namespace {

struct EncodeCase {
  std::u16string text;
  std::u16string uri;   // URIEncode
  std::u16string form;  // FormEncode
  const char* why;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.why; }

const EncodeCase kEncodeCases[] = {
    {u"", u"", u"", "empty text"},
    {u"a b", u"a%20b", u"a+b", "space"},
    {u"a  b", u"a%20%20b", u"a++b", "each space on its own"},
    {u"+", u"%2B", u"%2B", "a plus is escaped, so every + of a form result is a space"},
    {u"a+b c", u"a%2Bb%20c", u"a%2Bb+c", "plus and space together"},
    {u"%", u"%25", u"%25", "percent"},
    {u"%20", u"%2520", u"%2520", "an escape in the text is not a space"},
    {u"-._~", u"-._~", u"-._~", "unreserved marks"},
    {u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "letters and digits"},
    {u"!*'()", u"%21%2A%27%28%29", u"%21%2A%27%28%29", "reserved in older RFCs too"},
    {u"\r\n\t", u"%0D%0A%09", u"%0D%0A%09", "controls, two upper-case digits"},
    {std::u16string(1, u'\0'), u"%00", u"%00", "U+0000 neither ends nor vanishes"},
    {std::u16string(u"a\0b", 3), u"a%00b", u"a%00b", "text goes on after U+0000"},
    {u"http://", u"http%3A%2F%2F", u"http%3A%2F%2F", "no URI syntax is kept"},
    {u"\u00E9", u"%C3%A9", u"%C3%A9", "two UTF-8 bytes"},
    {u"\u00A0", u"%C2%A0", u"%C2%A0", "a no-break space is no space"},
    {u"\u20AC", u"%E2%82%AC", u"%E2%82%AC", "three UTF-8 bytes"},
    {u"\U0001F600", u"%F0%9F%98%80", u"%F0%9F%98%80", "a surrogate pair is one code point"},
    {u"\x7F", u"%7F", u"%7F", "DEL"},
    {std::u16string(1, char16_t{0xD83D}), u"%EF%BF%BD", u"%EF%BF%BD", "lone high surrogate"},
    {std::u16string(1, char16_t{0xDE00}), u"%EF%BF%BD", u"%EF%BF%BD", "lone low surrogate"},
    {std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, u"%EF%BF%BD%EF%BF%BD",
     u"%EF%BF%BD%EF%BF%BD", "a pair in the wrong order is two lone surrogates"},
    {std::u16string{char16_t{0xD83D}, u'x'}, u"%EF%BF%BDx", u"%EF%BF%BDx",
     "the text goes on after a lone surrogate"},
    {u"\uFFFF", u"%EF%BF%BF", u"%EF%BF%BF", "last BMP code point"},
    {u"\U0010FFFF", u"%F4%8F%BF%BF", u"%F4%8F%BF%BF", "last code point"},
};

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, PlainAndForm) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(URIEncode(c.text), c.uri) << c.why;
  EXPECT_EQ(FormEncode(c.text), c.form) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeTest, testing::ValuesIn(kEncodeCases));

TEST(EncodeBytes, EveryByteValue) {
  const std::u16string unreserved =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  int passed = 0;
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    const std::u16string encoded = URIEncodeUTF8(byte);
    if (unreserved.find(static_cast<char16_t>(value)) != std::u16string::npos) {
      EXPECT_EQ(encoded, std::u16string(1, static_cast<char16_t>(value)));
      ++passed;
    } else {
      const char* hex = "0123456789ABCDEF";
      const std::u16string escape = {u'%', static_cast<char16_t>(hex[value >> 4]),
                                     static_cast<char16_t>(hex[value & 15])};
      EXPECT_EQ(encoded, escape) << value;
      EXPECT_EQ(FormEncodeUTF8(byte), value == ' ' ? u"+" : escape) << value;
    }
  }
  EXPECT_EQ(passed, 66);
}

TEST(EncodeBytes, IllFormedUtf8IsEscapedAsIs) {
  EXPECT_EQ(URIEncodeUTF8("\xFF"), u"%FF");
  EXPECT_EQ(URIEncodeUTF8("\xC3"), u"%C3");
  EXPECT_EQ(FormEncodeUTF8(" \x80 "), u"+%80+");
}

TEST(EncodeBytes, TextEntriesEncodeTheUtf8Form) {
  const std::u16string text = u"Grüße, мир! 東京 \U0001F600 a+b=c&d/e?f#g";
  EXPECT_EQ(URIEncode(text), URIEncodeUTF8(Utf16ToUtf8(text)));
  EXPECT_EQ(FormEncode(text), FormEncodeUTF8(Utf16ToUtf8(text)));
}

}  // namespace
}  // namespace corvuna
