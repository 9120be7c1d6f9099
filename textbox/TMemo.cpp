#include "textbox/TMemo.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/QtText.h"
#include "textbox/Announcements.h"
#include "textbox/EditMenu.h"
#include "textbox/TextTransfer.h"

namespace corvuna {
namespace {

using text::EditKind;
using text::Position;

// Pasted text longer than this becomes a buffer of its own.
constexpr qsizetype kLargePaste = 4096;
// How much of its line around the caret an input method is shown.
constexpr Position kSurroundingWindow = 512;

// The small scroll bars a text box has: the platform's own, two thirds as thick.
class SmallScrollBars : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_ScrollBarExtent ? std::max(size * 2 / 3, 8) : size;
  }
};

std::u16string_view Units(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

TMemo::TMemo(QWidget* parent)
    : QAbstractScrollArea(parent),
      mouse_(document_, boundaries_, [this] { SelectByMouse(mouse_.HeldPoint()); }) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  auto* small = new SmallScrollBars;
  small->setParent(this);
  horizontalScrollBar()->setStyle(small);
  verticalScrollBar()->setStyle(small);
  document_.OnChange([this](const text::TextChange& change) { Changed(change); });
  layouts_.SetMarkBrush(palette().brush(QPalette::PlaceholderText));
  FontChanged();
}

TMemo::~TMemo() = default;

// ---- The text ----

QString TMemo::Text() const { return TextRange(0, Length()); }

std::u16string_view TMemo::Contents() { return document_.Contiguous(); }

QString TMemo::TextRange(Position from, Position to) const {
  from = std::clamp<Position>(from, 0, Length());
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

void TMemo::Clear() { SetText(std::u16string()); }

void TMemo::AddLine(std::u16string_view line) {
  std::u16string text = document_.ReadAll();
  if (!text.empty()) text += u"\r\n";
  text += line;
  SetText(std::move(text));
  MoveCaret(Length(), false);
}

void TMemo::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  document_.KeepHistory(!read_only);
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  AnnounceReadOnlyChange(this);
}

void TMemo::Changed(const text::TextChange& change) {
  layouts_.TextChanged(change);
  moves_.ForgetColumn();
  view_.UpdateScrollBars();
  RestartBlink();
  viewport()->update();
  AnnounceTextChange(this, document_, change);
}

void TMemo::FontChanged() {
  layouts_.SetFont(font());
  view_.UpdateScrollBars();
  viewport()->update();
}

// ---- Geometry and scrolling ----

void TMemo::scrollContentsBy(int, int) {
  view_.ScrollBarMoved();
  viewport()->update();
  AnnounceCaret(this, document_);
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  layouts_.SetReach(std::max(viewport()->width(), 64));
  view_.UpdateScrollBars();
  // A scroll bar that an edit brought shrinks the viewport after the edit
  // scrolled: a caret that was in view stays in view.
  const Position caret = document_.Caret();
  if (event->oldSize().isValid() && view_.Showed(caret, event->oldSize())) EnsureVisible(caret);
}

Position TMemo::PositionAt(QPoint point) const { return view_.PositionAt(point); }

QRect TMemo::CharacterRect(Position position) const { return view_.CharacterRect(position); }

QRect TMemo::CaretRect() const { return view_.CaretRect(document_.Caret()); }

void TMemo::EnsureVisible(Position position) {
  if (view_.EnsureVisible(position)) viewport()->update();
}

// ---- Selecting and editing ----

void TMemo::Select(Position anchor, Position caret) {
  document_.Select(anchor, caret);
  document_.SealHistory();
  SelectionChanged();
}

void TMemo::MoveCaret(Position position, bool extend) {
  Select(extend ? document_.Anchor() : position, position);
  EnsureVisible(position);
  RestartBlink();
}

void TMemo::SelectionChanged() {
  viewport()->update();
  AnnounceCaret(this, document_);
}

