/*
 * Answers each step by reading a short window of the document, letting the platform mark the
 * boundaries in it, and adding the window's start to the offset chosen. Steps take a boundary
 * strictly before or after the position, while words and sentences go through ItemAround, which
 * takes one on each side. Where the window shows no fitting boundary, its edge is the answer.
 * PreviousCodePoint and LineAround work from the document alone.
 */
#include "textview/Boundaries.h"

#include <algorithm>
#include <string>

#include "textview/Characters.h"

namespace corvuna::textview {
namespace {

using text::Position;

// How far around a position each kind of boundary is looked for.
constexpr Position kGraphemeWindow = 32;
// A word or sentence that reaches past its window is cut at the window's edge, which bounds the
// text read for one step.
constexpr Position kWordWindow = 512;
constexpr Position kSentenceWindow = 1024;

// The first boundary after at, or -1.
Position After(const std::vector<Boundary>& boundaries, Position at) {
  // This takes the first match, and Before the first from the back, so both rely on the boundaries
  // being in ascending order.
  for (const Boundary& boundary : boundaries) {
    if (static_cast<Position>(boundary.at) > at) return static_cast<Position>(boundary.at);
  }
  return -1;
}

// The last boundary before at, or -1.
Position Before(const std::vector<Boundary>& boundaries, Position at) {
  for (auto boundary = boundaries.rbegin(); boundary != boundaries.rend(); ++boundary) {
    if (static_cast<Position>(boundary->at) < at) return static_cast<Position>(boundary->at);
  }
  return -1;
}

bool IsBoundary(const std::vector<Boundary>& boundaries, Position at) {
  return std::any_of(boundaries.begin(), boundaries.end(), [at](const Boundary& boundary) {
    return static_cast<Position>(boundary.at) == at;
  });
}

}  // namespace

std::vector<Boundary> Boundaries::Find(BoundaryKind kind, Position from, Position to) const {
  // The platform sees only this copy, so its offsets start at 0 for from, and callers must compare
  // with position - from, not position.
  const std::u16string window = document_.Read(from, to - from);
  return platform_.Boundaries(kind, window);
}

Position Boundaries::NextGrapheme(Position position) const {
  const Position length = document_.Length();
  if (position >= length) return length;
  const Position end = std::min(length, position + kGraphemeWindow);
  // Searching after 0 skips a boundary at position itself, which would leave the caret where it
  // is.
  const Position next = After(Find(BoundaryKind::kGrapheme, position, end), 0);
  return next > 0 ? position + next : end;
}

Position Boundaries::PreviousGrapheme(Position position) const {
  if (position <= 0) return 0;
  const Position start = std::max<Position>(0, position - kGraphemeWindow);
  // The window ends at position, so the search is strictly before its end. With position 100 it
  // starts at 68, and a last boundary at offset 30 gives 98; with none found, -1 is raised to 0
  // and the step goes to 68.
  return start + std::max<Position>(
                     Before(Find(BoundaryKind::kGrapheme, start, position), position - start), 0);
}

Position Boundaries::GraphemeStart(Position position) const {
  // The window reaches to both sides, because whether a grapheme starts at position depends on the
  // characters before and after it.
  const Position start = std::max<Position>(0, position - kGraphemeWindow);
  const Position end = std::min(document_.Length(), position + kGraphemeWindow);
  const std::vector<Boundary> boundaries = Find(BoundaryKind::kGrapheme, start, end);
  if (IsBoundary(boundaries, position - start)) return position;
  return start + std::max<Position>(Before(boundaries, position - start), 0);
}

Position Boundaries::PreviousCodePoint(Position position) const {
  if (position <= 0) return 0;
  const text::PieceTable& units = document_.Units();
  const Position from = position - 1;
  // At the text's first unit there is nothing before it to pair with, and the read of from - 1
  // below would be out of range.
  if (from == 0) return from;
  const char16_t unit = units.At(from);
  const char16_t before = units.At(from - 1);
  // A pair, or a CR LF, goes as one.
  const bool joined =
      (IsLowSurrogate(unit) && IsHighSurrogate(before)) || (unit == u'\n' && before == u'\r');
  // With CR at 4 and LF at 5, position 6 gives from = 5 and the answer 4, so the break is never
  // left half erased.
  return joined ? from - 1 : from;
}

Position Boundaries::NextWordStart(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_end = document_.LineEnd(line);
  // From the line's end the step crosses the break; before it, the window stops at line_end, so
  // the end of the line is a stop of its own.
  if (position >= line_end) return lines.NextLineStart(line);
  const Position end = std::min(line_end, position + kWordWindow);
  for (const Boundary& boundary : Find(BoundaryKind::kWord, position, end)) {
    const auto at = static_cast<Position>(boundary.at);
    // Offset 0 is the position itself. A boundary that starts no item is passed over, unless it is
    // the window's end.
    if (at > 0 && (at == end - position || boundary.starts_item)) return position + at;
  }
  return end;
}

Position Boundaries::PreviousWordStart(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_start = lines.LineStart(line);
  // At the line's start the step goes to the end of the line before, ahead of its break, or stays
  // at 0 on the first line.
  if (position <= line_start) return line > 0 ? document_.LineEnd(line - 1) : 0;
  const Position start = std::max(line_start, position - kWordWindow);
  const std::vector<Boundary> boundaries = Find(BoundaryKind::kWord, start, position);
  for (auto boundary = boundaries.rbegin(); boundary != boundaries.rend(); ++boundary) {
    const auto at = static_cast<Position>(boundary->at);
    if (at < position - start && (at == 0 || boundary->starts_item)) return start + at;
  }
  return start;
}

text::Span Boundaries::WordAround(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_start = lines.LineStart(line);
  const Position line_end = document_.LineEnd(line);
  // Nothing in the line follows its end, so the last unit is looked up instead. An empty line has
  // no such unit and keeps its position, giving an empty window.
  if (position == line_end && position > line_start) --position;
  return ItemAround(BoundaryKind::kWord, position, std::max(line_start, position - kWordWindow),
                    std::min(line_end, position + kWordWindow));
}

text::Span Boundaries::SentenceAround(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  // Unlike a word's window, this one may run up to the next line's start, so a sentence can take
  // in the line break.
  return ItemAround(BoundaryKind::kSentence, position,
                    std::max(lines.LineStart(line), position - kSentenceWindow),
                    std::min(lines.NextLineStart(line), position + kSentenceWindow));
}

text::Span Boundaries::LineAround(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  return {lines.LineStart(line), lines.NextLineStart(line)};
}

text::Span Boundaries::ItemAround(BoundaryKind kind, Position position, Position from,
                                  Position to) const {
  const std::vector<Boundary> boundaries = Find(kind, from, to);
  const Position at = position - from;
  // An item starting exactly at position is the one wanted, not the one ending there. With from
  // 100, position 120 and boundaries at 0, 15 and 26, at is 20 and the span is 115 to 126.
  const Position start = IsBoundary(boundaries, at) ? at : Before(boundaries, at);
  const Position end = After(boundaries, at);
  return {from + std::max<Position>(start, 0), end < 0 ? to : from + end};
}

}  // namespace corvuna::textview
