// What a long line shows is what the line is: at many scroll offsets, the
// box draws a line of mixed scripts (Hebrew and Arabic among Latin, emoji
// sequences, combining marks, tabs) pixel for pixel as one layout of the
// whole line draws it, and puts the caret where that layout does. Tabs stop
// at the tab stops of Qt's own boxes, in columns across lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "MemoTest.h"
#include "textbox/TMemo.h"

namespace corvuna {
namespace {

using Position = TMemo::Position;

// One layout of the whole line, in the box's font, as a plain Qt box lays
// a line out (no wrap, tabs at the default stops).
std::unique_ptr<QTextLayout> WholeLine(const QString& text, const QFont& font) {
  auto layout = std::make_unique<QTextLayout>(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout->setTextOption(option);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  line.setNumColumns(1 << 29);
  line.setPosition(QPointF(0, 0));
  layout->endLayout();
  return layout;
}

class LongLineTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    other->setFocus();  // so that no caret is drawn
  }

  QFont Font() const { return memo->inputMethodQuery(Qt::ImFont).value<QFont>(); }

  // The viewport as the box paints it, and as the whole line's layout
  // paints the same stretch of the line.
  QImage Painted() const { return memo->viewport()->grab().toImage(); }
  QImage Expected(const QTextLayout& whole) const {
    QImage image(memo->viewport()->size() * memo->devicePixelRatio(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(memo->devicePixelRatio());
    const QWidget* viewport = memo->viewport();
    image.fill(viewport->palette().color(viewport->backgroundRole()));
    QPainter painter(&image);
    painter.setPen(viewport->palette().color(viewport->foregroundRole()));
    const qreal left = 2 - static_cast<qreal>(memo->HorizontalOffset());
    // The glyphs of what is in view and a margin, not the whole line's.
    const QTextLine line = whole.lineAt(0);
    const auto offset = static_cast<qreal>(memo->HorizontalOffset());
    // Right-to-left text puts later characters further left, and numbers
    // in it further right again: what is in view is the characters near
    // the positions found there, in as many stretches as it takes.
    std::vector<std::pair<int, int>> stretches;
    const qreal view_end = offset + image.width();
    for (qreal x = offset - 2000; x <= view_end + 2000;
         x += x >= offset && x <= view_end ? 3 : 25) {
      const int at = line.xToCursor(x);
      stretches.emplace_back(std::max(0, at - 512), std::min(line.textLength(), at + 512));
    }
    std::sort(stretches.begin(), stretches.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& stretch : stretches) {
      if (!merged.empty() && stretch.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, stretch.second);
      } else {
        merged.push_back(stretch);
      }
    }
    for (const auto& [from, to] : merged) {
      for (const QGlyphRun& run : whole.glyphRuns(from, to - from)) {
        painter.drawGlyphRun(QPointF(left, 2), run);
      }
    }
    return image.convertToFormat(Painted().format());
  }

  // The same with the caret moved to at and brought into view.
  void ExpectInViewAsWholeLineAt(const QTextLayout& whole, Position at, const std::string& what) {
    memo->Select(at, at);
    memo->EnsureVisible(at);
    ExpectInViewAsWholeLine(whole, what + "at " + std::to_string(at));
  }

  // Every position in view stands where the whole line puts it, and the
  // viewport is painted as the whole line paints it there.
  void ExpectInViewAsWholeLine(const QTextLayout& whole, const std::string& where) {
    other->setFocus();  // the comparison is of the text, not the blinking caret
    EXPECT_EQ(Painted(), Expected(whole)) << where << ", offset " << memo->HorizontalOffset();
    const QTextLine line = whole.lineAt(0);
    const auto offset = static_cast<qreal>(memo->HorizontalOffset());
    const int width = memo->viewport()->width();
    // The positions the whole line has in view, and their neighbours.
    std::set<int> positions;
    for (qreal x = offset; x <= std::min(offset + width, line.horizontalAdvance()); x += 3) {
      const int at = line.xToCursor(x);
      for (int near = std::max(0, at - 2); near <= std::min(line.textLength(), at + 2); ++near) {
        positions.insert(near);
      }
    }
    int differing = 0;
    const qreal left = 2 - offset;
    for (const int at : positions) {
      if (differing >= 3) break;
      const Position next = memo->TextBoundaries().NextGrapheme(at);
      if (memo->TextBoundaries().GraphemeStart(at) != at) continue;
      const qreal x = left + line.cursorToX(at);
      const qreal after =
          at < line.textLength() ? left + line.cursorToX(static_cast<int>(next)) : x + 1;
      const QRect expected =
          QRectF(QPointF(std::min(x, after), 0), QPointF(std::max(x, after), 1)).toAlignedRect();
      const QRect got = memo->CharacterRect(at);
      if (got.left() != expected.left() || got.right() != expected.right()) {
        ++differing;
        ADD_FAILURE() << where << ": position " << at << " drawn at " << got.left() << ".."
                      << got.right() << ", the whole line has it at " << expected.left() << ".."
                      << expected.right() << " (offset " << offset << ")";
      }
    }
    memo->setFocus();
  }
};

struct MixedLine {
  const char* what;
  std::vector<std::u16string> parts;
};

const MixedLine kLines[] = {
    {"Hebrew sentences among Latin",
     {u"The quick brown fox jumps over the lazy dog. ",
      u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D6\u05D4 \u05DE\u05E9\u05E4\u05D8 "
      u"\u05D1\u05E2\u05D1\u05E8\u05D9\u05EA 123. ",
      u"Pack my box with five dozen liquor jugs! "}},
    {"Arabic sentences among Latin",
     {u"Sphinx of black quartz, judge my vow. ",
      u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060C "
      u"\u0647\u0630\u0647 \u062C\u0645\u0644\u0629 \u0639\u0631\u0628\u064A\u0629. ",
      u"office affluent fjord "}},
    {"emoji sequences and combining marks",
     {u"e\u0301t\u00E9 na\u0308ive ", u"\U0001F44D\U0001F3FD ok ",
      u"\U0001F468\u200D\U0001F469\u200D\U0001F467 family ", u"\U0001F1EB\U0001F1F7 flag ",
      u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD pointed ", u"\u270C\uFE0F peace "}},
    {"tabs among them all",
     {u"name\tvalue\t\tnote ", u"\u05D0\u05D1\u05D2\tx ",
      u"\u0645\u0631\u062D\u0628\u0627\t\u0628\u0627 done ", u"caf\u00E9\t\U0001F600\t"}},
};

TEST_F(LongLineTest, DrawsALongMixedLineAsOneLayoutOfItWould) {
  for (const MixedLine& mixed : kLines) {
    std::mt19937 random(7);
    std::u16string line;
    while (line.size() < 60000) line += mixed.parts[random() % mixed.parts.size()];
    memo->SetText(std::u16string(line));
    const QString text = QString::fromStdU16String(line);
    const auto whole = WholeLine(text, Font());
    QScrollBar* bar = memo->horizontalScrollBar();
    // Small steps from the start, then jumps there and back.
    std::vector<int> offsets;
    for (int x = 0; x < 3000; x += 37) offsets.push_back(x);
    for (int x : {200000, 120000, 350001, 50000, 5000, bar->maximum()}) offsets.push_back(x);
    int differing = 0;
    for (const int offset : offsets) {
      bar->setValue(std::min(offset, bar->maximum()));
      const QImage painted = Painted();
      if (painted != Expected(*whole)) {
        if (differing == 0) {
          painted.save(QString("/tmp/painted%1.png").arg(&mixed - kLines));
          Expected(*whole).save(QString("/tmp/expected%1.png").arg(&mixed - kLines));
        }
        ++differing;
        ADD_FAILURE() << mixed.what << ": at offset " << memo->HorizontalOffset()
                      << " the box draws otherwise than the whole line";
        if (differing > 3) break;
      }
    }
    // The caret where the whole line's layout puts it.
    for (int probe = 0; probe < 40; ++probe) {
      const auto at = static_cast<Position>(random() % line.size());
      if (QChar::isLowSurrogate(line[static_cast<std::size_t>(at)])) continue;
      memo->Select(at, at);
      memo->EnsureVisible(at);
      const qreal expected = whole->lineAt(0).cursorToX(static_cast<int>(at)) -
                             static_cast<qreal>(memo->HorizontalOffset()) + 2;
      EXPECT_NEAR(memo->CaretRect().center().x(), expected, 1.0)
          << mixed.what << ": caret at " << at << " got " << memo->CaretRect().center().x()
          << " expected " << expected << " offset " << memo->HorizontalOffset() << " text "
          << text.mid(at - 5, 10).toStdString() << " rect " << memo->CharacterRect(at).left()
          << ".." << memo->CharacterRect(at).right() << " whole next "
          << whole->lineAt(0).cursorToX(static_cast<int>(at + 1)) -
                 static_cast<qreal>(memo->HorizontalOffset()) + 2;
    }
  }
}

// Every script at once, emoji with their skin tones among them, whose
// shaped widths are narrower than their characters' own: walked word by
// word from the start, the viewport is drawn to its right edge, caret and
// all, as the whole line draws it.
TEST_F(LongLineTest, AWalkByWordsThroughEveryScriptDrawsTheWholeViewport) {
  const std::vector<std::u16string> parts = {
      u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD. ",
      u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645. ",
      u"\u6771\u4EAC\u306E\u5929\u6C17\u306F\u6674\u308C\u3067\u3059\u3002 ",
      u"\U0001F44D\U0001F3FD\U0001F44B\U0001F3FF\U0001F9D1\U0001F3FB\u200D\U0001F4BB ",
      u"\U0001F44D\U0001F3FD\U0001F44D\U0001F3FE\U0001F44D\U0001F3FF ",
      u"quick brown ",
      u"fox jumps "};
  std::mt19937 random(11);
  std::u16string line;
  while (line.size() < 1760000) line += parts[random() % parts.size()];
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(line));
  memo->setFocus();
  memo->SetText(u"");
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(memo->Length(), static_cast<Position>(line.size()));
  const auto whole = WholeLine(QString::fromStdU16String(line), Font());
  QTest::keyClick(memo, Qt::Key_Home);
  for (int word = 1; word <= 320; ++word) {
    QTest::keyClick(memo, Qt::Key_Right, Qt::ControlModifier);
    if (word % 20 != 0) continue;
    const Position caret = memo->CaretPosition();
    const qreal expected = whole->lineAt(0).cursorToX(static_cast<int>(caret)) -
                           static_cast<qreal>(memo->HorizontalOffset()) + 2;
    EXPECT_NEAR(memo->CaretRect().center().x(), expected, 1.0) << "caret at " << caret;
    ExpectInViewAsWholeLine(*whole, "after " + std::to_string(word) + " words");
  }
}

// Words of Hebrew or Arabic, with their digits and punctuation, for as
// long as asked: a right-to-left stretch with no left-to-right letter.
std::u16string RightToLeftWords(const std::vector<std::u16string>& words, std::size_t length,
                                unsigned seed) {
  std::mt19937 random(seed);
  std::u16string text;
  while (text.size() < length) {
    text += words[random() % words.size()];
    switch (random() % 12) {
      case 0:
        text += u", ";
        break;
      case 1:
        text += u". ";
        break;
      case 2:
        text += u" " + std::u16string(1, static_cast<char16_t>(u'0' + random() % 10)) + u"42 ";
        break;
      case 3:
        text += u" (" + words[random() % words.size()] + u") ";
        break;
      default:
        text += u" ";
    }
  }
  return text;
}

const std::vector<std::u16string> kHebrewWords = {u"\u05E9\u05DC\u05D5\u05DD",
                                                  u"\u05E2\u05D5\u05DC\u05DD",
                                                  u"\u05D6\u05D4",
                                                  u"\u05DE\u05E9\u05E4\u05D8",
                                                  u"\u05D1\u05E2\u05D1\u05E8\u05D9\u05EA",
                                                  u"\u05E1\u05E4\u05E8",
                                                  u"\u05D0\u05E8\u05D5\u05DA\u05D4\u05D4"};
const std::vector<std::u16string> kArabicWords = {u"\u0645\u0631\u062D\u0628\u0627",
                                                  u"\u0628\u0627\u0644\u0639\u0627\u0644\u0645",
                                                  u"\u0647\u0630\u0647",
                                                  u"\u062C\u0645\u0644\u0629",
                                                  u"\u0639\u0631\u0628\u064A\u0629",
                                                  u"\u0643\u062A\u0627\u0628",
                                                  u"\u0637\u0648\u064A\u0644\u0629"};

// A right-to-left stretch far longer than a slice, between Latin text: word
// by word from the start, every position in view stands where the whole
// line puts it, and the stretch reads in the whole line's order.
TEST_F(LongLineTest, ALongRightToLeftStretchAmongLatinIsPlacedAsInTheWholeLine) {
  std::u16string line =
      u"The quick brown fox jumps over the lazy dog. Pack my box with five dozen "
      u"liquor jugs! Sphinx of black quartz, judge my vow. ";
  line += RightToLeftWords(kHebrewWords, 18400, 3);
  line += u"And then Latin text again, quick brown foxes and lazy dogs, to the end.";
  memo->SetText(std::u16string(line));
  memo->setFocus();
  const auto whole = WholeLine(QString::fromStdU16String(line), Font());
  Key(Qt::Key_Home);
  for (int word = 1; word <= 300; ++word) {
    Key(Qt::Key_Right, Qt::ControlModifier);
    if (word % 15 != 0) continue;
    ExpectInViewAsWholeLine(*whole, "after " + std::to_string(word) + " words");
    if (HasFailure()) return;
  }
  for (const Position at : {Position{5000}, Position{9300}, Position{18000}, Position{18500},
                            memo->Length() - 40, memo->Length()}) {
    ExpectInViewAsWholeLineAt(*whole, at, "");
  }
}

// A megabyte of Hebrew, and of Arabic, with no left-to-right letter at all.
TEST_F(LongLineTest, AMegabyteOfRightToLeftTextIsPlacedAsInTheWholeLine) {
  for (const auto* words : {&kHebrewWords, &kArabicWords}) {
    const std::u16string line = RightToLeftWords(*words, 600000, 5);
    const std::string what = words == &kHebrewWords ? "Hebrew" : "Arabic";
    memo->SetText(std::u16string(line));
    memo->setFocus();
    const auto whole = WholeLine(QString::fromStdU16String(line), Font());
    Key(Qt::Key_Home);
    ExpectInViewAsWholeLine(*whole, what + " at the start");
    for (int word = 1; word <= 40; ++word) Key(Qt::Key_Right, Qt::ControlModifier);
    ExpectInViewAsWholeLine(*whole, what + " 40 words in");
    for (const Position at : {Position{300000}, Position{123457}, memo->Length() - 3000}) {
      ExpectInViewAsWholeLineAt(*whole, at, what + " ");
    }
    Key(Qt::Key_End);
    ExpectInViewAsWholeLine(*whole, what + " at the end");
  }
}

// A long stretch with no two left-to-right letters side by side, of short
// runs: right-to-left words parted by single Latin letters, by tabs (which
// are back at the paragraph's level), by a letter in brackets, by numbers.
TEST_F(LongLineTest, ALongStretchOfShortRunsIsPlacedAsInTheWholeLine) {
  const std::vector<std::u16string> parts = {u"\u05E9\u05DC\u05D5\u05DD ",
                                             u"\u05E2\u05D5\u05DC\u05DD, ",
                                             u" a ",
                                             u"\t",
                                             u"(b) ",
                                             u"\u0645\u0631\u062D\u0628\u0627 ",
                                             u"12 ",
                                             u"3.5% ",
                                             u"I "};
  std::mt19937 random(13);
  std::u16string line;
  while (line.size() < 90000) line += parts[random() % parts.size()];
  memo->SetText(std::u16string(line));
  memo->setFocus();
  const auto whole = WholeLine(QString::fromStdU16String(line), Font());
  Key(Qt::Key_Home);
  for (int word = 1; word <= 200; ++word) {
    Key(Qt::Key_Right, Qt::ControlModifier);
    if (word % 25 == 0) ExpectInViewAsWholeLine(*whole, "after " + std::to_string(word) + " words");
  }
  for (const Position at : {Position{45000}, Position{70001}, memo->Length()}) {
    ExpectInViewAsWholeLineAt(*whole, at, "");
  }
}

// A selection in a long run is drawn as the whole line draws it, across
// the pieces the run is drawn in.
TEST_F(LongLineTest, ASelectionInALongRunIsDrawnAsInTheWholeLine) {
  for (const auto* words : {&kArabicWords, &kHebrewWords}) {
    memo->SetText(RightToLeftWords(*words, 60000, 15));
    const auto whole = WholeLine(memo->Text(), Font());
    for (const Position from : {Position{30000}, Position{12345}}) {
      memo->Select(from, from + 70);
      memo->EnsureVisible(from + 35);
      other->setFocus();
      const QPalette palette = memo->palette();
      QTextLayout::FormatRange selection;
      selection.start = static_cast<int>(from);
      selection.length = 70;
      selection.format.setBackground(palette.brush(QPalette::Inactive, QPalette::Highlight));
      selection.format.setForeground(palette.brush(QPalette::Inactive, QPalette::HighlightedText));
      QImage expected(memo->viewport()->size(), QImage::Format_ARGB32);
      const QWidget* viewport = memo->viewport();
      expected.fill(viewport->palette().color(viewport->backgroundRole()));
      QPainter painter(&expected);
      painter.setPen(viewport->palette().color(viewport->foregroundRole()));
      const QPointF at(2 - static_cast<qreal>(memo->HorizontalOffset()), 2);
      whole->draw(&painter, at, {selection});
      painter.end();
      EXPECT_EQ(Painted(), expected.convertToFormat(Painted().format()))
          << (words == &kHebrewWords ? "Hebrew" : "Arabic") << ", selected from " << from;
    }
  }
}

// What the box knows of a long line (its right-to-left runs, the x of its
// positions) follows every edit: typing into a long run of Arabic or
// Hebrew, a number, a Latin word that makes a cut, a tab, erasing, undo.
TEST_F(LongLineTest, EditsInALongRunKeepItPlacedAsInTheWholeLine) {
  for (const auto* words : {&kArabicWords, &kHebrewWords}) {
    const std::string what = words == &kHebrewWords ? "Hebrew" : "Arabic";
    memo->SetText(RightToLeftWords(*words, 120000, 9));
    memo->setFocus();
    memo->Select(60000, 60000);
    memo->EnsureVisible(60000);
    const auto check = [&](const std::string& after) {
      memo->Select(memo->CaretPosition(), memo->CaretPosition());  // drawn unselected
      memo->EnsureVisible(memo->CaretPosition());
      const auto whole = WholeLine(memo->Text(), Font());
      ExpectInViewAsWholeLine(*whole, what + " after " + after);
      // Far from the edit too, where the run's order places the text.
      const Position caret = memo->CaretPosition();
      memo->EnsureVisible(5000);
      ExpectInViewAsWholeLine(*whole, what + " after " + after + ", at 5000");
      memo->EnsureVisible(memo->Length() - 100);
      ExpectInViewAsWholeLine(*whole, what + " after " + after + ", near the end");
      memo->Select(caret, caret);
    };
    memo->Insert(QString::fromStdU16String((*words)[1]));
    check("a word");
    memo->Insert(" 42 ");
    check("a number");
    memo->Insert("\t");
    check("a tab");
    memo->Insert("ok ");
    check("a Latin word");
    for (int i = 0; i < 6; ++i) Key(Qt::Key_Backspace);
    check("erasing");
    Key(Qt::Key_Home);
    memo->Insert(QString::fromStdU16String((*words)[2] + u" "));
    check("a word at the line's start");
    Key(Qt::Key_End);
    memo->Insert(QString::fromStdU16String(u" " + (*words)[3]));
    check("a word at the line's end");
    memo->Select(30000, 90000);
    Key(Qt::Key_Delete);
    check("a long stretch deleted");
    Key(Qt::Key_Z, Qt::ControlModifier);
    check("undo");
  }
}

std::u16string WithoutTrailingSpaces(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u',' || text.back() == u'.')) {
    text.pop_back();
  }
  return text;
}

// A line that ends in a long right-to-left stretch: End puts the caret
// where the whole line does and brings it into view; a click near the
// line's left edge lands where the whole line puts it, without scrolling.
TEST_F(LongLineTest, TheEndOfALineThatEndsRightToLeftIsWhereTheWholeLineHasIt) {
  const std::u16string hebrew = WithoutTrailingSpaces(RightToLeftWords(kHebrewWords, 5003, 23));
  // About a megabyte of UTF-8.
  const std::u16string arabic = WithoutTrailingSpaces(RightToLeftWords(kArabicWords, 600000, 29));
  std::u16string words = kHebrewWords[0];  // words and single spaces, nothing else
  for (std::size_t k = 1; words.size() < 5003; ++k) words += u" " + kHebrewWords[k % 7];
  for (const std::u16string& line :
       {hebrew, std::u16string(200, u'x') + u" " + hebrew, arabic, words}) {
    memo->SetText(std::u16string(line));
    memo->setFocus();
    const auto whole = WholeLine(QString::fromStdU16String(line), Font());
    const std::string what = std::to_string(line.size()) + " units";
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_End}) {
      Key(key);
      const QRect caret = memo->CharacterRect(memo->CaretPosition());
      EXPECT_TRUE(memo->viewport()->rect().contains(caret.topLeft()))
          << what << ", caret at " << caret.left() << " after "
          << (key == Qt::Key_End ? "End" : "Home");
      ExpectInViewAsWholeLine(*whole, what + (key == Qt::Key_End ? ", End" : ", Home"));
    }
    // Typing at the end is seen where it goes.
    memo->Insert(QString::fromStdU16String(u" \u05D0\u05D1"));
    {
      const auto typed = WholeLine(memo->Text(), Font());
      const QRect caret = memo->CharacterRect(memo->CaretPosition());
      EXPECT_TRUE(memo->viewport()->rect().contains(caret.topLeft()))
          << what << ", caret at " << caret.left() << " after typing at the end";
      ExpectInViewAsWholeLine(*typed, what + ", typed at the end");
      for (int i = 0; i < 3; ++i) Key(Qt::Key_Backspace);
    }
    for (const int x : {3, 9, 20}) {
      memo->horizontalScrollBar()->setValue(0);
      QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(2 + x, PointOf(0).y()));
      EXPECT_EQ(memo->CaretPosition(), whole->lineAt(0).xToCursor(x))
          << what << ", clicked at " << x;
      EXPECT_EQ(memo->HorizontalOffset(), 0) << what << ", clicked at " << x;
    }
  }
}

