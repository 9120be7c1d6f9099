// The view's widths of text without laying it out (TextGeometry): sums of
// the characters' advances and of the tab stops, against a plain walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DocumentWidths.h"
#include "text/TextDocument.h"
#include "textview/TextGeometry.h"

namespace corvuna::textview {
namespace {

using text::EditKind;
using text::TextDocument;
using text::WidthsOf;

// Widths by a simple rule: ASCII letters 64, other BMP characters 128,
// characters beyond it 200 to 260, line breaks nothing.
std::int32_t FakeAdvance(char32_t c) {
  if (c == u'\r' || c == u'\n') return 0;
  // Each character beyond the BMP its own width, so that one taken for
  // another shows.
  if (c >= 0x10000) return 200 + static_cast<std::int32_t>(c % 61);
  return c < 0x80 ? 64 : 128;
}

Width BruteWidth(std::u16string_view text) {
  Width width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    width += pair ? FakeAdvance(0x10000 + ((char32_t{text[i]} - 0xD800) << 10) +
                                (char32_t{text[i + 1]} - 0xDC00))
                  : FakeAdvance(text[i]);
    i += pair ? 1 : 0;
  }
  return width;
}

// Where a tab at x ends in Qt's boxes, stops 80 px apart: at the first stop
// more than 1/128 of that distance after x.
Width NextTabStop(Width x) {
  constexpr Width kDistance = 80 * 64;
  Width stop = (x / kDistance + 1) * kDistance;
  while (stop - x <= kDistance / 128) stop += kDistance;
  return stop;
}

class TextGeometryTest : public testing::Test {
 protected:
  void SetUp() override { advances.Reset(FakeAdvance, 80 * 64); }

