/*
 * Sends random text through encoding and back and compares it with the input, or with the input
 * after the changes encoding is bound to make: spaces that turn into "+" and lone surrogates that
 * turn into U+FFFD. Another test starts from arbitrary bytes instead. The generators have fixed
 * seeds and are reduced with plain remainders, so a failing round comes up again on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "codec/UURIEncode.h"
#include "codec/Utf8.h"

namespace corvuna {
namespace {

// Random text that leans on what matters to the codec: ASCII marks, spaces,
// "%" and "+", U+0000, two- and three-byte characters, surrogate pairs and,
// when asked, lone surrogates.
std::u16string RandomText(std::mt19937& random, std::size_t length, bool lone_surrogates) {
  static const std::u16string kAlphabet = u"aZ09-._~ +%/:?#&=!*'()\r\n\t\u00A0\u00E9\u20AC\uFFFD";
  std::u16string text;
  // The result can be one unit over the length, since a pair adds two.
  while (text.size() < length) {
    switch (random() % 5) {
      case 0:
        text += static_cast<char16_t>(random() % 0x80);
        break;
      case 1:
        text += static_cast<char16_t>(0xD800 + random() % 0x400);
        text += static_cast<char16_t>(0xDC00 + random() % 0x400);
        break;
      case 2:
        if (lone_surrogates) {
          // Takes in both halves, 0xD800 to 0xDFFF. A high one may happen to meet a low one and
          // form a valid pair, so the expected text is worked out by conversion.
          text += static_cast<char16_t>(0xD800 + random() % 0x800);
          break;
        }
        [[fallthrough]];
      default:
        text += kAlphabet[random() % kAlphabet.size()];
    }
  }
  return text;
}

std::u16string WithLoneSurrogatesReplaced(std::u16string_view text) {
  return Utf8ToUtf16(Utf16ToUtf8(text));
}

TEST(RoundTrip, DecodingAnEncodingGivesBackTheText) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 2000; ++round) {
    const std::u16string text = RandomText(random, random() % 64, false);
    ASSERT_EQ(URIDecode(URIEncode(text)), text);
    // FormEncode writes a space as "+", which URIDecode leaves alone, so "a b" comes back as
    // "a+b".
    std::u16string spaces_as_plus = text;
    std::replace(spaces_as_plus.begin(), spaces_as_plus.end(), u' ', u'+');
    ASSERT_EQ(URIDecode(FormEncode(text)), spaces_as_plus);
  }
}

TEST(RoundTrip, LoneSurrogatesComeBackAsReplacementCharacters) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    const std::u16string text = RandomText(random, random() % 64, true);
    ASSERT_EQ(URIDecode(URIEncode(text)), WithLoneSurrogatesReplaced(text));
  }
  EXPECT_EQ(WithLoneSurrogatesReplaced(u"a\xD800z"), u"a\uFFFDz");
}

TEST(RoundTrip, EveryByteStringSurvivesEscaping) {
  // An encoding of arbitrary bytes decodes to those bytes read leniently.
  std::mt19937 random(3);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 32, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    ASSERT_EQ(URIDecode(URIEncodeUTF8(bytes)), Utf8ToUtf16(bytes));
  }
}

}  // namespace
}  // namespace corvuna
