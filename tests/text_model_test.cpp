// The text box's model without a window: the text kept exactly, lines found
// by an index that edits keep up to date, and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "text/Partitioning.h"
#include "text/TextDocument.h"
#include "text/TextGeometry.h"

namespace corvuna::text {
namespace {

// Line starts worked out from scratch: after every LF, and after every CR
// that no LF follows.
std::vector<Position> StartsOf(std::u16string_view text) {
  std::vector<Position> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lf = text[i] == u'\n';
    const bool lone_cr = text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n');
    if (lf || lone_cr) starts.push_back(static_cast<Position>(i + 1));
  }
  return starts;
}

std::vector<Position> StartsOf(const TextDocument& document) {
  std::vector<Position> starts;
  for (std::size_t line = 0; line < document.Lines().Count(); ++line) {
    starts.push_back(document.Lines().LineStart(line));
  }
  return starts;
}

// The widths the document's runs are held in, in order, each once for a
// stretch of runs of one width: "1" for one byte a unit, "2" for UTF-16.
std::string WidthsOf(const TextDocument& document) {
  std::string widths;
  for (const Run run : document.Runs()) {
    const char width = run.IsLatin1() ? '1' : '2';
    if (!widths.empty() && widths.back() == width) continue;
    if (!widths.empty()) widths += ' ';
    widths += width;
  }
  return widths;
}

// How a text comes into a document: set, held in one byte a unit where it
// can be, or typed, held as typing is, in UTF-16.
enum class Entry { kSet, kTyped };

void Enter(TextDocument& document, std::u16string_view text, Entry entry) {
  if (entry == Entry::kSet) {
    document.SetText(std::u16string(text));
  } else {
    document.ReplaceSelection(text, EditKind::kTyping);
    document.SealHistory();
  }
  const bool latin1 =
      std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit <= 0xFF; });
  if (!text.empty()) {
    ASSERT_EQ(WidthsOf(document), entry == Entry::kSet && latin1 ? "1" : "2");
  }
}

const char* NameOf(Entry entry) { return entry == Entry::kSet ? "Set" : "Typed"; }

void ExpectConsistent(const TextDocument& document, std::u16string_view expected) {
  ASSERT_EQ(document.ReadAll(), expected);
  ASSERT_EQ(document.Length(), static_cast<Position>(expected.size()));
  ASSERT_EQ(StartsOf(document), StartsOf(expected));
  ASSERT_EQ(document.Lines().NextLineStart(document.Lines().Count() - 1), document.Length());
}

struct LineCase {
  std::u16string text;
  std::vector<Position> starts;
  const char* why;
};

const LineCase kLineCases[] = {
    {u"", {0}, "empty: one empty line"},
    {u"abc", {0}, "no break"},
    {u"a\r\nb", {0, 3}, "CR LF is one break"},
    {u"a\nb\rc", {0, 2, 4}, "LF and CR alone each break"},
    {u"a\n\rb", {0, 2, 3}, "LF then CR: two breaks"},
    {u"a\r\r\nb", {0, 2, 4}, "CR, then CR LF"},
    {u"\r\n", {0, 2}, "a break alone: an empty line after it"},
    {u"a\r", {0, 2}, "CR at the end"},
    {u"\u2028\u2029\u0085\v\f", {0}, "other separators are characters"},
};

// Each table case in a text held in either width.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<std::tuple<Case, Entry>>& info) {
  return NameOf(std::get<1>(info.param)) + std::to_string(info.index);
}

class LineIndexCase : public testing::TestWithParam<std::tuple<LineCase, Entry>> {};

TEST_P(LineIndexCase, FindsTheLineStarts) {
  const auto& [c, entry] = GetParam();
  TextDocument document;
  Enter(document, c.text, entry);
  EXPECT_EQ(StartsOf(document), c.starts) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Texts, LineIndexCase,
                         testing::Combine(testing::ValuesIn(kLineCases),
                                          testing::Values(Entry::kSet, Entry::kTyped)),
                         CaseName<LineCase>);