  AdvanceTable advances;
  TextGeometry geometry{advances};
};

TEST_F(TextGeometryTest, WidthsAndPositionsMatchAPlainCount) {
  std::mt19937 random(11);
  // Three characters beyond the BMP whose code points end alike.
  const std::u16string_view alphabet[] = {u"a",          u"b",          u"\u00E9",    u"\u4E2D",
                                          u"\U0001F600", u"\U0001F700", u"\U00020000"};
  // From the seventh round on, every other piece is long and Latin-1, held
  // in one byte a unit.
  const std::u16string_view latin1_alphabet[] = {u"a", u"b", u"\u00E9", u"\u00FF"};
  for (int round = 0; round < 12; ++round) {
    // Long runs, so that the sums every few hundred units are used, made
    // of pieces, so that runs cross them.
    TextDocument document;
    std::u16string expected;
    for (int edit = 0; edit < 8; ++edit) {
      const bool latin1 = round >= 6 && edit % 2 == 0;
      std::u16string written;
      for (auto k = (latin1 ? 5000 : 200) + random() % 3000; k > 0; --k) {
        written += latin1 ? latin1_alphabet[random() % std::size(latin1_alphabet)]
                          : alphabet[random() % std::size(alphabet)];
      }
      const auto at = static_cast<Position>(random() % (expected.size() + 1));
      // Never between the halves of a pair.
      const bool inside_pair = at > 0 && at < static_cast<Position>(expected.size()) &&
                               expected[static_cast<std::size_t>(at)] >= 0xDC00 &&
                               expected[static_cast<std::size_t>(at)] <= 0xDFFF;
      const Position where = inside_pair ? at - 1 : at;
      document.Select(where, where);
      document.ReplaceSelection(std::u16string(written), EditKind::kOther);
      expected.insert(static_cast<std::size_t>(where), written);
    }
    for (int probe = 0; probe < 50; ++probe) {
      auto from = random() % expected.size();
      auto to = from + random() % (expected.size() - from);
      if (expected[from] >= 0xDC00 && expected[from] <= 0xDFFF) --from;
      if (to < expected.size() && expected[to] >= 0xDC00 && expected[to] <= 0xDFFF) --to;
      const std::u16string_view range = std::u16string_view(expected).substr(from, to - from);
      const Width width = geometry.AdvanceSum(document.Units(), static_cast<Position>(from),
                                              static_cast<Position>(to));
      ASSERT_EQ(width, BruteWidth(range)) << from << ".." << to;
      // The position at a width is the last one whose width fits in it.
      const Width x = static_cast<Width>(random() % static_cast<std::uint64_t>(width + 1));
      const Position found = geometry.PositionAt(document.Units(), static_cast<Position>(from),
                                                 static_cast<Position>(to), x);
      const std::size_t at = static_cast<std::size_t>(found) - from;
      ASSERT_LE(BruteWidth(range.substr(0, at)), x);
      if (at < range.size()) {
        const std::size_t next = at + (range[at] >= 0xD800 && range[at] <= 0xDBFF ? 2 : 1);
        ASSERT_GT(BruteWidth(range.substr(0, next)), x);
      }
    }
    EXPECT_EQ(geometry.WidestLine(document.Units()), BruteWidth(expected));
    if (round >= 6) {
      EXPECT_NE(WidthsOf(document).find("1 2"), std::string::npos) << "widths mixed";
    }
  }
}

// Tabs and characters shaped with their neighbours, found and folded as a
// walk over every unit finds and folds them.
TEST_F(TextGeometryTest, StopsAndTabStopsMatchAWalk) {
  std::mt19937 random(12);
  const std::u16string_view alphabet[] = {u"a",      u"\t",         u"\u0301",    u"\u0645",
                                          u"\u4E2D", u"\U0001F600", u"\U0001F3FD"};
  const auto shaped = [](std::u16string_view unit) {
    return unit == u"\u0301" || unit == u"\u0645" || unit == u"\U0001F3FD";
  };
  for (int round = 0; round < 12; ++round) {
    TextDocument document;
    std::u16string expected;
    std::vector<bool> tab_at, shaped_at;
    for (int edit = 0; edit < 6; ++edit) {
      // From the seventh round on, every other piece is long and of only
      // letters and tabs, held in one byte a unit.
      const bool latin1 = round >= 6 && edit % 2 == 0;
      std::u16string written;
      std::vector<bool> tabs, shapes;
      // Long runs with rare stops, so that whole strides are skipped.
      for (auto k = (latin1 ? 5000 : 300) + random() % 4000; k > 0; --k) {
        const std::u16string_view unit =
            alphabet[random() % 1000 < 990 ? 0 : random() % (latin1 ? 2 : 7)];
        written += unit;
        for (std::size_t u = 0; u < unit.size(); ++u) {
          tabs.push_back(u == 0 && unit == u"\t");
          shapes.push_back(u == 0 && shaped(unit));
        }
      }
      const auto at = static_cast<std::size_t>(random() % (tab_at.size() + 1));
      const bool inside_pair =
          at > 0 && at < expected.size() && expected[at] >= 0xDC00 && expected[at] <= 0xDFFF;
      const std::size_t where = inside_pair ? at - 1 : at;
      document.Select(static_cast<Position>(where), static_cast<Position>(where));
      document.ReplaceSelection(std::u16string(written), EditKind::kOther);
      expected.insert(where, written);
      tab_at.insert(tab_at.begin() + static_cast<std::ptrdiff_t>(where), tabs.begin(), tabs.end());
      shaped_at.insert(shaped_at.begin() + static_cast<std::ptrdiff_t>(where), shapes.begin(),
                       shapes.end());
    }
    for (int probe = 0; probe < 60; ++probe) {
      const std::size_t from = random() % expected.size();
      const std::size_t to = from + random() % (expected.size() - from + 1);
      std::size_t next_tab = to;
      std::size_t next_any = to;
      for (std::size_t k = to; k-- > from;) {
        if (tab_at[k]) next_tab = next_any = k;
        if (shaped_at[k]) next_any = k;
      }
      ASSERT_EQ(geometry.NextStop(document.Units(), static_cast<Position>(from),
                                  static_cast<Position>(to), TextGeometry::kTabs),
                static_cast<Position>(next_tab));
      ASSERT_EQ(
          geometry.NextStop(document.Units(), static_cast<Position>(from),
                            static_cast<Position>(to), TextGeometry::kTabs | TextGeometry::kShaped),
          static_cast<Position>(next_any));
    }
    // The line's width: each tab to the next stop, everything else its
    // advance; the same for a part of it laid out from a line's start.
    const auto line_width = [&](std::size_t from, std::size_t to) {
      Width x = 0;
      for (std::size_t k = from; k < to; ++k) {
        if (tab_at[k]) {
          x = NextTabStop(x);
        } else if (!(expected[k] >= 0xDC00 && expected[k] <= 0xDFFF && k > from &&
                     expected[k - 1] >= 0xD800 && expected[k - 1] <= 0xDBFF)) {
          const bool pair = k + 1 < to && expected[k] >= 0xD800 && expected[k] <= 0xDBFF;
          x += BruteWidth(std::u16string_view(expected).substr(k, pair ? 2 : 1));
        }
      }
      return x;
    };
    const Width x = line_width(0, expected.size());
    EXPECT_EQ(geometry.LineWidth(document.Units(), 0, document.Length()), x);
    for (int probe = 0; probe < 20; ++probe) {
      std::size_t from = random() % expected.size();
      std::size_t to = from + random() % (expected.size() - from + 1);
      const auto inside_pair = [&](std::size_t at) {
        return at > 0 && at < expected.size() && expected[at] >= 0xDC00 && expected[at] <= 0xDFFF;
      };
      if (inside_pair(from)) --from;
      if (inside_pair(to)) --to;
      ASSERT_EQ(geometry.LineWidth(document.Units(), static_cast<Position>(from),
                                   static_cast<Position>(to)),
                line_width(from, to))
          << from << ".." << to;
    }
    EXPECT_EQ(geometry.WidestLine(document.Units()), x);
    if (round >= 6) {
      EXPECT_NE(WidthsOf(document).find("1 2"), std::string::npos) << "widths mixed";
    }
  }
}

// A long line with a tab every few hundred units, set whole (summed in two
// halves at once) and then edited: its width by the strides' sums is the
// width counted unit by unit.
TEST_F(TextGeometryTest, ALongLineOfTabsIsAsWideAsItsUnitsMakeIt) {
  std::mt19937 random(17);
  std::u16string line;
  while (line.size() < (std::size_t{3} << 20)) {
    line.append(1 + random() % 900, random() % 3 == 0 ? u'\u00E9' : u'a');
    line += u'\t';
  }
  const auto counted = [](std::u16string_view text) {
    Width x = 0;
    for (const char16_t unit : text) x = unit == u'\t' ? NextTabStop(x) : x + FakeAdvance(unit);
    return x;
  };
  TextDocument document;
  document.SetText(std::u16string(line));
  EXPECT_EQ(geometry.LineWidth(document.Units(), 0, document.Length()), counted(line));
  for (const std::size_t at : {std::size_t{1}, line.size() / 2, line.size() - 5}) {
    document.Select(static_cast<Position>(at), static_cast<Position>(at));
    document.ReplaceSelection(std::u16string(u"xyz"), EditKind::kOther);
    line.insert(at, u"xyz");
    EXPECT_EQ(geometry.LineWidth(document.Units(), 0, document.Length()), counted(line)) << at;
    EXPECT_EQ(geometry.LineWidth(document.Units(), 1000, document.Length() - 999),
              counted(std::u16string_view(line).substr(1000, line.size() - 1999)))
        << at;
  }
}

TEST_F(TextGeometryTest, TheWidestLineIsMeasuredBetweenBreaks) {
  TextDocument document;
  document.SetText(std::u16string(u"ab\r\n\u00E9\u00E9\u00E9\rabcd\n\U0001F600"));
  EXPECT_EQ(geometry.WidestLine(document.Units()), 3 * 128);
  document.SetText(std::u16string(5000, u'a') + u"\n" + std::u16string(7000, u'b'));
  EXPECT_EQ(geometry.WidestLine(document.Units()), 7000 * 64);
  EXPECT_EQ(geometry.AdvanceSum(document.Units(), 5001, 12001), 7000 * 64);
}

// A text of a million units and more is summed in two halves at once, each
// with only what the table has learnt; what they miss is learnt and summed
// again. Whatever the text holds (pairs across strides and across the
// halves, tabs in the second half's first line, characters first met in
// either half), its widths and stops are those of a walk over it.
struct LongTextCase {
  const char* name;
  std::size_t line_every;  // units; 0 for one line
  int tabs_per_million;
  bool tab_in_second_half;  // one three quarters in
  bool latin1 = false;      // of Latin-1 alone, held in one byte a unit
};

class LongTextSums : public TextGeometryTest, public testing::WithParamInterface<LongTextCase> {};

TEST_P(LongTextSums, MatchAWalk) {
  const LongTextCase& c = GetParam();
  std::mt19937 random(31);
  const std::vector<std::u16string_view> early =
      c.latin1 ? std::vector<std::u16string_view>{u"a", u"b", u"\u00E9", u"\u00A0"}
               : std::vector<std::u16string_view>{u"a",      u"b",          u"\u00E9",
                                                  u"\u4E2D", u"\U0001F600", u"\u0645"};
  // First met past the units that are summed before the halves start.
  const std::vector<std::u16string_view> late =
      c.latin1 ? std::vector<std::u16string_view>{u"\u00C6", u"\u00FE", u"~"}
               : std::vector<std::u16string_view>{u"\u0416", u"\U0001F680", u"\U00020001",
                                                  std::u16string_view(u"\xD800", 1)};
  std::u16string text;
  std::size_t line = 0;
  while (text.size() < (std::size_t{5} << 18)) {
    if (c.line_every != 0 && ++line % c.line_every == 0) {
      text += random() % 2 ? u"\r\n" : u"\n";
    } else if (c.tabs_per_million > 0 &&
               static_cast<int>(random() % 1000000) < c.tabs_per_million) {
      text += u'\t';
    } else if (text.size() > 200000 && random() % 50 == 0) {
      text += late[random() % late.size()];
    } else {
      text += early[random() % early.size()];
    }
  }
  if (c.tab_in_second_half) text[text.size() / 4 * 3] = u'\t';

  const auto is_pair_at = [&](std::size_t k) {
    return k + 1 < text.size() && text[k] >= 0xD800 && text[k] <= 0xDBFF && text[k + 1] >= 0xDC00 &&
           text[k + 1] <= 0xDFFF;
  };
  const auto advance_at = [&](std::size_t k) -> Width {
    if (text[k] == u'\t') return 0;
    return is_pair_at(k) ? FakeAdvance(0x10000 + ((char32_t{text[k]} - 0xD800) << 10) +
                                       (char32_t{text[k + 1]} - 0xDC00))
                         : FakeAdvance(text[k]);
  };
  // The walk: the widest line, tabs to their stops, and every advance summed.
  std::vector<Width> before(text.size() + 1, 0);
  Width widest = 0;
  Width x = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const bool low_of_pair = k > 0 && is_pair_at(k - 1);
    const Width advance = low_of_pair ? 0 : advance_at(k);
    before[k + 1] = before[k] + advance;
    if (text[k] == u'\r' || text[k] == u'\n') {
      widest = std::max(widest, x);
      x = 0;
    } else if (text[k] == u'\t') {
      x = NextTabStop(x);
    } else {
      x += advance;
    }
  }
  widest = std::max(widest, x);

