/*
 * Turns Qt's events into selections and edits of document_, and draws the result. Key, menu, mouse
 * and input method events change the text or the selection. A change of text comes back through
 * the callback set in the constructor, which renews the layouts, scroll bars, blinking and
 * painting; a change of selection alone goes through SelectionChanged. Neither path scrolls, so
 * the methods that should bring the caret into view call EnsureVisible afterwards. The setters
 * work on a read-only box too: read_only_ stops only what a person does.
 */
#include "textbox/TMemo.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>

#include "platform/QtText.h"
#include "textbox/Announcements.h"
#include "textbox/EditMenu.h"
#include "textbox/InputMethod.h"
#include "textbox/TextTransfer.h"
#include "textview/KeyEdits.h"

namespace corvuna {
namespace {

using text::EditKind;
using text::Position;

// How often the selection grows while the button is held outside.
constexpr int kHeldInterval = 50;

textview::Point PointOf(QPoint point) { return {point.x(), point.y()}; }

QRect RectOf(textview::Rect rect) { return {rect.left, rect.top, rect.width, rect.height}; }

}  // namespace

// The blink callback uses document_ and viewport_, which are declared before blink_ and so exist
// before it. A blink repaints the caret's rectangle alone, not the whole viewport.
TMemo::TMemo(QWidget* parent)
    : QAbstractScrollArea(parent), blink_([this] { viewport()->update(CaretRect()); }) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  held_timer_.setInterval(kHeldInterval);
  // A mouse held still sends no move events, so the timer repeats the selection at the last held
  // point, every 50 ms or about 20 times a second.
  connect(&held_timer_, &QTimer::timeout, this, [this] {
    const textview::Point held = mouse_.HeldPoint();
    SelectByMouse(QPoint(held.x, held.y));
  });
  document_.OnChange([this](const text::TextChange& change) { Changed(change); });
  platform_.SetMarkBrush(palette().brush(QPalette::PlaceholderText));
  // Gives the platform the widget's font before anything is laid out; until then its line height
  // is 0.
  FontChanged();
}

TMemo::~TMemo() = default;

// ---- The text ----

QString TMemo::Text() const { return TextRange(0, Length()); }

// Out-of-range ends are clamped, and a reversed range comes out empty. With a length of 10, (7,
// 30) gives 7 to 10, and (7, 3) gives 7 to 7.
QString TMemo::TextRange(Position from, Position to) const {
  from = std::clamp<Position>(from, 0, Length());
  // std::clamp needs its low bound at or below its high one, so from must already be clamped here.
  to = std::clamp<Position>(to, from, Length());
  return TextOf(document_.Pieces(from, to - from));
}

QString TMemo::SelectedText() const {
  return TextRange(document_.SelectionStart(), document_.SelectionEnd());
}

void TMemo::SetText(std::u16string text) {
  document_.SetText(std::move(text));
  EnsureVisible(document_.Caret());
}

void TMemo::SetText(const QString& text) { SetText(ToU16String(text)); }

void TMemo::SetLatin1Text(std::string units) {
  document_.SetLatin1Text(std::move(units));
  EnsureVisible(document_.Caret());
}

void TMemo::SetCompactText(CompactText text) {
  document_.SetCompactText(std::move(text));
  EnsureVisible(document_.Caret());
}

void TMemo::Clear() { SetText(std::u16string()); }

// Scrolls to the caret, which need not be where the text was written.
void TMemo::InsertAt(Position position, std::u16string_view text) {
  document_.Insert(position, text);
  EnsureVisible(document_.Caret());
}

// Joins line to any text already there with a CR LF: "a" and then "b" gives "a\r\nb" with the
// caret at 4. The caret is moved explicitly, as SetText leaves the selection where the document
// puts it.
void TMemo::AddLine(std::u16string_view line) {
  std::u16string text = document_.ReadAll();
  if (!text.empty()) text += u"\r\n";
  text += line;
  SetText(std::move(text));
  MoveCaret(Length(), false);
}

// A read-only box keeps no undo history and takes no input method. Its text can still be selected
// and copied.
void TMemo::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  document_.KeepHistory(!read_only);
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  AnnounceReadOnlyChange(this);
}