struct EditCase {
  std::u16string before;
  Position from;
  Position to;
  std::u16string written;
  const char* why;
};

const EditCase kEditCases[] = {
    {u"a\rb", 2, 2, u"\n", "LF after a CR joins it into one break"},
    {u"a\r\nb", 2, 2, u"x", "a character between CR and LF splits them"},
    {u"a\r\nb", 2, 3, u"", "erasing the LF of a pair leaves a lone CR"},
    {u"a\r\nb", 1, 2, u"", "erasing the CR of a pair leaves a lone LF"},
    {u"a\rx\nb", 2, 3, u"", "erasing what stands between CR and LF joins them"},
    {u"ab", 1, 1, u"\r\n\r\n", "breaks written into a line"},
    {u"a\nb\nc", 1, 4, u"", "erasing across lines"},
    {u"a\nb", 0, 3, u"x\ry", "replacing everything"},
    {u"\n", 0, 0, u"\r", "CR before an LF at the start"},
    {u"a\r", 2, 2, u"\n", "LF written at the end after a CR"},
    {u"caf\u00E9\r\nx", 3, 5, u"\u20AC", "a character beyond Latin-1 written over a break"},
};

class EditCaseTest : public testing::TestWithParam<std::tuple<EditCase, Entry>> {};

TEST_P(EditCaseTest, KeepsTheIndexAsIfBuiltAfresh) {
  const auto& [c, entry] = GetParam();
  SCOPED_TRACE(c.why);
  TextDocument document;
  Enter(document, c.before, entry);
  document.Select(c.from, c.to);
  document.ReplaceSelection(std::u16string_view(c.written), EditKind::kOther);
  std::u16string expected = c.before;
  expected.replace(static_cast<std::size_t>(c.from), static_cast<std::size_t>(c.to - c.from),
                   c.written);
  ExpectConsistent(document, expected);
  document.Undo();
  ExpectConsistent(document, c.before);
  document.Redo();
  ExpectConsistent(document, expected);
}

INSTANTIATE_TEST_SUITE_P(Edits, EditCaseTest,
                         testing::Combine(testing::ValuesIn(kEditCases),
                                          testing::Values(Entry::kSet, Entry::kTyped)),
                         CaseName<EditCase>);

// Random edits of text rich in line breaks, each checked against a plain
// string, then all undone and redone.
TEST(TextDocument, RandomEditsMatchAPlainString) {
  std::mt19937 random(7);
  const std::u16string any_alphabet = u"ab\r\n\r\n\u00E9\U0001F600";
  // Long writings of these are held in one byte a unit, among typing that
  // is not and pieces that are of either width.
  const std::u16string latin1_alphabet = u"ab\r\n\r\n\u00E9\u00FF";
  for (int round = 0; round < 40; ++round) {
    const std::u16string& alphabet = round < 20 ? any_alphabet : latin1_alphabet;
    TextDocument document;
    std::u16string expected;
    std::vector<std::u16string> history = {expected};
    for (int edit = 0; edit < 60; ++edit) {
      const auto size = static_cast<Position>(expected.size());
      Position from =
          size == 0 ? 0 : static_cast<Position>(random() % static_cast<std::uint64_t>(size + 1));
      Position to = std::min<Position>(size, from + static_cast<Position>(random() % 4));
      if (random() % 3 == 0) to = from;
      std::u16string written;
      for (auto k = random() % (round % 5 == 0 ? 9000 : 5); k > 0; --k) {
        written += alphabet[random() % alphabet.size()];
      }
      document.Select(from, to);
      if (random() % 2 == 0) {
        document.ReplaceSelection(std::u16string_view(written), EditKind::kOther);
      } else {
        document.ReplaceSelection(std::u16string(written), EditKind::kOther);  // pasted
      }
      expected.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from),
                       written);
      ExpectConsistent(document, expected);
      if (to > from || !written.empty()) history.push_back(expected);  // else nothing to undo
    }
    for (auto state = history.rbegin() + 1; state != history.rend(); ++state) {
      document.Undo();
      ExpectConsistent(document, *state);
    }
    EXPECT_FALSE(document.CanUndo());
    for (auto state = history.begin() + 1; state != history.end(); ++state) {
      document.Redo();
      ExpectConsistent(document, *state);
    }
    if (round % 5 == 0 && round >= 20) {
      EXPECT_NE(WidthsOf(document), "2") << "round " << round << " holds nothing a byte a unit";
    }
  }
}