// Numbers inside a long right-to-left stretch read left to right, as a
// block where the stretch's order puts them: a list of numbers after an
// Arabic or a Hebrew key (minified JSON), numbers parted by commas and
// spaces, a 10,000-digit number between two words.
TEST_F(LongLineTest, NumbersInALongRightToLeftStretchAreWhereTheWholeLineHasThem) {
  const auto numbers = [](const std::u16string& before, int count, const std::u16string& between,
                          const std::u16string& after) {
    std::u16string text = before;
    for (int n = 1; n <= count; ++n) {
      for (const char c : std::to_string(n)) text += static_cast<char16_t>(c);
      text += between;
    }
    return text + after;
  };
  const std::u16string arabic_key = u"\u0627\u0644\u0623\u0631\u0642\u0627\u0645";
  const std::u16string hebrew_key = u"\u05D4\u05DE\u05E1\u05E4\u05E8\u05D9\u05DD";
  const std::u16string digits = [] {
    std::u16string text;
    for (int n = 0; n < 10000; ++n) text += static_cast<char16_t>(u'0' + (n * 7 + 3) % 10);
    return text;
  }();
  const std::vector<std::pair<std::string, std::u16string>> lines = [&] {
    std::vector<std::pair<std::string, std::u16string>> made = {
        {"numbers and spaces, 10 K", numbers(arabic_key + u": ", 2000, u", ", u"0")},
        {"a 10,000-digit number", arabic_key + u" " + digits + u" " + arabic_key},
        {"numbers after a Hebrew word, 100 K", numbers(hebrew_key + u": ", 18000, u" ", u"")},
        {"numbers after a Hebrew word, 200 K", numbers(hebrew_key + u": ", 36000, u" ", u"")},
    };
    // JSON of about 5 K, 10 K, 30 K, 100 K and 140 K units, with either key.
    for (const int count : {1200, 2222, 6000, 18500, 25000}) {
      for (const auto& [script, key] : {std::pair{"Arabic", arabic_key}, {"Hebrew", hebrew_key}}) {
        std::u16string json = numbers(u"{\"" + key + u"\":[", count, u",", u"0]}");
        made.emplace_back(
            "JSON, " + std::string(script) + " key, " + std::to_string(json.size() / 1000) + " K",
            std::move(json));
      }
    }
    return made;
  }();
  for (const auto& [what, line] : lines) {
    memo->SetText(std::u16string(line));
    memo->setFocus();
    const auto whole = WholeLine(QString::fromStdU16String(line), Font());
    Key(Qt::Key_Home);
    ExpectInViewAsWholeLine(*whole, what + ", Home");
    for (int word = 1; word <= 20; ++word) Key(Qt::Key_Right, Qt::ControlModifier);
    ExpectInViewAsWholeLine(*whole, what + ", 20 words in");
    for (const Position at :
         {memo->Length() / 3, memo->Length() / 2 + 7, memo->Length() - 40, memo->Length()}) {
      ExpectInViewAsWholeLineAt(*whole, at, what + ", ");
      // A click lands where the whole line puts it. (Qt's hit test of the
      // whole line answers a position far from some clicks on a number
      // between spaces in right-to-left text, the number's other end or
      // the next one's: those are not compared.)
      const qint64 offset = memo->HorizontalOffset();
      const QTextLine line_of_whole = whole->lineAt(0);
      for (int x = 5; x < memo->viewport()->width(); x += 37) {
        const qreal line_x = static_cast<qreal>(x - 2 + offset);
        const int expected = line_of_whole.xToCursor(line_x);
        if (std::abs(line_of_whole.cursorToX(expected) - line_x) > 12) continue;
        EXPECT_EQ(memo->PositionAt(QPoint(x, PointOf(0).y())), expected)
            << what << ", clicked at " << x << " with the view at " << offset;
      }
    }
    if (HasFailure()) return;
  }
}