void TMemo::Type(const QString& typed) {
  document_.ReplaceSelection(Units(typed), EditKind::kTyping);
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

void TMemo::Copy() const {
  if (!document_.HasSelection()) return;
  const text::Span selection = document_.SelectedSpan();
  CopyToClipboard(document_.Pieces(selection.start, selection.Length()));
}

void TMemo::Cut() {
  Copy();
  DeleteSelection();
}

void TMemo::DeleteSelection() {
  if (read_only_ || !document_.HasSelection()) return;
  document_.Erase(document_.SelectionStart(), document_.SelectionEnd(), EditKind::kOther);
  EnsureVisible(document_.Caret());
}

void TMemo::Paste() {
  if (read_only_) return;
  const QString pasted = ClipboardText();
  if (pasted.isEmpty()) return;
  document_.SealHistory();
  if (pasted.size() > kLargePaste) {
    // The text keeps the clipboard's string itself rather than a copy.
    auto owner = std::make_shared<const QString>(pasted);
    const std::u16string_view units = Units(*owner);
    document_.ReplaceSelection(std::move(owner), units, EditKind::kOther);
  } else {
    document_.ReplaceSelection(Units(pasted), EditKind::kOther);
  }
  EnsureVisible(document_.Caret());
}

void TMemo::Insert(const QString& inserted) {
  if (read_only_) return;
  document_.SealHistory();
  Type(inserted);
  document_.SealHistory();
  EnsureVisible(document_.Caret());
}

void TMemo::SelectAll() {
  Select(0, Length());
  PublishPrimarySelection();
}

void TMemo::PublishPrimarySelection() const {
  if (!document_.HasSelection()) return;
  const text::Span selection = document_.SelectedSpan();
  SetPrimarySelection(document_.Pieces(selection.start, selection.Length()));
}

void TMemo::PastePrimarySelectionAt(Position position) {
  if (read_only_) return;
  const QString pasted = PrimarySelectionText();
  Select(position, position);
  if (!pasted.isEmpty()) Type(pasted);
  EnsureVisible(document_.Caret());
}

// ---- Keys ----

bool TMemo::event(QEvent* event) {
  // The box's keys are its own, before any shortcut's.
  if (event->type() == QEvent::ShortcutOverride && IsTextBoxKey(*static_cast<QKeyEvent*>(event))) {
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
    const int page = view_.VisibleLines();
    const Position target = moves_.Target(command, key.extend, page);
    if (command == TextCommand::kNextPage) view_.ScrollLines(page);
    if (command == TextCommand::kPreviousPage) view_.ScrollLines(-page);
    MoveCaret(target, key.extend);
    if (key.extend) PublishPrimarySelection();
  } else if (command == TextCommand::kCopy || (command == TextCommand::kCut && read_only_)) {
    Copy();  // cutting from a read-only box only copies
  } else if (!read_only_) {
    Edit(command);
    EnsureVisible(document_.Caret());
  }
}

void TMemo::Edit(TextCommand command) {
  const Position caret = document_.Caret();
  switch (command) {
    case TextCommand::kCut:
      return Cut();
    case TextCommand::kPaste:
      return Paste();
    case TextCommand::kUndo:
      return Undo();
    case TextCommand::kRedo:
      return Redo();
    case TextCommand::kNewLine:
      document_.SealHistory();
      return document_.ReplaceSelection(std::u16string_view(u"\r\n"), EditKind::kOther);
    default:
      break;
  }
  if (document_.HasSelection()) return DeleteSelection();
  switch (command) {
    case TextCommand::kDeleteBack:
      return document_.Erase(boundaries_.PreviousCodePoint(caret), caret, EditKind::kDeletingBack);
    case TextCommand::kDeleteForward:
      return document_.Erase(caret, boundaries_.NextGrapheme(caret), EditKind::kDeletingForward);
    case TextCommand::kDeleteWordBack:
      return document_.Erase(boundaries_.PreviousWordStart(caret), caret, EditKind::kDeletingBack);
    case TextCommand::kDeleteWordForward:
      return document_.Erase(caret, boundaries_.NextWordStart(caret), EditKind::kDeletingForward);
    default:
      return;
  }
}

// ---- Input methods ----

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  if (read_only_) {
    event->ignore();
    return;
  }
  if (event->replacementLength() > 0) {
    const Position from = document_.Caret() + event->replacementStart();
    Select(from, from + event->replacementLength());
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    Type(event->commitString());
  }
  int cursor = static_cast<int>(event->preeditString().size());
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) cursor = attribute.start;
  }
  layouts_.SetPreedit(event->preeditString(), cursor);
  EnsureVisible(document_.Caret());
  viewport()->update();
  event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  // What surrounds the caret is a window of its line, not the whole text.
  const Position caret = document_.Caret();
  const std::size_t line = document_.Lines().LineOf(caret);
  const Position from = std::max(document_.Lines().LineStart(line), caret - kSurroundingWindow);
  const Position to = std::min(document_.LineEnd(line), caret + kSurroundingWindow);
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImCursorRectangle:
      return CaretRect();
    case Qt::ImFont:
      return layouts_.Font();
    case Qt::ImCursorPosition:
      return static_cast<int>(caret - from);
    case Qt::ImAnchorPosition:
      return static_cast<int>(std::clamp(document_.Anchor(), from, to) - from);
    case Qt::ImSurroundingText:
      return TextRange(from, to);
    case Qt::ImCurrentSelection:
      return TextRange(std::max(document_.SelectionStart(), from),
                       std::min(document_.SelectionEnd(), to));
    case Qt::ImAbsolutePosition:
      return static_cast<qlonglong>(caret);
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase);
    case Qt::ImReadOnly:
      return read_only_;
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// ---- Mouse ----

