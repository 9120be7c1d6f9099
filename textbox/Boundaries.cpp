/*
 * Each step reads a window of the text into a QString, lets Qt's finder search it, and adds the
 * window's start to turn the index found back into a position. Word searches also stop at the
 * line's ends, which they cross only when the position already stands there. The finder returns -1
 * when it finds nothing, so each result is checked or clamped, and a window's edge serves as the
 * boundary when an item is longer than the window.
 */
#include "textbox/Boundaries.h"

#include <QString>
#include <algorithm>

#include "platform/QtText.h"

namespace corvuna {
namespace {

using text::Position;

// How far around a position each kind of boundary is looked for.
constexpr Position kGraphemeWindow = 32;
// Word and sentence windows bound the work in a line without spaces: there a word step goes 512
// units at most, and the next step goes on from there.
constexpr Position kWordWindow = 512;
constexpr Position kSentenceWindow = 1024;

}  // namespace

Position Boundaries::NextGrapheme(Position position) const {
  const Position length = document_.Length();
  if (position >= length) return length;
  const Position end = std::min(length, position + kGraphemeWindow);
  const QString window = ToQString(document_.Read(position, end - position));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  const qsizetype next = finder.toNextBoundary();
  // The window begins at position, which is taken to be a grapheme's start. A cluster longer than
  // 32 units is crossed in several steps.
  return position + (next > 0 ? next : window.size());
}

Position Boundaries::PreviousGrapheme(Position position) const {
  if (position <= 0) return 0;
  const Position start = std::max<Position>(0, position - kGraphemeWindow);
  const QString window = ToQString(document_.Read(start, position - start));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.toEnd();
  return start + std::max<qsizetype>(finder.toPreviousBoundary(), 0);
}

Position Boundaries::GraphemeStart(Position position) const {
  // The window reaches to both sides, since whether position is a boundary depends on the
  // characters before it as well as after it. Between a CR and its LF, the result is the CR's
  // position.
  const Position start = std::max<Position>(0, position - kGraphemeWindow);
  const Position end = std::min(document_.Length(), position + kGraphemeWindow);
  const QString window = ToQString(document_.Read(start, end - start));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.setPosition(position - start);
  if (finder.isAtBoundary()) return position;
  return start + std::max<qsizetype>(finder.toPreviousBoundary(), 0);
}

Position Boundaries::PreviousCodePoint(Position position) const {
  if (position <= 0) return 0;
  const text::PieceTable& units = document_.Units();
  Position from = position - 1;
  // With from at 0 there is no unit before it to pair with, so the test for from > 0 must come
  // before At(from - 1).
  if (from > 0 && QChar::isLowSurrogate(units.At(from)) &&
      QChar::isHighSurrogate(units.At(from - 1))) {
    --from;
  } else if (from > 0 && units.At(from) == u'\n' && units.At(from - 1) == u'\r') {
    --from;
  }
  return from;
}

Position Boundaries::NextWordStart(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_end = document_.LineEnd(line);
  // At the line's end the step crosses the whole line break, to the next line's start.
  if (position >= line_end) return lines.NextLineStart(line);
  const Position end = std::min(line_end, position + kWordWindow);
  const QString window = ToQString(document_.Read(position, end - position));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
    // The finder also stops where words end, and those stops are passed over. In "ab  cd" from 0
    // it stops at 2, an end, then at 4, where cd starts, and 4 is the result. The window's end
    // counts too, so the last word of a line leads to the line's end.
    if (at == window.size() || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
      return position + at;
    }
  }
  return end;
}

Position Boundaries::PreviousWordStart(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_start = lines.LineStart(line);
  // From a line's start the step goes only to the end of the line before, so a line break takes a
  // step of its own.
  if (position <= line_start) return line > 0 ? document_.LineEnd(line - 1) : 0;
  const Position start = std::max(line_start, position - kWordWindow);
  const QString window = ToQString(document_.Read(start, position - start));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
  finder.toEnd();
  for (qsizetype at = finder.toPreviousBoundary(); at >= 0; at = finder.toPreviousBoundary()) {
    // Index 0 is the line's start or the window's limit, and is taken even if spaces stand there.
    if (at == 0 || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) return start + at;
  }
  return start;
}

text::Span Boundaries::WordAround(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  const Position line_start = lines.LineStart(line);
  const Position line_end = document_.LineEnd(line);
  // Nothing follows within the line here, so the search starts one unit back, in the last word. An
  // empty line is left alone and gives an empty span.
  if (position == line_end && position > line_start) --position;
  return ItemAround(QTextBoundaryFinder::Word, position,
                    std::max(line_start, position - kWordWindow),
                    std::min(line_end, position + kWordWindow));
}

text::Span Boundaries::SentenceAround(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  return ItemAround(QTextBoundaryFinder::Sentence, position,
                    std::max(lines.LineStart(line), position - kSentenceWindow),
                    std::min(lines.NextLineStart(line), position + kSentenceWindow));
}

text::Span Boundaries::LineAround(Position position) const {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(position);
  return {lines.LineStart(line), lines.NextLineStart(line)};
}

text::Span Boundaries::ItemAround(QTextBoundaryFinder::BoundaryType kind, Position position,
                                  Position from, Position to) const {
  const QString window = ToQString(document_.Read(from, to - from));
  QTextBoundaryFinder finder(kind, window);
  finder.setPosition(position - from);
  // On a boundary the item that starts there is taken, not the one that ends there. With "ab cdef"
  // read from 100 and position 104, the start found is 3 and the end 7, giving [103, 107).
  const qsizetype start = finder.isAtBoundary() ? position - from : finder.toPreviousBoundary();
  // The search backwards may have moved the finder, so it is put back before the search forwards.
  finder.setPosition(position - from);
  const qsizetype end = finder.toNextBoundary();
  return {from + std::max<qsizetype>(start, 0), end < 0 ? to : from + end};
}

}  // namespace corvuna
