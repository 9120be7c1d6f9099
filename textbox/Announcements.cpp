/*
 * Turns a finished edit, the caret and the read-only switch into accessibility events on the box's
 * QObject, doing nothing while no assistive client is active. A text change is sent first and then
 * passes on to the caret announcement, so a listener hears of the new text before positions in it.
 * The document must already hold the change when this runs.
 */
#include "textbox/Announcements.h"

#include <QAccessible>
#include <algorithm>
#include <limits>

#include "textbox/TextTransfer.h"

namespace corvuna {

using text::Position;

int AccessibleOffset(Position position) {
  // A position past 2147483647 is told as 2147483647, where a bare cast could come out negative.
  return static_cast<int>(std::min<Position>(position, std::numeric_limits<int>::max()));
}

void AnnounceTextChange(QObject* box, const text::TextDocument& document,
                        const text::TextChange& change) {
  if (!QAccessible::isActive()) return;
  const int position = AccessibleOffset(change.position);
  // Erased text is gone from the document, so it comes from the change's own pieces, while the
  // inserted text is read back from the document.
  const QString removed = TextOf(change.erased_pieces, kAnnouncedText);
  const QString inserted =
      TextOf(document.Pieces(change.position, std::min<Position>(change.written, kAnnouncedText)));
  if (change.erased > 0 && change.written > 0) {
    QAccessibleTextUpdateEvent updated(box, position, removed, inserted);
    QAccessible::updateAccessibility(&updated);
  } else if (change.erased > 0) {
    QAccessibleTextRemoveEvent gone(box, position, removed);
    QAccessible::updateAccessibility(&gone);
  } else if (change.written > 0) {
    QAccessibleTextInsertEvent added(box, position, inserted);
    QAccessible::updateAccessibility(&added);
  }
  AnnounceCaret(box, document);
}

void AnnounceCaret(QObject* box, const text::TextDocument& document) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextCursorEvent moved(box, AccessibleOffset(document.Caret()));
  QAccessible::updateAccessibility(&moved);
  if (document.HasSelection()) {
    QAccessibleTextSelectionEvent selected(box, AccessibleOffset(document.SelectionStart()),
                                           AccessibleOffset(document.SelectionEnd()));
    QAccessible::updateAccessibility(&selected);
  }
}

void AnnounceReadOnlyChange(QObject* box) {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  // The state given to this event marks which flags changed, not their new values, so both are set
  // whichever way the box switched.
  changed.readOnly = true;
  changed.editable = true;
  QAccessibleStateChangeEvent event(box, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace corvuna
