// A multi-line text box that holds exactly the text it is given, at any
// size. The text lives in a TextDocument (plain C++); this is the Qt view
// over it. Only what is on screen is laid out: a line is shaped whole when
// it is short, and in a slice around the viewport when it is long, placed by
// the widths that TextGeometry keeps; so a 100 MB line scrolls, paints and
// takes keystrokes as a short one does. No word wrap; Tab moves the focus.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/TextDocument.h"
#include "platform/text/TextGeometry.h"

class QMenu;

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
  // The whole text in one run, valid until the text changes.
  std::u16string_view Contents();
  // Holds exactly text afterwards, taking its storage when it can; an equal
  // text changes nothing. The selection follows the text around the change.
  void SetText(std::u16string text);
  void SetText(const QString& text);
  void Clear();
  // For an empty box: it then holds exactly line, with the caret after it.
  void AddLine(std::u16string_view line);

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

  // Geometry in viewport coordinates.
  QRect CaretRect() const;
  QRect CharacterRect(Position position) const;
  Position PositionAt(QPoint point) const;
  // The line's first visible line, and the 64-bit horizontal scroll.
  std::size_t FirstVisibleLine() const;
  qint64 HorizontalOffset() const { return x_offset_; }
  void EnsureVisible(Position position);

  // Boundaries a person moves by, found in a window of the text around position.
  Position NextGrapheme(Position position) const;
  Position PreviousGrapheme(Position position) const;
  Position NextWordStart(Position position) const;
  Position PreviousWordStart(Position position) const;
  // The word (or the run of spaces) at position, within its line.
  std::pair<Position, Position> WordAround(Position position) const;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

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
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // A line, or the part of a long line around the viewport, laid out.
  struct Slice {
    std::size_t line = 0;
    Position start = 0;  // of the text laid out
    Position end = 0;
    qreal origin = 0;  // its x from the line's start, in pixels
    std::unique_ptr<QTextLayout> layout;
  };

  void Changed(const text::TextChange& change);
  void FontChanged();
  void UpdateScrollBars();
  void SyncHorizontalScrollBar();
  // How far the text can scroll sideways, in pixels.
  qint64 HorizontalRoom() const;
  int VisibleLines() const;
  qreal LineHeight() const { return line_height_; }

  // The slice of line covering x (pixels from the line's start) and the
  // viewport, from the cache when it is there.
  const Slice& SliceOf(std::size_t line, qreal x) const;
  Slice MakeSlice(std::size_t line, Position start, Position end) const;
  // A slice's text as drawn: tabs as spaces, invisible characters as marks.
  static QString DisplayText(std::u16string_view original);
  qreal XOf(Position position) const;  // from its line's start, pixels
  Position PositionInLine(std::size_t line, qreal x) const;
  Position GraphemeBoundaryAtOrBefore(Position position) const;

  void MoveCaret(Position position, bool extend);
  void Type(const QString& text);
  void EraseBefore(Position from);
  void EraseAfter(Position to);
  bool HandleEditKey(QKeyEvent* event);
  bool HandleMoveKey(QKeyEvent* event);
  void SelectionChanged();
  void PublishPrimarySelection();
  void PastePrimarySelectionAt(Position position);
  void RestartBlink();
  void DragTo(QPoint point);
  QMenu* MakeContextMenu();

  text::TextDocument document_;
  text::AdvanceTable advances_;
  mutable text::TextGeometry geometry_{advances_};
  QFont text_font_;
  qreal line_height_ = 0;
  qreal ascent_ = 0;
  text::Width widest_ = 0;
  qint64 x_offset_ = 0;  // pixels from the left of the text to the viewport's left edge
  bool syncing_scroll_bar_ = false;
  qreal desired_x_ = -1;  // for Up and Down: the x the caret keeps to
  bool read_only_ = false;

  mutable std::vector<Slice> slices_;
  quint64 version_ = 0;  // counts the changes of the text
  QString preedit_;
  int preedit_cursor_ = 0;

  QBasicTimer blink_;
  bool caret_shown_ = true;
  QBasicTimer drag_scroll_;
  bool dragging_ = false;
  enum class DragUnit { kCharacter, kWord, kLine } drag_unit_ = DragUnit::kCharacter;
  Position drag_origin_start_ = 0;
  Position drag_origin_end_ = 0;
  QPoint last_drag_point_;
  qint64 last_double_click_ms_ = -1;
  QPoint last_double_click_point_;
};

}  // namespace corvuna