// The layouts hear of the change before the scroll bars are updated, because the viewport works
// from them. Screen readers are told last, when the view already agrees with the text.
void TMemo::Changed(const text::TextChange& change) {
  layouts_.TextChanged(change);
  moves_.ForgetColumn();
  viewport_.UpdateScrollBars();
  RestartBlink();
  viewport()->update();
  AnnounceTextChange(this, document_, change);
}

// The platform must have the new font before layouts_ drops what it measured with the old one.
void TMemo::FontChanged() {
  platform_.SetFont(font());
  layouts_.FontChanged();
  viewport_.UpdateScrollBars();
  viewport()->update();
}

// ---- Geometry and scrolling ----

void TMemo::scrollContentsBy(int, int) {
  // The deltas are not needed: viewport_ takes its place from the scroll bars, and everything is
  // painted again. The caret is announced because its place on the screen has changed, though not
  // its place in the text.
  viewport_.ScrollBarMoved();
  viewport()->update();
  AnnounceCaret(this, document_);
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Keeps the reach from shrinking to nothing in a very narrow box: a viewport 40 wide still gives
  // 64, one 300 wide gives 300.
  layouts_.SetReach(std::max(viewport()->width(), 64));
  viewport_.UpdateScrollBars();
  // A scroll bar that an edit brought shrinks the viewport after the edit
  // scrolled: a caret that was in view stays in view.
  const Position caret = document_.Caret();
  // The first resize has no valid old size, so it never scrolls. A caret that was already out of
  // view also stays there, so resizing does not undo a person's scrolling.
  const QSize old = event->oldSize();
  if (old.isValid() && viewport_.Showed(caret, old.width(), old.height())) EnsureVisible(caret);
}

Position TMemo::PositionAt(QPoint point) const { return viewport_.PositionAt(PointOf(point)); }

QRect TMemo::CharacterRect(Position position) const {
  return RectOf(viewport_.CharacterRect(position));
}

QRect TMemo::CaretRect() const { return RectOf(viewport_.CaretRect(document_.Caret())); }

void TMemo::EnsureVisible(Position position) {
  if (viewport_.EnsureVisible(position)) viewport()->update();
}

// ---- Selecting and editing ----

void TMemo::Select(Position anchor, Position caret) {
  // Sealing the history keeps what is typed at the new place from joining the undo step before it.
  // The view is not scrolled; MoveCaret does that.
  document_.Select(anchor, caret);
  document_.SealHistory();
  SelectionChanged();
}

// With anchor 5 and caret 8, moving to 12 selects 5 to 12 when extending, and otherwise leaves an
// empty selection at 12. The column in moves_ is not forgotten here, as key moves pass through
// this method and need it.
void TMemo::MoveCaret(Position position, bool extend) {
  Select(extend ? document_.Anchor() : position, position);
  EnsureVisible(position);
  RestartBlink();
}

void TMemo::SelectionChanged() {
  viewport()->update();
  AnnounceCaret(this, document_);
}

// Does not test read_only_ itself, so its callers must do so first.
void TMemo::Type(const QString& typed) {
  document_.ReplaceSelection(UnitsOf(typed), EditKind::kTyping);
}

void TMemo::Undo() {
  if (read_only_) return;
  document_.Undo();
  EnsureVisible(document_.Caret());
}

void TMemo::Redo() {
  if (read_only_) return;
  document_.Redo();
  EnsureVisible(document_.Caret());
}

void TMemo::DeleteSelection() {
  if (read_only_ || !document_.HasSelection()) return;
  document_.Erase(document_.SelectionStart(), document_.SelectionEnd(), EditKind::kOther);
  EnsureVisible(document_.Caret());
}

// Sealed on both sides, so that the inserted text is an undo step apart from typing before and
// after it.
void TMemo::Insert(const QString& inserted) {
  if (read_only_) return;
  document_.SealHistory();
  Type(inserted);
  document_.SealHistory();
  EnsureVisible(document_.Caret());
}

// Uses Select rather than MoveCaret, so the view stays where it is instead of jumping to the end
// of the text.
void TMemo::SelectAll() {
  Select(0, Length());
  PublishPrimarySelection();
}