void TMemo::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::MiddleButton) {
    PastePrimarySelectionAt(PositionAt(point));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
  const text::Selection pressed = mouse_.Press(PositionAt(point), point, extend);
  Select(pressed.anchor, pressed.caret);
  EnsureVisible(pressed.caret);
  moves_.ForgetColumn();
  RestartBlink();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  const text::Selection word = mouse_.DoubleClick(PositionAt(point), point);
  Select(word.anchor, word.caret);
  PublishPrimarySelection();
}

void TMemo::SelectByMouse(QPoint point) {
  document_.Select(mouse_.DragTo(PositionAt(point)));
  EnsureVisible(document_.Caret());
  SelectionChanged();
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  if (!mouse_.Selecting() || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint point = event->position().toPoint();
  SelectByMouse(point);
  // Past an edge, the selection goes on growing while the button is held.
  mouse_.HeldAt(point, viewport()->rect().contains(point));
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !mouse_.Selecting()) return;
  mouse_.Release();
  PublishPrimarySelection();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  const EditMenuState state{read_only_,
                            document_.CanUndo(),
                            document_.CanRedo(),
                            document_.HasSelection(),
                            !ClipboardText().isEmpty(),
                            Length() > 0};
  QMenu* menu = MakeEditMenu(this, state, [this](TextCommand command) { Execute({command}); });
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// ---- Focus, blinking and painting ----

void TMemo::RestartBlink() {
  caret_shown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
  viewport()->update(CaretRect());
}

void TMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
  caret_shown_ = !caret_shown_;
  viewport()->update(CaretRect());
}

void TMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) FontChanged();
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    layouts_.SetMarkBrush(palette().brush(QPalette::PlaceholderText));
    viewport()->update();
  }
}

void TMemo::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  const std::size_t lines = document_.Lines().Count();
  const qreal line_height = layouts_.LineHeight();
  const qreal around = static_cast<qreal>(view_.Offset()) + viewport()->width() / 2.0;
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const LineLayouts::Decorations decorations{
      document_.SelectedSpan(), palette().brush(group, QPalette::Highlight),
      palette().brush(group, QPalette::HighlightedText), caret_shown_ && hasFocus(),
      palette().brush(group, QPalette::Text)};
  for (std::size_t line = view_.FirstLine(); line < lines; ++line) {
    const qreal top = view_.LineTop(line);
    if (top > area.bottom()) break;
    if (top + line_height < area.top()) continue;
    layouts_.Draw(painter, line, QPointF(view_.TextLeft(), top), around, decorations);
  }
}

}  // namespace corvuna
