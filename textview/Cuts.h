// Where a long line may be cut into pieces that are laid out apart, so that
// the pieces together draw what the whole line would: between two
// left-to-right letters of a script of their own (Latin, CJK, ...) whose
// widths are their own. There the bidirectional order is back at the
// paragraph's, so neither side's order depends on the other; no glyph
// spans the cut; and the characters on either side stay in the script run
// they are in, so that the spaces, digits and marks that take the script
// of the letters around them (and in Arabic text, their shapes) are drawn
// as in the whole line. Where a line has no such cut for a long way (a long
// right-to-left stretch), the next best is taken: after a space, then
// between two characters that no shape joins, then any grapheme boundary.
#pragma once

#include <string_view>

#include "text/TextDocument.h"

namespace corvuna::textview {

class Boundaries;

class Cuts {
 public:
  using Position = text::Position;

  Cuts(const text::TextDocument& document, const Boundaries& boundaries)
      : document_(document), boundaries_(boundaries) {}

  // How far from a position a cut is looked for before a lesser one is taken.
  static constexpr Position kCutWindow = 4096;

  // What a cut is for: measuring the line's widths, where only shapes
  // matter, or laying it out in slices, where the bidirectional order does
  // too (no bracket pair spans such a cut).
  enum class Kind : std::size_t { kShapes, kSlices };

  // Whether text may be cut before text[at] because a space nothing
  // attaches to ends there: no shape spans such a place.
  static bool IsSpaceCut(std::u16string_view text, std::size_t at);

  // Whether position, within its line [line_start, line_end], is a cut.
  bool IsCut(Position position, Position line_start, Position line_end,
             Kind kind = Kind::kSlices) const;
  // The place nearest position on its side, within its line, where a
  // stretch may be measured to: a cut for measuring, or a lesser place.
  Position CutAtOrBefore(Position position, Position line_start, Position line_end) const;
  Position CutAtOrAfter(Position position, Position line_start, Position line_end) const;
  // The cut nearest position on its side within reach, or -1 when there is
  // none that near (the line's ends are cuts).
  Position NearCutAtOrBefore(Position position, Position line_start, Position line_end,
                             Kind kind = Kind::kSlices, Position reach = kCutWindow) const;
  Position NearCutAtOrAfter(Position position, Position line_start, Position line_end,
                            Kind kind = Kind::kSlices, Position reach = kCutWindow) const;
  // The position nearest position in [from, position], or in [position, to],
  // after a space that nothing attaches to; -1 when there is none.
  Position SpaceCutAtOrBefore(Position position, Position from) const;
  Position SpaceCutAtOrAfter(Position position, Position to) const;
  // The position nearest position on its side within kCutWindow, inside
  // its line, between two characters that no shape joins; -1 when there is
  // none.
  Position UnshapedCutAtOrBefore(Position position, Position line_start) const;
  Position UnshapedCutAtOrAfter(Position position, Position line_end) const;
  // The stretch between the cuts nearest the character at position, at or
  // before it and after it, however far they are.
  text::Span StretchAround(Position position, Position line_start, Position line_end) const;

  // Keeps what it knows of where there are no cuts, as far as a change
  // left that text as it was.
  void TextChanged(const text::TextChange& change);

 private:
  // Notes that no position in [from, to] is a cut of kind.
  void NoCutsIn(Position from, Position to, Kind kind) const;
  // What of [from, to] is not known to hold no cut of kind, searched in one
  // piece: the known part taken off either end (nothing, when it covers
  // both).
  text::Span NotKnownWithoutCuts(Position from, Position to, Kind kind) const;

  const text::TextDocument& document_;
  const Boundaries& boundaries_;
  // Positions known not to be cuts of each kind, from a search for one: a
  // long stretch without cuts is searched once, not at every step through
  // it.
  mutable text::Span without_cuts_[2];
};

}  // namespace corvuna::textview