// A character beyond Latin-1 typed into a text held in one byte a unit: the
// text, its lines and its runs' widths stay exact through edits around it
// and their undoing, which brings back each text held as it was.
TEST(TextDocument, TextsChangeWidthInAnEditAndBackInItsUndo) {
  struct State {
    std::u16string text;
    std::string widths;
  };
  std::vector<State> states(1);
  for (int i = 0; i < 3000; ++i) states[0].text += u"caf\u00E9 na\u00EFve\r\n";
  states[0].widths = "1";
  const auto next = [&states](std::size_t at, std::size_t erased, std::u16string_view written,
                              std::string widths) {
    std::u16string text = states.back().text;
    text.replace(at, erased, written);
    states.push_back({std::move(text), std::move(widths)});
  };
  TextDocument document;
  document.SetText(std::u16string(states[0].text));
  document.SealHistory();
  ExpectConsistent(document, states.back().text);
  ASSERT_EQ(WidthsOf(document), states.back().widths);

  const Position middle = static_cast<Position>(states[0].text.size() / 2 + 3);
  const auto at = static_cast<std::size_t>(middle);
  document.Select(middle, middle);
  document.ReplaceSelection(std::u16string_view(u"\u65E5"), EditKind::kTyping);
  next(at, 0, u"\u65E5", "1 2 1");
  // Erased across both widths, then a pasted Latin-1 text in its place.
  document.Erase(middle - 6, middle + 6, EditKind::kDeletingBack);
  next(at - 6, 12, u"", "1");
  const std::u16string pasted(8000, u'\u00E9');
  document.ReplaceSelection(std::u16string(pasted), EditKind::kOther);
  next(at - 6, 0, pasted, "1");
  ExpectConsistent(document, states.back().text);
  EXPECT_EQ(WidthsOf(document), states.back().widths);

  for (std::size_t state = states.size() - 1; state-- > 0;) {
    document.Undo();
    ExpectConsistent(document, states[state].text);
    EXPECT_EQ(WidthsOf(document), states[state].widths) << "undone to " << state;
  }
  for (std::size_t state = 1; state < states.size(); ++state) {
    document.Redo();
    ExpectConsistent(document, states[state].text);
    EXPECT_EQ(WidthsOf(document), states[state].widths) << "redone to " << state;
  }
  // Set anew with one wide character: the new text is taken whole; undone,
  // what the two texts share stays where it lies, in the new text.
  std::u16string wide = states.back().text;
  wide[10] = u'\u20AC';
  document.SetText(std::u16string(wide));
  ExpectConsistent(document, wide);
  EXPECT_EQ(WidthsOf(document), "2");
  document.Undo();
  ExpectConsistent(document, states.back().text);
  document.Redo();
  ExpectConsistent(document, wide);
}

TEST(Partitioning, RandomChangesMatchAPlainList) {
  std::mt19937 random(3);
  Partitioning partitions;
  std::vector<Position> starts = {0, 0};  // and the end
  for (int step = 0; step < 5000; ++step) {
    const auto count = starts.size() - 1;
    const auto pick = random() % 10;
    const std::size_t partition = random() % count;
    if (pick < 5) {
      const Position delta = static_cast<Position>(random() % 7) - 2;
      const Position length = starts[partition + 1] - starts[partition];
      if (length + delta < 0) continue;
      partitions.ChangeLength(partition, delta);
      for (std::size_t i = partition + 1; i < starts.size(); ++i) starts[i] += delta;
    } else if (pick < 8) {
      const Position length = starts[partition + 1] - starts[partition];
      if (length == 0) continue;
      const Position at = starts[partition] + 1 +
                          static_cast<Position>(random() % static_cast<std::uint64_t>(length));
      partitions.Split(partition, at);
      starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(partition) + 1, at);
    } else if (count > 1 && partition + 1 < count) {
      partitions.Join(partition);
      starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(partition) + 1);
    }
    ASSERT_EQ(partitions.Partitions(), starts.size() - 1);
    for (std::size_t i = 0; i < starts.size(); ++i) ASSERT_EQ(partitions.StartOf(i), starts[i]);
    const Position probe =
        static_cast<Position>(random() % static_cast<std::uint64_t>(starts.back() + 1));
    const auto holder = static_cast<std::size_t>(
        std::upper_bound(starts.begin(), starts.end() - 1, probe) - starts.begin() - 1);
    ASSERT_EQ(starts[partitions.PartitionOf(probe)], starts[holder]);
  }
}

