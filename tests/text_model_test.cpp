// The text box's model without a window: the text kept exactly, lines found
// by an index that edits keep up to date, and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "DocumentWidths.h"
#include "text/Partitioning.h"
#include "text/TextDocument.h"

namespace corvuna::text {
namespace {

// Line starts worked out from scratch: after every LF, and after every CR
// that no LF follows.
std::vector<Position> StartsOf(std::u16string_view text) {
  // Even an empty text has one line, so 0 is there before the scan begins.
  std::vector<Position> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lf = text[i] == u'\n';
    // The end of the text is tested first, so the unit after the last is not read. In "a\r\r\nb"
    // the CR at 1 is followed by another CR and starts a line at 2, the CR at 2 is followed by LF
    // and starts none, and the LF at 3 starts one at 4.
    const bool lone_cr = text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n');
    if (lf || lone_cr) starts.push_back(static_cast<Position>(i + 1));
  }
  return starts;
}

// Asks the document's own index line by line, so comparing the result with the scan of a plain
// string tests the index and not the text alone.
std::vector<Position> StartsOf(const TextDocument& document) {
  std::vector<Position> starts;
  for (std::size_t line = 0; line < document.Lines().Count(); ++line) {
    starts.push_back(document.Lines().LineStart(line));
  }
  return starts;
}

// How a text comes into a document: set, held in one byte a unit where it
// can be, or typed, held as typing is, in UTF-16.
enum class Entry { kSet, kTyped };

// Meant for a new document: typed text goes in at whatever is selected, here the empty start. The
// seal closes the typing, so that an edit made next is undone on its own.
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
    // Typed text is expected in two bytes a unit even when it is all Latin-1; a set text is in one
    // byte when every unit is at most 0xFF. An empty text is not asked for its widths.
    ASSERT_EQ(WidthsOf(document), entry == Entry::kSet && latin1 ? "1" : "2");
  }
}

const char* NameOf(Entry entry) { return entry == Entry::kSet ? "Set" : "Typed"; }

// Compares text, length and line starts with a plain string, then checks that the last line ends
// where the text does: "a\n" has its last line at 2, and the next start after it must be 2 as
// well. A failed ASSERT leaves this helper but not the test that called it, which goes on.
void ExpectConsistent(const TextDocument& document, std::u16string_view expected) {
  ASSERT_EQ(document.ReadAll(), expected);
  ASSERT_EQ(document.Length(), static_cast<Position>(expected.size()));
  ASSERT_EQ(StartsOf(document), StartsOf(expected));
  ASSERT_EQ(document.Lines().NextLineStart(document.Lines().Count() - 1), document.Length());
}

// The starts are positions in UTF-16 units, the first of them 0.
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
  // The index counts combinations of row and entry, not rows, which keeps names unique. The entry
  // varies fastest, so the first row gives Set0 and Typed1, the second Set2 and Typed3, and a row
  // put in the middle renames those after it.
  return NameOf(std::get<1>(info.param)) + std::to_string(info.index);
}

class LineIndexCase : public testing::TestWithParam<std::tuple<LineCase, Entry>> {};

TEST_P(LineIndexCase, FindsTheLineStarts) {
  const auto& [c, entry] = GetParam();
  TextDocument document;
  Enter(document, c.text, entry);
  EXPECT_EQ(StartsOf(document), c.starts) << c.why;
}

// Nine rows in two entries give eighteen tests.
INSTANTIATE_TEST_SUITE_P(Texts, LineIndexCase,
                         testing::Combine(testing::ValuesIn(kLineCases),
                                          testing::Values(Entry::kSet, Entry::kTyped)),
                         CaseName<LineCase>);

// The units from "from" up to but not including "to" are replaced by what is written; equal ends
// make it an insertion. Both are positions in the text before the edit.
struct EditCase {
  std::u16string before;
  Position from;
  Position to;
  std::u16string written;
  const char* why;
};

// Most rows make or break a CR LF pair at the edge of the edit, where a line start outside the
// written text has to change too. In the first, "a\rb" starts lines at 0 and 2; with LF written at
// 2 the text is "a\r\nb", and the start at 2 must give way to one at 3.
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

