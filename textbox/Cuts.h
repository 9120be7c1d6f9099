// Where a long line may be cut into pieces that are laid out apart, so that
// the pieces together draw what the whole line would: between two
// left-to-right letters of a script of their own (Latin, CJK, ...) whose
// widths are their own. There the bidirectional order is back at the
// paragraph's, so neither side's order depends on the other; no glyph
// spans the cut; and the characters on either side stay in the script run
// they are in, so that the spaces, digits and marks that take the script
// of the letters around them (and in Arabic text, their shapes) are drawn
// as in the whole line. Where a line has no such cut for a long way (a long
// right-to-left stretch), the next best is taken: after a space, then any
// grapheme boundary.
#pragma once

#include "text/TextDocument.h"

namespace corvuna {

class Boundaries;

class Cuts {
 public:
  using Position = text::Position;

  Cuts(const text::TextDocument& document, const Boundaries& boundaries)
      : document_(document), boundaries_(boundaries) {}

  // Whether position, within its line [line_start, line_end], is a cut.
  bool IsCut(Position position, Position line_start, Position line_end) const;
  // The cut nearest position on its side, within its line, whose ends are
  // cuts.
  Position CutAtOrBefore(Position position, Position line_start, Position line_end) const;
  Position CutAtOrAfter(Position position, Position line_start, Position line_end) const;

 private:
  const text::TextDocument& document_;
  const Boundaries& boundaries_;
};

}  // namespace corvuna
