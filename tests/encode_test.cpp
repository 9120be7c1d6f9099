#include <gtest/gtest.h>

#include <string>

#include "CodecCases.h"
#include "codec/UURIEncode.h"
#include "codec/Utf8.h"

namespace corvuna {
namespace {

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, PlainAndForm) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(URIEncode(c.text), c.uri) << c.why;
  EXPECT_EQ(FormEncode(c.text), c.form) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeTest, testing::ValuesIn(kEncodeCases));

// Text with nothing to escape is copied a block at a time until the first
// block that holds something to escape: each case of the table put into such
// text around where blocks meet, a pair across the meeting included, encodes
// as the case does between the clean text.
TEST(Encode, EachCaseAmongTextWithNothingToEscape) {
  std::u16string clean;
  while (clean.size() < 3 * 4096 + 100) clean += u"Az09-._~";
  EXPECT_EQ(URIEncode(clean), clean);
  for (const std::size_t at :
       {std::size_t{0}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097}, std::size_t{8191},
        std::size_t{12287}, clean.size() - 1, clean.size()}) {
    for (const EncodeCase& c : kEncodeCases) {
      const std::u16string text = clean.substr(0, at) + c.text + clean.substr(at);
      const std::u16string before = clean.substr(0, at);
      const std::u16string after = clean.substr(at);
      EXPECT_EQ(URIEncode(text), before + c.uri + after) << c.why << " at " << at;
      EXPECT_EQ(FormEncode(text), before + c.form + after) << c.why << " at " << at;
    }
  }
}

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
