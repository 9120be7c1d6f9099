/*
 * Turns clicks and drags into selections, which it returns without applying them to the document.
 * Press and DoubleClick choose the unit and the clicked span; DragTo builds on both, so one of
 * them must come first. Release clears only the selecting flag, so a double click's time and point
 * outlast it for Press to compare with.
 */
#include "textview/MouseSelection.h"

#include <algorithm>

#include "textview/Boundaries.h"

namespace corvuna::textview {

bool MouseSelection::IsThirdClick(Point point, const Click& click) const {
  return last_double_click_ms_ >= 0 &&
         click.time_ms - last_double_click_ms_ < click.double_click_ms &&
         ManhattanDistance(point, last_double_click_point_) < click.distance;
}

text::Selection MouseSelection::Press(Position position, Point point, bool extend,
                                      const Click& click) {
  const bool third_click = IsThirdClick(point, click);
  selecting_ = true;
  held_point_ = point;
  if (third_click) {
    unit_ = Unit::kLine;
    clicked_ = boundaries_.LineAround(position);
    // Forgotten once used, so a fourth quick click places the caret instead of taking the line
    // again.
    last_double_click_ms_ = -1;
    return {clicked_.start, clicked_.end};
  }
  unit_ = Unit::kCharacter;
  return {extend ? document_.Anchor() : position, position};
}

text::Selection MouseSelection::DoubleClick(Position position, Point point, const Click& click) {
  unit_ = Unit::kWord;
  clicked_ = boundaries_.WordAround(position);
  selecting_ = true;
  held_point_ = point;
  last_double_click_ms_ = click.time_ms;
  last_double_click_point_ = point;
  return {clicked_.start, clicked_.end};
}

text::Selection MouseSelection::DragTo(Position position) const {
  switch (unit_) {
    case Unit::kCharacter:
      break;
    case Unit::kWord:
      return Extend(clicked_, boundaries_.WordAround(position));
    case Unit::kLine:
      return Extend(clicked_, boundaries_.LineAround(position));
  }
  return {document_.Anchor(), position};
}

text::Selection MouseSelection::Extend(text::Span clicked, text::Span reached) const {
  // The anchor moves to the far end when dragging backwards, so the clicked unit stays selected:
  // clicked 10 to 14 and reached 3 to 7 give anchor 14, position 3.
  if (reached.start < clicked.start) return {clicked.end, reached.start};
  return {clicked.start, std::max(reached.end, clicked.end)};
}

bool MouseSelection::HeldAt(Point point, bool inside) {
  held_point_ = point;
  return !inside;
}

void MouseSelection::Release() { selecting_ = false; }

}  // namespace corvuna::textview
