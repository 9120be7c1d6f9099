#include "textview/LineWidths.h"

#include <algorithm>
#include <limits>

#include "textview/Cuts.h"

namespace corvuna::textview {
namespace {

// Checkpoints stand at least this many units apart, so that a line of
// many tabs keeps few; carrying from one to the next is cheap.
constexpr text::Position kCheckpointSpacing = 1024;
// A stretch laid out whole reaches at most this far from the character
// that needs it to the cut on either side; a space nearer than that ends it
// instead (no shape spans a space), so that a long right-to-left stretch,
// which has few cuts, is measured word by word.
constexpr text::Position kNearSpace = 256;
// There, a stretch measured at once holds words for at least this many
// units (each word's width is kept, so a long stretch costs little more).
constexpr text::Position kMeasureBatch = 1024;
// How far after an edit the widths it changed reach at most: the stretch
// laid out whole around it ends within a cut window of it.
constexpr text::Position kEditReach = Cuts::kCutWindow + 64;

}  // namespace

Width LineWidths::XOf(std::size_t line, Position position) {
  return Carry(line, position, std::numeric_limits<Width>::max()).second;
}

std::pair<text::Position, Width> LineWidths::PositionNear(std::size_t line, Width x) {
  return Carry(line, document_.LineEnd(line), x);
}

void LineWidths::Keep(std::vector<Checkpoint>& known, Position offset, Width x) {
  const auto after = std::upper_bound(known.begin(), known.end(), offset,
                                      [](Position o, const Checkpoint& c) { return o < c.offset; });
  const bool far_from_before =
      after == known.begin() || offset - (after - 1)->offset >= kCheckpointSpacing;
  const bool far_from_after = after == known.end() || after->offset - offset >= kCheckpointSpacing;
  if (far_from_before && far_from_after) known.insert(after, {offset, x});
}

std::pair<text::Position, Width> LineWidths::CarryPlain(Position from, Position to, Width x,
                                                        Width target_x) {
  const text::PieceTable& units = document_.Units();
  while (from < to) {
    // Whole strides at once while they stay within target_x, then a tab at
    // a time.
    from = geometry_.CarryUpTo(units, from, to, x, target_x);
    if (from == to) break;
    const Position tab = geometry_.NextStop(units, from, to, TextGeometry::kTabs);
    const Width sum = geometry_.AdvanceSum(units, from, tab);
    if (x + sum > target_x) {
      const Position reached = geometry_.PositionAt(units, from, tab, target_x - x);
      return {reached, x + geometry_.AdvanceSum(units, from, reached)};
    }
    x += sum;
    from = tab;
    if (from == to) break;
    const Width after_tab = advances_.AfterTab(x);
    if (after_tab > target_x) return {from, x};
    x = after_tab;
    ++from;
  }
  return {to, x};
}

text::Position LineWidths::StretchStart(Position shaped, Position line_start,
                                        Position line_end) const {
  // A cut near, else a space near, else the cut however far it is.
  const Position near =
      cuts_.NearCutAtOrBefore(shaped, line_start, line_end, Cuts::Kind::kShapes, kNearSpace);
  if (near >= 0) return near;
  const Position space = cuts_.SpaceCutAtOrBefore(shaped, shaped - kNearSpace);
  return space >= 0 ? space : cuts_.CutAtOrBefore(shaped, line_start, line_end);
}

text::Position LineWidths::StretchEnd(Position shaped, Position stretch_start, Position line_start,
                                      Position line_end) const {
  if (shaped + 1 >= line_end) return cuts_.CutAtOrAfter(shaped + 1, line_start, line_end);
  // After the words of a batch at least (each is measured alone and kept,
  // so a longer stretch costs little more, and fewer stretches cost less):
  // a cut near there, else a space near there, else a cut however far.
  const Position from = std::max(shaped + 1, stretch_start + kMeasureBatch);
  const Position near =
      cuts_.NearCutAtOrAfter(from, line_start, line_end, Cuts::Kind::kShapes, kNearSpace);
  if (near >= 0) return near;
  const Position space = cuts_.SpaceCutAtOrAfter(from, from + kNearSpace);
  return space >= 0 ? space : cuts_.CutAtOrAfter(from, line_start, line_end);
}

std::pair<text::Position, Width> LineWidths::Within(Position from, Position to, Width x,
                                                    Width target_x) {
  // Word by word, each laid out...
  for (Position space = cuts_.SpaceCutAtOrAfter(from + 1, to - 1); space > from;
       space = cuts_.SpaceCutAtOrAfter(space + 1, to - 1)) {
    const Width width = measure_(from, space, x);
    if (x + width > target_x) break;
    from = space;
    x += width;
  }
  // ...then as far as the characters' own widths reach.
  const text::PieceTable& units = document_.Units();
  const Position tab = geometry_.NextStop(units, from, to, TextGeometry::kTabs);
  const Position inside = geometry_.PositionAt(units, from, tab, target_x - x);
  return {inside, inside == from ? x : x + measure_(from, inside, x)};
}

std::pair<text::Position, Width> LineWidths::Carry(std::size_t line, Position position,
                                                   Width target_x) {
  Known& known = lines_[line];
  if (known.points.empty()) known.points.push_back({0, 0});
  const Position line_start = document_.Lines().LineStart(line);
  const Position line_end = document_.LineEnd(line);
  position = std::clamp(position, line_start, line_end);
  if (known.moved_from < known.points.size() &&
      position - line_start >= known.points[known.moved_from].offset) {
    Settle(line_start, line_end, known);
  }
  std::vector<Checkpoint>& points = known.points;
  const std::size_t moved = std::min(known.moved_from, points.size());
  // The last checkpoint before both the position and the x.
  auto from = std::upper_bound(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(moved),
                               position - line_start,
                               [](Position o, const Checkpoint& c) { return o < c.offset; });
  do {
    --from;
  } while (from != points.begin() && from->x > target_x);
  const auto [at, x] = CarryFrom(line_start, line_end, line_start + from->offset, from->x, position,
                                 target_x, moved == points.size() ? &points : nullptr);
  if (moved == points.size() && at == position &&
      cuts_.IsCut(at, line_start, line_end, Cuts::Kind::kShapes)) {
    Keep(points, at - line_start, x);
  }
  return {at, x};
}

std::pair<text::Position, Width> LineWidths::CarryFrom(Position line_start, Position line_end,
                                                       Position at, Width x, Position position,
                                                       Width target_x,
                                                       std::vector<Checkpoint>* known) {
  while (at < position) {
    // Up to the cut before the next character shaped with its neighbours,
    // every character is as wide as it is alone.
    const Position shaped =
        geometry_.NextStop(document_.Units(), at, position, TextGeometry::kShaped);
    const Position stretch_start =
        shaped == position ? position : std::max(at, StretchStart(shaped, line_start, line_end));
    const auto [reached, reached_x] = CarryPlain(at, stretch_start, x, target_x);
    if (reached != stretch_start || reached_x > target_x) return {reached, reached_x};
    at = stretch_start;
    x = reached_x;
    if (at == position) break;
    // The stretch from that cut to the next is laid out whole.
    const Position stretch_end = StretchEnd(shaped, stretch_start, line_start, line_end);
    if (stretch_end > position) {
      // position lies inside the stretch: the stretch up to it is laid out,
      // which gives its x wherever no shape spans it (between words).
      return {position, x + measure_(at, position, x)};
    }
    const Width width = measure_(at, stretch_end, x);
    if (x + width > target_x) return Within(at, stretch_end, x, target_x);
    x += width;
    at = stretch_end;
    if (known != nullptr) Keep(*known, at - line_start, x);
  }
  return {at, x};
}

void LineWidths::Settle(Position line_start, Position line_end, Known& known) {
  std::vector<Checkpoint>& points = known.points;
  const Width tab_distance = advances_.TabDistance();
  // Each point moved along is carried to from the one before it, once
  // that one is settled. Up to the next tab the points after it moved as
  // much; past the tab, as much as the tab's stop did, which is nothing
  // (every point after it stands where it stood) or whole stops (every
  // point after it moved as much).
  for (std::size_t i = known.moved_from; i < points.size();) {
    const Checkpoint& before = points[i - 1];
    const Width x =
        CarryFrom(line_start, line_end, line_start + before.offset, before.x,
                  line_start + points[i].offset, std::numeric_limits<Width>::max(), nullptr)
            .second;
    const Width added = x - points[i].x;
    if (added == 0) break;
    const Position tab = geometry_.NextStop(document_.Units(), line_start + points[i].offset,
                                            line_end, TextGeometry::kTabs) -
                         line_start;
    const bool by_stops = tab_distance > 0 && added % tab_distance == 0;
    std::size_t next = i;
    while (next < points.size() && (by_stops || points[next].offset <= tab)) {
      points[next++].x += added;
    }
    i = next;
  }
  known.moved_from = kNone;
}

void LineWidths::TextChanged(const text::TextChange& change) {
  const auto& lines = document_.Lines();
  const std::size_t line = lines.LineOf(change.position);
  if (lines.Count() != line_count_) {
    // Lines came or went: the ones from here on are others now.
    std::erase_if(lines_, [line](const auto& entry) { return entry.first >= line; });
    line_count_ = lines.Count();
    return;
  }
  const auto found = lines_.find(line);
  if (found == lines_.end()) return;
  const Position line_start = lines.LineStart(line);
  const Position offset = change.position - line_start;
  Known& known = found->second;
  std::vector<Checkpoint>& points = known.points;
  // Points moved by an earlier edit that this one comes after would be
  // moved by two amounts not known: they go.
  if (known.moved_from < points.size() && points[known.moved_from].offset <= offset) {
    points.resize(known.moved_from);
    known.moved_from = kNone;
  }
  // Far enough after the edit the points move along with the text; their x
  // is settled when it is asked for.
  const Position moved = change.written - change.erased;
  const Position settled = offset + change.erased + kEditReach;
  std::vector<Checkpoint> kept;
  kept.reserve(points.size());
  std::size_t first_moved = kNone;
  for (Checkpoint point : points) {
    if (point.offset < offset || point.offset == 0) {
      kept.push_back(point);
    } else if (point.offset >= settled) {
      if (first_moved == kNone) first_moved = kept.size();
      point.offset += moved;
      kept.push_back(point);
    }
  }
  points = std::move(kept);
  // Those an earlier edit moved come after this one: one amount for all.
  known.moved_from = first_moved;
}

}  // namespace corvuna::textview