// ---- Keys ----

bool TMemo::event(QEvent* event) {
  // The box's keys are its own, before any shortcut's.
  if (event->type() == QEvent::ShortcutOverride && IsTextBoxKey(*static_cast<QKeyEvent*>(event))) {
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
    // running a shortcut bound to it.
    event->accept();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (const auto command = CommandForKey(*event)) {
    Execute(*command);
    RestartBlink();
  } else if (TypesText(*event)) {
    // In a read-only box a typed character does nothing, but the event is still accepted and does
    // not travel on to the parent as an unknown key does.
    if (!read_only_) {
      Type(event->text());
      EnsureVisible(document_.Caret());
    }
  } else {
    event->ignore();
    return;
  }
  event->accept();
}

void TMemo::Execute(KeyCommand key) {
  const TextCommand command = key.command;
  if (command == TextCommand::kSelectAll) {
    SelectAll();
  } else if (IsMove(command)) {
    const int page = viewport_.VisibleLines();
    // The target is found before scrolling, and the view then moves by the same number of lines,
    // so the caret stays at about the same height on a page move. MoveCaret scrolls further only
    // if the target is still out of view.
    const Position target = moves_.Target(command, key.extend, page);
    if (command == TextCommand::kNextPage) viewport_.ScrollLines(page);
    if (command == TextCommand::kPreviousPage) viewport_.ScrollLines(-page);
    MoveCaret(target, key.extend);
    if (key.extend) PublishPrimarySelection();
  } else if (command == TextCommand::kCopy || (command == TextCommand::kCut && read_only_)) {
    Copy();  // cutting from a read-only box only copies
  } else if (!read_only_) {
    Edit(command);
    EnsureVisible(document_.Caret());
  }
}

// Execute calls this only for a box that can be edited; the default case makes its edit with no
// further test of read_only_.
void TMemo::Edit(TextCommand command) {
  switch (command) {
    case TextCommand::kCut:
      return Cut();
    case TextCommand::kPaste:
      return Paste();
    case TextCommand::kUndo:
      return Undo();
    case TextCommand::kRedo:
      return Redo();
    default:
      return textview::EditByKey(command, document_, boundaries_);
  }
}

// ---- Input methods ----

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  if (read_only_) {
    event->ignore();
    return;
  }
  TakeInputMethodEvent(*event, document_, layouts_);
  EnsureVisible(document_.Caret());
  // Composing can change what is shown without changing document_, and then Changed does not run,
  // so the repaint is asked for here.
  SelectionChanged();
  event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  const QVariant answer =
      InputMethodAnswer(query, document_, CaretRect(), platform_.Font(), read_only_);
  // An invalid answer means the query is not one the box handles itself, and Qt's base class
  // answers it.
  return answer.isValid() ? answer : QAbstractScrollArea::inputMethodQuery(query);
}

// ---- Mouse ----

void TMemo::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const Position position = PositionAt(point);
  if (event->button() == Qt::MiddleButton) {
    PastePrimarySelectionAt(position);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
  // A press on a selected character may be the start of dragging the
  // selection, as in Qt's own boxes: the character under the press decides.
  const text::Span selection = document_.SelectedSpan();
  const Position under = viewport_.CharacterAt(PointOf(point));
  // The whole character under the press must lie in the selection. With 4 to 9 selected, a press
  // on the character at 8 ends at 9 and may start a drag; one on the character at 9 ends at 10 and
  // moves the caret. A third click is let through, since the double click before it has just
  // selected the word beneath.
  if (!extend && under >= selection.start && under >= 0 &&
      boundaries_.NextGrapheme(under) <= selection.end && selection.Length() > 0 &&
      !mouse_.IsThirdClick(PointOf(point), ClickNow())) {
    // The selection is left alone until it is known whether this is a drag (mouseMoveEvent) or a
    // click (mouseReleaseEvent).
    drag_start_.Pressed(point);
    return;
  }
  const text::Selection pressed = mouse_.Press(position, PointOf(point), extend, ClickNow());
  Select(pressed.anchor, pressed.caret);
  EnsureVisible(pressed.caret);
  moves_.ForgetColumn();
  RestartBlink();
}

