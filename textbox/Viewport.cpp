/*
 * Maps between text positions and viewport pixels, and keeps the scroll state behind that mapping.
 * The first visible line is read from the vertical scroll bar, while the sideways scroll lives in
 * x_offset_ and the horizontal bar only mirrors it, scaled down when the text is too wide.
 * SyncHorizontalScrollBar carries the offset to the bar and ScrollBarMoved carries the bar back to
 * the offset, with syncing_scroll_bar_ keeping the first from setting off the second.
 */
#include "textbox/Viewport.h"

#include <QAbstractScrollArea>
#include <QProxyStyle>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>

#include "textbox/Boundaries.h"
#include "textbox/LineLayouts.h"

namespace corvuna {
namespace {

// The largest scroll bar range used; wider text maps onto it.
constexpr qint64 kMaxScrollRange = 1 << 30;

// The small scroll bars a text box has: the platform's own, two thirds as thick.
class SmallScrollBars : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Multiplying first keeps the integer division close: 17 becomes 11. A size of 10 would give
    // 6, so the floor of 8 applies.
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_ScrollBarExtent ? std::max(size * 2 / 3, 8) : size;
  }
};

}  // namespace

void Viewport::UseSmallScrollBars() {
  auto* small = new SmallScrollBars;
  // setStyle does not take ownership, so the area is made the parent and deletes the style.
  small->setParent(&area_);
  area_.horizontalScrollBar()->setStyle(small);
  area_.verticalScrollBar()->setStyle(small);
}

int Viewport::Width() const { return area_.viewport()->width(); }

int Viewport::Height() const { return area_.viewport()->height(); }

std::size_t Viewport::FirstLine() const {
  return static_cast<std::size_t>(std::max(0, area_.verticalScrollBar()->value()));
}

int Viewport::VisibleLines() const {
  // A line only partly in view does not count: a height of 100 with lines of 15 gives 98 / 15, so
  // 6.
  return std::max(1, static_cast<int>((Height() - kMargin) / layouts_.LineHeight()));
}

qreal Viewport::LineTop(std::size_t line) const {
  // Both numbers become qreal before the subtraction, because a line above the view needs a
  // negative result and unsigned values would wrap.
  return kMargin +
         (static_cast<qreal>(line) - static_cast<qreal>(FirstLine())) * layouts_.LineHeight();
}

void Viewport::UpdateScrollBars() {
  const auto lines = static_cast<qint64>(document_.Lines().Count());
  QScrollBar* vertical = area_.verticalScrollBar();
  const int visible = VisibleLines();
  vertical->setRange(0, static_cast<int>(std::min<qint64>(std::max<qint64>(lines - visible, 0),
                                                          std::numeric_limits<int>::max())));
  vertical->setPageStep(visible);
  vertical->setSingleStep(1);
  SyncHorizontalScrollBar();
}

qint64 Viewport::HorizontalRoom() const {
  // Both margins count, plus one pixel for a caret at the end of the widest line.
  const qint64 content = layouts_.WidestLine() + 2 * kMargin + 1;
  return std::max<qint64>(content - Width(), 0);
}

void Viewport::SyncHorizontalScrollBar() {
  const qint64 room = HorizontalRoom();
  x_offset_ = std::clamp<qint64>(x_offset_, 0, room);
  QScrollBar* bar = area_.horizontalScrollBar();
  const qint64 range = std::min(room, kMaxScrollRange);
  // The bar shows the offset; moving it here must not move the offset back.
  syncing_scroll_bar_ = true;
  bar->setRange(0, static_cast<int>(range));
  bar->setPageStep(std::max(1, Width()));
  bar->setSingleStep(std::max(1, static_cast<int>(layouts_.LineHeight())));
  // With a room of 2^31 and a range of 2^30, offset 1001 shows as 500, which would read back as
  // 1000; hence the flag around these calls. The product fits 64 bits while the offset is below
  // 2^33.
  bar->setValue(static_cast<int>(room == 0 ? 0 : x_offset_ * range / room));
  syncing_scroll_bar_ = false;
}

