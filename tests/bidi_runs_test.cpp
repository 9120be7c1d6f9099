// The levels a long line's slices are placed by order a line as Qt's own
// layout of it does: over a table of the cases where the bidirectional
// rules meet (numbers and their separators, bracket pairs, tabs, trailing
// spaces), and many random lines of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <random>
#include <string>

#include "platform/QtText.h"
#include "textview/BidiRuns.h"

namespace corvuna {
namespace {

using textview::BidiLevels;
using textview::RightToLeftRuns;
using textview::StretchEnd;

// A line written in letters that stand for classes: R Hebrew, A an Arabic
// letter that joins nothing, N an Arabic-Indic digit, T a tab.
QString Line(const std::string& code) {
  QString line;
  for (const char c : code) {
    switch (c) {
      case 'R':
        line += QChar(0x05D0);
        break;
      case 'S':
        line += QChar(0x05E9);
        break;
      case 'A':
        line += QChar(0x0621);
        break;
      case 'N':
        line += QChar(0x0661);
        break;
      case 'T':
        line += QChar('\t');
        break;
      default:
        line += QChar(c);
    }
  }
  return line;
}

// "1" for each unit in a run, "0" for each other.
std::string Marks(const std::vector<text::Span>& runs, qsizetype length) {
  std::string marks(static_cast<std::size_t>(length), '0');
  for (const text::Span& run : runs) {
    for (auto i = run.start; i < run.end; ++i) marks[static_cast<std::size_t>(i)] = '1';
  }
  return marks;
}

// Where each character of line stands when levels order it, and where
// Qt's layout of the whole line draws it: its first glyph's x, or -1 where
// it has none.
struct Placement {
  std::vector<qreal> ours;
  std::vector<qreal> qt;
};

Placement Place(const QString& line, const std::vector<std::uint8_t>& levels) {
  QFont font = QApplication::font();
  font.setKerning(false);
  QTextLayout layout(line, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine().setNumColumns(1 << 20);
  layout.endLayout();
  // Rule L2: from the highest level down to 1, every stretch at that
  // level or above is reversed.
  std::vector<int> order(static_cast<std::size_t>(line.size()));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  for (std::uint8_t level = 2; level >= 1; --level) {
    for (std::size_t i = 0; i < order.size();) {
      std::size_t end = i;
      while (end < order.size() && levels[static_cast<std::size_t>(order[end])] >= level) ++end;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(end));
      i = end == i ? i + 1 : end;
    }
  }
  const QFontMetricsF metrics(font);
  Placement placement;
  placement.ours.resize(order.size());
  qreal x = 0;
  for (const int i : order) {
    placement.ours[static_cast<std::size_t>(i)] = x;
    x += metrics.horizontalAdvance(line[i]);
  }
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QList<QGlyphRun> runs = layout.glyphRuns(static_cast<int>(i), 1);
    placement.qt.push_back(
        runs.isEmpty() || runs[0].positions().isEmpty() ? -1 : runs[0].positions()[0].x());
  }
  return placement;
}

void ExpectPlacedAsQtPlacesThem(const std::string& code) {
  const QString line = Line(code);
  const Placement placement = Place(line, BidiLevels(UnitsOf(line), StretchEnd::kLineEnd));
  for (std::size_t i = 0; i < placement.ours.size(); ++i) {
    if (placement.qt[i] < 0) continue;
    ASSERT_NEAR(placement.ours[i], placement.qt[i], 0.01) << code << ": character " << i;
  }
}

struct Case {
  const char* line;
  const char* runs;
  const char* why;
};

const Case kCases[] = {
    {"abc RRR def", "00001110000", "spaces between opposite letters keep the paragraph's order"},
    {"RRR 123 abc", "11111110000", "a number after a right-to-left letter goes with it"},
    {"abc 123 RRR", "00000000111", "a number after a left-to-right letter does not"},
    {"RRRTRRR", "1110111", "a tab is back at the paragraph's level"},
    {"RRR TRRR", "11100111", "and so are the spaces before it"},
    {"RRR(RRR) abc", "111111110000", "a pair around right-to-left text after it is right to left"},
    {"a(RRR)", "001110", "a pair after left-to-right text is not"},
    {"RRR (abc) RRR", "1110000000111", "a pair around left-to-right text is not"},
    {"RRR (RRR abc", "111111110000", "a bracket without its pair is a neutral"},
    {"A 1+2 abc", "111110000", "after an Arabic letter numbers are Arabic: no plus between them"},
    {"RRR 1+2 abc", "11111110000", "a plus between European numbers"},
    {"abc NNN RRR", "00001111111", "Arabic numbers are right to left wherever they stand"},
    {"R a R", "10001", "one left-to-right letter parts two runs"},
    {"RRR 5% abc", "1111110000", "a percent sign goes with its number"},
    {"RRR  ", "11100", "spaces at the line's end are at the paragraph's level"},
    {"RRR, abc", "11100000", "a comma between opposite letters"},
};

TEST(BidiRunsTest, RunsAreTheOnesOfTheTableAndOfQt) {
  for (const Case& c : kCases) {
    const QString line = Line(c.line);
    EXPECT_EQ(Marks(RightToLeftRuns(BidiLevels(UnitsOf(line), StretchEnd::kLineEnd)), line.size()),
              c.runs)
        << c.line << ": " << c.why;
    if (!line.contains('\t')) ExpectPlacedAsQtPlacesThem(c.line);
  }
}

TEST(BidiRunsTest, RandomLinesArePlacedAsQtPlacesThem) {
  const std::string alphabet = "abRSANN12 +-%$,./:!()[]";
  std::mt19937 random(3);
  for (int round = 0; round < 3000; ++round) {
    std::string code;
    const std::size_t length = 1 + random() % 20;
    while (code.size() < length) code += alphabet[random() % alphabet.size()];
    ExpectPlacedAsQtPlacesThem(code);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace corvuna
