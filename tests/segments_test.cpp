// The view's own grapheme and word boundaries against the Unicode
// Consortium's tests of UAX #29, every line of them: the same files as the
// tables the rules read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "textview/Segments.h"

namespace corvuna::textview {
namespace {

struct BreakTest {
  std::u16string text;
  std::vector<std::size_t> boundaries;  // in units
  std::string line;
};

// Each line of a break test: code points with "÷" where a boundary is
// and "×" where none is.
std::vector<BreakTest> ReadBreakTests(const std::string& name) {
  std::ifstream file(std::string(CORVUNA_UNICODE_DATA) + "/auxiliary/" + name);
  std::vector<BreakTest> tests;
  std::string line;
  while (std::getline(file, line)) {
    const std::string rule = line.substr(0, line.find('#'));
    if (rule.find("\xC3\xB7") == std::string::npos) continue;  // "÷"
    BreakTest test;
    test.line = line;
    std::istringstream words(rule);
    std::string word;
    while (words >> word) {
      if (word == "\xC3\xB7") {
        test.boundaries.push_back(test.text.size());
      } else if (word != "\xC3\x97") {  // "×"
        const auto c = static_cast<char32_t>(std::stoul(word, nullptr, 16));
        if (c >= 0x10000) {
          test.text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
          test.text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          test.text += static_cast<char16_t>(c);
        }
      }
    }
    tests.push_back(test);
  }
  return tests;
}

std::vector<std::size_t> Positions(const std::vector<Boundary>& boundaries) {
  std::vector<std::size_t> positions;
  for (const Boundary& boundary : boundaries) positions.push_back(boundary.at);
  return positions;
}

TEST(Segments, GraphemesAsUnicodesTestsHaveThem) {
  const std::vector<BreakTest> tests = ReadBreakTests("GraphemeBreakTest.txt");
  ASSERT_GT(tests.size(), 500u);
  for (const BreakTest& test : tests) {
    EXPECT_EQ(Positions(GraphemeBoundaries(test.text)), test.boundaries) << test.line;
  }
}

TEST(Segments, WordsAsUnicodesTestsHaveThem) {
  const std::vector<BreakTest> tests = ReadBreakTests("WordBreakTest.txt");
  ASSERT_GT(tests.size(), 1500u);
  for (const BreakTest& test : tests) {
    EXPECT_EQ(Positions(WordBoundaries(test.text)), test.boundaries) << test.line;
  }
}

// A word starts where a letter or a number follows a boundary, not spaces
// or punctuation.
TEST(Segments, MarkWhereWordsStart) {
  const std::u16string text = u"one, 2 \u05E9\u05DC\u05D5\u05DD!";
  std::vector<std::size_t> starts;
  for (const Boundary& boundary : WordBoundaries(text)) {
    if (boundary.starts_item) starts.push_back(boundary.at);
  }
  EXPECT_EQ(starts, (std::vector<std::size_t>{0, 5, 7}));
}

}  // namespace
}  // namespace corvuna::textview