void Viewport::ScrollBarMoved() {
  // The vertical bar counts lines and is read where needed; the horizontal
  // one may stand for a wider range than an int holds.
  if (syncing_scroll_bar_) return;
  const qint64 room = HorizontalRoom();
  const qint64 range = area_.horizontalScrollBar()->maximum();
  const qint64 value = area_.horizontalScrollBar()->value();
  // When the range equals the room, the bar's value is the offset in pixels and needs no scaling.
  x_offset_ = range > 0 && range < room ? value * room / range : value;
}

void Viewport::ScrollLines(int lines) {
  QScrollBar* vertical = area_.verticalScrollBar();
  vertical->setValue(vertical->value() + lines);
}

bool Viewport::EnsureVisible(Position position) {
  const std::size_t line = document_.Lines().LineOf(position);
  const std::size_t first = FirstLine();
  const auto visible = static_cast<std::size_t>(VisibleLines());
  QScrollBar* vertical = area_.verticalScrollBar();
  if (line < first) {
    vertical->setValue(static_cast<int>(line));
  } else if (line >= first + visible) {
    vertical->setValue(static_cast<int>(line - visible + 1));
  }
  const qreal x = layouts_.XOf(position);
  const qreal width = Width() - 2 * kMargin - 1;
  const auto offset = static_cast<qreal>(x_offset_);
  if (x >= offset && x <= offset + width) return false;
  // Scroll by a good part of the view, as text boxes do, not a unit at a time.
  x_offset_ = static_cast<qint64>(x < offset ? x - width / 4 : x - width * 3 / 4);
  SyncHorizontalScrollBar();
  return true;
}

bool Viewport::Showed(Position position, QSize size) const {
  const std::size_t line = document_.Lines().LineOf(position);
  // Only the size is the earlier one; the first line and the offset are the current ones.
  const std::size_t first = FirstLine();
  const auto lines = static_cast<std::size_t>(
      std::max(1, static_cast<int>((size.height() - kMargin) / layouts_.LineHeight())));
  const qreal x = layouts_.XOf(position) - static_cast<qreal>(x_offset_);
  return line >= first && line < first + lines && x >= 0 && x <= size.width() - 2 * kMargin - 1;
}

text::Position Viewport::PositionAt(QPoint point) const {
  const auto& lines = document_.Lines();
  // floor, not truncation, gives row -1 for a point above the first line, so it reaches the line
  // before. The clamp then holds points beyond the text to the first or last line, and needs the
  // document to have at least one.
  const auto row = static_cast<qint64>(std::floor((point.y() - kMargin) / layouts_.LineHeight()));
  const qint64 line = std::clamp<qint64>(static_cast<qint64>(FirstLine()) + row, 0,
                                         static_cast<qint64>(lines.Count()) - 1);
  return layouts_.PositionInLine(static_cast<std::size_t>(line), point.x() - TextLeft());
}

QRect Viewport::CharacterRect(Position position) const {
  const std::size_t line = document_.Lines().LineOf(position);
  const qreal x = TextLeft() + layouts_.XOf(position);
  // In right-to-left text the next grapheme can lie left of this one, so the edges are ordered
  // below. At a line's end there is no character to measure, and the width is one pixel.
  const qreal next = position < document_.LineEnd(line)
                         ? TextLeft() + layouts_.XOf(boundaries_.NextGrapheme(position))
                         : x + 1;
  const qreal top = LineTop(line);
  return QRectF(QPointF(std::min(x, next), top),
                QPointF(std::max(x, next), top + layouts_.LineHeight()))
      .toAlignedRect();
}

QRect Viewport::CaretRect(Position position) const {
  // Rounded first, because toAlignedRect would widen a caret at a fractional x to four pixels.
  const qreal x = std::round(TextLeft() + layouts_.XOf(position));
  return QRectF(x - 1, LineTop(document_.Lines().LineOf(position)), 3, layouts_.LineHeight())
      .toAlignedRect();
}

}  // namespace corvuna