// Makes the same replacement in the document and in a plain string, then compares after the edit,
// its undo and its redo. One undo must bring back the text as entered, so the edit must not merge
// with the entry before it.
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
  // The fixed seed makes a failing run repeat exactly.
  std::mt19937 random(7);
  // CR and LF stand twice to make breaks frequent: four of the nine units. The last character is a
  // surrogate pair and units are drawn singly, so halves of it also turn up alone.
  const std::u16string any_alphabet = u"ab\r\n\r\n\u00E9\U0001F600";
  // Long writings of these are held in one byte a unit, among typing that
  // is not and pieces that are of either width.
  const std::u16string latin1_alphabet = u"ab\r\n\r\n\u00E9\u00FF";
  for (int round = 0; round < 40; ++round) {
    const std::u16string& alphabet = round < 20 ? any_alphabet : latin1_alphabet;
    TextDocument document;
    std::u16string expected;
    // Entry i is the text after i undoable edits, beginning with the empty document. The undo and
    // redo loops below walk this list, one step for one entry.
    std::vector<std::u16string> history = {expected};
    for (int edit = 0; edit < 60; ++edit) {
      const auto size = static_cast<Position>(expected.size());
      Position from =
          size == 0 ? 0 : static_cast<Position>(random() % static_cast<std::uint64_t>(size + 1));
      // Erases at most three units, cut off at the end: with 10 units and from at 9, a draw of 3
      // gives to = 10, one unit erased. The next line turns about a third of the edits into plain
      // insertions.
      Position to = std::min<Position>(size, from + static_cast<Position>(random() % 4));
      if (random() % 3 == 0) to = from;
      std::u16string written;
      // Every fifth round writes up to 8999 units at a time, the others at most 4, so both bulk
      // texts and tiny edits are covered.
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
      // The list must grow exactly when the document gains an undo step, or every later comparison
      // is off by one. Replacing units by equal ones still counts as a step.
      if (to > from || !written.empty()) history.push_back(expected);  // else nothing to undo
    }
    // The last entry is the text as it stands, so the walk starts one before it and ends at the
    // empty text, after which nothing may be left to undo.
    for (auto state = history.rbegin() + 1; state != history.rend(); ++state) {
      document.Undo();
      ExpectConsistent(document, *state);
    }
    EXPECT_FALSE(document.CanUndo());
    for (auto state = history.begin() + 1; state != history.end(); ++state) {
      document.Redo();
      ExpectConsistent(document, *state);
    }
    // These are rounds 20, 25, 30 and 35, the ones with both long writings and the Latin-1
    // alphabet. "2" would mean that the whole text is held in UTF-16.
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
  // Twelve units a line, so 36000 units in 3000 lines.
  for (int i = 0; i < 3000; ++i) states[0].text += u"caf\u00E9 na\u00EFve\r\n";
  states[0].widths = "1";
  // Repeats an edit on a copy of the newest text and adds the result, so the index of a state is
  // the number of edits that lead to it.
  const auto next = [&states](std::size_t at, std::size_t erased, std::u16string_view written,
                              std::string widths) {
    std::u16string text = states.back().text;
    text.replace(at, erased, written);
    states.push_back({std::move(text), std::move(widths)});
  };
  TextDocument document;
  document.SetText(std::u16string(states[0].text));
  // Keeps the setting of the text apart from the typing that follows, so that the first state can
  // be reached without undoing the set itself.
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
  // The twelve units are six before the wide character, the character itself and five after it.
  // With it gone, what remains is one byte a unit again.
  next(at - 6, 12, u"", "1");
  const std::u16string pasted(8000, u'\u00E9');
  // Nothing is selected anew here: the text goes in at middle - 6 because the erasure leaves the
  // caret at its start.
  document.ReplaceSelection(std::u16string(pasted), EditKind::kOther);
  next(at - 6, 0, pasted, "1");
  // Here only the newest state is checked; the two between are first compared while undoing.
  ExpectConsistent(document, states.back().text);
  EXPECT_EQ(WidthsOf(document), states.back().widths);

  // The test comes before the decrement, so with four states the body sees 2, 1 and 0, and the
  // unsigned index does not wrap inside it.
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
  // Unit 10 is the CR of the first line's CR LF. Its LF remains and still breaks the line, so the
  // line starts do not move.
  wide[10] = u'\u20AC';
  document.SetText(std::u16string(wide));
  ExpectConsistent(document, wide);
  EXPECT_EQ(WidthsOf(document), "2");
  document.Undo();
  ExpectConsistent(document, states.back().text);
  document.Redo();
  ExpectConsistent(document, wide);
}

