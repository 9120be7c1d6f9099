// Where a person's steps through the text stop: graphemes (a letter with
// its accents, an emoji sequence, a CR LF), words, sentences and lines. The
// platform's rules are asked of a window of the text around the position,
// never of the whole line, so a step costs the same in a 100 MB line as in
// a short one. The keys, the mouse and the screen reader all step through
// these.
#pragma once

#include "text/TextDocument.h"
#include "textview/Platform.h"

namespace corvuna::textview {

class Boundaries {
 public:
  using Position = text::Position;
  using Span = text::Span;

  Boundaries(const text::TextDocument& document, const Platform& platform)
      : document_(document), platform_(platform) {}

  Position NextGrapheme(Position position) const;
  Position PreviousGrapheme(Position position) const;
  // position itself when a grapheme starts there, else the start of its grapheme.
  Position GraphemeStart(Position position) const;
  // Where BackSpace erases back to: one code point (an accent goes alone),
  // a CR LF as one.
  Position PreviousCodePoint(Position position) const;

  // Where the next or the previous word starts, a line break counting as one.
  Position NextWordStart(Position position) const;
  Position PreviousWordStart(Position position) const;

  // The word (or run of spaces) at position, within its line; at a line's
  // end, the word before it.
  Span WordAround(Position position) const;
  // The sentence at position, within its paragraph.
  Span SentenceAround(Position position) const;
  // The line at position, with its line break.
  Span LineAround(Position position) const;

 private:
  // The boundaries of kind in [from, to), counted from from.
  std::vector<Boundary> Find(BoundaryKind kind, Position from, Position to) const;
  // The item of kind at position, looked for within [from, to).
  Span ItemAround(BoundaryKind kind, Position position, Position from, Position to) const;

  const text::TextDocument& document_;
  const Platform& platform_;
};

}  // namespace corvuna::textview
