/*
 * Edits a text held as a piece table and keeps the line index, the selection and the undo history
 * in step with it. Insertions, erasures and a SetText with history on go through Replace, while
 * Undo and Redo move the stored pieces themselves. In each of these the text changes first, then
 * the line index is told, since it is handed the text as it now stands. The listener hears of a
 * change only after that.
 */
#include "platform/text/TextDocument.h"

#include <algorithm>

namespace corvuna::text {
namespace {

// How many units units and other have in common at their start.
Position CommonStart(const PieceTable& units, std::u16string_view other) {
  Position same = 0;
  const Position limit = std::min(units.Length(), static_cast<Position>(other.size()));
  units.ForEachRun(0, limit, [&](std::u16string_view run, Position at) {
    const std::u16string_view theirs = other.substr(static_cast<std::size_t>(at), run.size());
    const auto differ = std::mismatch(run.begin(), run.end(), theirs.begin()).first;
    same += differ - run.begin();
    // False at the first difference is meant to end the walk: matches in a later run must not be
    // added to same.
    return differ == run.end();
  });
  return same;
}

// How many of their last limit units units and other have in common at their end.
Position CommonEnd(const PieceTable& units, std::u16string_view other, Position limit) {
  const Position from = units.Length() - limit;
  const std::size_t other_from = other.size() - static_cast<std::size_t>(limit);
  Position after_last_difference = 0;  // counted from from
  units.ForEachRun(from, limit, [&](std::u16string_view run, Position at) {
    const auto offset = static_cast<std::size_t>(at - from);
    const std::u16string_view theirs = other.substr(other_from + offset, run.size());
    const auto differ = std::mismatch(run.rbegin(), run.rend(), theirs.rbegin()).first;
    if (differ != run.rend()) {
      // Runs come front to back, so the last one that differs decides. With "abcd" against "xbcd"
      // and limit 4, three units match from the back, this becomes 0 + 4 - 3 = 1, and the result
      // is 3.
      after_last_difference = static_cast<Position>(offset + run.size()) - (differ - run.rbegin());
    }
    return true;
  });
  return limit - after_last_difference;
}

}  // namespace

std::u16string_view TextDocument::Contiguous() {
  if (const auto whole = text_.Contiguous()) return *whole;
  // Gathered once and kept until Changed drops it, so the view returned must not outlive the next
  // edit.
  if (!gathered_) gathered_ = ReadAll();
  return *gathered_;
}

Position TextDocument::LineEnd(std::size_t line) const {
  Position end = lines_.NextLineStart(line);
  if (line + 1 == lines_.Lines()) return end;  // the last line has no break
  const Position start = lines_.LineStart(line);
  // Takes off "\n", "\r\n" or a lone "\r"; the checks against start keep an empty line from
  // reaching into the one before. A line "ab\r\n" at 0 ends at 2.
  if (end > start && text_.At(end - 1) == u'\n') --end;
  if (end > start && text_.At(end - 1) == u'\r') --end;
  return end;
}

void TextDocument::Select(Position anchor, Position caret) {
  anchor_ = std::clamp<Position>(anchor, 0, Length());
  caret_ = std::clamp<Position>(caret, 0, Length());
}

std::vector<Piece> TextDocument::EraseUnits(Position position, Position length) {
  std::vector<Piece> erased = text_.Erase(position, length);
  lines_.Erased(text_, position, length);
  return erased;
}

template <typename Write>
void TextDocument::Replace(Position position, Position erase_length, EditKind kind, Write&& write) {
  // Built before anything moves, so that it holds the selection Undo has to restore.
  UndoAction action{kind, position, {}, erase_length, 0, {}, anchor_, caret_};
  action.erased = EraseUnits(position, erase_length);
  action.written_length = write(text_, position);
  lines_.Inserted(text_, position, action.written_length);
  anchor_ = caret_ = position + action.written_length;
  const TextChange change{position, erase_length, action.written_length};
  // An edit that neither erases nor writes leaves no undo step, though the listener is still
  // called.
  if (keep_history_ && (erase_length != 0 || action.written_length != 0)) {
    history_.Record(std::move(action));
  }
  Changed(change);
}

void TextDocument::ReplaceSelection(std::u16string_view text, EditKind kind) {
  Replace(SelectionStart(), SelectionEnd() - SelectionStart(), kind,
          [text](PieceTable& units, Position position) {
            units.Insert(position, text);
            return static_cast<Position>(text.size());
          });
}

void TextDocument::ReplaceSelection(std::u16string&& text, EditKind kind) {
  Replace(SelectionStart(), SelectionEnd() - SelectionStart(), kind,
          [&text](PieceTable& units, Position position) {
            // Read before the move, which leaves the string's size unspecified.
            const auto length = static_cast<Position>(text.size());
            units.InsertAdopted(position, std::move(text));
            return length;
          });
}

void TextDocument::Erase(Position from, Position to, EditKind kind) {
  from = std::clamp<Position>(from, 0, Length());
  // The lower bound is from, so a reversed range such as 5 to 2 becomes empty and erases nothing.
  to = std::clamp<Position>(to, from, Length());
  if (from == to) return;
  Replace(from, to - from, kind, [](PieceTable&, Position) { return Position{0}; });
}

void TextDocument::SetText(std::u16string&& text) {
  const auto length = static_cast<Position>(text.size());
  if (!keep_history_) {
    if (length == Length() && Contiguous() == text) return;
    const TextChange change{0, Length(), length};
    text_.Adopt(std::move(text));
    lines_.Reset(text_);
    anchor_ = caret_ = length;
    Changed(change);
    return;
  }
  // Only what differs is replaced, so that undo keeps little: the common
  // start and end of the two texts stay.
  const Position same_start = CommonStart(text_, text);
  if (same_start == Length() && same_start == length) return;
  // Leaving out same_start keeps the two common parts from overlapping: from "aa" to "aaa" the
  // start takes 2, the end gets a limit of 0, and one "a" is inserted at 2.
  const Position same_end = CommonEnd(text_, text, std::min(Length(), length) - same_start);
  Select(same_start, Length() - same_end);
  if (same_start == 0 && same_end == 0) {
    ReplaceSelection(std::move(text), EditKind::kOther);
  } else {
    const auto middle = static_cast<std::size_t>(length - same_start - same_end);
    ReplaceSelection(std::u16string_view(text).substr(static_cast<std::size_t>(same_start), middle),
                     EditKind::kOther);
  }
  anchor_ = caret_ = Length();
}

void TextDocument::KeepHistory(bool keep) {
  keep_history_ = keep;
  // Edits made from now on go unrecorded, so the positions in older steps would no longer fit the
  // text.
  if (!keep) history_.Clear();
}

void TextDocument::Undo() {
  if (!CanUndo()) return;
  UndoAction& action = history_.Undone();
  // Redo writes these pieces back, so they have to be saved here as they leave the text.
  action.written = EraseUnits(action.position, action.written_length);
  text_.InsertPieces(action.position, action.erased);
  lines_.Inserted(text_, action.position, action.erased_length);
  Select(action.anchor_before, action.caret_before);
  Changed({action.position, action.written_length, action.erased_length});
}

void TextDocument::Redo() {
  if (!CanRedo()) return;
  UndoAction& action = history_.Redone();
  EraseUnits(action.position, action.erased_length);
  text_.InsertPieces(action.position, action.written);
  lines_.Inserted(text_, action.position, action.written_length);
  anchor_ = caret_ = action.position + action.written_length;
  Changed({action.position, action.erased_length, action.written_length});
}

void TextDocument::Changed(const TextChange& change) {
  // Comes before the call, so that a listener asking for Contiguous gets the new text.
  gathered_.reset();
  if (listener_) listener_(change);
}

}  // namespace corvuna::text
