// What TMemo hands to other programs and takes from them, and from itself:
// the clipboard, the primary selection, and drag and drop.
#include "textbox/TMemo.h"

#include <QDrag>
#include <QDropEvent>

#include "textbox/DragAndDrop.h"
#include "textbox/TextTransfer.h"

namespace corvuna {

using text::Position;

// ---- The clipboard and the primary selection ----

void TMemo::Copy() const {
  // With nothing selected, the clipboard keeps what it had.
  if (!document_.HasSelection()) return;
  const text::Span selection = document_.SelectedSpan();
  CopyToClipboard(document_.Pieces(selection.start, selection.Length()));
}

// The copy must come first, as it reads the selection that is then deleted. In a read-only box
// DeleteSelection does nothing, so only the copy remains.
void TMemo::Cut() {
  Copy();
  DeleteSelection();
}

void TMemo::Paste() {
  if (read_only_) return;
  if (PasteClipboard(document_)) EnsureVisible(document_.Caret());
}

void TMemo::PublishPrimarySelection() const {
  if (!document_.HasSelection()) return;
  const text::Span selection = document_.SelectedSpan();
  SetPrimarySelection(document_.Pieces(selection.start, selection.Length()));
}

void TMemo::PastePrimarySelectionAt(Position position) {
  if (read_only_) return;
  const QString pasted = PrimarySelectionText();
  // Emptying the selection at position makes Type insert there instead of replacing what was
  // selected. The caret moves even when there is nothing to paste.
  Select(position, position);
  if (!pasted.isEmpty()) Type(pasted);
  EnsureVisible(document_.Caret());
}

// ---- Drag and drop ----

void TMemo::StartDrag() {
  // Cleared before exec, which returns only when the drag is over; the press must not still be
  // pending then and be taken for a click.
  drag_start_.Clear();
  const text::Span selection = document_.SelectedSpan();
  auto* drag = new QDrag(this);
  drag->setMimeData(new TextMimeData(document_.Pieces(selection.start, selection.Length()), this));
  // Outside the box the text is copied; within it, dropEvent moves it.
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void TMemo::ShowDropCaret(std::optional<Position> position) {
  drop_caret_ = position;
  // Scrolls to the drop place, so a drag can reach text near the edge of the view; an empty
  // position removes the caret without scrolling.
  if (position) EnsureVisible(*position);
  viewport()->update();
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
  if (DropOf(*event->mimeData(), *this, read_only_, event->modifiers()).kind == DropKind::kNone) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
  const Drop drop = DropOf(*event->mimeData(), *this, read_only_, event->modifiers());
  if (drop.kind == DropKind::kNone) {
    event->ignore();
    return;
  }
  // A file has no place in the text to be dropped at, so no caret is shown for it.
  ShowDropCaret(drop.kind == DropKind::kFile
                    ? std::nullopt
                    : std::optional(PositionAt(event->position().toPoint())));
  event->setDropAction(drop.kind == DropKind::kMoveHere ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

void TMemo::dragLeaveEvent(QDragLeaveEvent*) { ShowDropCaret(std::nullopt); }

void TMemo::dropEvent(QDropEvent* event) {
  ShowDropCaret(std::nullopt);
  // Worked out again rather than kept from the last move, since the modifier keys may have
  // changed. Removing the drop caret did not scroll, so the point still stands for the same
  // position.
  const Drop drop = DropOf(*event->mimeData(), *this, read_only_, event->modifiers());
  if (drop.kind == DropKind::kNone) {
    event->ignore();
    return;
  }
  const QString refusal =
      DropInto(document_, drop, *event->mimeData(), PositionAt(event->position().toPoint()));
  if (!refusal.isEmpty()) {
    // Nothing was taken: the drag's source is told so, and keeps what it offered.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    emit Refused(refusal);
    return;
  }
  event->setDropAction(drop.kind == DropKind::kMoveHere ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
  setFocus(Qt::MouseFocusReason);
  SelectionChanged();
  EnsureVisible(document_.Caret());
}

}  // namespace corvuna