TEST(TextDocument, TakesASetTextsStorageWithoutACopy) {
  TextDocument document;
  document.KeepHistory(false);
  std::u16string text(100000, u'\u65E5');
  const char16_t* storage = text.data();
  document.SetText(std::move(text));
  ASSERT_EQ(document.Runs().size(), 1U);
  EXPECT_EQ(document.Runs()[0].Utf16().data(), storage);
}

// A text whose units are all below U+0100 is held in one byte a unit
// however it comes: set, pasted or inserted in bulk, or set as Latin-1.
TEST(TextDocument, HoldsABulkTextInOneByteAUnitWhereItCan) {
  std::u16string text;
  for (char16_t unit = 0; text.size() < 20000; unit = static_cast<char16_t>((unit + 7) % 0x100)) {
    text += unit;
  }
  std::string latin1(text.begin(), text.end());
  const auto entries = {
      +[](TextDocument& document, const std::u16string& units, const std::string&) {
        document.SetText(std::u16string(units));
      },
      +[](TextDocument& document, const std::u16string& units, const std::string&) {
        document.ReplaceSelection(std::u16string(units), EditKind::kOther);
      },
      +[](TextDocument& document, const std::u16string& units, const std::string&) {
        document.Insert(0, units);
      },
      +[](TextDocument& document, const std::u16string&, const std::string& bytes) {
        document.SetLatin1Text(std::string(bytes));
      }};
  for (const auto enter : entries) {
    TextDocument document;
    enter(document, text, latin1);
    ExpectConsistent(document, text);
    EXPECT_EQ(WidthsOf(document), "1");
  }
}

TEST(TextDocument, SettingAnEqualTextChangesNothing) {
  for (const bool history : {false, true}) {
    TextDocument document;
    document.KeepHistory(history);
    document.SetText(u"same\r\ntext");
    int changes = 0;
    document.OnChange([&changes](const TextChange&) { ++changes; });
    document.SetText(u"same\r\ntext");
    EXPECT_EQ(changes, 0);
  }
}

TEST(TextDocument, SetTextReplacesOnlyWhatDiffers) {
  TextDocument document;
  document.SetText(u"example");
  document.Select(7, 7);
  TextChange seen;
  document.OnChange([&seen](const TextChange& change) { seen = change; });
  document.SetText(u"http://example");
  EXPECT_EQ(document.ReadAll(), u"http://example");
  EXPECT_EQ(seen.position, 0);
  EXPECT_EQ(seen.erased, 0);
  EXPECT_EQ(seen.written, 7);
  EXPECT_EQ(document.Caret(), 14);
  document.Undo();
  EXPECT_EQ(document.ReadAll(), u"example");
}

TEST(TextDocument, TypingUndoesAsOneAction) {
  TextDocument document;
  document.SetText(u"x");
  document.SealHistory();
  document.Select(1, 1);
  for (const char16_t c : std::u16string_view(u"hello")) {
    document.ReplaceSelection(std::u16string_view(&c, 1), EditKind::kTyping);
  }
  document.Erase(5, 6, EditKind::kDeletingBack);
  document.Erase(4, 5, EditKind::kDeletingBack);
  EXPECT_EQ(document.ReadAll(), u"xhel");
  document.Undo();  // both deletions
  EXPECT_EQ(document.ReadAll(), u"xhello");
  EXPECT_EQ(document.Caret(), 6);
  document.Undo();  // all the typing
  EXPECT_EQ(document.ReadAll(), u"x");
  EXPECT_EQ(document.Caret(), 1);
  document.Redo();
  EXPECT_EQ(document.ReadAll(), u"xhello");
  document.Redo();
  EXPECT_EQ(document.ReadAll(), u"xhel");
}

