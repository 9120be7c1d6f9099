// Which part of the text the box shows: the first line in view and how far
// the text is scrolled sideways, in 64 bits (a 100 MB line is billions of
// pixels wide), kept in step with the scroll bars, which count in ints; and
// between positions and points of the viewport, both ways.
#pragma once

#include <QPoint>
#include <QRect>

#include "text/TextDocument.h"

class QAbstractScrollArea;

namespace corvuna {

class Boundaries;
class LineLayouts;

class Viewport {
 public:
  using Position = text::Position;

  // The margin between the viewport's edges and the text.
  static constexpr int kMargin = 2;

  Viewport(QAbstractScrollArea& area, const text::TextDocument& document,
           const Boundaries& boundaries, const LineLayouts& layouts)
      : area_(area), document_(document), boundaries_(boundaries), layouts_(layouts) {}

  std::size_t FirstLine() const;
  int VisibleLines() const;
  // Pixels from the left of the text to the viewport's left edge.
  qint64 Offset() const { return x_offset_; }

  // Gives the area the small scroll bars a text box has.
  void UseSmallScrollBars();
  // The scroll bars' ranges after the text or the viewport changed.
  void UpdateScrollBars();
  // A scroll bar moved: the view follows it.
  void ScrollBarMoved();
  // Scrolls by lines, keeping the offset.
  void ScrollLines(int lines);
  // Scrolls so that position is in view; returns whether the view moved.
  bool EnsureVisible(Position position);
  // Whether position was in view when the viewport was size.
  bool Showed(Position position, QSize size) const;

  Position PositionAt(QPoint point) const;
  QRect CharacterRect(Position position) const;
  // Where the caret at position is drawn: one pixel, with one to either side.
  QRect CaretRect(Position position) const;
  // The top of line in the viewport, and the x where lines start.
  qreal LineTop(std::size_t line) const;
  qreal TextLeft() const { return kMargin - static_cast<qreal>(x_offset_); }

 private:
  // How far the text can scroll sideways, in pixels.
  qint64 HorizontalRoom() const;
  void SyncHorizontalScrollBar();
  int Width() const;
  int Height() const;

  QAbstractScrollArea& area_;
  const text::TextDocument& document_;
  const Boundaries& boundaries_;
  const LineLayouts& layouts_;
  qint64 x_offset_ = 0;
  bool syncing_scroll_bar_ = false;
};

}  // namespace corvuna
