/*
 * Answers Qt's accessibility queries and announces changes. Interface, registered once as a
 * factory, picks the object that speaks for the application, a TMemo, a top-level TForm or a plain
 * frame. The memo's object keeps no text, caret or selection of its own: it asks the live TMemo
 * each time and narrows positions to int on the way out. The functions that announce changes must
 * be called after the memo has changed, because they read its current text and caret.
 */
#include "platform/Accessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFrame>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

#include "platform/TApplication.h"
#include "platform/TForm.h"
#include "platform/TMemo.h"

namespace corvuna {
namespace {

using text::Position;

// Offsets on the accessibility side are ints.
int ToOffset(Position position) {
  // Clamping comes before the cast, so a position past 2147483647 is reported as that value
  // instead of wrapping to a negative offset.
  return static_cast<int>(std::min<Position>(position, std::numeric_limits<int>::max()));
}

// Events carry at most this much inserted text.
constexpr qsizetype kEventText = 65536;

class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit MemoAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}

  // The cast relies on Interface making this object only for the class name corvuna::TMemo.
  TMemo* Memo() const { return static_cast<TMemo*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    // The editing methods below do not test for read-only themselves; withholding the interface
    // here is what keeps a client from reaching them. The answer follows the memo's present state,
    // not its state at creation.
    if (type == QAccessible::EditableTextInterface && !Memo()->IsReadOnly()) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Memo()->IsReadOnly();
    state.readOnly = Memo()->IsReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
  }

