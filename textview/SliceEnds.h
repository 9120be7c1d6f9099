// The words of a long line, as the view uses them:
// - cut: a place between two left-to-right letters of scripts of their own,
//   where the line laid out in two parts draws what it draws whole (Cuts);
// - stretch: the text from one cut to the next;
// - run: a part of a stretch that the bidirectional order draws right to
//   left as a whole, the numbers in it left to right (BidiRuns);
// - slice: a part of a line laid out on its own (LineLayouts), from one
//   slice end to the next;
// - stop: a unit that the width sums stop at: a tab, or a character shaped
//   with its neighbours (TextGeometry).
//
// Where a long line's slices may start and end, so that each slice laid
// out alone draws what the whole line draws there. Near a cut a slice ends
// at one. A stretch that has no cut for longer than that (a long
// right-to-left stretch) is read once and its runs found: there a slice
// laid out left to right ends at a run's ends or after a space outside the
// runs, and a run too long for one slice is drawn in slices of its own,
// each where the whole run puts it (mirrored), which end after a space
// between two of its letters. A long stretch of numbers in a run (an
// island: the run's order puts it as a block, read left to right inside)
// is drawn in slices of its own, read left to right.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextDocument.h"

namespace corvuna::textview {

class Boundaries;
class Cuts;

class SliceEnds {
 public:
  using Position = text::Position;
  using Span = text::Span;

  // Runs at least this long are drawn in pieces; shorter ones whole.
  static constexpr Position kLongRun = 1024;
  // Stretches of numbers in a run at least this long are islands.
  static constexpr Position kLongIsland = 256;

  SliceEnds(const text::TextDocument& document, const Cuts& cuts, const Boundaries& boundaries)
      : document_(document), cuts_(cuts), boundaries_(boundaries) {}

  // The run too long for one slice that the character at position is in.
  std::optional<Span> LongRunAt(Position position, Position line_start, Position line_end) const;
  // The islands of run, a long run, that [from, to) reaches into, in order.
  std::vector<Span> IslandsIn(Span run, Position from, Position to, Position line_start,
                              Position line_end) const;
  // Whether a right-to-left run of a long stretch starts at position with a
  // character drawn right to left (not a number): the whole line puts the
  // caret there at the end of the text before it.
  bool StartsReversedRun(Position position, Position line_start, Position line_end) const;
  // The cut nearest position on its side where a slice laid out left to
  // right may end; inside a run, the run's end on that side.
  Position SliceEndAtOrBefore(Position position, Position line_start, Position line_end) const;
  Position SliceEndAtOrAfter(Position position, Position line_start, Position line_end) const;
  // Within run, a long one: the cut between two pieces nearest position on
  // its side, or the run's end on that side.
  Position RunSliceEndAtOrBefore(Position position, Span run) const;
  Position RunSliceEndAtOrAfter(Position position, Span run) const;

  // Where a slice's layout starts, for the characters from position on to
  // take the levels the whole line gives them: at the last letter before
  // position (the rules look back to it), or at position when a
  // left-to-right letter or the line's start is right before it.
  Position ContextBefore(Position position, Position line_start) const;
  // Where a slice's layout ends, for the characters before position: after
  // the next letter (the rules look on to it), or at position when a
  // left-to-right letter or the line's end is there.
  Position ContextAfter(Position position, Position line_end) const;
  // The letters on either side of a cut between two pieces of run (the
  // word before the space and the word after it), that the pieces are laid
  // out with, so that their own letters are shaped as in the whole run.
  Span LettersAround(Position cut, Span run) const;

  // Keeps what a change left as it was: the stretches before it, those
  // after it moved along, and the one it was made in, read again around
  // it; forgets one where it may have made or taken a cut.
  void TextChanged(const text::TextChange& change);
  // Forgets every stretch read.
  void Forget() { stretches_.clear(); }

 private:
  struct Stretch {
    Span span;
    std::vector<Span> runs;            // in order
    std::vector<bool> reversed_first;  // of each run: whether its first character is
    std::vector<Position> parts;       // where each part read on its own starts
    std::vector<Span> islands;         // in order
    // Of each part that ends inside a number, what the rules carry out of
    // it (CarryAfter), which the part after reads on from; empty for the
    // others.
    std::vector<std::u16string> carries;
  };

  // The stretch around position when it has no cut near position on one
  // side at least; nullptr when both are near.
  const Stretch* LongStretchAround(Position position, Position line_start, Position line_end) const;
  Stretch Read(Span span, Position line_end) const;
  // Reads [from, to) of stretch, a part that starts with a letter, adding
  // its runs.
  void ReadPart(Stretch& stretch, Position from, Position to, Position line_end) const;
  // What the rules carry out of units, after carried: the brackets still
  // open, each after the mark of the direction before it, and the mark of
  // the last letter's direction.
  static std::u16string CarryAfter(std::u16string_view carried, std::u16string_view units);
  // Reads again the parts of stretch that change touched.
  void ReadAgain(Stretch& stretch, const text::TextChange& change, Position line_end) const;
  // The last run of stretch that starts at or before position, if any.
  static const Span* RunFrom(const Stretch& stretch, Position position);
  // Whether a piece of a run may start at position: after a space that
  // follows a letter, before a letter, all of them right to left.
  bool IsRunSliceEnd(const std::u16string& units, std::size_t at) const;

  const text::TextDocument& document_;
  const Cuts& cuts_;
  const Boundaries& boundaries_;
  mutable std::deque<Stretch> stretches_;
};

}  // namespace corvuna::textview