// A bracket that holds right-to-left words and a Latin one, in a long
// right-to-left line: the pair takes its direction from what it holds and
// what stands before it, across the Latin word's cut.
TEST_F(LongLineTest, ABracketWithALatinWordInALongRunIsWhereTheWholeLineHasIt) {
  for (const auto* words : {&kHebrewWords, &kArabicWords}) {
    std::u16string line = RightToLeftWords(*words, 3000, 31);
    for (unsigned k = 0; k < 4; ++k) {
      line += u"(" + (*words)[k] + u" HTML) " + RightToLeftWords(*words, 3000, 37 + k);
    }
    memo->SetText(std::u16string(line));
    memo->setFocus();
    const auto whole = WholeLine(QString::fromStdU16String(line), Font());
    const std::string what = words == &kHebrewWords ? "Hebrew" : "Arabic";
    for (Position at = 0; at < memo->Length(); at += 997) {
      ExpectInViewAsWholeLineAt(*whole, at, what + " ");
      if (HasFailure()) return;
    }
  }
}

TEST_F(LongLineTest, ScrollingByNPixelsMovesTheTextByN) {
  std::u16string line;
  for (const std::u16string& part : kLines[1].parts) line += part;
  while (line.size() < 40000) line += line;
  memo->SetText(std::u16string(line));
  QScrollBar* bar = memo->horizontalScrollBar();
  bar->setValue(1000);
  const QImage before = Painted();
  for (const int step : {1, 7, 40}) {
    bar->setValue(1000 + step);
    const QImage after = Painted();
    const int width = before.width() - step - 4;
    EXPECT_EQ(before.copy(2 + step, 0, width, before.height()),
              after.copy(2, 0, width, after.height()))
        << "scrolled by " << step;
    bar->setValue(1000);
  }
}

