// What the left mouse button selects: a click places the caret (Shift+click
// extends the selection), a double click selects a word and a third click
// its line; dragging extends the selection by the unit the clicks chose.
// While the button is held outside the viewport, the selection goes on
// growing on a timer, which the box answers by scrolling.
#pragma once

#include <QPoint>
#include <QTimer>
#include <functional>

#include "text/TextDocument.h"

namespace corvuna {

class Boundaries;

class MouseSelection {
 public:
  using Position = text::Position;
  using Selection = text::Selection;

  // held runs on the timer while the button is held outside the viewport.
  MouseSelection(const text::TextDocument& document, const Boundaries& boundaries,
                 std::function<void()> held);

  // The button went down at position (point in the viewport); extend with Shift.
  Selection Press(Position position, QPoint point, bool extend);
  // Whether a press at point now would be the third click of a triple click.
  bool IsThirdClick(QPoint point) const;
  Selection DoubleClick(Position position, QPoint point);
  // The button, still down, is now over position.
  Selection DragTo(Position position) const;
  // Whether the point the button is over is inside the viewport.
  void HeldAt(QPoint point, bool inside);
  void Release();

  bool Selecting() const { return selecting_; }
  QPoint HeldPoint() const { return held_point_; }

 private:
  enum class Unit { kCharacter, kWord, kLine };

  // The selection from the clicked unit to the unit at position.
  Selection Extend(text::Span clicked, text::Span reached) const;

  const text::TextDocument& document_;
  const Boundaries& boundaries_;
  QTimer scroll_timer_;
  bool selecting_ = false;
  Unit unit_ = Unit::kCharacter;
  text::Span clicked_;  // the word or line the clicks selected
  QPoint held_point_;
  qint64 last_double_click_ms_ = -1;
  QPoint last_double_click_point_;
};

}  // namespace corvuna
