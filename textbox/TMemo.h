// A multi-line text box that holds exactly the text it is given, at any
// size. The text lives in a TextDocument (plain C++), and the view's logic
// in textview/ (plain C++ too, over the Qt platform of QtPlatform.h): where
// steps through the text stop (Boundaries), the lines as laid out and drawn
// (LineLayouts), where the keys move the caret (CaretMoves), what the mouse
// selects (MouseSelection), and which part of the text is in view
// (Viewport). TMemo is the Qt widget that owns and wires them, and holds
// what is Qt's by nature: the keys (KeyMap), text handed to other programs
// (TextTransfer) and dragged in and out (DragAndDrop), input methods, the
// context menu, the caret's blinking. It tells screen readers of its
// changes itself, as Qt's own boxes do; MemoAccessible answers their
// questions. No word wrap; Tab moves the focus.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>
#include <string_view>

#include "text/TextDocument.h"
#include "textbox/CaretBlink.h"
#include "textbox/DragAndDrop.h"
#include "textbox/KeyMap.h"
#include "textbox/QtPlatform.h"
#include "textview/Boundaries.h"
#include "textview/CaretMoves.h"
#include "textview/LineLayouts.h"
#include "textview/MouseSelection.h"
#include "textview/Viewport.h"

namespace corvuna {

class TMemo : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(bool ReadOnly READ IsReadOnly WRITE SetReadOnly)

 public:
  using Position = text::Position;

  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // The whole text, copied.
  QString Text() const;
  // The whole text in the runs it lies in, valid until the text changes.
  std::vector<text::Run> Runs() const { return document_.Runs(); }
  // Holds exactly text afterwards, taking its storage when it can; an equal
  // text changes nothing. The selection follows the text around the change.
  void SetText(std::u16string text);
  void SetText(const QString& text);
  // The same with units of one byte each, Latin-1.
  void SetLatin1Text(std::string units);
  // Text of either width, or in parts of both, as the codec writes it.
  void SetCompactText(CompactText text);
  void Clear();
  // Writes text at position, as one undo step; the selection keeps its
  // place in the text around it.
  void InsertAt(Position position, std::u16string_view text);
  // For an empty box: it then holds exactly line, with the caret after it.
  void AddLine(std::u16string_view line);
  // What the box holds now has nothing to undo.
  void ClearUndo() { document_.ClearHistory(); }

  bool IsReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);

  // What the keys and the context menu do.
  void Undo();
  void Redo();
  void Cut();
  void Copy() const;
  void Paste();
  void DeleteSelection();
  void SelectAll();
  // Writes text in place of the selection, as typing or pasting does.
  void Insert(const QString& text);

  Position Length() const { return document_.Length(); }
  Position CaretPosition() const { return document_.Caret(); }
  Position AnchorPosition() const { return document_.Anchor(); }
  void Select(Position anchor, Position caret);
  QString SelectedText() const;
  QString TextRange(Position from, Position to) const;
  const text::TextDocument& Document() const { return document_; }
  const textview::Boundaries& TextBoundaries() const { return boundaries_; }

  // Geometry in viewport coordinates.
  QRect CaretRect() const;
  QRect CharacterRect(Position position) const;
  Position PositionAt(QPoint point) const;
  // The first line in view, and the 64-bit horizontal scroll.
  std::size_t FirstVisibleLine() const { return viewport_.FirstLine(); }
  qint64 HorizontalOffset() const { return viewport_.Offset(); }
  void EnsureVisible(Position position);

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  // What a person asked for could not be done, and why: for the message
  // dialog, once the event that asked has been handled.
  void Refused(const QString& reason);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Changed(const text::TextChange& change);
  void FontChanged();

  void Execute(KeyCommand key);
  void Edit(TextCommand command);
  // What the desktop says of clicks, for one made now.
  static textview::Click ClickNow();
  void MoveCaret(Position position, bool extend);
  void Type(const QString& text);
  void SelectionChanged();
  void SelectByMouse(QPoint point);
  void StartDrag();
  void ShowDropCaret(std::optional<Position> position);
  void PublishPrimarySelection() const;
  void PastePrimarySelectionAt(Position position);
  void RestartBlink();

  text::TextDocument document_;
  QtPlatform platform_;
  textview::Boundaries boundaries_{document_, platform_};
  textview::LineLayouts layouts_{document_, boundaries_, platform_};
  textview::CaretMoves moves_{document_, boundaries_, layouts_};
  QtScrollArea scroll_area_{*this};
  textview::Viewport viewport_{scroll_area_, document_, boundaries_, layouts_};
  textview::MouseSelection mouse_{document_, boundaries_};
  // While the button is held outside the viewport, the selection grows.
  QTimer held_timer_;
  DragStart drag_start_;
  std::optional<Position> drop_caret_;  // where a drag over the box would drop
  bool read_only_ = false;
  CaretBlink blink_;
};

}  // namespace corvuna