  TextDocument document;
  document.SetText(std::u16string(text));
  ASSERT_EQ(WidthsOf(document), c.latin1 ? "1" : "2");
  EXPECT_EQ(geometry.WidestLine(document.Units()), widest);
  for (int probe = 0; probe < 200; ++probe) {
    std::size_t from = random() % text.size();
    std::size_t to = from + random() % (text.size() - from + 1);
    if (from > 0 && is_pair_at(from - 1)) --from;
    if (to > 0 && to < text.size() && is_pair_at(to - 1)) --to;
    ASSERT_EQ(geometry.AdvanceSum(document.Units(), static_cast<Position>(from),
                                  static_cast<Position>(to)),
              before[to] - before[from])
        << from << ".." << to;
    std::size_t next_tab = to;
    for (std::size_t k = from; k < to; ++k) {
      if (text[k] == u'\t') {
        next_tab = k;
        break;
      }
    }
    ASSERT_EQ(geometry.NextStop(document.Units(), static_cast<Position>(from),
                                static_cast<Position>(to), TextGeometry::kTabs),
              static_cast<Position>(next_tab))
        << from << ".." << to;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, LongTextSums,
                         testing::Values(LongTextCase{"OneLine", 0, 0, false},
                                         LongTextCase{"OneLineWithATabInTheSecondHalf", 0, 0, true},
                                         LongTextCase{"OneLineWithTabs", 0, 40, false},
                                         LongTextCase{"Lines", 80, 0, false},
                                         LongTextCase{"LinesWithTabs", 80, 3000, true},
                                         LongTextCase{"LongLinesWithTabs", 70000, 20, false},
                                         LongTextCase{"Latin1OneLine", 0, 0, false, true},
                                         LongTextCase{"Latin1LinesWithTabs", 80, 3000, true, true}),
                         [](const testing::TestParamInfo<LongTextCase>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace corvuna::textview
