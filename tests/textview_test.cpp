// The text box's view logic without a window system, on a platform of the
// tests' own (MonospacePlatform.h): long lines placed and hit where one
// walk of the whole line puts them, slices that cover the viewport, the
// caret's moves, the viewport's scrolling, the keys' edits and the mouse's
// selections. Another platform can be checked against the same tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "MonospacePlatform.h"
#include "text/TextDocument.h"
#include "textview/Boundaries.h"
#include "textview/CaretMoves.h"
#include "textview/KeyEdits.h"
#include "textview/LineLayouts.h"
#include "textview/MouseSelection.h"
#include "textview/Viewport.h"

namespace corvuna::textview {
namespace {

using text::Position;
using text::TextDocument;

constexpr double kWidth = MonospacePlatform::kWidth;

// The x of each unit of line read by a plain walk: kWidth a character, a
// tab to the next multiple of kTabStop.
std::vector<double> WalkedEdges(std::u16string_view line) {
  std::vector<double> edges = {0};
  double x = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'\t') {
      x = (std::floor(x / MonospacePlatform::kTabStop) + 1) * MonospacePlatform::kTabStop;
    } else if (!InsidePair(line, i)) {
      x += kWidth;
    }
    edges.push_back(InsidePair(line, i + 1) ? edges.back() : x);
  }
  return edges;
}

// A text box's parts on the monospace platform, as a front end wires them.
class View : public ScrollArea {
 public:
  explicit View(std::u16string text, int width = 400, int height = 160)
      : width_(width), height_(height) {
    document.OnChange([this](const text::TextChange& change) {
      layouts.TextChanged(change);
      moves.ForgetColumn();
      viewport.UpdateScrollBars();
    });
    layouts.FontChanged();
    layouts.SetReach(width);
    document.SetText(std::move(text));
  }

  int ViewWidth() const override { return width_; }
  int ViewHeight() const override { return height_; }
  int VerticalValue() const override { return vertical_; }
  void SetVerticalValue(int value) override { vertical_ = std::clamp(value, 0, vertical_max_); }
  void SetVerticalRange(int maximum, int, int) override {
    vertical_max_ = maximum;
    SetVerticalValue(vertical_);
  }
  int HorizontalValue() const override { return horizontal_; }
  int HorizontalMaximum() const override { return horizontal_max_; }
  void SetHorizontal(int maximum, int, int, int value) override {
    horizontal_max_ = maximum;
    horizontal_ = std::clamp(value, 0, maximum);
  }

  TextDocument document;
  MonospacePlatform platform;
  Boundaries boundaries{document, platform};
  LineLayouts layouts{document, boundaries, platform};
  CaretMoves moves{document, boundaries, layouts};
  Viewport viewport{*this, document, boundaries, layouts};

 private:
  int width_;
  int height_;
  int vertical_ = 0;
  int vertical_max_ = 0;
  int horizontal_ = 0;
  int horizontal_max_ = 0;
};