// Keeps a plain list of starts beside the partitions and makes the same change in both. A new
// Partitioning has one empty partition, so the list begins with its start and the end, both 0.
TEST(Partitioning, RandomChangesMatchAPlainList) {
  std::mt19937 random(3);
  Partitioning partitions;
  std::vector<Position> starts = {0, 0};  // and the end
  for (int step = 0; step < 5000; ++step) {
    const auto count = starts.size() - 1;
    const auto pick = random() % 10;
    const std::size_t partition = random() % count;
    // Half the steps change a length, three in ten split and two in ten join. A step that cannot
    // be done is skipped.
    if (pick < 5) {
      // From -2 to 4, so lengths grow on average and there is something to split.
      const Position delta = static_cast<Position>(random() % 7) - 2;
      const Position length = starts[partition + 1] - starts[partition];
      if (length + delta < 0) continue;
      partitions.ChangeLength(partition, delta);
      for (std::size_t i = partition + 1; i < starts.size(); ++i) starts[i] += delta;
    } else if (pick < 8) {
      const Position length = starts[partition + 1] - starts[partition];
      if (length == 0) continue;
      // Splits after the first unit at the earliest and at the partition's end at the latest:
      // start 4 and length 3 allow 5, 6 and 7. At 7 the second part is empty, so empty partitions
      // do occur. A length of 0 is passed over above, as it would divide by zero.
      const Position at = starts[partition] + 1 +
                          static_cast<Position>(random() % static_cast<std::uint64_t>(length));
      partitions.Split(partition, at);
      starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(partition) + 1, at);
    } else if (count > 1 && partition + 1 < count) {
      // Joining takes in the next partition, whose start disappears; the last one has no next and
      // is left out.
      partitions.Join(partition);
      starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(partition) + 1);
    }
    ASSERT_EQ(partitions.Partitions(), starts.size() - 1);
    for (std::size_t i = 0; i < starts.size(); ++i) ASSERT_EQ(partitions.StartOf(i), starts[i]);
    const Position probe =
        static_cast<Position>(random() % static_cast<std::uint64_t>(starts.back() + 1));
    // The end is kept out of the search, so a probe at the end belongs to the last partition.
    const auto holder = static_cast<std::size_t>(
        std::upper_bound(starts.begin(), starts.end() - 1, probe) - starts.begin() - 1);
    // Compares starts rather than indices, because empty partitions share a start: with starts 0,
    // 2, 2 and end 5, probe 2 may be answered with partition 1 or 2.
    ASSERT_EQ(starts[partitions.PartitionOf(probe)], starts[holder]);
  }
}

TEST(TextDocument, TakesASetTextsStorageWithoutACopy) {
  TextDocument document;
  document.KeepHistory(false);
  // Too long for a string's inner buffer, so moving it hands over its heap storage, and of wide
  // units, so it cannot be held in one byte a unit. Equal addresses then show that nothing was
  // copied.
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
  // 7 and 256 share no factor, so the steps pass through all 256 values, CR and LF among them,
  // before repeating: 0, 7 and so on to 252, then 3.
  for (char16_t unit = 0; text.size() < 20000; unit = static_cast<char16_t>((unit + 7) % 0x100)) {
    text += unit;
  }
  std::string latin1(text.begin(), text.end());
  // The plus turns each lambda into a plain function pointer; without it their types would differ
  // and could not share one list.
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
    // Listens from after the first set, so a count of 0 speaks for the second alone.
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
  // The old text is the tail of the new one, so the change is just seven units written at 0, and
  // the caret moves from 7 to 14.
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
  // The two deletions touch, "o" at 5 and then "l" at 4, and merge into one action. They do not
  // merge with the typing, though no seal stands between, as their kind differs.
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
  // This goes in at 0, away from where "d" ended at 2, so the undo takes "eadb" back to "adb" and
  // leaves "d".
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
  // What was erased may lie in several pieces, so they are joined in order.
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
  // "omega " and "omen " share "ome" in front and the space behind, which leaves "ga" at 3 to be
  // replaced by "n".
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
  // A forward target shifts back by the length moved: {0, 5} to 11 lands at 11 - 5 = 6, and {6,
  // 10} to 16 lands at 12. A backward target stays as given. The moved text ends up selected.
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
  // The second argument is a length, not an end: two units from 1 are "bc".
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
  // Anchor 5 and caret 2 make a backward selection. Seven units put in before it move both ends,
  // to 12 and 9, and keep its direction.
  document.Select(5, 2);
  document.Insert(0, u"http://");
  EXPECT_EQ(document.ReadAll(), u"http://example");
  EXPECT_EQ(document.Anchor(), 12);
  EXPECT_EQ(document.Caret(), 9);
  document.Select(0, 0);
  document.Insert(0, u"<");
  EXPECT_EQ(document.Caret(), 0) << "a caret where the text goes stays before it";
  // Two insertions, two undos; the second also restores the selection as it was before the first
  // insertion, direction included.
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
  // Typing in the middle splits the set text in two without moving it into the typed run, which
  // stays in UTF-16 although its letters are Latin-1.
  EXPECT_EQ(runs, (std::vector<std::u16string>{u"abc", u"XYZ", u"def"}));
  EXPECT_EQ(WidthsOf(document), "1 2 1");
  EXPECT_EQ(document.LineEnd(0), 9);
}

}  // namespace
}  // namespace corvuna::text
