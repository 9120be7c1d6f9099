#include <gtest/gtest.h>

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

TEST_P(BadEscapeTest, RaisesTheDecodeError) {
  try {
    URIDecode(GetParam());
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "String to be decoded contains invalid % escape sequence");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadEscapeTest, testing::ValuesIn(kMalformedEscapes));

TEST(CountPercentSigns, CountsBytes) {
  EXPECT_EQ(CountPercentSigns(""), 0u);
  EXPECT_EQ(CountPercentSigns("abc"), 0u);
  EXPECT_EQ(CountPercentSigns("%%a%"), 3u);
}

}  // namespace
}  // namespace corvuna
