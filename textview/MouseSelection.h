// What the left mouse button selects: a click places the caret (Shift+click
// extends the selection), a double click selects a word and a third click
// its line; dragging extends the selection by the unit the clicks chose.
// While the button is held outside the viewport, the selection goes on
// growing: the box's timer asks again where the held button is.
#pragma once

#include <cstdint>

#include "text/TextDocument.h"
#include "textview/Geometry.h"

namespace corvuna::textview {

class Boundaries;

// How soon and how near a click must follow a double click to be its third
// click, as the desktop sets them; and the time of the click.
struct Click {
  std::int64_t time_ms = 0;
  std::int64_t double_click_ms = 400;
  int distance = 4;
};

class MouseSelection {
 public:
  using Position = text::Position;
  using Selection = text::Selection;

  MouseSelection(const text::TextDocument& document, const Boundaries& boundaries)
      : document_(document), boundaries_(boundaries) {}

  // The button went down at position (point in the viewport); extend with Shift.
  Selection Press(Position position, Point point, bool extend, const Click& click);
  // Whether a press at point now would be the third click of a triple click.
  bool IsThirdClick(Point point, const Click& click) const;
  Selection DoubleClick(Position position, Point point, const Click& click);
  // The button, still down, is now over position.
  Selection DragTo(Position position) const;
  // The button is held at point, inside the viewport or not: whether the
  // selection should go on growing while it stays there.
  bool HeldAt(Point point, bool inside);
  void Release();

  bool Selecting() const { return selecting_; }
  Point HeldPoint() const { return held_point_; }

 private:
  enum class Unit { kCharacter, kWord, kLine };

  // The selection from the clicked unit to the unit at position.
  Selection Extend(text::Span clicked, text::Span reached) const;

  const text::TextDocument& document_;
  const Boundaries& boundaries_;
  bool selecting_ = false;
  Unit unit_ = Unit::kCharacter;
  text::Span clicked_;  // the word or line the clicks selected
  Point held_point_;
  std::int64_t last_double_click_ms_ = -1;
  Point last_double_click_point_;
};

}  // namespace corvuna::textview
