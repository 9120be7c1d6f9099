/*
 * Turns the scroll state, a first line read from the vertical bar and a sideways offset kept here,
 * into positions and rectangles, and back. Line layouts give x along a line and document lines
 * give the row; the offset and margin then place both in the viewport. The offset is the true
 * value and the horizontal bar only a scaled copy, so code that changes the offset must sync the
 * bar afterwards, which also clamps the offset to the room there is.
 */
#include "textview/Viewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "textview/Boundaries.h"
#include "textview/LineLayouts.h"

namespace corvuna::textview {
namespace {

// The largest scroll bar range used; wider text maps onto it.
constexpr std::int64_t kMaxScrollRange = 1 << 30;

}  // namespace

std::size_t Viewport::FirstLine() const {
  // A negative bar value would turn into a huge line number in the unsigned cast.
  return static_cast<std::size_t>(std::max(0, area_.VerticalValue()));
}

int Viewport::VisibleLines() const {
  return std::max(1, static_cast<int>((area_.ViewHeight() - kMargin) / layouts_.LineHeight()));
}

double Viewport::LineTop(std::size_t line) const {
  return kMargin +
         (static_cast<double>(line) - static_cast<double>(FirstLine())) * layouts_.LineHeight();
}

void Viewport::UpdateScrollBars() {
  const auto lines = static_cast<std::int64_t>(document_.Lines().Count());
  const int visible = VisibleLines();
  area_.SetVerticalRange(
      static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(lines - visible, 0),
                                              std::numeric_limits<int>::max())),
      visible, 1);
  SyncHorizontalScrollBar();
}

std::int64_t Viewport::HorizontalRoom() const {
  // A widest line of 1000 in a view 600 wide leaves 1000 + 4 + 1 - 600 = 405 to scroll.
  const std::int64_t content = layouts_.WidestLine() + std::int64_t{2} * kMargin + 1;
  return std::max<std::int64_t>(content - area_.ViewWidth(), 0);
}

void Viewport::SyncHorizontalScrollBar() {
  const std::int64_t room = HorizontalRoom();
  x_offset_ = std::clamp<std::int64_t>(x_offset_, 0, room);
  const std::int64_t range = std::min(room, kMaxScrollRange);
  // The bar shows the offset; moving it here must not move the offset back.
  syncing_scroll_bar_ = true;
  // With room 2^32 and range 2^30, offset 4003 shows as 1000, which would read back as 4000. That
  // loss is why the bar's own signal is ignored while it is set here.
  area_.SetHorizontal(static_cast<int>(range), std::max(1, area_.ViewWidth()),
                      std::max(1, static_cast<int>(layouts_.LineHeight())),
                      static_cast<int>(room == 0 ? 0 : x_offset_ * range / room));
  syncing_scroll_bar_ = false;
}

void Viewport::ScrollBarMoved() {
  // The vertical bar counts lines and is read where needed; the horizontal
  // one may stand for a wider range than an int holds.
  if (syncing_scroll_bar_) return;
  const std::int64_t room = HorizontalRoom();
  const std::int64_t range = area_.HorizontalMaximum();
  const std::int64_t value = area_.HorizontalValue();
  // The scaling is undone only where the bar stands for a wider range; otherwise its value is the
  // offset itself.
  x_offset_ = range > 0 && range < room ? value * room / range : value;
}

void Viewport::ScrollLines(int lines) { area_.SetVerticalValue(area_.VerticalValue() + lines); }

bool Viewport::EnsureVisible(Position position) {
  const std::size_t line = document_.Lines().LineOf(position);
  const std::size_t first = FirstLine();
  const auto visible = static_cast<std::size_t>(VisibleLines());
  if (line < first) {
    area_.SetVerticalValue(static_cast<int>(line));
  } else if (line >= first + visible) {
    area_.SetVerticalValue(static_cast<int>(line - visible + 1));
  }
  const double x = layouts_.XOf(position);
  const double width = area_.ViewWidth() - 2 * kMargin - 1;
  const auto offset = static_cast<double>(x_offset_);
  if (x >= offset && x <= offset + width) return false;
  // Scroll by a good part of the view, as text boxes do, not a unit at a time.
  x_offset_ = static_cast<std::int64_t>(x < offset ? x - width / 4 : x - width * 3 / 4);
  SyncHorizontalScrollBar();
  return true;
}

bool Viewport::Showed(Position position, int width, int height) const {
  const std::size_t line = document_.Lines().LineOf(position);
  const std::size_t first = FirstLine();
  // Only the size is the old one; the first line and offset are the present ones, so ask before
  // scrolling.
  const auto lines = static_cast<std::size_t>(
      std::max(1, static_cast<int>((height - kMargin) / layouts_.LineHeight())));
  const double x = layouts_.XOf(position) - static_cast<double>(x_offset_);
  return line >= first && line < first + lines && x >= 0 && x <= width - 2 * kMargin - 1;
}

text::Position Viewport::PositionAt(Point point) const {
  const auto& lines = document_.Lines();
  // Floor and not truncation, so that a point just above the text falls in row -1, the line before
  // the first in view, and not in row 0.
  const auto row =
      static_cast<std::int64_t>(std::floor((point.y - kMargin) / layouts_.LineHeight()));
  const std::int64_t line =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(FirstLine()) + row, 0,
                               static_cast<std::int64_t>(lines.Count()) - 1);
  return layouts_.PositionInLine(static_cast<std::size_t>(line), point.x - TextLeft());
}

Position Viewport::CharacterAt(Point point) const {
  const Position nearest = PositionAt(point);
  const std::size_t line = document_.Lines().LineOf(nearest);
  const Position line_start = document_.Lines().LineStart(line);
  const Position line_end = document_.LineEnd(line);
  const double x = point.x - TextLeft();
  // The grapheme on either side of the nearest boundary whose edges hold x,
  // whichever way it is drawn.
  const auto holds = [&](Position start) {
    // In right-to-left text the next boundary lies to the left, so the edges are put in order. The
    // right edge is left out, so a point on a shared edge belongs to one character.
    const double a = layouts_.XOf(start);
    const double b = layouts_.XOf(boundaries_.NextGrapheme(start));
    return x >= std::min(a, b) && x < std::max(a, b);
  };
  if (nearest < line_end && holds(nearest)) return nearest;
  if (nearest > line_start) {
    const Position before = boundaries_.PreviousGrapheme(nearest);
    if (holds(before)) return before;
  }
  return -1;
}

Rect Viewport::CharacterRect(Position position) const {
  const std::size_t line = document_.Lines().LineOf(position);
  const double x = TextLeft() + layouts_.XOf(position);
  // At the line's end there is no character to measure, so the rectangle is one pixel wide.
  const double next = position < document_.LineEnd(line)
                          ? TextLeft() + layouts_.XOf(boundaries_.NextGrapheme(position))
                          : x + 1;
  const double top = LineTop(line);
  const double bottom = top + layouts_.LineHeight();
  return AlignedRect(std::min(x, next), top, std::max(x, next) - std::min(x, next), bottom - top);
}

Rect Viewport::CaretRect(Position position) const {
  // Rounding puts the caret on a whole pixel: x 10.4 becomes 10, and the rectangle asked for runs
  // from 9 to 12.
  const double x = std::round(TextLeft() + layouts_.XOf(position));
  const double top = LineTop(document_.Lines().LineOf(position));
  return AlignedRect(x - 1, top, 3, layouts_.LineHeight());
}

}  // namespace corvuna::textview
