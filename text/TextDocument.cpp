/*
 * Edits a text held in a piece table and keeps the line index, selection and undo history in step
 * with it. An edit changes the table first, then tells the index, which reads the changed table,
 * then sets the selection and lastly calls the listener. Ordinary edits go through Replace, which
 * records an UndoAction; replacing the whole text goes through SetWhole, which compares old and
 * new so that undo holds only the difference. Undo and redo put back the pieces stored in those
 * actions, at the positions they hold, so the text must not change unrecorded while history is
 * kept.
 */
#include "text/TextDocument.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace corvuna::text {
namespace {

// How many of the first n units of a and b are the same, before the first
// that differs. Blocks of one width go through memcmp, which is far faster
// than a loop.
template <typename Unit, typename OtherUnit>
std::size_t SameFromStart(const Unit* a, const OtherUnit* b, std::size_t n) {
  constexpr std::size_t kBlock = 256;
  std::size_t i = 0;
  // Only units of equal width have the same bytes for the same text; Latin-1 against UTF-16 must
  // be compared by value below. With n = 600 and a first difference at 300, one block matches, the
  // second does not, and the loop walks from 256 to 300.
  if constexpr (std::is_same_v<Unit, OtherUnit>) {
    while (n - i >= kBlock && std::memcmp(a + i, b + i, kBlock * sizeof(Unit)) == 0) i += kBlock;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// How many of the last n units of a and b are the same, after the last that differs.
template <typename Unit, typename OtherUnit>
std::size_t SameFromEnd(const Unit* a, const OtherUnit* b, std::size_t n) {
  constexpr std::size_t kBlock = 256;
  std::size_t same = 0;
  if constexpr (std::is_same_v<Unit, OtherUnit>) {
    // Checking that a whole block is left keeps the pointers from going before the start of a and
    // b.
    while (n - same >= kBlock &&
           std::memcmp(a + n - same - kBlock, b + n - same - kBlock, kBlock * sizeof(Unit)) == 0) {
      same += kBlock;
    }
  }
  while (same < n && a[n - same - 1] == b[n - same - 1]) ++same;
  return same;
}

// The same for a run of the text, whichever its width, against other.
template <typename OtherUnit, typename Same>
std::size_t SameIn(Run run, const OtherUnit* other, const Same& same) {
  return run.IsLatin1() ? same(run.Latin1Units(), other, run.size())
                        : same(run.Utf16().data(), other, run.size());
}

// How many units text and other have in common at their start.
template <typename OtherUnit>
Position CommonStart(const PieceTable& text, std::basic_string_view<OtherUnit> other) {
  Position same = 0;
  // The shorter text sets the limit, so other is not read past its end.
  const Position limit = std::min(text.Length(), static_cast<Position>(other.size()));
  text.ForEachRun(0, limit, [&](Run run, Position at) {
    const std::size_t run_same = SameIn(run, other.data() + at, [](auto a, auto b, std::size_t n) {
      return SameFromStart(a, b, n);
    });
    same += static_cast<Position>(run_same);
    // Going on only after a run that matched whole stops the walk at the first difference.
    return run_same == run.size();
  });
  return same;
}

// How many of their last limit units text and other have in common at their end.
template <typename OtherUnit>
Position CommonEnd(const PieceTable& text, std::basic_string_view<OtherUnit> other,
                   Position limit) {
  const Position from = text.Length() - limit;
  const std::size_t other_from = other.size() - static_cast<std::size_t>(limit);
  // The runs come front to back, so the walk can't stop early: each run with a difference
  // overwrites this, and the last one stands. With limit 10 and runs of 4 and 6, if only unit 1 of
  // the first differs, this ends as 2 and the result is 8.
  Position after_last_difference = 0;  // counted from from
  text.ForEachRun(from, limit, [&](Run run, Position at) {
    const auto offset = static_cast<std::size_t>(at - from);
    const std::size_t same =
        SameIn(run, other.data() + other_from + offset,
               [](auto a, auto b, std::size_t n) { return SameFromEnd(a, b, n); });
    if (same < run.size())
      after_last_difference = static_cast<Position>(offset + run.size() - same);
    return true;
  });
  return limit - after_last_difference;
}

}  // namespace

std::vector<Run> TextDocument::Runs() const {
  std::vector<Run> runs;
  text_.ForEachRun(0, Length(), [&](Run run, Position) {
    runs.push_back(run);
    return true;
  });
  return runs;
}

Position TextDocument::LineEnd(std::size_t line) const {
  Position end = lines_.NextLineStart(line);
  if (line + 1 == lines_.Count()) return end;  // the last line has no break
  const Position start = lines_.LineStart(line);
  // LF is taken off before CR, so "ab\r\n" goes from 4 to 3 to 2, and a lone LF or CR also works.
  // The test against start keeps an empty line from reading into the one before.
  if (end > start && text_.At(end - 1) == u'\n') --end;
  if (end > start && text_.At(end - 1) == u'\r') --end;
  return end;
}

void TextDocument::Select(Position anchor, Position caret) {
  anchor_ = std::clamp<Position>(anchor, 0, Length());
  caret_ = std::clamp<Position>(caret, 0, Length());
}

std::vector<Piece> TextDocument::EraseUnits(Position position, Position length) {
  std::vector<Piece> pieces = text_.Erase(position, length);
  lines_.Erased(text_, position, length);
  return pieces;
}

template <typename Write>
void TextDocument::Replace(Position position, Position erase_length, EditKind kind, Write&& write) {
  // The selection is saved here, before the edit moves it, for undo to restore. The exchange
  // clears with_previous_, so the flag ties one action only.
  UndoAction action{kind,    position, erase_length,
                    {},      0,        {},
                    anchor_, caret_,   std::exchange(with_previous_, false)};
  action.erased_pieces = EraseUnits(position, erase_length);
  action.written = write(text_, position);
  lines_.Inserted(text_, position, action.written);
  anchor_ = caret_ = position + action.written;
  const Position written = action.written;
  // The history may merge the pieces into an earlier action's.
  const std::vector<Piece> erased_pieces = action.erased_pieces;
  // An edit that neither erases nor writes leaves no undo step, though the selection still
  // collapses and the listener is still called.
  if (keep_history_ && (erase_length != 0 || written != 0)) history_.Record(std::move(action));
  Changed({position, erase_length, written, false, erased_pieces});
}

void TextDocument::ReplaceSelection(std::u16string_view text, EditKind kind) {
  Replace(SelectionStart(), SelectionEnd() - SelectionStart(), kind,
          [text](PieceTable& units, Position position) {
            units.Insert(position, text);
            return static_cast<Position>(text.size());
          });
}

void TextDocument::ReplaceSelection(std::u16string&& text, EditKind kind) {
  auto owner = std::make_shared<const std::u16string>(std::move(text));
  // The view is taken from the string in its final place: moving a short string copies its
  // characters, so a view of text from before the move would not point into owner.
  const std::u16string_view units = *owner;
  ReplaceSelection(std::move(owner), units, kind);
}

void TextDocument::ReplaceSelection(std::shared_ptr<const void> owner, std::u16string_view units,
                                    EditKind kind) {
  Replace(SelectionStart(), SelectionEnd() - SelectionStart(), kind,
          [&owner, units](PieceTable& table, Position position) {
            // Moving owner out is fine because Replace calls write once.
            table.InsertShared(position, std::move(owner), units);
            return static_cast<Position>(units.size());
          });
}

void TextDocument::ReplaceSelection(const std::vector<Piece>& pieces, EditKind kind) {
  Replace(SelectionStart(), SelectionEnd() - SelectionStart(), kind,
          [&pieces](PieceTable& table, Position position) {
            table.InsertPieces(position, pieces);
            return LengthOf(pieces);
          });
}

void TextDocument::Erase(Position from, Position to, EditKind kind) {
  from = std::clamp<Position>(from, 0, Length());
  // Clamping to against the clamped from turns a reversed range into an empty one: from 8, to 3
  // gives 8 and 8, and nothing is erased.
  to = std::clamp<Position>(to, from, Length());
  if (from == to) return;
  Replace(from, to - from, kind, [](PieceTable&, Position) { return Position{0}; });
}

void TextDocument::Insert(Position position, std::u16string_view text) {
  position = std::clamp<Position>(position, 0, Length());
  // Replace puts anchor and caret after the new text, so the old selection must be kept aside.
  const Selection before{anchor_, caret_};
  // Sealing before and after keeps this step from merging with the typing on either side.
  history_.Seal();
  Replace(position, 0, EditKind::kOther, [text](PieceTable& table, Position at) {
    table.Insert(at, text);
    return static_cast<Position>(text.size());
  });
  history_.Seal();
  // With 3 units inserted at 5, a caret at 5 stays and one at 6 goes to 9.
  const auto follow = [&](Position at) {
    return at <= position ? at : at + static_cast<Position>(text.size());
  };
  anchor_ = follow(before.anchor);
  caret_ = follow(before.caret);
}

void TextDocument::InsertPieces(Position position, std::vector<Piece> pieces) {
  position = std::clamp<Position>(position, 0, Length());
  Replace(position, 0, EditKind::kOther, [&pieces](PieceTable& table, Position at) {
    table.InsertPieces(at, pieces);
    return LengthOf(pieces);
  });
  // Replace left the caret after the pieces, so moving the anchor back selects them.
  anchor_ = position;
}

void TextDocument::Move(Span from, Position position) {
  if (position >= from.start && position <= from.end) return;
  // The pieces must be taken before the erase, while from still names this text.
  std::vector<Piece> moved = text_.Pieces(from.start, from.Length());
  history_.Seal();
  Erase(from.start, from.end, EditKind::kOther);
  // Set after Erase, whose own Replace would otherwise use up the flag. It marks the insertion as
  // going with the erase, so one Undo takes back both.
  with_previous_ = keep_history_;
  // The erase shifted what came after it: moving [2, 5) to 9 inserts at 6.
  InsertPieces(position > from.end ? position - from.Length() : position, std::move(moved));
  history_.Seal();
}

void TextDocument::SetText(std::u16string&& text) {
  // The view and the lambda share one string, so SetWhole must finish comparing before it calls
  // adopt, which moves the string away.
  SetWhole(std::u16string_view(text), [&text](PieceTable& table) { table.Adopt(std::move(text)); });
}

template <typename Adopt>
void TextDocument::ReplaceAll(const Adopt& adopt) {
  // Runs only while no history is kept, so no stored action is left with positions in the old
  // text.
  const Position erased = Length();
  const std::vector<Piece> erased_pieces = text_.Erase(0, erased);
  adopt(text_);
  lines_.Reset(text_);
  anchor_ = caret_ = 0;
  Changed({0, erased, Length(), true, erased_pieces});
}

void TextDocument::SetCompactText(CompactText&& text) {
  if (auto* latin1 = std::get_if<Latin1Text>(&text)) {
    SetLatin1Text(std::move(latin1->units));
  } else if (auto* utf16 = std::get_if<std::u16string>(&text)) {
    SetText(std::move(*utf16));
  } else if (keep_history_) {
    SetText(ToUtf16(text));  // undo compares the texts in one piece
  } else {
    // Each part taken as it is, one piece each.
    ReplaceAll([&text](PieceTable& table) {
      // Appending at the table's current length keeps the parts in order.
      for (auto& part : std::get<MixedText>(text).parts) {
        if (auto* part_latin1 = std::get_if<Latin1Text>(&part)) {
          table.InsertAdoptedLatin1(table.Length(), std::move(part_latin1->units));
        } else {
          table.InsertAdopted(table.Length(), std::move(std::get<std::u16string>(part)));
        }
      }
    });
  }
}

void TextDocument::SetLatin1Text(std::string&& units) {
  // Bytes are viewed as unsigned so that 0xE9 equals the UTF-16 unit 0x00E9; where char is signed
  // it would compare as negative.
  const std::basic_string_view<unsigned char> view(
      reinterpret_cast<const unsigned char*>(units.data()), units.size());
  SetWhole(view, [&units](PieceTable& table) { table.AdoptLatin1(std::move(units)); });
}

template <typename Unit, typename Adopt>
void TextDocument::SetWhole(std::basic_string_view<Unit> text, const Adopt& adopt) {
  const auto length = static_cast<Position>(text.size());
  if (!keep_history_) {
    if (length == Length() && CommonStart(text_, text) == length) return;
    ReplaceAll(adopt);
    return;
  }
  // Undo keeps only what differs: the two texts' common start and end stay.
  // The new text is taken whole, so the text stays in one piece.
  const Position same_start = CommonStart(text_, text);
  if (same_start == Length() && same_start == length) return;
  // Taking same_start off the limit keeps the common end from counting units already in the common
  // start. From "aaa" to "aa" the start is 2, the limit 0, so 1 unit is erased and none written.
  const Position same_end = CommonEnd(text_, text, std::min(Length(), length) - same_start);
  const Position erased = Length() - same_start - same_end;
  const Position written = length - same_start - same_end;
  UndoAction action{EditKind::kOther, same_start, erased, {}, written, {}, anchor_, caret_, false};
  action.erased_pieces = text_.Erase(same_start, erased);
  // Copied because Record takes the action by move, while the listener still needs the pieces.
  const std::vector<Piece> erased_pieces = action.erased_pieces;
  adopt(text_);
  // The index reads the new text only around the change, where the two agree.
  lines_.Erased(text_, same_start, erased);
  lines_.Inserted(text_, same_start, written);
  // With same_start 4, erased 3 and written 5, position 10 goes to 12, and 5, inside the erased
  // part, goes to 9, the end of the new part.
  const auto follow = [&](Position position) {
    if (position <= same_start) return position;
    if (position >= same_start + erased) return position - erased + written;
    return same_start + written;
  };
  anchor_ = follow(anchor_);
  caret_ = follow(caret_);
  history_.Record(std::move(action));
  Changed({same_start, erased, written, true, erased_pieces});
}

void TextDocument::KeepHistory(bool keep) {
  keep_history_ = keep;
  // Edits made while nothing is recorded would leave the stored positions wrong, so the old
  // actions go.
  if (!keep) history_.Clear();
}

void TextDocument::Undo() {
  if (!CanUndo()) return;
  UndoAction& action = history_.Undone();
  UndoOne(action);
  // The flag sits on the later action of a pair, which is undone first; its partner follows.
  if (action.with_previous) UndoOne(history_.Undone());
}

void TextDocument::UndoOne(UndoAction& action) {
  // The written units are saved here, as they leave the text, because redo needs them.
  action.written_pieces = EraseUnits(action.position, action.written);
  text_.InsertPieces(action.position, action.erased_pieces);
  lines_.Inserted(text_, action.position, action.erased);
  Select(action.anchor_before, action.caret_before);
  // Seen from the listener, the counts swap: undoing an edit that put 5 units in place of 2 erases
  // 5 and writes 2.
  Changed({action.position, action.written, action.erased, false, action.written_pieces});
}

void TextDocument::Redo() {
  if (!CanRedo()) return;
  RedoOne(history_.Redone());
  // Redo meets the pair in its first order, so it looks ahead for the flag on the next action.
  if (history_.NextRedoneGoesWithLast()) RedoOne(history_.Redone());
}

void TextDocument::RedoOne(UndoAction& action) {
  // These pieces serve the listener only; the action still has its own erased_pieces for the next
  // undo.
  const std::vector<Piece> erased_pieces = EraseUnits(action.position, action.erased);
  // UndoOne filled written_pieces, so an action can be redone only after it was undone.
  text_.InsertPieces(action.position, action.written_pieces);
  lines_.Inserted(text_, action.position, action.written);
  anchor_ = caret_ = action.position + action.written;
  Changed({action.position, action.erased, action.written, false, erased_pieces});
}

void TextDocument::Changed(const TextChange& change) {
  // Calling an empty std::function throws, hence the test. The erased pieces belong to the
  // caller's locals, so a listener that wants them later must copy them.
  if (listener_) listener_(change);
}

}  // namespace corvuna::text
