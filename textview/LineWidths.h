// How far along its line each position of a long line stands, as one
// layout of the whole line would place it, without laying out the whole
// line. From the line's start the x is carried forward: over characters
// that are as wide as they are alone by the sums TextGeometry keeps, to the
// next tab stop at a tab, and over a stretch that holds characters shaped
// with their neighbours (Arabic, marks, emoji sequences) by laying out that
// stretch, from the cut before it to the cut after (Cuts). What has been
// carried is kept at checkpoints on cuts, so each part of a line is walked
// once; an edit forgets what lies after it.
//
// The x is that of the line read in logical order; at a cut, where the
// bidirectional order is back at the paragraph's, it is also where the
// position is drawn.
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/TextDocument.h"
#include "textview/TextGeometry.h"

namespace corvuna::textview {

class Cuts;

class LineWidths {
 public:
  using Position = text::Position;

  // The width of [from, to), a stretch between cuts, laid out as if it
  // started origin from its line's start.
  using Measure = std::function<Width(Position from, Position to, Width origin)>;

  LineWidths(const text::TextDocument& document, TextGeometry& geometry,
             const AdvanceTable& advances, const Cuts& cuts, Measure measure)
      : document_(document),
        geometry_(geometry),
        advances_(advances),
        cuts_(cuts),
        measure_(std::move(measure)) {}

  // The x of position in line, from the line's start.
  Width XOf(std::size_t line, Position position);
  // The first position of line whose x reaches x, and that x; the line's
  // end and its width when none does.
  std::pair<Position, Width> PositionNear(std::size_t line, Width x);

  // Forgets what a change made stale, and moves along what lies far enough
  // after it; everything, when widths changed.
  void TextChanged(const text::TextChange& change);
  void Forget() { lines_.clear(); }

 private:
  struct Checkpoint {
    Position offset;  // from the line's start
    Width x;
  };
  struct Known {
    std::vector<Checkpoint> points;  // in order, the line's start first
    // The points from this one on were moved along by edits before them;
    // their x by as much as the edits moved the text up to the next tab,
    // and past it by whole tab stops, not known yet.
    std::size_t moved_from = kNone;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Carries line's x forward from its last checkpoint at or before
  // position, until position or x is reached, whichever comes first.
  std::pair<Position, Width> Carry(std::size_t line, Position position, Width x);
  // Carries x, the x at at, forward to position or target_x, keeping
  // checkpoints in known when it is given.
  std::pair<Position, Width> CarryFrom(Position line_start, Position line_end, Position at, Width x,
                                       Position position, Width target_x,
                                       std::vector<Checkpoint>* known);
  // Gives the moved points their x: what the edits before them added.
  void Settle(Position line_start, Position line_end, Known& known);
  // Carries x, the x at from, over [from, to), which holds no character
  // shaped with its neighbours, until to or target_x is reached.
  std::pair<Position, Width> CarryPlain(Position from, Position to, Width x, Width target_x);
  // The position of [from, to), a stretch laid out whole from x, where
  // target_x is reached, and its x.
  std::pair<Position, Width> Within(Position from, Position to, Width x, Width target_x);
  void Keep(std::vector<Checkpoint>& known, Position offset, Width x);
  // The ends of the stretch laid out whole around shaped, a character
  // shaped with its neighbours.
  Position StretchStart(Position shaped, Position line_start, Position line_end) const;
  Position StretchEnd(Position shaped, Position stretch_start, Position line_start,
                      Position line_end) const;

  const text::TextDocument& document_;
  TextGeometry& geometry_;
  const AdvanceTable& advances_;
  const Cuts& cuts_;
  Measure measure_;
  std::unordered_map<std::size_t, Known> lines_;
  std::size_t line_count_ = 0;  // when the checkpoints were kept
};

}  // namespace corvuna::textview
