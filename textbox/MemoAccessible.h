// What a screen reader gets of a TMemo: an editable text (or a read-only
// one) whose text, caret and selection it can read and set, a window at a
// time, and whose characters, words, sentences and lines it can step
// through. The box tells of its changes itself; this reads it.
#pragma once

#include <QAccessibleWidget>

#include "text/TextDocument.h"

namespace corvuna {

class TMemo;

class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit MemoAccessible(TMemo* memo);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;

  // Selection and caret.
  void selection(int index, int* start, int* end) const override;
  int selectionCount() const override;
  void addSelection(int start, int end) override;
  void removeSelection(int index) override;
  void setSelection(int index, int start, int end) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;

  // Text, read in windows. (The widget's own texts, its name among them, stay.)
  using QAccessibleWidget::text;
  QString text(int start, int end) const override;
  int characterCount() const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override;

  // Geometry, on the screen.
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int start, int end) override;
  QString attributes(int offset, int* start, int* end) const override;

  // Editing, for an editable box.
  void deleteText(int start, int end) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int start, int end, const QString& text) override;

 private:
  TMemo* Memo() const;
  // Where a tool's offsets land: never inside a character (a surrogate
  // pair, a cluster), which typing there would split. A span grows to the
  // whole characters it touches; a caret goes to its character's start.
  corvuna::text::Span Snapped(int start, int end) const;
};

}  // namespace corvuna
