/*
 * Works out selections from clicks and drags and returns them for the caller to apply. Press and
 * DoubleClick choose the unit and remember what was clicked; DragTo extends from there until
 * Release.
 */
#include "textbox/MouseSelection.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>

#include "textbox/Boundaries.h"

namespace corvuna {
namespace {

// How often the selection grows while the button is held outside.
constexpr int kHeldInterval = 50;

}  // namespace

MouseSelection::MouseSelection(const text::TextDocument& document, const Boundaries& boundaries,
                               std::function<void()> held)
    : document_(document), boundaries_(boundaries) {
  scroll_timer_.setInterval(kHeldInterval);
  QObject::connect(&scroll_timer_, &QTimer::timeout, std::move(held));
}

bool MouseSelection::IsThirdClick(QPoint point) const {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const QStyleHints* hints = QGuiApplication::styleHints();
  // The time is -1 when no double click is waiting for a third. With limits of 400 ms and 10
  // pixels, a press 300 ms later and 3 by 4 pixels away (7) counts.
  return last_double_click_ms_ >= 0 &&
         now - last_double_click_ms_ < hints->mouseDoubleClickInterval() &&
         (point - last_double_click_point_).manhattanLength() < hints->startDragDistance();
}

text::Selection MouseSelection::Press(Position position, QPoint point, bool extend) {
  const bool third_click = IsThirdClick(point);
  selecting_ = true;
  held_point_ = point;
  if (third_click) {
    unit_ = Unit::kLine;
    clicked_ = boundaries_.LineAround(position);
    // Forgotten, so that a fourth click is a plain one.
    last_double_click_ms_ = -1;
    return {clicked_.start, clicked_.end};
  }
  unit_ = Unit::kCharacter;
  return {extend ? document_.Anchor() : position, position};
}

text::Selection MouseSelection::DoubleClick(Position position, QPoint point) {
  unit_ = Unit::kWord;
  clicked_ = boundaries_.WordAround(position);
  selecting_ = true;
  held_point_ = point;
  last_double_click_ms_ = QDateTime::currentMSecsSinceEpoch();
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
  // The clicked unit stays selected whichever way the drag goes. With 10 to 15 clicked, reaching 3
  // to 6 gives anchor 15 and caret 3; reaching 20 to 24 gives anchor 10 and caret 24.
  if (reached.start < clicked.start) return {clicked.end, reached.start};
  return {clicked.start, std::max(reached.end, clicked.end)};
}

void MouseSelection::HeldAt(QPoint point, bool inside) {
  held_point_ = point;
  if (inside) {
    // A running timer is left alone, since starting it again at each move would put off its next
    // tick.
    scroll_timer_.stop();
  } else if (!scroll_timer_.isActive()) {
    scroll_timer_.start();
  }
}

void MouseSelection::Release() {
  selecting_ = false;
  scroll_timer_.stop();
}

}  // namespace corvuna