TEST(TextDocument, ACaretJumpStartsANewUndoAction) {
  TextDocument document;
  document.ReplaceSelection(std::u16string_view(u"ab"), EditKind::kTyping);
  document.Select(0, 0);
  document.SealHistory();
  document.ReplaceSelection(std::u16string_view(u"c"), EditKind::kTyping);
  document.Undo();
  EXPECT_EQ(document.ReadAll(), u"ab");
  // Typing somewhere else does not merge even without a seal.
  document.Select(1, 1);
  document.ReplaceSelection(std::u16string_view(u"d"), EditKind::kTyping);
  document.Select(0, 0);
  document.ReplaceSelection(std::u16string_view(u"e"), EditKind::kTyping);
  document.Undo();
  EXPECT_EQ(document.ReadAll(), u"adb");
}

TEST(TextDocument, WithoutHistoryNothingIsKept) {
  TextDocument document;
  document.KeepHistory(false);
  document.ReplaceSelection(std::u16string_view(u"abc"), EditKind::kTyping);
  EXPECT_FALSE(document.CanUndo());
}

// What each change tells its listener it erased, as text.
std::u16string ErasedText(const TextChange& change) {
  std::u16string text;
  for (const Piece& piece : change.erased_pieces) piece.View().AppendTo(text);
  return text;
}

TEST(TextDocument, EachChangeTellsWhatItErased) {
  TextDocument document;
  std::vector<std::pair<Position, std::u16string>> told;
  document.OnChange([&told](const TextChange& change) {
    told.emplace_back(change.position, ErasedText(change));
    EXPECT_EQ(static_cast<Position>(told.back().second.size()), change.erased);
  });
  const auto last = [&told] { return told.back(); };
  using Told = std::pair<Position, std::u16string>;
  document.SetText(u"alpha beta");
  document.Select(10, 10);
  document.Erase(6, 10, EditKind::kDeletingBack);
  EXPECT_EQ(last(), Told(6, u"beta")) << "erased back";
  document.Select(0, 5);
  document.ReplaceSelection(std::u16string_view(u"omega"), EditKind::kOther);
  EXPECT_EQ(last(), Told(0, u"alpha")) << "written over a selection";
  document.SetText(u"omen ");
  EXPECT_EQ(last(), Told(3, u"ga")) << "set anew, only what differs";
  document.Undo();
  EXPECT_EQ(last(), Told(3, u"n")) << "undone: what the undone edit wrote";
  document.Redo();
  EXPECT_EQ(last(), Told(3, u"ga")) << "redone";
  document.KeepHistory(false);
  document.SetText(u"x");
  EXPECT_EQ(last(), Told(0, u"omen ")) << "set anew without history: all of it";
}

TEST(TextDocument, MovesTextAsOneUndoStep) {
  struct Case {
    Span from;
    Position to;
    std::u16string after;
    Span selected;
  };
  const Case cases[] = {
      {{0, 5}, 11, u" beta alphagamma", {6, 11}},  // forward: to counts in the text before
      {{6, 10}, 0, u"betaalpha  gamma", {0, 4}},   // backward
      {{6, 10}, 16, u"alpha  gammabeta", {12, 16}},
  };
  for (const Case& c : cases) {
    TextDocument document;
    document.SetText(u"alpha beta gamma");
    document.Move(c.from, c.to);
    EXPECT_EQ(document.ReadAll(), c.after);
    EXPECT_EQ(document.SelectedSpan(), c.selected);
    document.Undo();
    EXPECT_EQ(document.ReadAll(), u"alpha beta gamma");
    document.Redo();
    EXPECT_EQ(document.ReadAll(), c.after);
  }
  TextDocument document;
  document.SetText(u"alpha beta gamma");
  document.Move({0, 5}, 3);  // into itself: nothing
  EXPECT_EQ(document.ReadAll(), u"alpha beta gamma");
}