struct LineCase {
  const char* name;
  std::u16string line;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LongLines : public testing::TestWithParam<LineCase> {};

// A line longer than one layout is cut into slices; every position stands
// where a walk of the whole line puts it, and every x hits the position
// nearest it.
TEST_P(LongLines, PlaceEveryPositionAsTheWholeLine) {
  const std::u16string& line = GetParam().line;
  View view(line);
  const std::vector<double> edges = WalkedEdges(line);
  const std::size_t step = std::max<std::size_t>(1, line.size() / 997);
  for (std::size_t at = 0; at <= line.size(); at += step) {
    if (InsidePair(line, at)) continue;
    ASSERT_DOUBLE_EQ(view.layouts.XOf(static_cast<Position>(at)), edges[at]) << "at " << at;
    const auto hit = static_cast<std::size_t>(view.layouts.PositionInLine(0, edges[at] + 1));
    ASSERT_DOUBLE_EQ(edges[hit], edges[at]) << "a click just after " << at << " hit " << hit;
  }
  EXPECT_EQ(view.layouts.PositionInLine(0, edges.back() + 100), static_cast<Position>(line.size()));
}

// The slices drawn around any x cover the viewport there, each where the
// whole line puts its text, and the caret is drawn at its x.
TEST_P(LongLines, DrawSlicesThatCoverTheViewport) {
  const std::u16string& line = GetParam().line;
  View view(line);
  const std::vector<double> edges = WalkedEdges(line);
  for (const std::size_t at : {std::size_t{0}, line.size() / 3, line.size() / 2, line.size()}) {
    if (InsidePair(line, at)) continue;
    const auto caret = static_cast<Position>(at);
    view.document.Select(caret, caret);
    RecordingSurface surface;
    const double x = edges[at];
    view.layouts.Draw(surface, 0, 10, 2, x, {{caret, caret}, true, caret});
    ASSERT_FALSE(surface.drawn.empty());
    double covered_from = 1e18;
    double covered_to = -1e18;
    for (const RecordingSurface::Drawn& drawn : surface.drawn) {
      const double left = drawn.clip ? drawn.clip->left : drawn.x;
      const double right =
          drawn.clip ? drawn.clip->left + drawn.clip->width : drawn.x + drawn.advance;
      covered_from = std::min(covered_from, left - 10);
      covered_to = std::max(covered_to, right - 10);
    }
    EXPECT_LE(covered_from, std::max(0.0, x - 200)) << "at " << at;
    EXPECT_GE(covered_to, std::min(edges.back(), x + 200)) << "at " << at;
    ASSERT_EQ(surface.filled.size(), 1u);
    EXPECT_EQ(surface.filled[0].fill, Surface::Fill::kCaret);
    EXPECT_DOUBLE_EQ(surface.filled[0].left, std::round(10 + x));
  }
}

std::u16string Repeated(std::u16string_view part, std::size_t times) {
  std::u16string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    TextView, LongLines,
    testing::Values(LineCase{"Latin", Repeated(u"words of a long line ", 3000)},
                    LineCase{"Tabs", Repeated(u"field\tvalue\t\tx\t", 4000)},
                    LineCase{"NoSpaces", std::u16string(70000, u'x')},
                    LineCase{"Pairs", Repeated(u"a\U0001F600b \U0001F44D", 9000)},
                    LineCase{"Marks",
                             Repeated(std::u16string{u'a', u'\x0001', u'b', u'\x00AD', u'c', u' '},
                                      3000)}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

// Edits before the tabs of a long line move what follows them up to the
// next tab by as much as they write, and past it by as much as its stop
// moved: nothing, or whole stops. After each edit,
// every position known before it still stands where a walk of the whole
// line puts it.
TEST(TextViewEdits, KeepALongLineOfTabsPlacedAsTheWholeLine) {
  // Long stretches of letters between the tabs, so that what is kept far
  // after an edit comes before a tab, or after one and before the next.
  View view(Repeated(std::u16string(6000, u'x') + Repeated(u"field\tvalue\t\tx\t", 300), 8));
  const auto check = [&](const std::string& after) {
    const std::u16string line = view.document.Read(0, view.document.Length());
    const std::vector<double> edges = WalkedEdges(line);
    // Between two letters of a field, where the x is kept.
    for (std::size_t at = line.size() - 1; at > 1500; at -= 1455) {
      while (!std::isalpha(line[at - 1]) || !std::isalpha(line[at])) --at;
      ASSERT_DOUBLE_EQ(view.layouts.XOf(static_cast<Position>(at)), edges[at])
          << "at " << at << " after " << after;
    }
  };
  check("nothing");
  struct Edit {
    const char* what;
    Position at;
    std::u16string written;
    Position erased;
  };
  const Edit edits[] = {
      {"a letter", 3, u"a", 0},      {"letters past a stop", 3, u"abcdefghijkl", 0},
      {"a tab", 40, u"\t", 0},       {"a letter far on", 50000, u"z", 0},
      {"letters erased", 2, u"", 9}, {"a tab erased", 5, u"", 1}};
  for (const Edit& edit : edits) {
    view.document.Select(edit.at, edit.at + edit.erased);
    view.document.ReplaceSelection(std::u16string(edit.written), text::EditKind::kOther);
    check(edit.what);
  }
}

struct MoveCase {
  const char* why;
  std::u16string text;
  Position from;
  TextCommand move;
  Position to;
};

// Where each move takes the caret, on the platform's graphemes and words.
TEST(TextViewMoves, TakeTheCaretWhereTheUnitsEnd) {
  const std::vector<MoveCase> cases = {
      {"a pair is one character", u"a\U0001F600b", 1, TextCommand::kNextCharacter, 3},
      {"and back", u"a\U0001F600b", 3, TextCommand::kPreviousCharacter, 1},
      {"CR LF is one character", u"a\r\nb", 1, TextCommand::kNextCharacter, 3},
      {"to the next word's start", u"one two three", 0, TextCommand::kNextWord, 4},
      {"from inside a word", u"one two three", 5, TextCommand::kNextWord, 8},
      {"back to the word's start", u"one two three", 6, TextCommand::kPreviousWord, 4},
      {"a line break is a word", u"one\r\ntwo", 3, TextCommand::kNextWord, 5},
      {"back over a line break", u"one\r\ntwo", 5, TextCommand::kPreviousWord, 3},
      {"the line's end", u"one\r\ntwo", 5, TextCommand::kLineEnd, 8},
      {"the line's start", u"one\r\ntwo", 7, TextCommand::kLineStart, 5},
      {"down keeps the column", u"abcdef\r\nxy\r\nabcdef", 4, TextCommand::kNextLine, 10},
      {"down past the last line: the end", u"ab\r\ncd", 4, TextCommand::kNextLine, 6},
      {"up past the first line: the start", u"ab\r\ncd", 1, TextCommand::kPreviousLine, 0},
      {"the text's end", u"ab\r\ncd", 1, TextCommand::kTextEnd, 6},
  };
  for (const MoveCase& c : cases) {
    View view(c.text);
    view.document.Select(c.from, c.from);
    EXPECT_EQ(view.moves.Target(c.move, false, 10), c.to) << c.why;
  }
}

// Up and Down keep to the x of the first of them, through a short line.
TEST(TextViewMoves, UpAndDownKeepTheirColumn) {
  View view(u"abcdef\r\nxy\r\nabcdef");
  view.document.Select(5, 5);
  const Position short_line = view.moves.Target(TextCommand::kNextLine, false, 10);
  EXPECT_EQ(short_line, 10);
  view.document.Select(short_line, short_line);
  EXPECT_EQ(view.moves.Target(TextCommand::kNextLine, false, 10), 17);
}

struct EditCase {
  const char* why;
  std::u16string text;
  Position caret;
  TextCommand command;
  std::u16string after;
};

TEST(TextViewKeys, EditByTheUnitsOfTheText) {
  const std::vector<EditCase> cases = {
      {"BackSpace takes a pair whole", u"a\U0001F600", 3, TextCommand::kDeleteBack, u"a"},
      {"and a CR LF", u"a\r\n", 3, TextCommand::kDeleteBack, u"a"},
      {"an accent goes alone", u"e\u0301", 2, TextCommand::kDeleteBack, u"e"},
      {"Delete takes a grapheme", u"\U0001F600b", 0, TextCommand::kDeleteForward, u"b"},
      {"a word back", u"one two", 7, TextCommand::kDeleteWordBack, u"one "},
      {"a word forward", u"one two", 0, TextCommand::kDeleteWordForward, u"two"},
      {"Enter writes CR LF", u"ab", 1, TextCommand::kNewLine, u"a\r\nb"},
  };
  for (const EditCase& c : cases) {
    View view(c.text);
    view.document.Select(c.caret, c.caret);
    EditByKey(c.command, view.document, view.boundaries);
    EXPECT_EQ(view.document.ReadAll(), c.after) << c.why;
  }
}

// The viewport scrolls a good part of its width to show a position, maps
// points to positions and back, and keeps a line of billions of pixels on
// a scroll bar that counts in ints.
TEST(TextViewViewport, ScrollsToShowAndMapsPointsBothWays) {
  View view(Repeated(u"0123456789", 1000) + u"\r\nsecond");
  EXPECT_FALSE(view.viewport.EnsureVisible(10));
  EXPECT_TRUE(view.viewport.EnsureVisible(5000));
  const double x = 5000 * kWidth;
  const double width = 400 - 2 * Viewport::kMargin - 1;
  EXPECT_EQ(view.viewport.Offset(), static_cast<std::int64_t>(x - width * 3 / 4));
  const Rect caret = view.viewport.CaretRect(5000);
  EXPECT_EQ(view.viewport.PositionAt({caret.left + 1, caret.top + 2}), 5000);
  const Rect second = view.viewport.CharacterRect(10003);
  EXPECT_EQ(second.height, MonospacePlatform::kLineHeight);
  EXPECT_EQ(view.viewport.PositionAt({second.left + 1, second.top + 1}), 10003);
}

TEST(TextViewViewport, MapsAVeryWideLineOntoItsScrollBar) {
  View view(std::u16string(std::size_t{1} << 28, u'x'));
  EXPECT_TRUE(view.viewport.EnsureVisible(Position{1} << 27));
  EXPECT_LE(view.HorizontalMaximum(), 1 << 30);
  view.SetHorizontal(view.HorizontalMaximum(), 1, 1, view.HorizontalMaximum() / 2);
  view.viewport.ScrollBarMoved();
  const double middle = static_cast<double>(std::size_t{1} << 27) * kWidth;
  EXPECT_NEAR(static_cast<double>(view.viewport.Offset()), middle, middle / 1000);
}

// A double click selects a word, a third click soon and near it the line,
// and dragging after a double click extends by words.
TEST(TextViewMouse, SelectsByTheUnitTheClicksChose) {
  View view(u"one two three\r\nnext line");
  MouseSelection mouse(view.document, view.boundaries);
  const Click first{1000, 400, 4};
  const text::Selection word = mouse.DoubleClick(5, {40, 5}, first);
  EXPECT_EQ(word.anchor, 4);
  EXPECT_EQ(word.caret, 7);
  view.document.Select(word);
  const text::Selection dragged = mouse.DragTo(10);
  EXPECT_EQ(dragged.anchor, 4);
  EXPECT_EQ(dragged.caret, 13);
  const text::Selection line = mouse.Press(5, {41, 5}, false, {1200, 400, 4});
  EXPECT_EQ(line.anchor, 0);
  EXPECT_EQ(line.caret, 15);
  mouse.Release();
  mouse.DoubleClick(5, {40, 5}, first);
  EXPECT_FALSE(mouse.IsThirdClick({40, 5}, {1500, 400, 4})) << "too late";
  EXPECT_FALSE(mouse.IsThirdClick({60, 5}, {1100, 400, 4})) << "too far";
  EXPECT_TRUE(mouse.HeldAt({-5, 5}, false)) << "held outside, the selection grows";
  EXPECT_FALSE(mouse.HeldAt({5, 5}, true));
}

}  // namespace
}  // namespace corvuna::textview
