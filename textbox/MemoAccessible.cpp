/*
 * Lets an assistive tool read and drive a TMemo, passing each call to the box and keeping no state
 * of its own here. Offsets that set the caret or the selection go through Snapped first, so that
 * edits work on whole characters; the stepping calls find their unit through Around. Positions
 * handed back as offsets go through AccessibleOffset, since the interface counts in int. An edit
 * is two steps in a fixed order: set the caret or the selection, then have the box insert or
 * delete there.
 */
#include "textbox/MemoAccessible.h"

#include <algorithm>

#include "textbox/Announcements.h"
#include "textbox/TMemo.h"

namespace corvuna {
namespace {

using text::Position;

// The character, word, sentence or line at offset.
text::Span Around(const TMemo& memo, int offset, QAccessible::TextBoundaryType boundary) {
  const textview::Boundaries& boundaries = memo.TextBoundaries();
  // An offset outside the text counts as the nearer end: in a text of 10 units, -1 becomes 0 and
  // 99 becomes 10.
  const Position at = std::clamp<Position>(offset, 0, memo.Length());
  switch (boundary) {
    case QAccessible::CharBoundary:
      return {at, boundaries.NextGrapheme(at)};
    case QAccessible::WordBoundary:
      return boundaries.WordAround(at);
    case QAccessible::SentenceBoundary:
      return boundaries.SentenceAround(at);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
      return boundaries.LineAround(at);
    case QAccessible::NoBoundary:
      return {0, memo.Length()};
  }
  return {at, at};
}

}  // namespace

// The role stays EditableText for a read-only box too; state() and interface_cast() tell the two
// apart.
MemoAccessible::MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

TMemo* MemoAccessible::Memo() const { return static_cast<TMemo*>(widget()); }

// The order of the ends is kept, so a backward span stays backward. With a surrogate pair at 3 and
// 4, (4, 6) gives {3, 6}, (2, 4) gives {2, 5} and (6, 4) gives {6, 3}.
text::Span MemoAccessible::Snapped(int start, int end) const {
  const textview::Boundaries& boundaries = Memo()->TextBoundaries();
  const auto inside = [&](int offset) { return std::clamp<Position>(offset, 0, Memo()->Length()); };
  const Position from = boundaries.GraphemeStart(inside(std::min(start, end)));
  // Without this, a caret inside a character would grow into a selection of that character.
  if (start == end) return {from, from};
  Position to = inside(std::max(start, end));
  if (boundaries.GraphemeStart(to) != to) to = boundaries.NextGrapheme(to);
  return start < end ? text::Span{from, to} : text::Span{to, from};
}

void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The result travels as void*, so it must already point at the right base: each base of this
  // class has its own address within the object.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  // Asked anew on each call, so a box that turns read-only stops offering the editing interface.
  if (type == QAccessible::EditableTextInterface && !Memo()->IsReadOnly()) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = !Memo()->IsReadOnly();
  state.readOnly = Memo()->IsReadOnly();
  state.multiLine = true;
  state.selectableText = true;
  state.focusable = true;
  return state;
}

void MemoAccessible::selection(int index, int* start, int* end) const {
  const auto& document = Memo()->Document();
  // The box has one selection at most: another index, or no selection, gives 0 and 0.
  const bool any = index == 0 && document.HasSelection();
  *start = any ? AccessibleOffset(document.SelectionStart()) : 0;
  *end = any ? AccessibleOffset(document.SelectionEnd()) : 0;
}

int MemoAccessible::selectionCount() const { return Memo()->Document().HasSelection() ? 1 : 0; }

// With a single selection, adding one replaces the one there.
void MemoAccessible::addSelection(int start, int end) { setSelection(0, start, end); }

void MemoAccessible::removeSelection(int) {
  Memo()->Select(Memo()->CaretPosition(), Memo()->CaretPosition());
}

void MemoAccessible::setSelection(int, int start, int end) {
  const text::Span span = Snapped(start, end);
  Memo()->Select(span.start, span.end);
}

int MemoAccessible::cursorPosition() const { return AccessibleOffset(Memo()->CaretPosition()); }

void MemoAccessible::setCursorPosition(int position) {
  const Position at = Snapped(position, position).start;
  Memo()->Select(at, at);
  Memo()->EnsureVisible(at);
}

QString MemoAccessible::text(int start, int end) const { return Memo()->TextRange(start, end); }

int MemoAccessible::characterCount() const { return AccessibleOffset(Memo()->Length()); }

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                     int* end) const {
  const text::Span around = Around(*Memo(), offset, boundary);
  *start = AccessibleOffset(around.start);
  *end = AccessibleOffset(around.end);
  return Memo()->TextRange(around.start, around.end);
}

// Finds the unit around offset, then takes the one that holds the position just before its start.
// At the text's start the result is empty, with both offsets 0.
QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* start, int* end) const {
  const Position at = Around(*Memo(), offset, boundary).start;
  if (at == 0) {
    *start = *end = 0;
    return {};
  }
  return textAtOffset(AccessibleOffset(at - 1), boundary, start, end);
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                        int* start, int* end) const {
  // A span's end is exclusive, so it is already the first position of the next unit.
  const Position at = Around(*Memo(), offset, boundary).end;
  if (at >= Memo()->Length()) {
    *start = *end = characterCount();
    return {};
  }
  return textAtOffset(AccessibleOffset(at), boundary, start, end);
}

QRect MemoAccessible::characterRect(int offset) const {
  const QRect inside = Memo()->CharacterRect(offset);
  return QRect(Memo()->viewport()->mapToGlobal(inside.topLeft()), inside.size());
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
  return AccessibleOffset(Memo()->PositionAt(Memo()->viewport()->mapFromGlobal(point)));
}

void MemoAccessible::scrollToSubstring(int start, int end) {
  // The start comes last, so that it is the end in view when both do not fit.
  Memo()->EnsureVisible(end);
  Memo()->EnsureVisible(start);
}

// The whole text has one font, the box's own.
QString MemoAccessible::attributes(int, int* start, int* end) const {
  *start = 0;
  *end = characterCount();
  const QFont font = Memo()->font();
  // A font set in pixels has no point size, so it is worked out from the screen: 16 pixels at 96
  // dpi are 12 points.
  const qreal points =
      font.pixelSize() > 0 ? font.pixelSize() * 72.0 / Memo()->logicalDpiY() : font.pointSizeF();
  return QStringLiteral("font-family:\"%1\";font-size:%2pt;").arg(font.family()).arg(points);
}

void MemoAccessible::deleteText(int start, int end) {
  setSelection(0, start, end);
  Memo()->DeleteSelection();
}

void MemoAccessible::insertText(int offset, const QString& text) {
  // Setting the caret first also drops the selection, so the text is added and replaces nothing.
  setCursorPosition(offset);
  Memo()->Insert(text);
}

void MemoAccessible::replaceText(int start, int end, const QString& text) {
  setSelection(0, start, end);
  Memo()->Insert(text);
}

}  // namespace corvuna