  // Selection and caret.
  void selection(int index, int* start, int* end) const override {
    const auto& document = Memo()->Document();
    // There is at most one selection, so an index other than 0 gets the same 0, 0 as no selection.
    const bool any = index == 0 && document.HasSelection();
    *start = any ? ToOffset(document.SelectionStart()) : 0;
    *end = any ? ToOffset(document.SelectionEnd()) : 0;
  }
  int selectionCount() const override { return Memo()->Document().HasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { Memo()->Select(start, end); }
  void removeSelection(int) override {
    // Selecting from the caret to itself drops the selection and leaves the caret where it is.
    Memo()->Select(Memo()->CaretPosition(), Memo()->CaretPosition());
  }
  void setSelection(int, int start, int end) override { Memo()->Select(start, end); }
  int cursorPosition() const override { return ToOffset(Memo()->CaretPosition()); }
  void setCursorPosition(int position) override {
    Memo()->Select(position, position);
    Memo()->EnsureVisible(position);
  }

  // Text, read in windows. (The widget's own texts, its name among them, stay.)
  using QAccessibleWidget::text;
  QString text(int start, int end) const override { return Memo()->TextRange(start, end); }
  int characterCount() const override { return ToOffset(Memo()->Length()); }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override {
    const auto [from, to] = Around(offset, boundary);
    *start = ToOffset(from);
    *end = ToOffset(to);
    return Memo()->TextRange(from, to);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override {
    // The unit before is the one holding the position just ahead of this unit's start: if the line
    // at offset starts at 10, position 9 is looked up. A unit that starts at 0 has nothing before
    // it.
    const Position at = Around(offset, boundary).first;
    if (at == 0) {
      *start = *end = 0;
      return {};
    }
    return textAtOffset(ToOffset(at - 1), boundary, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override {
    // A unit's end is exclusive, so it is also the first position of the next unit. At the end of
    // the text the result is empty, with both offsets at the character count.
    const Position at = Around(offset, boundary).second;
    if (at >= Memo()->Length()) {
      *start = *end = characterCount();
      return {};
    }
    return textAtOffset(ToOffset(at), boundary, start, end);
  }

  // Geometry, on the screen.
  QRect characterRect(int offset) const override {
    const QRect inside = Memo()->CharacterRect(offset);
    return QRect(Memo()->viewport()->mapToGlobal(inside.topLeft()), inside.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return ToOffset(Memo()->PositionAt(Memo()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int start, int end) override {
    // The start is brought into view last, so it wins when the range is too long to show whole.
    Memo()->EnsureVisible(end);
    Memo()->EnsureVisible(start);
  }
  // The whole text has one font, the box's own.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    const QFont font = Memo()->font();
    // A font set in pixels has no point size (Qt gives -1), so it is converted: 16 pixels at 96
    // dpi are 16 * 72 / 96 = 12 points.
    const qreal points =
        font.pixelSize() > 0 ? font.pixelSize() * 72.0 / Memo()->logicalDpiY() : font.pointSizeF();
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;").arg(font.family()).arg(points);
  }

  // Editing, for an editable box.
  void deleteText(int start, int end) override {
    Memo()->Select(start, end);
    Memo()->DeleteSelection();
  }
  void insertText(int offset, const QString& text) override {
    Memo()->Select(offset, offset);
    Memo()->Insert(text);
  }
  void replaceText(int start, int end, const QString& text) override {
    Memo()->Select(start, end);
    Memo()->Insert(text);
  }

 private:
  // The character, word, sentence or line at offset.
  std::pair<Position, Position> Around(int offset, QAccessible::TextBoundaryType boundary) const {
    const TMemo& memo = *Memo();
    const auto& lines = memo.Document().Lines();
    // Offsets come from outside the program; one below 0 or past the end is moved to the nearest
    // end before any lookup.
    const Position at = std::clamp<Position>(offset, 0, memo.Length());
    switch (boundary) {
      case QAccessible::CharBoundary:
        return {at, memo.NextGrapheme(at)};
      case QAccessible::WordBoundary:
        return memo.WordAround(at);
      case QAccessible::SentenceBoundary: {
        const std::size_t line = lines.LineOf(at);
        // The search stays within the line and 1024 units either side of the offset, which bounds
        // the cost on a very long line. For offset 5000 in a line from 0 to 20000 the window is
        // 3976 to 6024, and the finder starts at 1024 in it.
        const Position from = std::max(lines.LineStart(line), at - 1024);
        const Position to = std::min(lines.NextLineStart(line), at + 1024);
        const QString window = memo.TextRange(from, to);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, window);
        finder.setPosition(at - from);
        // toPreviousBoundary always moves, so from the first character of a sentence it would go
        // back to the sentence before; a boundary is therefore kept as it is.
        const qsizetype start = finder.isAtBoundary() ? at - from : finder.toPreviousBoundary();
        // The backward search may have moved the finder, so it is put back before searching
        // forward.
        finder.setPosition(at - from);
        const qsizetype end = finder.toNextBoundary();
        // The finder gives -1 when it finds no boundary; the window's own edge then stands in for
        // it.
        return {from + std::max<qsizetype>(start, 0), end < 0 ? to : from + end};
      }
      case QAccessible::LineBoundary:
      case QAccessible::ParagraphBoundary: {
        const std::size_t line = lines.LineOf(at);
        return {lines.LineStart(line), lines.NextLineStart(line)};
      }
      case QAccessible::NoBoundary:
        return {0, memo.Length()};
    }
    // A boundary value outside the cases gives an empty range.
    return {at, at};
  }
};

// Replaces only the name; the application's other texts still come from Qt.
class NamedApplication : public QAccessibleApplication {
 public:
  QString text(QAccessible::Text text) const override {
    if (text == QAccessible::Name) return QString::fromLatin1(kProgramName);
    return QAccessibleApplication::text(text);
  }
};

// Qt asks with each class name of object, the most derived first.
QAccessibleInterface* Interface(const QString& class_name, QObject* object) {
  if (object == nullptr) return nullptr;
  if (object == QCoreApplication::instance()) return new NamedApplication;
  if (class_name == QLatin1String("corvuna::TMemo")) {
    return new MemoAccessible(static_cast<QWidget*>(object));
  }
  // A form embedded in another widget is not a window and is left to Qt.
  if (auto* form = qobject_cast<TForm*>(object); form != nullptr && form->isWindow()) {
    return new QAccessibleWidget(form, QAccessible::Window);  // named by its title
  }
  // A plain frame of the layout is a panel that holds controls, not a window.
  if (object->metaObject() == &QFrame::staticMetaObject) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
  }
  // Null lets Qt go on to the next class name and its own interfaces.
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  // The static's initializer runs once, so repeated calls do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(Interface);
    return true;
  }();
  static_cast<void>(installed);
}

// A replacement is told as a removal and then an insertion at the same position, the order in
// which a reader can follow it. Writing 5 units over 3 at position 10 sends both events with
// offset 10.
void MemoTextChanged(TMemo* memo, const text::TextChange& change) {
  if (!QAccessible::isActive()) return;
  if (change.erased > 0) {
    // The removal carries an empty string in place of the erased text.
    QAccessibleTextRemoveEvent removed(memo, ToOffset(change.position), QString());
    QAccessible::updateAccessibility(&removed);
  }
  if (change.written > 0) {
    QAccessibleTextInsertEvent inserted(
        memo, ToOffset(change.position),
        memo->TextRange(change.position,
                        change.position + std::min<Position>(change.written, kEventText)));
    QAccessible::updateAccessibility(&inserted);
  }
  // The caret goes last, when the reader already knows the text that its offset refers to.
  MemoCaretMoved(memo);
}

void MemoCaretMoved(TMemo* memo) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextCursorEvent moved(memo, ToOffset(memo->CaretPosition()));
  QAccessible::updateAccessibility(&moved);
  const auto& document = memo->Document();
  // Without a selection only the caret event goes out.
  if (document.HasSelection()) {
    QAccessibleTextSelectionEvent selected(memo, ToOffset(document.SelectionStart()),
                                           ToOffset(document.SelectionEnd()));
    QAccessible::updateAccessibility(&selected);
  }
}

void MemoStateChanged(TMemo* memo) {
  if (!QAccessible::isActive()) return;
  // The flags set here name the states that changed, not their new values; those come from
  // state().
  QAccessible::State changed;
  changed.readOnly = true;
  changed.editable = true;
  QAccessibleStateChangeEvent event(memo, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace corvuna
