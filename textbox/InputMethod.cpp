/*
 * Answers an input method's queries from a window of the caret's line, and applies what it sends
 * back. The cursor and anchor offsets count from the window's start, so they index the surrounding
 * text given for the same caret. An incoming event edits the document first and sets the composing
 * text last.
 */
#include "textbox/InputMethod.h"

#include <algorithm>

#include "platform/QtText.h"
#include "textbox/TextTransfer.h"
#include "textview/LineLayouts.h"

namespace corvuna {
namespace {

using text::Position;

// How much of its line around the caret an input method is shown.
constexpr Position kSurroundingWindow = 512;

}  // namespace

QVariant InputMethodAnswer(Qt::InputMethodQuery query, const text::TextDocument& document,
                           QRect caret_rect, const QFont& font, bool read_only) {
  const Position caret = document.Caret();
  const std::size_t line = document.Lines().LineOf(caret);
  // With the caret at 2000 in a line from 1000 to 5000, the window is 1488 to 2512 and the cursor
  // is told as 512.
  const Position from = std::max(document.Lines().LineStart(line), caret - kSurroundingWindow);
  const Position to = std::min(document.LineEnd(line), caret + kSurroundingWindow);
  const auto text = [&document](Position start, Position end) {
    return TextOf(document.Pieces(start, std::max<Position>(end - start, 0)));
  };
  switch (query) {
    case Qt::ImEnabled:
      return !read_only;
    case Qt::ImCursorRectangle:
      return caret_rect;
    case Qt::ImFont:
      return font;
    case Qt::ImCursorPosition:
      return static_cast<int>(caret - from);
    case Qt::ImAnchorPosition:
      // An anchor outside the window is told as its nearer edge, keeping the offset within the
      // surrounding text.
      return static_cast<int>(std::clamp(document.Anchor(), from, to) - from);
    case Qt::ImSurroundingText:
      return text(from, to);
    case Qt::ImCurrentSelection:
      return text(std::max(document.SelectionStart(), from), std::min(document.SelectionEnd(), to));
    case Qt::ImAbsolutePosition:
      return static_cast<qlonglong>(caret);
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase);
    case Qt::ImReadOnly:
      return read_only;
    default:
      return {};
  }
}

void TakeInputMethodEvent(const QInputMethodEvent& event, text::TextDocument& document,
                          textview::LineLayouts& layouts) {
  if (event.replacementLength() > 0) {
    // The start is relative to the caret and may be negative: caret 10, start -3 and length 3
    // select 7 to 10, which the commit below then replaces.
    const Position from = document.Caret() + event.replacementStart();
    document.Select(from, from + event.replacementLength());
    document.SealHistory();
  }
  // A replacement with an empty commit string still gets here, and deletes the selected units.
  if (!event.commitString().isEmpty() || event.replacementLength() > 0) {
    document.ReplaceSelection(UnitsOf(event.commitString()), text::EditKind::kTyping);
  }
  // Without a cursor attribute the caret stands at the end of the composing text.
  int cursor = static_cast<int>(event.preeditString().size());
  for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) cursor = attribute.start;
  }
  // Passed on even when empty, which is how a finished composition leaves the layouts. A negative
  // cursor becomes 0 before the cast, which would otherwise make it huge.
  layouts.SetPreedit(ToU16String(event.preeditString()),
                     static_cast<std::size_t>(std::max(cursor, 0)));
}

}  // namespace corvuna