// Qt sends this event in place of the second press. A third click arrives as an ordinary press
// again, which is why mousePressEvent asks for the time and place of each click.
void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  const text::Selection word = mouse_.DoubleClick(PositionAt(point), PointOf(point), ClickNow());
  Select(word.anchor, word.caret);
  PublishPrimarySelection();
}

// Scrolling to the caret puts new text under a point held past the edge, so repeated calls with
// the same point reach further.
void TMemo::SelectByMouse(QPoint point) {
  document_.Select(mouse_.DragTo(PositionAt(point)));
  EnsureVisible(document_.Caret());
  SelectionChanged();
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (drag_start_.Pending()) {
    if ((event->buttons() & Qt::LeftButton) && drag_start_.FarEnough(point)) StartDrag();
    return;
  }
  if (!mouse_.Selecting() || !(event->buttons() & Qt::LeftButton)) return;
  SelectByMouse(point);
  // Past an edge, the selection goes on growing while the button is held.
  if (!mouse_.HeldAt(PointOf(point), viewport()->rect().contains(point))) {
    held_timer_.stop();
  } else if (!held_timer_.isActive()) {
    // Started only when idle: starting a running QTimer begins its interval again, and steady
    // mouse moves could then keep it from firing.
    held_timer_.start();
  }
}

textview::Click TMemo::ClickNow() {
  const QStyleHints* hints = QGuiApplication::styleHints();
  return {QDateTime::currentMSecsSinceEpoch(), hints->mouseDoubleClickInterval(),
          hints->startDragDistance()};
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (drag_start_.Pending()) {
    // A click on the selection, not a drag: the caret goes there.
    const Position position = PositionAt(drag_start_.PressedAt());
    drag_start_.Clear();
    MoveCaret(position, false);
    return;
  }
  if (!mouse_.Selecting()) return;
  mouse_.Release();
  held_timer_.stop();
  // Published once on release rather than at every move; a plain click selects nothing and leaves
  // the primary selection as it was.
  PublishPrimarySelection();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  const EditMenuState state{read_only_,          document_.CanUndo(),
                            document_.CanRedo(), document_.HasSelection(),
                            ClipboardHasText(),  Length() > 0};
  // Menu commands go through Execute like keys, so the same read-only rules hold for them.
  QMenu* menu = MakeEditMenu(this, state, [this](TextCommand command) { Execute({command}); });
  // popup returns at once, so the menu outlives this call and has to delete itself when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// ---- Focus, blinking and painting ----

void TMemo::RestartBlink() { blink_.Restart(hasFocus()); }

void TMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  // The whole viewport is repainted because the selection has other colours with the focus than
  // without it.
  viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.Stop();
  viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) FontChanged();
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    platform_.SetMarkBrush(palette().brush(QPalette::PlaceholderText));
    layouts_.ColoursChanged();
    viewport()->update();
  }
}

void TMemo::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  const std::size_t lines = document_.Lines().Count();
  const double line_height = layouts_.LineHeight();
  // The middle of the view in the text's own coordinates: an offset of 1000 and a width of 600
  // give 1300.
  const double around = static_cast<double>(viewport_.Offset()) + viewport()->width() / 2.0;
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  QtSurface surface(painter, palette().brush(group, QPalette::Highlight),
                    palette().brush(group, QPalette::HighlightedText),
                    palette().brush(group, QPalette::Text), line_height);
  // While something is dragged over the box, the drop caret takes the place of the real one and
  // shows without focus or blinking.
  const textview::LineLayouts::Decorations decorations{
      document_.SelectedSpan(), drop_caret_.has_value() || (blink_.Shown() && hasFocus()),
      drop_caret_.value_or(document_.Caret())};
  for (std::size_t line = viewport_.FirstLine(); line < lines; ++line) {
    const double top = viewport_.LineTop(line);
    if (top > area.bottom()) break;
    if (top + line_height < area.top()) continue;
    layouts_.Draw(surface, line, viewport_.TextLeft(), top, around, decorations);
  }
}

}  // namespace corvuna
