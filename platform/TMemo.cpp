#include "platform/TMemo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace corvuna {
namespace {

// QTextDocument keeps each line as a block; its own plain-text views turn
// U+00A0 into a space and U+2028 into a line feed, so lines are read raw.
QString JoinLines(QString raw, const QString& line_break) {
  return raw.replace(QChar(QChar::ParagraphSeparator), line_break);
}

// The platform's own line break, for other programs that read the clipboard.
QString ClipboardLineBreak() {
#ifdef Q_OS_WIN
  return QStringLiteral("\r\n");
#else
  return QStringLiteral("\n");
#endif
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

QString TMemo::Text() const { return JoinLines(document()->toRawText(), QStringLiteral("\r\n")); }

void TMemo::SetText(const QString& text) {
  if (Text() == text) return;
  setPlainText(text);
  moveCursor(QTextCursor::End);
}

void TMemo::Clear() { clear(); }

void TMemo::AddLine(const QString& line) {
  if (document()->isEmpty()) {
    setPlainText(line);
  } else {
    appendPlainText(line);
  }
  moveCursor(QTextCursor::End);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  // Shift+Enter would insert U+2028, a line break that reads back as a
  // character; every Enter makes the same plain line break here.
  if (event->matches(QKeySequence::InsertLineSeparator)) {
    if (!isReadOnly()) {
      textCursor().insertBlock();
      ensureCursorVisible();
    }
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

QMimeData* TMemo::createMimeDataFromSelection() const {
  auto* selection = new QMimeData;
  selection->setText(JoinLines(textCursor().selectedText(), ClipboardLineBreak()));
  return selection;
}

void TMemo::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || !source->hasText()) return;
  textCursor().insertText(source->text());
  ensureCursorVisible();
}

}  // namespace corvuna
