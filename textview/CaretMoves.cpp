/*
 * Works out where a caret command leads without moving the caret: the document is only read, and
 * the result is handed back. Horizontal moves are answered from the document's lines and the
 * grapheme and word boundaries, while vertical ones go through LineAway, which asks the layouts
 * for a position at a remembered x. That x is the only state kept from call to call, and any move
 * that is not vertical drops it.
 */
#include "textview/CaretMoves.h"

#include <algorithm>

#include "textview/Boundaries.h"
#include "textview/LineLayouts.h"

namespace corvuna::textview {

text::Position CaretMoves::Target(TextCommand move, bool extend, int page_lines) {
  const Position caret = document_.Caret();
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(caret);
  // A move without Shift collapses a selection to its side.
  const bool collapse = document_.HasSelection() && !extend;
  const bool vertical = move == TextCommand::kNextLine || move == TextCommand::kPreviousLine ||
                        move == TextCommand::kNextPage || move == TextCommand::kPreviousPage;
  if (!vertical) ForgetColumn();
  switch (move) {
    case TextCommand::kNextCharacter:
      return collapse ? document_.SelectionEnd() : boundaries_.NextGrapheme(caret);
    case TextCommand::kPreviousCharacter:
      return collapse ? document_.SelectionStart() : boundaries_.PreviousGrapheme(caret);
    case TextCommand::kNextWord:
      // Word moves start at the caret even when a selection is being dropped.
      return boundaries_.NextWordStart(caret);
    case TextCommand::kPreviousWord:
      return boundaries_.PreviousWordStart(caret);
    case TextCommand::kLineStart:
      return lines.LineStart(line);
    case TextCommand::kLineEnd:
      return document_.LineEnd(line);
    case TextCommand::kTextStart:
      return 0;
    case TextCommand::kTextEnd:
      return document_.Length();
    case TextCommand::kNextLine:
      return LineAway(1);
    case TextCommand::kPreviousLine:
      return LineAway(-1);
    case TextCommand::kNextPage:
      return LineAway(page_lines);
    case TextCommand::kPreviousPage:
      return LineAway(-page_lines);
    default:
      return caret;
  }
}

text::Position CaretMoves::LineAway(std::int64_t by) {
  const Position caret = document_.Caret();
  const auto& lines = document_.Lines();
  const auto line = static_cast<std::int64_t>(lines.LineOf(caret));
  // Negative means no x is kept. It is read only on the first vertical move, so passing through a
  // short line does not pull later moves towards its end.
  if (column_ < 0) column_ = layouts_.XOf(caret);
  const std::int64_t target =
      std::clamp<std::int64_t>(line + by, 0, static_cast<std::int64_t>(lines.Count()) - 1);
  // Past the first or the last line, to the text's start or end.
  if (target == line) return by < 0 ? Position{0} : document_.Length();
  return layouts_.PositionInLine(static_cast<std::size_t>(target), column_);
}

}  // namespace corvuna::textview