// Qt's boxes take a tab that starts less than 1/128 of the distance between
// stops before a stop on to the next: so does the box, in a short line
// laid out whole and in a long one laid out in slices.
TEST_F(LongLineTest, ATabJustBeforeAStopGoesWhereQtsBoxPutsIt) {
  int near_stops = 0;
  for (int k = 0; k < 200; ++k) {
    for (const int tail : {0, 3000}) {
      const std::u16string line = std::u16string(static_cast<std::size_t>(k), u'i') + u"\tb" +
                                  std::u16string(static_cast<std::size_t>(tail), u'x');
      memo->SetText(std::u16string(line));
      const auto whole = WholeLine(QString::fromStdU16String(line), Font());
      const qreal start = whole->lineAt(0).cursorToX(k);
      if (std::fmod(start, 80) > 79) ++near_stops;
      EXPECT_EQ(memo->CharacterRect(k + 1).left(),
                std::floor(whole->lineAt(0).cursorToX(k + 1) + 2))
          << k << " i, tab from " << start << (tail > 0 ? ", a long line" : "");
    }
  }
  EXPECT_GT(near_stops, 2) << "no tab started just before a stop";
}

TEST_F(LongLineTest, TabsStopAtTheStopsOfAPlainBoxInColumns) {
  const std::u16string rows = u"a\tb\tc\r\nlonger\tw\tx\r\n\u05D0\u05D1\tm\tn";
  memo->SetText(std::u16string(rows));
  // The second column starts at the first stop on every line, the third at the second.
  for (const Position second : {2, 14, 22}) {
    const int x = memo->CharacterRect(second).left();
    EXPECT_EQ(x, memo->CharacterRect(2).left()) << second;
  }
  for (const Position third : {4, 16, 24}) {
    EXPECT_EQ(memo->CharacterRect(third).left(), memo->CharacterRect(4).left()) << third;
  }
  const QString first_line = "a\tb\tc";
  const auto whole = WholeLine(first_line, Font());
  EXPECT_NEAR(memo->CharacterRect(2).left(), whole->lineAt(0).cursorToX(2) + 2, 1.0);
  // A click in a tab's blank lands on one of its sides.
  const Position clicked = memo->PositionAt(QPoint(memo->CharacterRect(1).left() + 3, 5));
  EXPECT_EQ(clicked, 1);
}

}  // namespace
}  // namespace corvuna
