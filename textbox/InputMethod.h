// What a text box tells an input method of itself: where the caret is, the
// text around it (a window of its line, never the whole text), the
// selection there, the font and whether it takes input at all.
#pragma once

#include <QFont>
#include <QInputMethodEvent>
#include <QRect>
#include <QVariant>

#include "text/TextDocument.h"

namespace corvuna {

namespace textview {
class LineLayouts;
}

QVariant InputMethodAnswer(Qt::InputMethodQuery query, const text::TextDocument& document,
                           QRect caret, const QFont& font, bool read_only);

// What an input method sends: text it commits in place of the selection
// (or of text around the caret it replaces), typed into document, and the
// text it is composing, shown in layouts at the caret.
void TakeInputMethodEvent(const QInputMethodEvent& event, text::TextDocument& document,
                          textview::LineLayouts& layouts);

}  // namespace corvuna