TEST(TextDocument, InsertsPiecesSelectedAndUndoesThem) {
  TextDocument document;
  document.SetText(u"abc");
  const std::vector<Piece> pieces = document.Pieces(1, 2);
  document.InsertPieces(0, pieces);
  EXPECT_EQ(document.ReadAll(), u"bcabc");
  EXPECT_EQ(document.SelectedSpan(), (Span{0, 2}));
  document.Undo();
  EXPECT_EQ(document.ReadAll(), u"abc");
}

TEST(TextDocument, InsertsTextAsOneUndoStepWithTheSelectionFollowingIt) {
  TextDocument document;
  document.SetText(u"example");
  document.Select(5, 2);
  document.Insert(0, u"http://");
  EXPECT_EQ(document.ReadAll(), u"http://example");
  EXPECT_EQ(document.Anchor(), 12);
  EXPECT_EQ(document.Caret(), 9);
  document.Select(0, 0);
  document.Insert(0, u"<");
  EXPECT_EQ(document.Caret(), 0) << "a caret where the text goes stays before it";
  document.Undo();
  document.Undo();
  EXPECT_EQ(document.ReadAll(), u"example");
  EXPECT_EQ(document.Anchor(), 5);
  EXPECT_EQ(document.Caret(), 2);
  document.Redo();
  EXPECT_EQ(document.ReadAll(), u"http://example");
}

TEST(TextDocument, GivesItsTextInTheRunsItLiesIn) {
  TextDocument document;
  document.SetText(u"abcdef");
  document.Select(3, 3);
  document.ReplaceSelection(std::u16string_view(u"XYZ"), EditKind::kTyping);
  std::vector<std::u16string> runs;
  for (const TextRun& run : document.Runs()) {
    run.AppendTo(runs.emplace_back());
  }
  EXPECT_EQ(runs, (std::vector<std::u16string>{u"abc", u"XYZ", u"def"}));
  EXPECT_EQ(WidthsOf(document), "1 2 1");
  EXPECT_EQ(document.LineEnd(0), 9);
}

}  // namespace
}  // namespace corvuna::text

namespace corvuna::text {
namespace {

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
TEST_F(TextGeometryTest, MarksAndTabStopsMatchAWalk) {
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
      // Long runs with rare marks, so that whole strides are skipped.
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
      ASSERT_EQ(geometry.NextMark(document.Units(), static_cast<Position>(from),
                                  static_cast<Position>(to), TextGeometry::kTabs),
                static_cast<Position>(next_tab));
      ASSERT_EQ(
          geometry.NextMark(document.Units(), static_cast<Position>(from),
                            static_cast<Position>(to), TextGeometry::kTabs | TextGeometry::kShaped),
          static_cast<Position>(next_any));
    }
    // The line's width: each tab to the next stop, everything else its advance.
    Width x = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (tab_at[k]) {
        x = NextTabStop(x);
      } else if (!(expected[k] >= 0xDC00 && expected[k] <= 0xDFFF && k > 0 &&
                   expected[k - 1] >= 0xD800 && expected[k - 1] <= 0xDBFF)) {
        x += BruteWidth(std::u16string_view(expected).substr(
            k, k + 1 < expected.size() && expected[k] >= 0xD800 && expected[k] <= 0xDBFF ? 2 : 1));
      }
    }
    EXPECT_EQ(geometry.LineWidth(document.Units(), 0, document.Length()), x);
    EXPECT_EQ(geometry.WidestLine(document.Units()), x);
    if (round >= 6) {
      EXPECT_NE(WidthsOf(document).find("1 2"), std::string::npos) << "widths mixed";
    }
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
// either half), its widths and marks are those of a walk over it.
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
    ASSERT_EQ(geometry.NextMark(document.Units(), static_cast<Position>(from),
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
}  // namespace corvuna::text
