// Which part of the text the box shows: the first line in view and how far
// the text is scrolled sideways, in 64 bits (a 100 MB line is billions of
// pixels wide), kept in step with the box's scroll bars, which count in
// ints; and between positions and points of the viewport, both ways.
#pragma once

#include <cstdint>

#include "text/TextDocument.h"
#include "textview/Geometry.h"

namespace corvuna::textview {

class Boundaries;
class LineLayouts;

// What the viewport asks of the box it is in: the size of the area the
// text is drawn in, and its two scroll bars.
class ScrollArea {
 public:
  virtual ~ScrollArea() = default;
  virtual int ViewWidth() const = 0;
  virtual int ViewHeight() const = 0;
  // The vertical bar counts lines.
  virtual int VerticalValue() const = 0;
  virtual void SetVerticalValue(int value) = 0;
  virtual void SetVerticalRange(int maximum, int page, int step) = 0;
  virtual int HorizontalValue() const = 0;
  virtual int HorizontalMaximum() const = 0;
  virtual void SetHorizontal(int maximum, int page, int step, int value) = 0;
};

class Viewport {
 public:
  using Position = text::Position;

  // The margin between the viewport's edges and the text.
  static constexpr int kMargin = 2;

  Viewport(ScrollArea& area, const text::TextDocument& document, const Boundaries& boundaries,
           const LineLayouts& layouts)
      : area_(area), document_(document), boundaries_(boundaries), layouts_(layouts) {}

  std::size_t FirstLine() const;
  int VisibleLines() const;
  // Pixels from the left of the text to the viewport's left edge.
  std::int64_t Offset() const { return x_offset_; }

  // The scroll bars' ranges after the text or the viewport changed.
  void UpdateScrollBars();
  // A scroll bar moved: the view follows it.
  void ScrollBarMoved();
  // Scrolls by lines, keeping the offset.
  void ScrollLines(int lines);
  // Scrolls so that position is in view; returns whether the view moved
  // sideways (a vertical move is the bar's, which says so itself).
  bool EnsureVisible(Position position);
  // Whether position was in view when the viewport was width by height.
  bool Showed(Position position, int width, int height) const;

  Position PositionAt(Point point) const;
  // The character under point (where its grapheme starts), or -1 where no
  // character is: past its line's end, or on an empty line.
  Position CharacterAt(Point point) const;
  Rect CharacterRect(Position position) const;
  // Where the caret at position is drawn: one pixel, with one to either side.
  Rect CaretRect(Position position) const;
  // The top of line in the viewport, and the x where lines start.
  double LineTop(std::size_t line) const;
  double TextLeft() const { return kMargin - static_cast<double>(x_offset_); }

 private:
  // How far the text can scroll sideways, in pixels.
  std::int64_t HorizontalRoom() const;
  void SyncHorizontalScrollBar();

  ScrollArea& area_;
  const text::TextDocument& document_;
  const Boundaries& boundaries_;
  const LineLayouts& layouts_;
  std::int64_t x_offset_ = 0;
  bool syncing_scroll_bar_ = false;
};

}  // namespace corvuna::textview
